#pragma once
// The steps of the copy and of the debug view (tests call them).
#include <QString>
#include <cstdint>

// The new group id of a group number of the copied form, given in writing order from 1; 0 stays 0.
int32_t mCLIP_MapGroupId(int32_t v);
// The new id of an order number of the copied form, given in writing order from 10 in steps of 10.
int32_t mCLIP_MapFieldId(int32_t v);

// The property lines of a group or field, one depth deeper than the current depth. The clipboard
// form renumbers the ids; the debug form writes them as held and adds the field's positions.
void mCLIP_GroupPropsXml(int32_t index, bool bToClipboard);
void mCLIP_FieldPropsXml(int32_t index, bool bToClipboard);
// A group or field element; in the clipboard form with everything below it.
void mCLIP_WriteGroupElement(int32_t index, bool bToClipboard);
void mCLIP_WriteFieldElement(int32_t index, bool bToClipboard);

// The stylesheet the debug files refer to (tmp/cvr.xsl).
QString gCLIP_DebugStylesheet();
