// The one place where the main window's start-up ties the other units' hooks to the real services.
// A bare window (tests) binds the hooks it relies on itself; nothing here is a do-nothing default.
#include <QAction>
#include <QRegularExpression>
#include <QTreeView>
#include <stdexcept>
#include "properties/PropertyControlIds.h"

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
#include "editor/frm_TableFields.h"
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

// The command a record service names: the one of the same name, or no compile.
constexpr CommandId commandOf(RecordCommand command) {
    switch (command) {
#define CALVORO_RECORD_COMMAND(name) \
    case RecordCommand::name:        \
        return cmd::name;
        CALVORO_RECORD_COMMANDS(CALVORO_RECORD_COMMAND)
#undef CALVORO_RECORD_COMMAND
    }
    throw std::logic_error("no such record command");
}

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
    // What a failed read leaves unread shows as none in the texts, and the save asks again.
    s.fillDomains = [] { (void)gCALV_FillDomains(); };
}

// Said on standard error when a request to end the editor from outside is refused: the terminal shows
// only ^C, so it says what was refused and how the editor ends instead.
QString refusedRequestNote() {
    return QStringLiteral(
               "calvoro: the request to end the editor from outside (Ctrl+C, kill, its terminal "
               "closed) was refused; ") +
           (gGLOB_IsUnattendedMode(gsAccessMode)
                ? QStringLiteral("an unattended run goes on to its end")
                : QStringLiteral("close the editor from its window, with File > Exit"));
}

}  // namespace

QStringList CalvoroWindowServices::unboundHooks() const {
    const QString prefix = QStringLiteral("CalvoroWindowServices::");
    return gCVR_UnboundHooks().filter(
        QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
}

QStringList gCVR_UnboundHooks() {
    // Each unit makes its record of hooks at its first use; made here, each of its hooks is counted
    // even when nothing has used the unit yet.
    gCVR_Services();
    gCVR_SaveServices();
    gCALV_Bindings();
    gCALV_LookupBindings();
    gPTR_Bindings();
    QStringList names;
    for (const std::string& name : platform::unboundHooks()) names << QString::fromStdString(name);
    return names;
}

void frm_Calvoro::mBindServices() {
    if (servicesBound_) return;
    servicesBound_ = true;
    gZGLOB_BindMessageTexts();
    bindWindowServices();
    gDD_BindServices();
    CalvoroWindowServices& window = gCVR_Services();
    // A failed read is the start-up's to tell, by its verdict on the design read (gDD_bDesignReadsWhole).
    window.fillEnumSets = [] { (void)gCALV_FillEnumSets(); };
    queryUnload_ = [this] { return mbQueryUnloadCVR(*this, UnloadMode::CloseBox); };
    platform::watchCloseRequests(
        [this](platform::CloseRequest request) {
            const UnloadMode mode = request == platform::CloseRequest::SessionEnd ? UnloadMode::SessionEnd
                                                                                  : UnloadMode::TaskManager;
            bool refused = true;
            platform::runGuarded([&] { refused = mbQueryUnloadCVR(*this, mode); });
            if (refused)
                gGLOB_WriteLog(QStringLiteral("A request to end the program from outside was refused"));
            return refused;
        },
        refusedRequestNote);
    gCVR_SaveServices().store = gDD_StoreDesignDefinitions;
    gCALV_LookupBindings().groupNodeText = [this](int32_t groupIndex) { return msGroupProps(groupIndex); };
    CalvoroBindings& records = gCALV_Bindings();
    records.disableMenuItem = [this](RecordCommand c) { mSetItemEnabled(commandOf(c), false); };
    records.disableToolbarButton = [this](RecordCommand c) { setButton(commandOf(c), false); };
    records.isOneViewForm = gZGLOB_IsOneViewForm;
    records.techDocExists = techDocExists;
    // The picker is made the first time it is needed; until then there is no window to close.
    records.closeTableFields = [] {
        if (frm_TableFields* picker = gTableFields())
            picker->cmdCancel_Click();
        else
            gbShowTableFields = false;
    };
    LookupBindings& lookups = gCALV_LookupBindings();
    lookups.tableFieldTree = [this] { return &gCVR_LoadTableFields(*this).tree(); };
    lookups.expandSelectedTableField = [this] { gCVR_LoadTableFields(*this).tvwFields_DblClick(); };
    lookups.applySelectedTableField = [this] { gCVR_LoadTableFields(*this).cmdApply_Click(); };
    lookups.setZoomSessionTable = [this](const QString& mainTable) {
        properties().controls().setTag(ctl::cmdZoomSessionTable, mainTable);
    };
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
    gCALV_LookupBindings() = LookupBindings{};
    queryUnload_ = {};
    platform::stopWatchingCloseRequests();
    frm_ModelessErrors::setTextSources({}, {});
    gEXT_SetMainWindowEnabler({});
    gZINT_SetUnloadHook({});
    gCVR_Services() = CalvoroWindowServices{};
}
