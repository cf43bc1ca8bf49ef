// The one place where the main window's start-up ties the other units' hooks to the real services.
// A bare window (tests) binds the hooks it relies on itself; nothing here is a do-nothing default.
#include <QAction>
#include <QTreeView>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Help.h"
#include "core/mod_Pointers.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Save.h"
#include "editor/frm_ModelessErrors.h"
#include "platform/ProgramExit.h"
#include "platform_qt/CloseRequests.h"
#include "properties/mod_Help_Windows.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_Enumerate_Fill.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

// The entry of an enumeration list at an index that came from a stored design: none outside it.
const EnumValue* enumEntry(const std::vector<EnumValue>& list, qint64 index) {
    return index >= 0 && index < qint64(list.size()) ? &list[size_t(index)] : nullptr;
}

const std::vector<EnumValue>* enumerationNamed(const QString& name) {
    if (name == QLatin1String("FieldType")) return &gaFieldTypes;
    if (name == QLatin1String("ZoomType")) return &gaZoomTypes;
    if (name == QLatin1String("LabelPosition")) return &gaLabelPositions;
    if (name == QLatin1String("DataAlignment")) return &gaAdjustments;
    return nullptr;
}

QString enumDescription(const QString& enumeration, int value) {
    const std::vector<EnumValue>* list = enumerationNamed(enumeration);
    const EnumValue* entry = list ? enumEntry(*list, value) : nullptr;
    return entry ? entry->sDescription : QString();
}

QString fieldTypeName(int fieldType) {
    const EnumValue* entry = enumEntry(gaFieldTypes, fieldType);
    return entry ? entry->sName : QString();
}

bool groupLabels(const QString& labelCode, QString& frame, QString& tab) {
    return gEXT_GetGroupLabels(gsPackage, paddedLabelCode(labelCode), frame, tab);
}

bool techDocExists(const QString& fieldName) {
    return gEXT_TechDocExists(gsPackage, gsModule, gsFormCode, gsVersion, gsRelease, gsCustomization,
                              fieldName);
}

QString messageText(const QString& code, const QString& a1, const QString& a2, const QString& a3) {
    return gGLOB_FormatMessage(gZGLOB_GetText(QStringLiteral("qx") + code, 3), a1, a2, a3);
}

void bindWindowServices() {
    CalvoroWindowServices& s = gCVR_Services();
    s.getLabel = gZGLOB_GetLabel;
    s.scriptModule = [] { return gsScriptModule; };
    s.isOneViewForm = gZGLOB_IsOneViewForm;
    s.newRecord = [](const QString& kind, QString& key) { return int(gCALV_lNewRecord(kind, key)); };
    s.groupLabels = groupLabels;
    s.enumDescription = enumDescription;
    s.fieldTypeName = fieldTypeName;
    s.domainDisplayText = [](int domainIndex) { return gZGLOB_DomainDisplayText(int16_t(domainIndex)); };
    s.isMainTableField = [](int fieldIndex) { return gCALV_bIsMainTableField(fieldIndex); };
    s.rebuildPointers = gPTR_RebuildPointers;
    s.formTypeChecked = [] { return gbFormTypeChecked; };
    s.fillFieldLabels = [](bool multiOcc) { gCALV_FillFieldLabels(1, !multiOcc); };
    s.fillGroupLabels = gCALV_FillGroupLabels;
    s.fillDomains = gCALV_FillDomains;
}

}  // namespace

QStringList CalvoroWindowServices::unboundHooks() const {
    QStringList names;
    auto check = [&](const auto& hook) {
        if (!hook.isBound()) names << QString::fromLatin1(hook.name());
    };
    check(getLabel);
    check(scriptModule);
    check(formTypeChecked);
    check(isOneViewForm);
    check(newRecord);
    check(groupLabels);
    check(enumDescription);
    check(fieldTypeName);
    check(domainDisplayText);
    check(isMainTableField);
    check(fillFieldLabels);
    check(fillGroupLabels);
    check(fillDomains);
    check(fillEnumSets);
    check(rebuildPointers);
    return names;
}

QStringList gCVR_UnboundHooks() {
    QStringList names = gCVR_Services().unboundHooks();
    auto check = [&](const char* name, bool bound) {
        if (!bound) names << QString::fromLatin1(name);
    };
    const CalvoroBindings& records = gCALV_Bindings();
    check("CalvoroBindings::disableMenuItem", bool(records.disableMenuItem));
    check("CalvoroBindings::disableToolbarButton", bool(records.disableToolbarButton));
    check("CalvoroBindings::isOneViewForm", bool(records.isOneViewForm));
    check("CalvoroBindings::techDocExists", bool(records.techDocExists));
    check("PointerBindings::designTree", gPTR_Bindings().designTree != nullptr);
    check("PointerBindings::loadSpecificCommands", bool(gPTR_Bindings().loadSpecificCommands));
    const SaveServices& save = gCVR_SaveServices();
    check("SaveServices::align", bool(save.align));
    check("SaveServices::updateStructure", bool(save.updateStructure));
    check("SaveServices::clearOptionValues", bool(save.clearOptionValues));
    check("SaveServices::checkStructure", bool(save.checkStructure));
    check("SaveServices::checkFieldPositions", bool(save.checkFieldPositions));
    check("SaveServices::store", bool(save.store));
    check("SaveServices::abortTransaction", bool(save.abortTransaction));
    check("SaveServices::dumpForm", bool(save.dumpForm));
    check("SaveServices::removeFileFromServer", bool(save.removeFileFromServer));
    check("SaveServices::closeQueryObjectSet", bool(save.closeQueryObjectSet));
    check("SaveServices::unloadTableFields", bool(save.unloadTableFields));
    check("SaveServices::unloadMainWindow", bool(save.unloadMainWindow));
    return names;
}

void frm_Calvoro::mBindServices() {
    if (servicesBound_) return;
    servicesBound_ = true;
    gZGLOB_BindMessageTexts();
    bindWindowServices();
    gDD_BindServices();
    CalvoroWindowServices& window = gCVR_Services();
    window.fillEnumSets = [this] { gCALV_FillEnumSets(startingUp_); };
    queryUnload_ = [this] { return mbQueryUnloadCVR(*this, UnloadMode::CloseBox); };
    platform::watchCloseRequests([this](platform::CloseRequest request) {
        const UnloadMode mode =
            request == platform::CloseRequest::SessionEnd ? UnloadMode::SessionEnd : UnloadMode::TaskManager;
        bool refused = true;
        platform::runGuarded([&] { refused = mbQueryUnloadCVR(*this, mode); });
        if (refused) gGLOB_WriteLog(QStringLiteral("A request to end the program from outside was refused"));
        return refused;
    });
    gCVR_SaveServices().store = gDD_StoreDesignDefinitions;
    gCALV_LookupBindings().groupNodeText = [this](int32_t groupIndex) { return msGroupProps(groupIndex); };
    CalvoroBindings& records = gCALV_Bindings();
    records.disableMenuItem = [this](CommandId id) { mSetItemEnabled(id, false); };
    records.disableToolbarButton = [this](CommandId id) { setButton(id, false); };
    records.isOneViewForm = gZGLOB_IsOneViewForm;
    records.techDocExists = techDocExists;
    gPTR_Bindings().designTree = &tree_;
    frm_ModelessErrors::setTextSources(messageText, gZGLOB_GetLabel);
    gEXT_SetMainWindowEnabler([this](bool enabled) { setEnabled(enabled); });
    gZINT_SetUnloadHook([this] { hide(); });
    gHELP_SetFormHelpId(this);
}

void frm_Calvoro::mUnbindServices() {
    if (!servicesBound_) return;
    servicesBound_ = false;
    if (gPTR_Bindings().designTree == &tree_) gPTR_Bindings().designTree = nullptr;
    gCALV_Bindings() = CalvoroBindings{};
    gCALV_LookupBindings().groupNodeText = {};
    queryUnload_ = {};
    platform::stopWatchingCloseRequests();
    frm_ModelessErrors::setTextSources({}, {});
    gEXT_SetMainWindowEnabler({});
    gZINT_SetUnloadHook({});
    gCVR_Services() = CalvoroWindowServices{};
}
