// The handlers of the Edit menu's opening, the insert commands, the view items and the help items.
#include <QAction>
#include <QApplication>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Help.h"
#include "core/mod_Registry.h"
#include "editor/frm_Calvoro.h"
#include "platform/Services.h"
#include "properties/mod_Help_Windows.h"

namespace {

constexpr int kWarning = 2;
constexpr int kWarningNoSiblingHere = 17;  // "qvms0116": no field may follow this field
constexpr int kOkWarning = platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation;

// The help viewer's commands (platform::Shell::showHelp).
constexpr int kHelpContents = 0;
constexpr int kHelpIndex = 1;

}  // namespace

void frm_Calvoro::mnuEdit_Click() {
    mSetItemEnabled(cmd::mnuECut, mbCutAllowed());
    mSetItemEnabled(cmd::mnuECopy, mbCopyAllowed());
    mSetItemEnabled(cmd::mnuEPaste, mbPasteAllowed());
}

void frm_Calvoro::mnuEInsertGroup_Click() {
    int g = -1;
    moInsertGroupNode(g);
    mSetCommandState();
}

// A field or picture goes under a selected group, or beside a selected field where a field may
// follow it.
void frm_Calvoro::insertFieldOrPicture(bool picture) {
    const DesignNode selected = tree_.selected();
    if (!selected) return;
    if (gCALV_bIsFieldKey(tree_.key(selected)) && !mbNodeChainOk(selected)) {
        gGLOB_ShowMessage(kWarning, kWarningNoSiblingHere, kOkWarning);
        return;
    }
    int f = -1;
    insertFieldLike(f, picture);
    gCVR_Services().fillFieldLabels(false);
    mSetCommandState();
}

void frm_Calvoro::mnuEInsertField_Click() {
    insertFieldOrPicture(false);
}

void frm_Calvoro::mnuInsertPicture_Click() {
    insertFieldOrPicture(true);
}

void frm_Calvoro::mViewItem_Click(bool fieldView, int view) {
    if (view == (fieldView ? giShowProp : giShowGrpProp)) {
        QApplication::beep();
        // The click took the mark off the current view; it stays on it.
        markViews();
        return;
    }
    mSetViewMode(fieldView, view);
}

void frm_Calvoro::mnuHContents_Click() {
    gHELP_SetFormHelpId(this);
    gHELP_ShowTopic(gHELP_HelpContextId(this));
}

// Search and glossary open the help file at its contents or its index.
void frm_Calvoro::mnuHSearch_Click() {
    gHELP_OpenHelpFile(gsHelpFile, kHelpContents, 0);
}

void frm_Calvoro::mnuHGlossary_Click() {
    gHELP_OpenHelpFile(gsHelpFile, kHelpIndex, 0);
}

void frm_Calvoro::mnuHStyle_Click() {
    // The viewer reports a file it cannot open itself; without one the user is told here instead.
    gHELP_OpenHelpFile(styleGuideHelpFile(), kHelpContents, 0);
}
