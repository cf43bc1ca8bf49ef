#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>

#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "core/mod_Calvoro_Records.h"

namespace {

// The commands whose state survives a child window: saved when the window switches off and given
// back when it switches on.
const char* const kToggledCommands[13] = {"mnuFSave",         "mnuEDelete",      "mnuOPreview",       "mnuOSO",
                                          "mnuOMO",           "mnuFSaveExit",    "mnuEInsertGroup",   "mnuEInsertField",
                                          "mnuInsertPicture", "mnuOOneTableField", "mnuOGenerateForm", "mnuHContents",
                                          "mnuTools"};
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

void frm_Calvoro::setButton(const QString& key, bool enabled) {
    if (QAction* b = buttons_.value(key)) b->setEnabled(enabled);
}

void frm_Calvoro::setItemAndButton(const QString& name, bool enabled) {
    if (QAction* i = items_.value(name)) i->setEnabled(enabled);
    setButton(name, enabled);
}

void frm_Calvoro::setTopLevelEnabled(bool enabled, bool withTools) {
    for (const char* name : {"mnuHelp", "mnuInsert", "mnuOptions", "mnuFile", "mnuEdit"})
        items_.value(QString::fromLatin1(name))->setEnabled(enabled);
    if (withTools) items_.value(QStringLiteral("mnuTools"))->setEnabled(enabled);
    toolbar_->setEnabled(enabled);
}

void frm_Calvoro::mSetCommandState() {
    if (gsAccessMode == QLatin1String("r")) return;
    const DesignNode s = tree_.selected();
    if (!s) return;
    const QString key = tree_.key(s);
    const auto disable = [this](const char* name) { setItemAndButton(QString::fromLatin1(name), false); };
    const bool isGroup = gCALV_bIsGroupKey(key);
    if (isGroup) {
        const bool isRoot = key == QLatin1String("g_0");
        setItemAndButton(QStringLiteral("mnuEDelete"), !isRoot);
        items_.value(QStringLiteral("mnuMove"))->setEnabled(!isRoot);
        for (const char* move : kMoveButtons) {
            if (!isRoot) items_.value(QString::fromLatin1(move))->setEnabled(true);
            setButton(QString::fromLatin1(move), !isRoot);
        }
        if (groupLevel(key) >= 20)
            disable("mnuEInsertGroup");
        else if (!gCVR_Services().outOfResourcesShown())
            setItemAndButton(QStringLiteral("mnuEInsertGroup"), true);
    } else if (gCALV_bIsFieldKey(key)) {
        DesignNode owner = s;
        while (owner && gCALV_bIsFieldKey(tree_.key(owner))) owner = tree_.parent(owner);
        setItemAndButton(QStringLiteral("mnuEInsertGroup"), owner && groupLevel(tree_.key(owner)) < 20);
        setItemAndButton(QStringLiteral("mnuEDelete"), true);
        items_.value(QStringLiteral("mnuMove"))->setEnabled(true);
        for (const char* move : kMoveButtons) setItemAndButton(QString::fromLatin1(move), true);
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
    for (const char* name : {"mnuEDelete", "mnuEInsertField", "mnuInsertPicture", "mnuEInsertGroup"})
        setItemAndButton(QString::fromLatin1(name), false);
    items_.value(QStringLiteral("mnuMove"))->setEnabled(false);
    for (const char* move : kMoveButtons) setButton(QString::fromLatin1(move), false);
    setItemAndButton(QStringLiteral("mnuFSave"), false);
    // The save-and-exit button stays: in read-only mode it ends the session.
    items_.value(QStringLiteral("mnuFSaveExit"))->setEnabled(false);
    items_.value(QStringLiteral("mnuOGenerateForm"))->setEnabled(false);
    items_.value(QStringLiteral("mnuOOneTableField"))->setEnabled(false);
}

void frm_Calvoro::mToggleEnablingCVR() {
    mbCommandsSaved = !mbCommandsSaved;
    if (mbCommandsSaved) {
        for (int i = 0; i < 13; ++i) maSavedCommandStates[size_t(i)] = items_.value(kToggledCommands[i])->isEnabled();
        tvwGroups_->setEnabled(false);
        setTopLevelEnabled(false, false);
        for (const char* name : kToggledCommands) items_.value(QString::fromLatin1(name))->setEnabled(false);
        return;
    }
    tvwGroups_->setEnabled(true);
    setTopLevelEnabled(true, false);
    for (int i = 0; i < 13; ++i) items_.value(kToggledCommands[i])->setEnabled(maSavedCommandStates[size_t(i)]);
    mSetFormDataCommands();
}

void frm_Calvoro::mSetFormDataCommands() {
    if (gaGroups.empty()) return;
    const GroupDefinition& root = gaGroups[0];
    const bool scripts = !gCVR_Services().scriptModule().trimmed().isEmpty();
    const bool table = !gsMainTableModule.trimmed().isEmpty();
    const bool formData = !gCVR_Services().formTypeChecked();
    const std::pair<const char*, bool> rules[] = {
        {"mnuOMO", root.bGroupInMultiOcc}, {"mnuOSO", root.bGroupInSingleOcc},
        {"mnuOPreviewMO", root.bGroupInMultiOcc}, {"mnuOPreview", root.bGroupInSingleOcc},
        {"mnu_Tscr", scripts}, {"mnu_Tprs", scripts}, {"mnu_Tdal", table}, {"mnu_Tind", table},
        {"mnu_Tfrm", formData}};
    for (const auto& [name, enabled] : rules) items_.value(QString::fromLatin1(name))->setEnabled(enabled);
    items_.value(QStringLiteral("mnu_Tfrm"))->setVisible(formData);
}
