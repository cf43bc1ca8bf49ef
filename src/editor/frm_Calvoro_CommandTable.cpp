/*
 * Supplies the main window's command rows and works out how the selected tree node switches a
 * command's item and button. Small predicates read the form's globals or a SelectedNode; the rows
 * store them as function pointers, so they are evaluated when a rule is applied and not when the
 * table is built. The rows are built and checked on the first request and shared read-only from
 * then on. A selection rule travels from its row into gCVR_ApplySelectionRule, which keeps no
 * state and returns the new switches to its caller.
 */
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

// Asks only the first group, which answers for the whole form. The empty test must come first,
// because index 0 does not exist without groups; such a form gives false, so mnuOPreview and
// mnuOSO are off by this rule.
bool singleOccForm() {
    return !gaGroups.empty() && gaGroups[0].bGroupInSingleOcc;
}
// Reads its own flag of the first group, independent of singleOccForm: nothing here makes the two
// exclude each other, so a form may pass both, one or neither. It decides for mnuOPreviewMO and
// mnuOMO.
bool multiOccForm() {
    return !gaGroups.empty() && gaGroups[0].bGroupInMultiOcc;
}
// The trim makes a module name of blanks count as no script. Both script rows, mnu_Tprs and
// mnu_Tscr, share this rule, so a change here moves them together.
bool hasScript() {
    return !gsScriptModule.trimmed().isEmpty();
}
// Blank-padded names count as empty here too. It governs mnu_Tdal and mnu_Tind, which both depend
// on a main table being named.
bool hasMainTable() {
    return !gsMainTableModule.trimmed().isEmpty();
}
// Inverted because a form data rule returns true to enable: mnu_Tfrm is on only as long as
// gbFormTypeChecked is false.
bool formTypeUnchecked() {
    return !gbFormTypeChecked;
}

// The selection rules. A move goes where the node has a neighbour to move past; a field or picture
// moves among its siblings and over into the neighbours of its group, a group only into groups.
bool cannotMoveUp(const SelectedNode& n) {
    // A previous sibling is enough for any kind of node, so the parent's neighbours matter only
    // for the first child.
    if (n.hasPrevious) return false;
    // The first field of a group may still leave it upwards if something stands before that group.
    // With hasParent and parentHasPrevious both true the result is false, so the move is allowed;
    // with parentHasPrevious false it is blocked.
    if (n.isField()) return n.hasParent && !n.parentHasPrevious;
    // A first group needs more than a field does: its parent must have a previous sibling, and
    // that sibling must not be a field or picture, since a group cannot go into one. A node
    // without a parent, such as the form, is blocked here.
    return !n.hasParent || !n.parentHasPrevious || n.parentPreviousIsField;
}
bool cannotMoveDown(const SelectedNode& n) {
    // A node without a parent is reported as not blocked, unlike in cannotMoveUp. For the form
    // this leaves the menu item as it was, and only the buttonOff step of moveRule turns the
    // button off.
    if (n.hasNext || !n.hasParent) return false;
    // The conditional binds more loosely than ||, so the last two tests together form the answer
    // for groups. Take a last group whose parent is followed by a field: parentHasNext is true,
    // but parentNextIsField is true as well, so it is blocked, while a field in the same place may
    // move.
    return n.isField() ? !n.parentHasNext : !n.parentHasNext || n.parentNextIsField;
}
bool cannotMoveLeft(const SelectedNode& n) {
    // One test for groups, fields and pictures alike: a direct child of the form has no outer
    // level left to go to. The parent test also covers the form itself.
    return !n.hasParent || n.parentIsRoot;
}
bool cannotMoveRight(const SelectedNode& n) {
    // A move to the right needs a previous sibling. If that sibling is a field, a group is blocked
    // but a field is not; if it is a group, neither is blocked.
    return !n.hasPrevious || (!n.isField() && n.previousIsField);
}
bool atNestingLimit(const SelectedNode& n) {
    // Rules ask whether a command is blocked, so the flag is turned round. Since belowNestingLimit
    // starts as false, a node whose flag was never filled in counts as being at the limit.
    return !n.belowNestingLimit;
}
// Once record slots ran out, the slot allocator owns Insert group on groups; on a field the level
// alone decides.
bool groupAfterOutOfResources(const SelectedNode& n) {
    // Serves as the held test of mnuEInsertGroup: true does not switch anything off, it only skips
    // the step that switches on, so item and button keep the state they came with. Being no field,
    // the form is held like a group. The nesting limit is still applied afterwards.
    return !n.isField() && n.outOfResources;
}

using NK = NodeKind;
// Delete and the moves: on for any node but the form itself.
constexpr NodeKinds kMovable = {NK::Group, NK::Field, NK::Picture};
// On the form the move items keep their state; their buttons and the rules below still go off.
SelectionRule moveRule(bool (*blocked)(const SelectedNode&)) {
    // The four moves differ only in their blocked test, so the rest is set once here. With held
    // and off left empty, the form is touched by buttonOff and, where the test returns true for
    // it, by blocked.
    return {.on = kMovable, .buttonOff = {NK::Root}, .blocked = blocked};
}

// A tools entry: the server's session of the item on the edited form.
CommandHandler toolSession(CommandId item) {
    // The id is captured by value because the handler is stored in the table and outlives this
    // call; the window is passed in anew at each run.
    return [item](frm_Calvoro& window) { mOpenToolSession(window, item); };
}

// Both arguments are fixed at compile time, so each view row gets a plain function of its own and
// needs no captured state. The field rows use true with views 0 to 7, the group rows false with
// views 0 and 1; the numbers must stay in step with what mViewItem_Click expects.
template <bool fieldView, int view>
void viewItem(frm_Calvoro& window) {
    window.mViewItem_Click(fieldView, view);
}

// A new row must stand at the position of its id, or the check in gCVR_CommandTable throws. Named
// initializers must follow the order in which CalvoroCommand declares its members, and whatever a
// row leaves out takes the default there: a menu item, enabled always, without a button. Handlers
// may be free functions, public methods of the window or lambdas, as std::function calls all three
// with the window.
std::vector<CalvoroCommand> buildTable() {
    // Toolbar places are numbered apart from the menu order: mnuFSaveExit holds slot 1 although
    // mnuFSave, with slot 2, comes earlier. Slots 1 to 12 are each used once, and thirteen rows
    // carry .toggled, the number the thirteen-state toggle is named for; keep both in mind when
    // adding a row.
    return {
        // ---- File ------------------------------------------------------------------------------
        {.id = cmd::mnuFile, .kind = K::Menu, .labelCode = "qzmnu.File"},
        {.id = cmd::mnuFSave,
         .parent = cmd::mnuFile,
         .labelCode = "qzmnu.FSave",
         .shortcut = QKeySequence("Ctrl+S"),
         .toolbarSlot = 2,
         .image = "save",
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = mSaveCVR},
        {.id = cmd::mnuFSep1, .parent = cmd::mnuFile, .kind = K::Separator},
        {.id = cmd::mnuOPreview,
         .parent = cmd::mnuFile,
         .labelCode = "qzmnu.OPreview",
         .shortcut = QKeySequence("Ctrl+F1"),
         .enabling = E::FormData,
         .formDataRule = singleOccForm,
         .toggled = true,
         .handler = mnuOPreview_Click},
        {.id = cmd::mnuOPreviewMO,
         .parent = cmd::mnuFile,
         .labelCode = "qzmnu.OPreviewMO",
         .shortcut = QKeySequence("Ctrl+F2"),
         .enabling = E::FormData,
         .formDataRule = multiOccForm,
         .handler = mnuOPreviewMO_Click},
        {.id = cmd::mnuOSO,
         .parent = cmd::mnuFile,
         .labelCode = "qzmnu.OSO",
         .shortcut = QKeySequence("Ctrl+F3"),
         .enabling = E::FormData,
         .formDataRule = singleOccForm,
         .toggled = true,
         .handler = mnuOSO_Click},
        {.id = cmd::mnuOMO,
         .parent = cmd::mnuFile,
         .labelCode = "qzmnu.OMO",
         .shortcut = QKeySequence("Ctrl+F4"),
         .enabling = E::FormData,
         .formDataRule = multiOccForm,
         .toggled = true,
         .handler = mnuOMO_Click},
        {.id = cmd::mnuFSep2, .parent = cmd::mnuFile, .kind = K::Separator},
        {.id = cmd::mnuFSaveExit,
         .parent = cmd::mnuFile,
         .labelCode = "qzmnu.FSaveExit",
         .shortcut = QKeySequence("Ctrl+Q"),
         .toolbarSlot = 1,
         .image = "saveexit",
         .toggled = true,
         .readOnly = R::Item,
         .handler = mSaveAndExitCVR},
        {.id = cmd::mnuFExit, .parent = cmd::mnuFile, .labelCode = "qzmnu.FExit", .handler = mExitCVR},

        // ---- Edit ------------------------------------------------------------------------------
        {.id = cmd::mnuEdit,
         .kind = K::Menu,
         .labelCode = "qzmnu.Edit",
         .handler = &frm_Calvoro::mnuEdit_Click},
        {.id = cmd::mnuECut,
         .parent = cmd::mnuEdit,
         .labelCode = "qzmnu.Cut",
         .shortcut = QKeySequence("Ctrl+X"),
         .enabling = E::EditMenu,
         .treeKeys = {QKeySequence("Shift+Del")},
         .handler = &frm_Calvoro::mnuECut_Click},
        {.id = cmd::mnuECopy,
         .parent = cmd::mnuEdit,
         .labelCode = "qzmnu.Copy",
         .shortcut = QKeySequence("Ctrl+C"),
         .enabling = E::EditMenu,
         .treeKeys = {QKeySequence("Ctrl+Ins")},
         .handler = &frm_Calvoro::mnuECopy_Click},
        {.id = cmd::mnuEPaste,
         .parent = cmd::mnuEdit,
         .labelCode = "qzmnu.Paste",
         .shortcut = QKeySequence("Ctrl+V"),
         .enabling = E::EditMenu,
         .treeKeys = {QKeySequence("Shift+Ins")},
         .handler = &frm_Calvoro::mnuEPaste_Click},
        {.id = cmd::mnuEDelete,
         .parent = cmd::mnuEdit,
         .labelCode = "qzmnu.EDelete",
         .shortcut = QKeySequence(Qt::Key_Delete),
         .toolbarSlot = 6,
         .image = "delete",
         .separatorBefore = true,
         .enabling = E::Selection,
         .selection = SelectionRule{.on = kMovable, .off = {NK::Root}},
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = &frm_Calvoro::mnuEDelete_Click},
        {.id = cmd::mnuESep1, .parent = cmd::mnuEdit, .kind = K::Separator},
        {.id = cmd::mnuMove,
         .parent = cmd::mnuEdit,
         .kind = K::Menu,
         .labelCode = "qzmnu.Move",
         .enabling = E::Selection,
         .selection = SelectionRule{.on = kMovable, .off = {NK::Root}},
         .readOnly = R::MenuAndButtons},
        {.id = cmd::mnuMUp,
         .parent = cmd::mnuMove,
         .labelCode = "qzmnu.MUp",
         .toolbarSlot = 8,
         .image = "up",
         .separatorBefore = true,
         .enabling = E::Selection,
         .selection = moveRule(cannotMoveUp),
         .treeKeys = {QKeySequence("Alt+Up")},
         .handler = &frm_Calvoro::mnuMUp_Click},
        {.id = cmd::mnuMDown,
         .parent = cmd::mnuMove,
         .labelCode = "qzmnu.MDown",
         .toolbarSlot = 9,
         .image = "down",
         .enabling = E::Selection,
         .selection = moveRule(cannotMoveDown),
         .treeKeys = {QKeySequence("Alt+Down")},
         .handler = &frm_Calvoro::mnuMDown_Click},
        {.id = cmd::mnuMLeft,
         .parent = cmd::mnuMove,
         .labelCode = "qzmnu.MLeft",
         .toolbarSlot = 10,
         .image = "left",
         .enabling = E::Selection,
         .selection = moveRule(cannotMoveLeft),
         .treeKeys = {QKeySequence("Alt+Left")},
         .handler = &frm_Calvoro::mnuMLeft_Click},
        {.id = cmd::mnuMRight,
         .parent = cmd::mnuMove,
         .labelCode = "qzmnu.MRight",
         .toolbarSlot = 11,
         .image = "right",
         .enabling = E::Selection,
         .selection = moveRule(cannotMoveRight),
         .treeKeys = {QKeySequence("Alt+Right")},
         .handler = &frm_Calvoro::mnuMRight_Click},
        {.id = cmd::mnuESep2, .parent = cmd::mnuEdit, .kind = K::Separator},
        {.id = cmd::mnuEProperties,
         .parent = cmd::mnuEdit,
         .labelCode = "qzmnu.EProps",
         .shortcut = QKeySequence("Ctrl+F5"),
         .toolbarSlot = 7,
         .image = "props",
         .treeKeys = {QKeySequence("Alt+Return")},
         .handler = &frm_Calvoro::mShowProperties},

        // ---- View ------------------------------------------------------------------------------
        {.id = cmd::mnuOptions, .kind = K::Menu, .labelCode = "qzmnu.Options"},
        {.id = cmd::mnuVFldProps, .parent = cmd::mnuOptions, .kind = K::Menu, .labelCode = "qzfrm.PropField"},
        {.id = cmd::mnuVDefault,
         .parent = cmd::mnuVFldProps,
         .labelCode = "qzmnu.VDefault",
         .checkable = true,
         .handler = viewItem<true, 0>},
        {.id = cmd::mnuVGeneral,
         .parent = cmd::mnuVFldProps,
         .labelCode = "qztab.general",
         .checkable = true,
         .handler = viewItem<true, 1>},
        {.id = cmd::mnuVLabel,
         .parent = cmd::mnuVFldProps,
         .labelCode = "qztab.label",
         .checkable = true,
         .handler = viewItem<true, 2>},
        {.id = cmd::mnuVPosition,
         .parent = cmd::mnuVFldProps,
         .labelCode = "qztab.data",
         .checkable = true,
         .handler = viewItem<true, 3>},
        {.id = cmd::mnuVDisplay,
         .parent = cmd::mnuVFldProps,
         .labelCode = "qztab.display",
         .checkable = true,
         .handler = viewItem<true, 4>},
        {.id = cmd::mnuVMiscellaneous,
         .parent = cmd::mnuVFldProps,
         .labelCode = "qztab.misc",
         .checkable = true,
         .handler = viewItem<true, 5>},
        {.id = cmd::mnuVZoom,
         .parent = cmd::mnuVFldProps,
         .labelCode = "qztab.zoom",
         .checkable = true,
         .handler = viewItem<true, 6>},
        {.id = cmd::mnuVEnums,
         .parent = cmd::mnuVFldProps,
         .labelCode = "qztab.appe",
         .checkable = true,
         .handler = viewItem<true, 7>},
        {.id = cmd::mnuVGrpProps, .parent = cmd::mnuOptions, .kind = K::Menu, .labelCode = "qzfrm.PropGroup"},
        {.id = cmd::mnuVDefGrpProps,
         .parent = cmd::mnuVGrpProps,
         .labelCode = "qzmnu.VDefault",
         .checkable = true,
         .handler = viewItem<false, 0>},
        {.id = cmd::mnuVExtGrpProps,
         .parent = cmd::mnuVGrpProps,
         .labelCode = "qzmnu.VXGrpProps",
         .checkable = true,
         .handler = viewItem<false, 1>},

        // ---- Insert ----------------------------------------------------------------------------
        {.id = cmd::mnuInsert, .kind = K::Menu, .labelCode = "qzmnu.Insert"},
        {.id = cmd::mnuEInsertGroup,
         .parent = cmd::mnuInsert,
         .labelCode = "qzmnu.EInsGroup",
         .shortcut = QKeySequence("Ctrl+F6"),
         .toolbarSlot = 3,
         .image = "group",
         .separatorBefore = true,
         .enabling = E::Selection,
         .selection = SelectionRule{.on = {NK::Root, NK::Group, NK::Field, NK::Picture},
                                    .held = groupAfterOutOfResources,
                                    .blocked = atNestingLimit},
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = &frm_Calvoro::mnuEInsertGroup_Click},
        {.id = cmd::mnuEInsertField,
         .parent = cmd::mnuInsert,
         .labelCode = "qzmnu.EInsField",
         .shortcut = QKeySequence("Ctrl+F7"),
         .toolbarSlot = 4,
         .image = "insert",
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = &frm_Calvoro::mnuEInsertField_Click},
        {.id = cmd::mnuInsertPicture,
         .parent = cmd::mnuInsert,
         .labelCode = "qzmnu.InsPicture",
         .shortcut = QKeySequence("Ctrl+F8"),
         .toolbarSlot = 5,
         .image = "picture",
         .enabling = E::Never,
         .toggled = true,
         .readOnly = R::ItemAndButton,
         .handler = &frm_Calvoro::mnuInsertPicture_Click},
        {.id = cmd::mnuISep1, .parent = cmd::mnuInsert, .kind = K::Separator},
        {.id = cmd::mnuOOneTableField,
         .parent = cmd::mnuInsert,
         .labelCode = "qzmnu.OOneTabFld",
         .shortcut = QKeySequence("Ctrl+F9"),
         .toggled = true,
         .readOnly = R::Item,
         .handler = mnuOOneTableField_Click},
        {.id = cmd::mnuOGenerateForm,
         .parent = cmd::mnuInsert,
         .labelCode = "qzmnu.OAllTabFlds",
         .shortcut = QKeySequence("Ctrl+F11"),
         .toggled = true,
         .readOnly = R::Item,
         .handler = mnuOGenerateForm_Click},

        // ---- Tools -----------------------------------------------------------------------------
        {.id = cmd::mnuTools, .kind = K::Menu, .labelCode = "qzmnu.tools", .toggled = true},
        {.id = cmd::mnu_Tprs,
         .parent = cmd::mnuTools,
         .labelCode = "qzmnu.scripts",
         .enabling = E::FormData,
         .formDataRule = hasScript,
         .handler = toolSession(cmd::mnu_Tprs)},
        {.id = cmd::mnu_Tscr,
         .parent = cmd::mnuTools,
         .labelCode = "qzmnu.vscript",
         .enabling = E::FormData,
         .formDataRule = hasScript,
         .handler = mnu_Tscr_Click},
        {.id = cmd::mnuTSep1, .parent = cmd::mnuTools, .kind = K::Separator},
        {.id = cmd::mnu_Tdal,
         .parent = cmd::mnuTools,
         .labelCode = "qzmnu.dal",
         .enabling = E::FormData,
         .formDataRule = hasMainTable,
         .handler = toolSession(cmd::mnu_Tdal)},
        {.id = cmd::mnuTSep2, .parent = cmd::mnuTools, .kind = K::Separator},
        {.id = cmd::mnu_Tstc,
         .parent = cmd::mnuTools,
         .labelCode = "qzmnu.stdoptn",
         .handler = toolSession(cmd::mnu_Tstc)},
        {.id = cmd::mnu_Tcmd,
         .parent = cmd::mnuTools,
         .labelCode = "qzmnu.fcom",
         .handler = toolSession(cmd::mnu_Tcmd)},
        {.id = cmd::mnuTSep3, .parent = cmd::mnuTools, .kind = K::Separator},
        {.id = cmd::mnu_Tses,
         .parent = cmd::mnuTools,
         .labelCode = "qzmnu.TSesProps",
         .handler = toolSession(cmd::mnu_Tses)},
        {.id = cmd::mnu_Tfrm,
         .parent = cmd::mnuTools,
         .labelCode = "qzmnu.TFrmProps",
         .enabling = E::FormData,
         .formDataRule = formTypeUnchecked,
         .handler = toolSession(cmd::mnu_Tfrm)},
        {.id = cmd::mnu_Tind,
         .parent = cmd::mnuTools,
         .labelCode = "qzmnu.indices",
         .enabling = E::FormData,
         .formDataRule = hasMainTable,
         .handler = toolSession(cmd::mnu_Tind)},
        {.id = cmd::mnu_Tvtd,
         .parent = cmd::mnuTools,
         .labelCode = "qzmnu.vtd",
         .hidden = true,
         .handler = toolSession(cmd::mnu_Tvtd)},

        // ---- Help ------------------------------------------------------------------------------
        {.id = cmd::mnuHelp, .kind = K::Menu, .labelCode = "qzmnu.Help"},
        {.id = cmd::mnuHSearch,
         .parent = cmd::mnuHelp,
         .labelCode = "qzmnu.HSearch",
         .handler = &frm_Calvoro::mnuHSearch_Click},
        {.id = cmd::mnuHContents,
         .parent = cmd::mnuHelp,
         .labelCode = "qzmnu.HContents",
         .shortcut = QKeySequence(Qt::Key_F1),
         .toolbarSlot = 12,
         .image = "help",
         .separatorBefore = true,
         .toggled = true,
         .handler = &frm_Calvoro::mnuHContents_Click},
        {.id = cmd::mnuHGlossary,
         .parent = cmd::mnuHelp,
         .labelCode = "qzmnu.HGlossary",
         .handler = &frm_Calvoro::mnuHGlossary_Click},
        {.id = cmd::mnuHStyle,
         .parent = cmd::mnuHelp,
         .labelCode = "qzmnu.Style",
         .hidden = true,
         .handler = &frm_Calvoro::mnuHStyle_Click},
        {.id = cmd::mnuHSep1, .parent = cmd::mnuHelp, .kind = K::Separator},
        {.id = cmd::mnuHAbout,
         .parent = cmd::mnuHelp,
         .labelCode = "qzmnu.HAbout",
         .handler = mnuHAbout_Click},

        // ---- Keys of the tree without a menu place -----------------------------------------------
        // Shift+6: the debug view of the selected node.
        {.id = cmd::cvrDebugView,
         .kind = K::Key,
         .treeKeys = {QKeySequence("Shift+6")},
         .handler = &frm_Calvoro::mDebugView},
    };
}

}  // namespace

// Runs the incoming switches through up to four steps and returns them; a node that no step
// matches gets back exactly what came in. The state is taken by value, so the caller must store
// the result. Example: Insert group on a group after record slots ran out, coming in as item off
// and button on, stays that way, unless the nesting limit then turns both off.
CommandSwitches gCVR_ApplySelectionRule(const SelectionRule& rule, const SelectedNode& node,
                                        CommandSwitches state) {
    // A rule without a held test has a null pointer there, so it is checked before the call. When
    // held is true the assignment is skipped, which keeps an earlier off state as well as an
    // earlier on state.
    if (rule.on.has(node.kind) && !(rule.held && rule.held(node))) state = {true, true};
    // Standing after the on step, this wins for a kind listed in both sets. For mnuEDelete it is
    // what turns item and button off on the form.
    if (rule.off.has(node.kind)) state = {false, false};
    // Writes the button alone. For mnuMDown on a form without parent or next sibling, on and on
    // becomes item on and button off, and cannotMoveDown then leaves it so.
    if (rule.buttonOff.has(node.kind)) state.button = false;
    // Last, so that no kind can override it: a group with no previous sibling is switched on for
    // mnuMRight by the first step and ends with both off here.
    if (rule.blocked && rule.blocked(node)) state = {false, false};
    return state;
}

// The first call builds and checks the rows, later calls return the same vector. If a check
// throws, the static stays uninitialised, so the exception reaches the caller and the next call
// builds the table again.
const std::vector<CalvoroCommand>& gCVR_CommandTable() {
    // The lambda is called at once, so the rows can be checked while still local and the finished
    // table can be const.
    static const std::vector<CalvoroCommand> table = [] {
        std::vector<CalvoroCommand> rows = buildTable();
        // The window finds a row by its id: the rows stand in the order of the ids.
        if (rows.size() != kCommandCount) throw std::logic_error("the command table misses an id");
        // Runs after the size check on purpose: with the right count and each row at its own id,
        // no id can be missing or listed twice.
        for (size_t i = 0; i < rows.size(); ++i) {
            // Compares the numeric value of the id with the position, so ids have to count up from
            // 0 without gaps. If rows 4 and 5 were swapped, the loop would stop at 4 and name the
            // command with id 5, the one found there and not the one expected.
            if (size_t(rows[i].id) != i)
                throw std::logic_error("command " + std::string(commandName(rows[i].id)) + " out of order");
            // Comparing two truth values catches both mistakes: a row enabled by selection without
            // a rule, and a rule on a row enabled in another way, where it would go unnoticed.
            // mnuEDelete passes with both true, mnuFSave with both false.
            if ((rows[i].enabling == Enabling::Selection) != rows[i].selection.has_value())
                throw std::logic_error("command " + std::string(commandName(rows[i].id)) +
                                       ": a selection rule belongs to the rows enabled by selection");
        }
        return rows;
    }();
    // The vector is const and lives until the program ends, so references to its rows stay valid
    // while the window uses them.
    return table;
}
