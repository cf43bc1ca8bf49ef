#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"

namespace {

const char* const kMoveButtons[4] = {"mnuMUp", "mnuMDown", "mnuMLeft", "mnuMRight"};

int16_t groupLevel(const QString& key) {
    const int g = gCALV_lIndexOfKey(key);
    return gGLOB_IsGroupIndex(g) ? gaGroups[size_t(g)].lGroupLevel : 0;
}

}  // namespace

bool frm_Calvoro::isOneViewForm() {
    if (const auto& custom = gCVR_Services().isOneViewForm) return custom();
    return gsTableName.trimmed().isEmpty() || (giFormType != 1 && giFormType != 5);
}

void frm_Calvoro::setTopLevelEnabled(bool enabled, bool withTools) {
    for (const char* name : {"mnuHelp", "mnuInsert", "mnuOptions", "mnuFile", "mnuEdit"})
        mSetItemEnabled(QString::fromLatin1(name), enabled);
    if (withTools) mSetItemEnabled(QStringLiteral("mnuTools"), enabled);
    toolbar_->setEnabled(enabled);
}

void frm_Calvoro::mSetCommandState() {
    if (gsAccessMode == QLatin1String("r")) return;
    const DesignNode s = tree_.selected();
    if (!s) return;
    const QString key = tree_.key(s);
    const auto disable = [this](const char* name) {
        mSetItemAndButtonEnabled(QString::fromLatin1(name), false);
    };
    const bool isGroup = gCALV_bIsGroupKey(key);
    if (isGroup) {
        const bool isRoot = key == QLatin1String("g_0");
        mSetItemAndButtonEnabled(QStringLiteral("mnuEDelete"), !isRoot);
        mSetItemEnabled(QStringLiteral("mnuMove"), !isRoot);
        for (const char* move : kMoveButtons) {
            if (!isRoot) mSetItemEnabled(QString::fromLatin1(move), true);
            setButton(QString::fromLatin1(move), !isRoot);
        }
        if (groupLevel(key) >= 20)
            disable("mnuEInsertGroup");
        else if (!gCVR_Services().outOfResourcesShown())
            mSetItemAndButtonEnabled(QStringLiteral("mnuEInsertGroup"), true);
    } else if (gCALV_bIsFieldKey(key)) {
        DesignNode owner = s;
        while (owner && gCALV_bIsFieldKey(tree_.key(owner))) owner = tree_.parent(owner);
        mSetItemAndButtonEnabled(QStringLiteral("mnuEInsertGroup"),
                                 owner && groupLevel(tree_.key(owner)) < 20);
        mSetItemAndButtonEnabled(QStringLiteral("mnuEDelete"), true);
        mSetItemEnabled(QStringLiteral("mnuMove"), true);
        for (const char* move : kMoveButtons) mSetItemAndButtonEnabled(QString::fromLatin1(move), true);
    }
    const DesignNode parent = tree_.parent(s);
    if (!parent || tree_.key(parent) == QLatin1String("g_0")) disable("mnuMLeft");
    const DesignNode previous = tree_.previous(s);
    const DesignNode next = tree_.next(s);
    if (gCALV_bIsFieldKey(key)) {
        if (!previous) {
            disable("mnuMRight");
            if (parent && !tree_.previous(parent)) disable("mnuMUp");
        }
        if (!next && parent && !tree_.next(parent)) disable("mnuMDown");
        return;
    }
    if (!previous) {
        disable("mnuMRight");
        const DesignNode parentPrevious = tree_.previous(parent);
        if (!parent || !parentPrevious || gCALV_bIsFieldKey(tree_.key(parentPrevious))) disable("mnuMUp");
    } else if (gCALV_bIsFieldKey(tree_.key(previous))) {
        disable("mnuMRight");
    }
    if (!next && parent) {
        const DesignNode parentNext = tree_.next(parent);
        if (!parentNext || gCALV_bIsFieldKey(tree_.key(parentNext))) disable("mnuMDown");
    }
}

void frm_Calvoro::mSetReadOnlyCommands() {
    for (const CommandEntry& e : commands_) {
        switch (e.command.readOnly) {
            case ReadOnlyOff::None:
                break;
            case ReadOnlyOff::Item:
                mSetItemEnabled(e.command.name, false);
                break;
            case ReadOnlyOff::ItemAndButton:
                mSetItemAndButtonEnabled(e.command.name, false);
                break;
            case ReadOnlyOff::MenuAndButtons:
                mSetItemEnabled(e.command.name, false);
                for (const CommandEntry& child : commands_)
                    if (child.command.parent == e.command.name) setButton(child.command.name, false);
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
        for (const CommandEntry* e : toggled) mSetItemEnabled(e->command.name, false);
        return;
    }
    tvwGroups_->setEnabled(true);
    setTopLevelEnabled(true, false);
    for (size_t i = 0; i < toggled.size() && i < maSavedCommandStates.size(); ++i)
        mSetItemEnabled(toggled[i]->command.name, maSavedCommandStates[i]);
    mSetFormDataCommands();
}

void frm_Calvoro::mSetFormDataCommands() {
    if (gaGroups.empty()) return;
    for (const CommandEntry& e : commands_)
        if (e.command.enabling == Enabling::FormData && e.command.formDataRule)
            mSetItemEnabled(e.command.name, e.command.formDataRule());
    item(QStringLiteral("mnu_Tfrm"))->setVisible(entry(QStringLiteral("mnu_Tfrm"))->itemOn);
}
