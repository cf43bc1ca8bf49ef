#include "server/mod_ZarnGlobal_FormHeader.h"

#include <QStringList>

#include "core/FixedText.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_External.h"
#include "server/mod_External_Actions.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"

QString gsSessionCode;
bool gbFormTypeChecked = false;
QString gsSessionVersion;
QString gsSessionRelease;
QString gsSessionCustomization;
QString gsScriptModule;
QString gsScriptName;
QString gsMainTablePackage;
QString gsMainTableModule;
QString gsMainTableNumber;
QString gsMainTableVersion;
QString gsMainTableRelease;
QString gsMainTableCustomization;

namespace {

const QString kFormTable = QStringLiteral("qxlmd300");
const QString kFormZoom = QStringLiteral("qxlmd3500m000");
// The columns the form zoom hands back, in the separators the server expects.
const QString kFormZoomFields = QStringLiteral("clan ,cpac,cmod ,cfrm ,vers ,rele ,cust ,lanl ,desc");

int32_t formWidth(const char* column) {
    return gCALV_lDictFieldLength(kFormTable, QLatin1String(column));
}

// The start key of the pick: the form that the zoom opens at.
void presetPickIdentity() {
    gsPackage = QStringLiteral("qx");
    gsModule = QStringLiteral("zzz");
    gsFormCode = QStringLiteral("pemmo1d");
    gsFormKeyLanguage = QStringLiteral("2");
    gsUserLanguage = QStringLiteral("2");
    gsVersion = fixedtext::fit(QStringLiteral("7.0"), 4);
    gsRelease = fixedtext::fit(QStringLiteral("b"), 2);
    gsCustomization = fixedtext::fit(QStringLiteral("dev"), 4);
}

QString pickedColumn(const QString& record, const char* column) {
    int32_t next = 0;
    return gZGLOB_GetColumnValue(kFormTable, QLatin1String(column), record, next);
}

// The chosen form's record into the identity; a cancelled zoom leaves the record blank and with it
// an empty module.
void takePickedForm(const QString& record) {
    gsPackage = fixedtext::fit(pickedColumn(record, "cpac"), 2);
    gsModule = fixedtext::fit(pickedColumn(record, "cmod"), 3);
    gsFormCode = pickedColumn(record, "cfrm");
    gsFormKeyLanguage = fixedtext::fit(pickedColumn(record, "clan"), 1);
    gsLinkedLanguage = fixedtext::fit(pickedColumn(record, "lanl"), 1);
    gsVersion = fixedtext::fit(pickedColumn(record, "vers"), 4);
    gsRelease = fixedtext::fit(pickedColumn(record, "rele"), 2);
    gsCustomization = fixedtext::fit(pickedColumn(record, "cust"), 4);
    gsFormDescription = pickedColumn(record, "desc");
}

bool moduleIsEmpty() {
    return gsModule.trimmed().isEmpty();
}

// One round of the form zoom. A picked identity that could change a call text or a query is
// refused like no pick at all.
void pickOnce() {
    presetPickIdentity();
    QString answer = fixedtext::blanks(gZGLOB_GetText(kFormTable, textkind::RecordLength).toInt());
    QString start;
    gZGLOB_SetFormKeyInBuf(start);
    gEXT_StartSession(kFormZoom, kFormTable, start, answer, 0, kFormZoomFields, false, QString());
    takePickedForm(answer);
    if (!moduleIsEmpty() && !gZINT_IdentityIsSafe(QStringLiteral("picked form")))
        gsModule = fixedtext::blanks(3);
}

void pickForm() {
    while (moduleIsEmpty()) {
        pickOnce();
        if (moduleIsEmpty()) {
            const int answer = platform::dialogs().messageBox(
                QStringLiteral("You didn't select a form; Do you want to select another?"),
                platform::BoxStyle::YesNo | platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
            if (answer == platform::No) gZINT_Quit();
            continue;
        }
        const bool development = gEXT_IsDevVrc(gsPackage, gsVersion, gsRelease, gsCustomization);
        gsAccessMode = development ? QStringLiteral(" ") : QStringLiteral("r");
    }
}

QString sessionCodeOf(const QString& formCode) {
    const QString withoutLast = formCode.isEmpty() ? QString() : formCode.chopped(1);
    return fixedtext::fit(withoutLast,
                          gCALV_lDictFieldLength(QStringLiteral("qxlmd200"), QStringLiteral("cses")));
}

// The session's outputs, as the wrappers hand them back, into the fixed-width globals.
struct SessionData {
    QString version, release, customization;
    QString tablePackage, tableModule, tableNumber;
    QString scriptModule, script;
};

SessionData currentSessionData() {
    return {gsSessionVersion,  gsSessionRelease,  gsSessionCustomization, gsMainTablePackage,
            gsMainTableModule, gsMainTableNumber, gsScriptModule,         gsScriptName};
}

void storeSessionData(const SessionData& d) {
    gsSessionVersion = d.version;
    gsSessionRelease = fixedtext::fit(d.release, 2);
    gsSessionCustomization = fixedtext::fit(d.customization, 4);
    gsMainTablePackage = fixedtext::fit(d.tablePackage, 2);
    gsMainTableModule = fixedtext::fit(d.tableModule, 3);
    gsMainTableNumber = fixedtext::fit(d.tableNumber, 3);
    gsScriptModule = fixedtext::fit(d.scriptModule, 3);
    gsScriptName = fixedtext::fit(d.script, 9);
}

void takeMainTable() {
    gsTableName = (gsMainTablePackage + gsMainTableModule + gsMainTableNumber).trimmed();
}

std::optional<DesignReadFailure> gHeaderReadFailure;

// A read of the header that did not answer yes either answered no (a whole number other than 0) or
// failed: the server's error or an answer of another shape (nothing, no number, a reply without its
// outputs), told in the call's own box. A failed read gives nothing, not even a no: what it would have
// said of the form type and the main table decides what new groups and picked fields store, so it is
// kept as the header's failure, which refuses the design as any failed read of the design does. True
// when it failed.
bool noteIfFailed(const QString& function) {
    const ServerAnswer& answer = gZINT_LastAnswer();
    if (!answer.failed()) return false;
    const QString said = gZINT_AnswerText(answer);
    gGLOB_WriteLog(QStringLiteral("A read of the form header failed: ") + function + QStringLiteral(", ") +
                   said);
    if (!gHeaderReadFailure) gHeaderReadFailure = DesignReadFailure{function, said};
    return true;
}

// The form's own version is the session's: the server knows the session in it.
void readCheckedSession() {
    gsSessionVersion = gsVersion;
    gsSessionRelease = fixedtext::fit(gsRelease, 2);
    gsSessionCustomization = fixedtext::fit(gsCustomization, 4);
    SessionData d = currentSessionData();
    if (gEXT_GetSessionInfo(gsPackage, gsModule, gsSessionCode, gsSessionVersion, gsSessionRelease,
                            gsSessionCustomization, d.tablePackage, d.tableModule, d.tableNumber, giFormType,
                            d.scriptModule, d.script)) {
        storeSessionData(d);
        takeMainTable();
        return;
    }
    noteIfFailed(QStringLiteral("get.session.info"));
}

void readSessionOfAnyVersion() {
    SessionData d = currentSessionData();
    if (gEXT_GetSessionVrcFull(gsPackage, gsModule, gsSessionCode, 0, d.version, d.release, d.customization,
                               d.tablePackage, d.tableModule, d.tableNumber, giFormType, d.scriptModule,
                               d.script)) {
        storeSessionData(d);
        takeMainTable();
        return;
    }
    noteIfFailed(QStringLiteral("get.session.vrc"));
}

}  // namespace

void gZGLOB_SetFormKeyInBuf(QString& buffer) {
    const QList<QPair<const char*, const QString*>> columns = {
        {"clan", &gsFormKeyLanguage}, {"cpac", &gsPackage}, {"vers", &gsVersion},  {"rele", &gsRelease},
        {"cust", &gsCustomization},   {"cmod", &gsModule},  {"cfrm", &gsFormCode},
    };
    for (const auto& [column, value] : columns) {
        const int32_t width = formWidth(column);
        const int32_t start = gCALV_lDictFieldStart(kFormTable, QLatin1String(column), false);
        // A record shorter than the column's position is padded up to it, so that every value lands
        // in its own column.
        if (buffer.size() < start - 1) buffer = fixedtext::fit(buffer, start - 1);
        buffer = buffer.left(start - 1) + fixedtext::fit(*value, width) + buffer.mid(start - 1 + width);
    }
}

void gZGLOB_LoadFormHeader() {
    if (moduleIsEmpty()) pickForm();
    gHeaderReadFailure.reset();
    gsSessionCode = sessionCodeOf(gsFormCode);
    gbFormTypeChecked = gEXT_CheckFormType(gsFormKeyLanguage, gsPackage, gsModule, gsFormCode, gsVersion,
                                           gsRelease, gsCustomization);
    // Only a check that answered no sends the header to the session of any version: one that failed
    // said nothing of the form's version.
    if (gbFormTypeChecked)
        readCheckedSession();
    else if (!noteIfFailed(QStringLiteral("check.form.type")))
        readSessionOfAnyVersion();
    gsFormLanguage = gsLinkedLanguage.trimmed().isEmpty() ? gsFormKeyLanguage : gsLinkedLanguage;
    gGLOB_WriteLog(QStringLiteral("Form Data Loaded"));
}

const std::optional<DesignReadFailure>& gZGLOB_FormHeaderReadFailure() {
    return gHeaderReadFailure;
}

void gZGLOB_ResetFormHeader() {
    gHeaderReadFailure.reset();
    gsSessionCode.clear();
    gbFormTypeChecked = false;
    gsSessionVersion.clear();
    gsSessionRelease.clear();
    gsSessionCustomization.clear();
    gsScriptModule.clear();
    gsScriptName.clear();
    gsMainTablePackage.clear();
    gsMainTableModule.clear();
    gsMainTableNumber.clear();
    gsMainTableVersion.clear();
    gsMainTableRelease.clear();
    gsMainTableCustomization.clear();
}

bool gZGLOB_IsOneViewForm() {
    const bool hasMainTable = !gsTableName.trimmed().isEmpty();
    return !(hasMainTable && (giFormType == 1 || giFormType == 5));
}

bool gZGLOB_IsType4Form() {
    return giFormType == 4;
}

QString gZGLOB_DomainDisplayText(int16_t domainIndex) {
    const DomainDefinition* domain = domainGivingValuesAt(domainIndex);
    if (!domain) return {};
    const QString& text = domain->sDataTypeDesc;
    switch (domain->lDataType) {
        case 2:
        case 3:
            return text + QStringLiteral(" (%1)").arg(domain->nDigb);
        case 4:
        case 5:
            return text + QStringLiteral(" (%1,%2)").arg(domain->nDigb).arg(domain->nDiga);
        case 6:
        case 11:
            return text + QStringLiteral(" (%1)").arg(domain->nLeng);
        default:
            return text;
    }
}
