#include "editor/frm_Calvoro_CommandTable.h"

#include "core/mod_Global.h"
#include "editor/frm_About.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Preview.h"
#include "editor/frm_Calvoro_Save.h"
#include "editor/frm_Calvoro_Sessions.h"
#include "editor/frm_Calvoro_TableFields.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

// Every command of the main window is one row below, in menu order. The menus, the toolbar, the
// shortcuts, the keys of the tree, the enabling rules and the thirteen-state toggle are all built
// from these rows; nothing else in the window names a command's caption, shortcut or button.
//
// A command whose handler is empty is not built yet: its item, button and shortcut stay disabled
// in every state, whatever its enabling rule says, and the keys that would run it do nothing. To
// build one, write its handler (a function taking the main window, or a public method of it) and
// put it into the row's .handler; the rest of the row already holds. Every command decides at the
// moment it runs whether it may (its item or button as the rules left it, the menus above it), so
// a handler needs no check of its own for that.

namespace {

using K = CommandKind;
using E = Enabling;
using R = ReadOnlyOff;

bool singleOccForm() {
    return !gaGroups.empty() && gaGroups[0].bGroupInSingleOcc;
}
bool multiOccForm() {
    return !gaGroups.empty() && gaGroups[0].bGroupInMultiOcc;
}
bool hasScript() {
    return !gsScriptModule.trimmed().isEmpty();
}
bool hasMainTable() {
    return !gsMainTableModule.trimmed().isEmpty();
}
bool formTypeUnchecked() {
    return !gbFormTypeChecked;
}

// A tools entry: the server's session of the item on the edited form.
CommandHandler toolSession(const char* item) {
    return [item](frm_Calvoro& window) { mOpenToolSession(window, QLatin1String(item)); };
}

template <bool fieldView, int view>
void viewItem(frm_Calvoro& window) {
    window.mViewItem_Click(fieldView, view);
}

std::vector<CalvoroCommand> buildTable() {
    return {
        // ---- File ------------------------------------------------------------------------------
        {.name = "mnuFile", .kind = K::Menu, .labelCode = "qzmnu.File"},
        {.name = "mnuFSave",
         .parent = "mnuFile",
         .labelCode = "qzmnu.FSave",
         .shortcut = QKeySequence("Ctrl+S"),
         .toolbarSlot = 2,
         .image = "save",
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = mSaveCVR},
        {.name = "mnuFSep1", .parent = "mnuFile", .kind = K::Separator},
        {.name = "mnuOPreview",
         .parent = "mnuFile",
         .labelCode = "qzmnu.OPreview",
         .shortcut = QKeySequence("Ctrl+F1"),
         .enabling = E::FormData,
         .formDataRule = singleOccForm,
         .toggled = true,
         .handler = mnuOPreview_Click},
        {.name = "mnuOPreviewMO",
         .parent = "mnuFile",
         .labelCode = "qzmnu.OPreviewMO",
         .shortcut = QKeySequence("Ctrl+F2"),
         .enabling = E::FormData,
         .formDataRule = multiOccForm,
         .handler = mnuOPreviewMO_Click},
        {.name = "mnuOSO",
         .parent = "mnuFile",
         .labelCode = "qzmnu.OSO",
         .shortcut = QKeySequence("Ctrl+F3"),
         .enabling = E::FormData,
         .formDataRule = singleOccForm,
         .toggled = true,
         .handler = mnuOSO_Click},
        {.name = "mnuOMO",
         .parent = "mnuFile",
         .labelCode = "qzmnu.OMO",
         .shortcut = QKeySequence("Ctrl+F4"),
         .enabling = E::FormData,
         .formDataRule = multiOccForm,
         .toggled = true,
         .handler = mnuOMO_Click},
        {.name = "mnuFSep2", .parent = "mnuFile", .kind = K::Separator},
        {.name = "mnuFSaveExit",
         .parent = "mnuFile",
         .labelCode = "qzmnu.FSaveExit",
         .shortcut = QKeySequence("Ctrl+Q"),
         .toolbarSlot = 1,
         .image = "saveexit",
         .toggled = true,
         .readOnly = R::Item,
         .handler = mSaveAndExitCVR},
        {.name = "mnuFExit", .parent = "mnuFile", .labelCode = "qzmnu.FExit", .handler = mExitCVR},

        // ---- Edit ------------------------------------------------------------------------------
        {.name = "mnuEdit",
         .kind = K::Menu,
         .labelCode = "qzmnu.Edit",
         .handler = &frm_Calvoro::mnuEdit_Click},
        {.name = "mnuECut",
         .parent = "mnuEdit",
         .labelCode = "qzmnu.Cut",
         .shortcut = QKeySequence("Ctrl+X"),
         .enabling = E::EditMenu,
         .handler = &frm_Calvoro::mnuECut_Click},
        {.name = "mnuECopy",
         .parent = "mnuEdit",
         .labelCode = "qzmnu.Copy",
         .shortcut = QKeySequence("Ctrl+C"),
         .enabling = E::EditMenu,
         .handler = &frm_Calvoro::mnuECopy_Click},
        {.name = "mnuEPaste",
         .parent = "mnuEdit",
         .labelCode = "qzmnu.Paste",
         .shortcut = QKeySequence("Ctrl+V"),
         .enabling = E::EditMenu,
         .handler = &frm_Calvoro::mnuEPaste_Click},
        {.name = "mnuEDelete",
         .parent = "mnuEdit",
         .labelCode = "qzmnu.EDelete",
         .shortcut = QKeySequence(Qt::Key_Delete),
         .toolbarSlot = 6,
         .image = "delete",
         .separatorBefore = true,
         .enabling = E::Selection,
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = &frm_Calvoro::mnuEDelete_Click},
        {.name = "mnuESep1", .parent = "mnuEdit", .kind = K::Separator},
        {.name = "mnuMove",
         .parent = "mnuEdit",
         .kind = K::Menu,
         .labelCode = "qzmnu.Move",
         .enabling = E::Selection,
         .readOnly = R::MenuAndButtons},
        {.name = "mnuMUp",
         .parent = "mnuMove",
         .labelCode = "qzmnu.MUp",
         .toolbarSlot = 8,
         .image = "up",
         .separatorBefore = true,
         .enabling = E::Selection,
         .handler = &frm_Calvoro::mnuMUp_Click},
        {.name = "mnuMDown",
         .parent = "mnuMove",
         .labelCode = "qzmnu.MDown",
         .toolbarSlot = 9,
         .image = "down",
         .enabling = E::Selection,
         .handler = &frm_Calvoro::mnuMDown_Click},
        {.name = "mnuMLeft",
         .parent = "mnuMove",
         .labelCode = "qzmnu.MLeft",
         .toolbarSlot = 10,
         .image = "left",
         .enabling = E::Selection,
         .handler = &frm_Calvoro::mnuMLeft_Click},
        {.name = "mnuMRight",
         .parent = "mnuMove",
         .labelCode = "qzmnu.MRight",
         .toolbarSlot = 11,
         .image = "right",
         .enabling = E::Selection,
         .handler = &frm_Calvoro::mnuMRight_Click},
        {.name = "mnuESep2", .parent = "mnuEdit", .kind = K::Separator},
        {.name = "mnuEProperties",
         .parent = "mnuEdit",
         .labelCode = "qzmnu.EProps",
         .shortcut = QKeySequence("Ctrl+F5"),
         .toolbarSlot = 7,
         .image = "props",
         .handler = &frm_Calvoro::mShowProperties},

        // ---- View ------------------------------------------------------------------------------
        {.name = "mnuOptions", .kind = K::Menu, .labelCode = "qzmnu.Options"},
        {.name = "mnuVFldProps", .parent = "mnuOptions", .kind = K::Menu, .labelCode = "qzfrm.PropField"},
        {.name = "mnuVDefault",
         .parent = "mnuVFldProps",
         .labelCode = "qzmnu.VDefault",
         .checkable = true,
         .handler = viewItem<true, 0>},
        {.name = "mnuVGeneral",
         .parent = "mnuVFldProps",
         .labelCode = "qztab.general",
         .checkable = true,
         .handler = viewItem<true, 1>},
        {.name = "mnuVLabel",
         .parent = "mnuVFldProps",
         .labelCode = "qztab.label",
         .checkable = true,
         .handler = viewItem<true, 2>},
        {.name = "mnuVPosition",
         .parent = "mnuVFldProps",
         .labelCode = "qztab.data",
         .checkable = true,
         .handler = viewItem<true, 3>},
        {.name = "mnuVDisplay",
         .parent = "mnuVFldProps",
         .labelCode = "qztab.display",
         .checkable = true,
         .handler = viewItem<true, 4>},
        {.name = "mnuVMiscellaneous",
         .parent = "mnuVFldProps",
         .labelCode = "qztab.misc",
         .checkable = true,
         .handler = viewItem<true, 5>},
        {.name = "mnuVZoom",
         .parent = "mnuVFldProps",
         .labelCode = "qztab.zoom",
         .checkable = true,
         .handler = viewItem<true, 6>},
        {.name = "mnuVEnums",
         .parent = "mnuVFldProps",
         .labelCode = "qztab.appe",
         .checkable = true,
         .handler = viewItem<true, 7>},
        {.name = "mnuVGrpProps", .parent = "mnuOptions", .kind = K::Menu, .labelCode = "qzfrm.PropGroup"},
        {.name = "mnuVDefGrpProps",
         .parent = "mnuVGrpProps",
         .labelCode = "qzmnu.VDefault",
         .checkable = true,
         .handler = viewItem<false, 0>},
        {.name = "mnuVExtGrpProps",
         .parent = "mnuVGrpProps",
         .labelCode = "qzmnu.VXGrpProps",
         .checkable = true,
         .handler = viewItem<false, 1>},

        // ---- Insert ----------------------------------------------------------------------------
        {.name = "mnuInsert", .kind = K::Menu, .labelCode = "qzmnu.Insert"},
        {.name = "mnuEInsertGroup",
         .parent = "mnuInsert",
         .labelCode = "qzmnu.EInsGroup",
         .shortcut = QKeySequence("Ctrl+F6"),
         .toolbarSlot = 3,
         .image = "group",
         .separatorBefore = true,
         .enabling = E::Selection,
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = &frm_Calvoro::mnuEInsertGroup_Click},
        {.name = "mnuEInsertField",
         .parent = "mnuInsert",
         .labelCode = "qzmnu.EInsField",
         .shortcut = QKeySequence("Ctrl+F7"),
         .toolbarSlot = 4,
         .image = "insert",
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = &frm_Calvoro::mnuEInsertField_Click},
        {.name = "mnuInsertPicture",
         .parent = "mnuInsert",
         .labelCode = "qzmnu.InsPicture",
         .shortcut = QKeySequence("Ctrl+F8"),
         .toolbarSlot = 5,
         .image = "picture",
         .enabling = E::Never,
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = &frm_Calvoro::mnuInsertPicture_Click},
        {.name = "mnuISep1", .parent = "mnuInsert", .kind = K::Separator},
        {.name = "mnuOOneTableField",
         .parent = "mnuInsert",
         .labelCode = "qzmnu.OOneTabFld",
         .shortcut = QKeySequence("Ctrl+F9"),
         .toggled = true,
         .readOnly = R::Item,
         .handler = mnuOOneTableField_Click},
        {.name = "mnuOGenerateForm",
         .parent = "mnuInsert",
         .labelCode = "qzmnu.OAllTabFlds",
         .shortcut = QKeySequence("Ctrl+F11"),
         .toggled = true,
         .readOnly = R::Item,
         .handler = mnuOGenerateForm_Click},

        // ---- Tools -----------------------------------------------------------------------------
        {.name = "mnuTools", .kind = K::Menu, .labelCode = "qzmnu.tools", .toggled = true},
        {.name = "mnu_Tprs",
         .parent = "mnuTools",
         .labelCode = "qzmnu.scripts",
         .enabling = E::FormData,
         .formDataRule = hasScript,
         .handler = toolSession("mnu_Tprs")},
        {.name = "mnu_Tscr",
         .parent = "mnuTools",
         .labelCode = "qzmnu.vscript",
         .enabling = E::FormData,
         .formDataRule = hasScript,
         .handler = mnu_Tscr_Click},
        {.name = "mnuTSep1", .parent = "mnuTools", .kind = K::Separator},
        {.name = "mnu_Tdal",
         .parent = "mnuTools",
         .labelCode = "qzmnu.dal",
         .enabling = E::FormData,
         .formDataRule = hasMainTable,
         .handler = toolSession("mnu_Tdal")},
        {.name = "mnuTSep2", .parent = "mnuTools", .kind = K::Separator},
        {.name = "mnu_Tstc",
         .parent = "mnuTools",
         .labelCode = "qzmnu.stdoptn",
         .handler = toolSession("mnu_Tstc")},
        {.name = "mnu_Tcmd",
         .parent = "mnuTools",
         .labelCode = "qzmnu.fcom",
         .handler = toolSession("mnu_Tcmd")},
        {.name = "mnuTSep3", .parent = "mnuTools", .kind = K::Separator},
        {.name = "mnu_Tses",
         .parent = "mnuTools",
         .labelCode = "qzmnu.TSesProps",
         .handler = toolSession("mnu_Tses")},
        {.name = "mnu_Tfrm",
         .parent = "mnuTools",
         .labelCode = "qzmnu.TFrmProps",
         .enabling = E::FormData,
         .formDataRule = formTypeUnchecked,
         .handler = toolSession("mnu_Tfrm")},
        {.name = "mnu_Tind",
         .parent = "mnuTools",
         .labelCode = "qzmnu.indices",
         .enabling = E::FormData,
         .formDataRule = hasMainTable,
         .handler = toolSession("mnu_Tind")},
        {.name = "mnu_Tvtd",
         .parent = "mnuTools",
         .labelCode = "qzmnu.vtd",
         .hidden = true,
         .handler = toolSession("mnu_Tvtd")},

        // ---- Help ------------------------------------------------------------------------------
        {.name = "mnuHelp", .kind = K::Menu, .labelCode = "qzmnu.Help"},
        {.name = "mnuHSearch",
         .parent = "mnuHelp",
         .labelCode = "qzmnu.HSearch",
         .handler = &frm_Calvoro::mnuHSearch_Click},
        {.name = "mnuHContents",
         .parent = "mnuHelp",
         .labelCode = "qzmnu.HContents",
         .shortcut = QKeySequence(Qt::Key_F1),
         .toolbarSlot = 12,
         .image = "help",
         .separatorBefore = true,
         .toggled = true,
         .handler = &frm_Calvoro::mnuHContents_Click},
        {.name = "mnuHGlossary",
         .parent = "mnuHelp",
         .labelCode = "qzmnu.HGlossary",
         .handler = &frm_Calvoro::mnuHGlossary_Click},
        {.name = "mnuHStyle",
         .parent = "mnuHelp",
         .labelCode = "qzmnu.Style",
         .hidden = true,
         .handler = &frm_Calvoro::mnuHStyle_Click},
        {.name = "mnuHSep1", .parent = "mnuHelp", .kind = K::Separator},
        {.name = "mnuHAbout", .parent = "mnuHelp", .labelCode = "qzmnu.HAbout", .handler = mnuHAbout_Click},

        // ---- Keys of the tree without a menu place -----------------------------------------------
        // Shift+6: the debug view of the selected node.
        {.name = "cvrDebugView", .kind = K::Key, .handler = &frm_Calvoro::mDebugView},
    };
}

}  // namespace

const std::vector<CalvoroCommand>& gCVR_CommandTable() {
    static const std::vector<CalvoroCommand> table = buildTable();
    return table;
}
