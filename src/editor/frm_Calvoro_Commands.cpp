/*
 * Decides which menu items and toolbar buttons of the editor window are on. The selected tree node
 * is boiled down to a SelectedNode, and the selection rule of each entry in commands_ turns that
 * into new switches for its item and button. Read-only access and the form's data switch entries
 * of the same table through fields of their own. A separate toggle shuts the tree and menus off
 * and later brings back the item states it saved.
 */
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"

namespace {

// A group this deep takes no sub-group.
constexpr int16_t kMaxGroupLevel = 20;

// A key without a valid group index gives level 0, which callers see as well below the limit.
int16_t groupLevel(const QString& key) {
    const int g = gCALV_lIndexOfKey(key);
    return gGLOB_IsGroupIndex(g) ? gaGroups[size_t(g)].lGroupLevel : 0;
}

}  // namespace

bool frm_Calvoro::isOneViewForm() {
    // A window whose start-up has not run (the property and tree tests) has no server to ask and
    // answers from the form header itself; it is a checked path, not an unbound call.
    if (const auto& bound = gCVR_Services().isOneViewForm) return bound();
    // Example: form type 1 with a table name gives false, while type 2, or a blank name, gives
    // true.
    return gsTableName.trimmed().isEmpty() || (giFormType != 1 && giFormType != 5);
}

void frm_Calvoro::setTopLevelEnabled(bool enabled, bool withTools) {
    for (const CommandId id : {cmd::mnuHelp, cmd::mnuInsert, cmd::mnuOptions, cmd::mnuFile, cmd::mnuEdit})
        mSetItemEnabled(id, enabled);
    if (withTools) mSetItemEnabled(cmd::mnuTools, enabled);
    toolbar_->setEnabled(enabled);
}

SelectedNode frm_Calvoro::selectedNode(DesignNode s) const {
    const auto kindOf = [](const QString& key) {
        if (key == QLatin1String("g_0")) return NodeKind::Root;
        if (gCALV_bIsGroupKey(key)) return NodeKind::Group;
        if (key.startsWith(QLatin1String("f_"))) return NodeKind::Field;
        if (key.startsWith(QLatin1String("p_"))) return NodeKind::Picture;
        return NodeKind::Unknown;
    };
    // A null node counts as no field, so missing neighbours can be passed in unchecked.
    const auto isField = [this](DesignNode n) { return n && gCALV_bIsFieldKey(tree_.key(n)); };
    SelectedNode node;
    const QString key = tree_.key(s);
    node.kind = kindOf(key);
    if (node.isField()) {
        // Follow-up fields hang under fields: the owning group is the first group above.
        DesignNode owner = s;
        while (isField(owner)) owner = tree_.parent(owner);
        // If the climb finds no owner, the limit counts as reached.
        node.belowNestingLimit = owner && groupLevel(tree_.key(owner)) < kMaxGroupLevel;
    } else if (node.kind == NodeKind::Unknown) {
        node.belowNestingLimit = true;  // no group of its own to limit
    } else {
        node.belowNestingLimit = groupLevel(key) < kMaxGroupLevel;
    }
    node.outOfResources = gbOutOfResourcesShown;
    const DesignNode parent = tree_.parent(s);
    node.hasParent = bool(parent);
    node.parentIsRoot = parent && tree_.key(parent) == QLatin1String("g_0");
    node.hasPrevious = bool(tree_.previous(s));
    node.previousIsField = isField(tree_.previous(s));
    node.hasNext = bool(tree_.next(s));
    node.parentHasPrevious = bool(tree_.previous(parent));
    node.parentPreviousIsField = isField(tree_.previous(parent));
    node.parentHasNext = bool(tree_.next(parent));
    node.parentNextIsField = isField(tree_.next(parent));
    return node;
}

// Read-only access returns at once, so a selection change can't switch on again what
// mSetReadOnlyCommands turned off.
void frm_Calvoro::mSetCommandState() {
    if (gsAccessMode == QLatin1String("r")) return;
    const DesignNode s = tree_.selected();
    if (!s) return;
    const SelectedNode node = selectedNode(s);
    for (const CommandEntry& e : commands_) {
        if (!e.command.selection) continue;
        // The rule gets the present switches as well as the node, so its result may depend on
        // both.
        const CommandSwitches now =
            gCVR_ApplySelectionRule(*e.command.selection, node, {e.itemOn, e.buttonOn});
        mSetItemEnabled(e.command.id, now.item);
        setButton(e.command.id, now.button);
    }
}

void frm_Calvoro::mSetReadOnlyCommands() {
    for (const CommandEntry& e : commands_) {
        switch (e.command.readOnly) {
            case ReadOnlyOff::None:
                break;
            case ReadOnlyOff::Item:
                mSetItemEnabled(e.command.id, false);
                break;
            case ReadOnlyOff::ItemAndButton:
                mSetItemAndButtonEnabled(e.command.id, false);
                break;
            case ReadOnlyOff::MenuAndButtons:
                mSetItemEnabled(e.command.id, false);
                // A menu entry may have no button of its own, so the buttons of its direct
                // children are turned off one by one.
                for (const CommandEntry& child : commands_)
                    if (child.command.parent == e.command.id) setButton(child.command.id, false);
                break;
        }
    }
}

// Calls work in pairs: the first saves and disables, the second restores. States are matched by
// position, so both calls must collect the toggled entries of commands_ in the same order.
void frm_Calvoro::mToggleEnablingCVR() {
    mbCommandsSaved = !mbCommandsSaved;
    std::vector<CommandEntry*> toggled;
    for (CommandEntry& e : commands_)
        if (e.command.toggled) toggled.push_back(&e);
    if (mbCommandsSaved) {
        maSavedCommandStates.clear();
        // The states must be read before the disabling below overwrites them.
        for (const CommandEntry* e : toggled) maSavedCommandStates.push_back(e->itemOn);
        tvwGroups_->setEnabled(false);
        setTopLevelEnabled(false, false);
        for (const CommandEntry* e : toggled) mSetItemEnabled(e->command.id, false);
        return;
    }
    tvwGroups_->setEnabled(true);
    setTopLevelEnabled(true, false);
    for (size_t i = 0; i < toggled.size() && i < maSavedCommandStates.size(); ++i)
        mSetItemEnabled(toggled[i]->command.id, maSavedCommandStates[i]);
    // The form's data may call for other states than the saved ones, so these rules run last and
    // win.
    mSetFormDataCommands();
}

void frm_Calvoro::mSetFormDataCommands() {
    if (gaGroups.empty()) return;
    for (const CommandEntry& e : commands_)
        if (e.command.enabling == Enabling::FormData && e.command.formDataRule)
            mSetItemEnabled(e.command.id, e.command.formDataRule());
    // This menu is hidden, not just greyed, while its item is off.
    item(cmd::mnu_Tfrm)->setVisible(entry(cmd::mnu_Tfrm).itemOn);
}
