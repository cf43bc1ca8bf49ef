#pragma once
// The checks of single controls of the property window, given to their controls by the layout
// (frm_Properties_Layout.cpp). Each takes the window and the name of the control under check and accepts
// (true) or refuses (false) after its message.
#include <QString>
#include "properties/PropertyControls.h"

class frm_Properties;

// Field identity, domain, lengths, format, expressions, references, zoom and group columns.
bool mVAL_CheckFieldName(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckFieldNamePict(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckElement(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckDomain(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckMinInpLength(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckMaxInpLen(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckMaxDispLen(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckDisplayFormat(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckMessage(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckInpRefExpr(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLangUnitExpr(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckDefaultValue(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckIcon(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckSearchDesc(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckFieldZoomTo(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckZoomReturnField(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckGroupCols(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckStartPosOfString(frm_Properties& w, const props::ControlId& pcCtrl);

// Labels: codes, sizes, searches and the label position.
bool mVAL_CheckLabelCode(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckGroupLabelCode(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelCodePict(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelLengthSO(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelHeightSO(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelLengthMO(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelHeightMO(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelLenPict(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelHghtPict(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelSearchString(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelSearchGroups(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckLabelPosition(frm_Properties& w, const props::ControlId& pcCtrl);

// The name of the zoom kind chosen in the zoom-kind list.
QString mVAL_ZoomKindName(frm_Properties& w);
// A label code as the label look-ups send it: padded to the label-code column of the table fields.
QString mVAL_PaddedLabelCode(const QString& code);
