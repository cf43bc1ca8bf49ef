#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"

namespace {

const CommandId kMoveButtons[4] = {cmd::mnuMUp, cmd::mnuMDown, cmd::mnuMLeft, cmd::mnuMRight};

int16_t groupLevel(const QString& key) {
    const int g = gCALV_lIndexOfKey(key);
    return gGLOB_IsGroupIndex(g) ? gaGroups[size_t(g)].lGroupLevel : 0;
}

}  // namespace

bool frm_Calvoro::isOneViewForm() {
    // A window whose start-up has not run (the property and tree tests) has no server to ask and
    // answers from the form header itself; it is a checked path, not an unbound call.
    if (const auto& bound = gCVR_Services().isOneViewForm) return bound();
    return gsTableName.trimmed().isEmpty() || (giFormType != 1 && giFormType != 5);
}

void frm_Calvoro::setTopLevelEnabled(bool enabled, bool withTools) {
    for (const CommandId id : {cmd::mnuHelp, cmd::mnuInsert, cmd::mnuOptions, cmd::mnuFile, cmd::mnuEdit})
        mSetItemEnabled(id, enabled);
    if (withTools) mSetItemEnabled(cmd::mnuTools, enabled);
    toolbar_->setEnabled(enabled);
}

void frm_Calvoro::mSetCommandState() {
    if (gsAccessMode == QLatin1String("r")) return;
    const DesignNode s = tree_.selected();
    if (!s) return;
    const QString key = tree_.key(s);
    const auto disable = [this](CommandId id) { mSetItemAndButtonEnabled(id, false); };
    const bool isGroup = gCALV_bIsGroupKey(key);
    if (isGroup) {
        const bool isRoot = key == QLatin1String("g_0");
        mSetItemAndButtonEnabled(cmd::mnuEDelete, !isRoot);
        mSetItemEnabled(cmd::mnuMove, !isRoot);
        for (const CommandId move : kMoveButtons) {
            if (!isRoot) mSetItemEnabled(move, true);
            setButton(move, !isRoot);
        }
        if (groupLevel(key) >= 20)
            disable(cmd::mnuEInsertGroup);
        else if (!gbOutOfResourcesShown)
            mSetItemAndButtonEnabled(cmd::mnuEInsertGroup, true);
    } else if (gCALV_bIsFieldKey(key)) {
        DesignNode owner = s;
        while (owner && gCALV_bIsFieldKey(tree_.key(owner))) owner = tree_.parent(owner);
        mSetItemAndButtonEnabled(cmd::mnuEInsertGroup,
                                 owner && groupLevel(tree_.key(owner)) < 20);
        mSetItemAndButtonEnabled(cmd::mnuEDelete, true);
        mSetItemEnabled(cmd::mnuMove, true);
        for (const CommandId move : kMoveButtons) mSetItemAndButtonEnabled(move, true);
    }
    const DesignNode parent = tree_.parent(s);
    if (!parent || tree_.key(parent) == QLatin1String("g_0")) disable(cmd::mnuMLeft);
    const DesignNode previous = tree_.previous(s);
    const DesignNode next = tree_.next(s);
    if (gCALV_bIsFieldKey(key)) {
        if (!previous) {
            disable(cmd::mnuMRight);
            if (parent && !tree_.previous(parent)) disable(cmd::mnuMUp);
        }
        if (!next && parent && !tree_.next(parent)) disable(cmd::mnuMDown);
        return;
    }
    if (!previous) {
        disable(cmd::mnuMRight);
        const DesignNode parentPrevious = tree_.previous(parent);
        if (!parent || !parentPrevious || gCALV_bIsFieldKey(tree_.key(parentPrevious))) disable(cmd::mnuMUp);
    } else if (gCALV_bIsFieldKey(tree_.key(previous))) {
        disable(cmd::mnuMRight);
    }
    if (!next && parent) {
        const DesignNode parentNext = tree_.next(parent);
        if (!parentNext || gCALV_bIsFieldKey(tree_.key(parentNext))) disable(cmd::mnuMDown);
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
                for (const CommandEntry& child : commands_)
                    if (child.command.parent == e.command.id) setButton(child.command.id, false);
                break;
        }
    }
}

void frm_Calvoro::mToggleEnablingCVR() {
    mbCommandsSaved = !mbCommandsSaved;
    std::vector<CommandEntry*> toggled;
    for (CommandEntry& e : commands_)
        if (e.command.toggled) toggled.push_back(&e);
    if (mbCommandsSaved) {
        maSavedCommandStates.clear();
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
    mSetFormDataCommands();
}

void frm_Calvoro::mSetFormDataCommands() {
    if (gaGroups.empty()) return;
    for (const CommandEntry& e : commands_)
        if (e.command.enabling == Enabling::FormData && e.command.formDataRule)
            mSetItemEnabled(e.command.id, e.command.formDataRule());
    item(cmd::mnu_Tfrm)->setVisible(entry(cmd::mnu_Tfrm).itemOn);
}
