#pragma once
// The commands of the main window, each listed once: its menu place, caption, shortcut, toolbar
// button, enabling rule and handler. The window builds its menus, toolbar, shortcuts and key
// handling from this table, and its enabling rules and the thirteen-state toggle find their
// commands here.
#include <QKeySequence>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>
#include "editor/CommandIds.h"

class frm_Calvoro;

// What a row is in the menus.
enum class CommandKind {
    Menu,       // a menu of the menu bar or a sub-menu; its handler, if any, runs when it opens
    Item,       // a menu item
    Separator,  // a dash between items
    Key,        // no menu place: reached by a key of the tree only
};

// Which rule of the window decides whether the command may run. Whatever the rule says, a command
// without a handler stays disabled.
enum class Enabling {
    Always,     // on, except while start-up, a child window or read-only mode switches it off
    Selection,  // by the selected node of the tree, as the row's selection rule says (mSetCommandState)
    EditMenu,   // when the Edit menu opens (mnuEdit_Click), and again right before the command runs
    FormData,   // by the form's data (mSetFormDataCommands)
    Never,      // switched off at the end of start-up; nothing switches it on again
};

// What read-only mode switches off for the run.
enum class ReadOnlyOff {
    None,
    Item,            // the menu item only; its toolbar button stays
    ItemAndButton,   // the item and its toolbar button
    MenuAndButtons,  // the menu and the toolbar buttons of its items (the Move menu)
};

// The kind of the tree's selected node, by its key.
enum class NodeKind : uint8_t {
    Root = 1,      // "g_0", the form
    Group = 2,     // any other "g_" node
    Field = 4,     // "f_"
    Picture = 8,   // "p_"
    Unknown = 16,  // a key of none of these
};

struct NodeKinds {
    uint8_t bits = 0;
    constexpr NodeKinds() = default;
    constexpr NodeKinds(std::initializer_list<NodeKind> kinds) {
        for (const NodeKind k : kinds) bits |= uint8_t(k);
    }
    constexpr bool has(NodeKind k) const { return (bits & uint8_t(k)) != 0; }
};

// The selected node and its neighbours as the selection rules see them.
struct SelectedNode {
    NodeKind kind = NodeKind::Unknown;
    bool belowNestingLimit = false;  // its group (a field's or picture's owning group) may take a sub-group
    bool outOfResources = false;     // record slots ran out this run
    bool hasParent = false;
    bool parentIsRoot = false;
    bool hasPrevious = false;
    bool previousIsField = false;  // a field or a picture
    bool hasNext = false;
    bool parentHasPrevious = false;
    bool parentPreviousIsField = false;
    bool parentHasNext = false;
    bool parentNextIsField = false;
    bool isField() const { return kind == NodeKind::Field || kind == NodeKind::Picture; }
};

// How the selected node switches a command. A row of Enabling::Selection carries one; it is applied
// in this order, so a later step wins over an earlier one.
struct SelectionRule {
    NodeKinds on{};                               // these kinds switch the item and its button on ...
    bool (*held)(const SelectedNode&) = nullptr;  // ... unless this holds: both then keep their state
    NodeKinds off{};                              // these kinds switch the item and its button off
    NodeKinds buttonOff{};  // these kinds switch the button off and leave the item as it is
    bool (*blocked)(const SelectedNode&) =
        nullptr;  // where this holds, item and button go off, whatever the kind
};

struct CommandSwitches {
    bool item = true;
    bool button = true;
};
// What the rule makes of a command's item and button states for the selected node.
CommandSwitches gCVR_ApplySelectionRule(const SelectionRule& rule, const SelectedNode& node,
                                        CommandSwitches before);

using CommandHandler = std::function<void(frm_Calvoro& window)>;

struct CalvoroCommand {
    CommandId id{};                     // its name is the menu item's; a toolbar button is keyed by it
    std::optional<CommandId> parent{};  // the menu it stands in; none for a menu of the menu bar and a key
    CommandKind kind = CommandKind::Item;
    QString labelCode{};           // label code of the caption (its tag); empty for a separator
    QKeySequence shortcut{};       // runs it from anywhere in the window; shown beside its caption
    int toolbarSlot = 0;           // 1 to 12, the button's place from the left; 0 for no button
    QString image{};               // image key of the toolbar button
    bool separatorBefore = false;  // the toolbar button begins a new group of buttons
    Enabling enabling = Enabling::Always;
    bool (*formDataRule)() = nullptr;          // for Enabling::FormData: enabled when it returns true
    std::optional<SelectionRule> selection{};  // for Enabling::Selection: what the selected node does
    bool toggled = false;                      // one of the thirteen states kept while a child window is open
    ReadOnlyOff readOnly = ReadOnlyOff::None;
    bool hidden = false;             // not shown in its menu (start-up may show it)
    bool checkable = false;          // a view item that carries the mark of the current view
    QList<QKeySequence> treeKeys{};  // run it while the tree has the focus, as the tree's keys say
    CommandHandler handler{};        // empty: the command is not built yet, so it is disabled and inert
};

// The table in menu order, toolbar buttons at the rows of the items they mirror; row i holds the
// command of id i.
const std::vector<CalvoroCommand>& gCVR_CommandTable();

// The name of a command's id: the object name of its menu item, "btn_" and it that of its button.
inline QString gCVR_CommandName(CommandId id) {
    return QString::fromLatin1(commandName(id).data(), qsizetype(commandName(id).size()));
}
