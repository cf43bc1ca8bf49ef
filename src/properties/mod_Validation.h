#pragma once
// The checks of the property window: one entry for every input's check, the dispatch by control
// name, the whole-window checks before the window is applied, and the texts the checks compare
// against so that a costly check (one that asks the server) runs only for a changed text.
//
// A check accepts (true) or refuses (false); a refusing check has shown its message, or refuses
// silently where its rule says so. Where the focus goes after a refusal is the window's business
// (frm_Properties::mbValidate_OnLostFocus).
#include <QString>
#include "properties/PropertyControls.h"
#include "server/mod_Calvoro_Lookups.h"  // Existence

class frm_Properties;

// The remembered texts, one per checked control (empty at the start of a run).
extern QString msPrevFieldName;
extern QString msPrevDomainPackage;
extern QString msPrevDomainCode;
extern QString msPrevMessage;
extern QString msPrevLabelCode;
extern QString msPrevFieldZoom;  // the name of the zoom kind shown or last chosen
extern QString msPrevZoomReturnField;
extern QString msPrevLabelLengthSO;
extern QString msPrevLabelHeightSO;
extern QString msPrevLabelLengthMO;
extern QString msPrevLabelHeightMO;
extern QString msPrevGroupLabelCode;
extern QString msPrevFieldNamePict;
extern QString msPrevPictLabelCode;
extern QString msPrevLabelLenPict;
extern QString msPrevLabelHghtPict;
extern QString msPrevGroupCols;
extern QString msPrevFieldZoomTo;
extern QString msPrevZoomToParallelMenus;
// The main table (package, module, table number) of the session chosen as zoom target.
extern QString msZoomSessionTable;

// Called when the window has shown a record, with the window's Tag.
void gVAL_RememberCurrentValues(frm_Properties& w, const QString& sTag);

// Bit 1 of iLevel: the control's text must differ from sType; bit 2: the control's own check.
bool gVAL_ValidateControl(frm_Properties& w, const props::ControlId& pcCtrl, int iLevel,
                          const QString& sType);
bool mVAL_ValidateByName(frm_Properties& w, const props::ControlId& pcCtrl);
bool mVAL_CheckNotEmpty(frm_Properties& w, const props::ControlId& pcCtrl, const QString& sType);

// The checks of the whole window before it is applied, in field and in group mode.
bool gVAL_ValidateFieldForm(frm_Properties& w);
bool gVAL_ValidateGroupForm(frm_Properties& w);
bool mVAL_CheckGroupBoxLabel(frm_Properties& w);

// Shared tests.
bool mVAL_bIsAscii(const QString& text);
bool mVAL_bHasTableFieldForm(const QString& text);
// Whether the server holds the table field, the message, zoom target or domain typed in the window;
// NotKnown when the call failed, which its box has told: what was typed stays, and no box calls it
// missing.
Existence mVAL_TableFieldExists(const QString& text);
// The next step a check tells in the box of its failed call (FailedCallNextStep): what the user typed stays
// in its box, for the next try.
QString mVAL_TypedIsKept();
Existence mVAL_ObjectExists(frm_Properties& w, const QString& controlName);

// The number a box's text begins with (leading blanks skipped), 0 when it begins with none.
int mVAL_lValue(const QString& text);

// The remembered texts back to empty (tests: a new run).
void gVAL_ResetValidation();
