#include "server/mod_External.h"

#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "core/FixedText.h"
#include "core/mod_DesignDefinitions_Quotes.h"
#include "core/mod_Global_State.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/ServerErrorNumbers.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_ZarnInterface.h"

namespace {

const QString kExtInt = QStringLiteral("oqxdllextint");
const QString kLabels = QStringLiteral("oqxdlllabels");

std::function<void(bool)> gMainWindowEnabler;
// zarn.format's answers of the current server session, by the call's arguments: data type, display
// format, most display length and most input length.
std::map<std::tuple<int32_t, QString, int32_t, int32_t>, int32_t> gFormatAnswers;
quint64 gFormatSession = 0;
std::function<void(bool)> gPropertyWindowEnabler;

// --- Call texts ----------------------------------------------------------------------------

using ext::blanks;
using ext::callText;
using ext::number;
using ext::text;
QStringList texts(const QStringList& values) {
    QStringList literals;
    for (const QString& v : values) literals << text(v);
    return literals;
}

// One call of a wrapper; result receives the return value as the primitive stores it.
bool callServer(const QString& library, const QString& call, const AnswerShape& shape, QVariant& result) {
    return gZINT_CallServer(library, call, shape, result);
}

// --- Answer shapes and result kinds --------------------------------------------------------

using Fails = AnswerShape::Fails;
using Returns = AnswerShape::Returns;
constexpr qint64 kInt16Low = std::numeric_limits<int16_t>::min();
constexpr qint64 kInt16High = std::numeric_limits<int16_t>::max();
// 0 when done; any other number says why not.
constexpr AnswerShape kZeroOk{.fails = Fails::UnlessZero};
// Not 0: yes.
constexpr AnswerShape kYesUnlessZero{};
// A 16-bit number, the call's own answer.
constexpr AnswerShape kValue16{.low = kInt16Low, .high = kInt16High};
// Nothing of the answer is read.
constexpr AnswerShape kUnread{.returns = Returns::Unread};

// The return value as a whole number within the 16-bit range; nothing for one outside, which no kind may
// read as success.
using ext::wholeNumber;
std::optional<qint32> int16Value(const QVariant& value) {
    return wholeNumber(value, kInt16Low, kInt16High);
}

bool zeroOk(const QVariant& value) {
    return int16Value(value) == 0;
}
bool nonZero(const QVariant& value) {
    const auto v = int16Value(value);
    return v && *v != 0;
}
int32_t value16(const QVariant& value) {
    return int16Value(value).value_or(0);
}
bool oneYes(const QVariant& value) {
    return int16Value(value) == 1;
}
bool zeroOrMessage(const QVariant& value) {
    if (zeroOk(value)) return true;
    platform::dialogs().messageBox(QStringLiteral("HUlm error occurred : ") + value.toString(),
                                   platform::BoxStyle::OkOnly, QString());
    return false;
}

int16_t toInt16(qint32 value) {
    return static_cast<int16_t>(
        std::clamp<qint32>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// The form's identity as the documentation and default-row functions take it.
QStringList identity(const QString& package, const QString& module, const QString& formCode,
                     const QString& version, const QString& release, const QString& customization) {
    return {package, module, formCode, version, release, customization};
}

// Hourglass for the call; with the flag, the two windows disabled for it and enabled afterwards,
// also when the call ends the program.
class SessionWindows {
  public:
    explicit SessionWindows(bool disable) : mDisable(disable) {
        platform::dialogs().setMousePointer(platform::PointerHourglass);
        if (!mDisable) return;
        setEnabled(gMainWindowEnabler, false);
        setEnabled(gPropertyWindowEnabler, false);
    }
    ~SessionWindows() {
        if (mDisable) {
            setEnabled(gMainWindowEnabler, true);
            setEnabled(gPropertyWindowEnabler, true);
        }
        platform::dialogs().setMousePointer(platform::PointerDefault);
    }
    SessionWindows(const SessionWindows&) = delete;
    SessionWindows& operator=(const SessionWindows&) = delete;

  private:
    static void setEnabled(const std::function<void(bool)>& enabler, bool enabled) {
        if (enabler) enabler(enabled);
    }
    bool mDisable;
};

QString table302Call(const QString& function, const QString& language, const QStringList& form,
                     int16_t sequence, bool synchronised, const QString& inputReference,
                     const QString& defaultValue) {
    QStringList arguments = texts(QStringList{language} + form);
    arguments << number(sequence) << (synchronised ? QStringLiteral("1") : QStringLiteral("2"))
              << text(inputReference) << text(defaultValue);
    return callText(function, arguments);
}

bool writeTable302(const QString& function, const QString& language, const QStringList& form,
                   int16_t sequence, bool synchronised, const QString& inputReference,
                   const QString& defaultValue) {
    QVariant result;
    if (!callServer(
            kExtInt,
            table302Call(function, language, form, sequence, synchronised, inputReference, defaultValue),
            kZeroOk, result))
        return false;
    return zeroOrMessage(result);
}

void techDocCall(const QString& function, const QString& language, const QStringList& form,
                 const QString& fieldName) {
    QVariant result;
    callServer(kExtInt, callText(function, texts(QStringList{language} + form + QStringList{fieldName})),
               kUnread, result);
}

}  // namespace

void gEXT_SetMainWindowEnabler(std::function<void(bool)> setEnabled) {
    gMainWindowEnabler = std::move(setEnabled);
}
void gEXT_SetPropertyWindowEnabler(std::function<void(bool)> setEnabled) {
    gPropertyWindowEnabler = std::move(setEnabled);
}

void gEXT_ResetActionState() {
    gFormatAnswers.clear();
    gMainWindowEnabler = nullptr;
    gPropertyWindowEnabler = nullptr;
    gsScriptModule.clear();
    gsScriptName.clear();
}

bool gEXT_StartSession(const QString& sessionCode, const QString& mainTable, const QString& keyRecord,
                       QString& returnRecord, int16_t mode, const QString& returnFields, bool disableWindows,
                       const QString& extraArgument) {
    const QString call = callText(QStringLiteral("start.zarn.session"),
                                  {text(sessionCode), text(mainTable), text(keyRecord), number(mode),
                                   text(returnFields), text(returnRecord), text(extraArgument)});
    // -1: the session failed or was cancelled; the record comes back in argument 6.
    constexpr AnswerShape kShape{.fails = Fails::AtMinusOne, .firstOut = 6, .outs = "t"};
    QVariant result;
    bool succeeded = false;
    {
        const SessionWindows windows(disableWindows);
        succeeded = callServer(kExtInt, call, kShape, result);
        if (succeeded) returnRecord = gZINT_GetOutString(6);
    }
    return succeeded && !kShape.failsAt(gZINT_WholeNumber(result.toString()).value_or(0));
}

namespace {

// A value of the command line's form identity as a user reads it.
QString lineValue(const QString& value) {
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("blank") : trimmed;
}

// The dump is asked for only once the design is stored (or had nothing to store), so the box says so.
// The form the line names is not one of the server's: most often its version, release or
// customization is not the form's, and the line is what to correct.
void showFormNotHeld(const QString& table) {
    const QString form = gsPackage + gsModule + gsFormCode;
    const QString inTable = table.isEmpty() ? QString() : QStringLiteral(" (") + table + QLatin1Char(')');
    platform::dialogs().messageBox(
        QStringLiteral("The design of form ") + form +
            QStringLiteral(" is saved, but the form could not be dumped: the server's table of forms") +
            inTable + QStringLiteral(" holds no form ") + form + QStringLiteral(" in form key language ") +
            lineValue(gsFormKeyLanguage) + QStringLiteral(", version ") + lineValue(gsVersion) +
            QStringLiteral(", release ") + lineValue(gsRelease) + QStringLiteral(" and customization ") +
            lineValue(gsCustomization) +
            QStringLiteral(
                ", as the command line names it.\r\nCheck those columns of the line (18, 24-27, 29-30 "
                "and 32-35) against the forms the database holds, then start the editor again on the "
                "corrected line."),
        platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}

}  // namespace

DumpResult gEXT_DumpForm() {
    QVariant result;
    const QString call = callText(
        QStringLiteral("ext.dump.form"),
        texts({gsPackage, gsModule, gsFormCode, gsFormKeyLanguage, gsVersion, gsRelease, gsCustomization}));
    QString said;
    const qint32 zarnError = gZINT_CallServerQuietly(kExtInt, call, kZeroOk, result, &said);
    if (zarnError == 0) return DumpResult::succeededIf(zeroOk(result));
    if (zarnError == platform::server_error::kFormNotHeld) {
        showFormNotHeld(said.trimmed());
        return DumpResult::failedAndTold();
    }
    // The user asked for a save, not for this call: a failed database is told as what became of the
    // form, with its cause, in one box. An unattended run that nobody sees ends after the dump whatever
    // became of it: it is the run that is done again.
    const QString retry =
        gEXT_RunEndsWithTheSave() ? QStringLiteral("start the run again") : QStringLiteral("save again");
    if (gEXT_ShowDatabaseFailureOfStep(QStringLiteral("The form could not be dumped."), retry, zarnError,
                                       said))
        return DumpResult::failedAndTold();
    gZINT_ShowServerError(call, zarnError, said);
    return DumpResult::failed();
}

bool gEXT_EditScript() {
    QVariant result;
    const QString call =
        callText(QStringLiteral("ext.edit.script"), texts({gsPackage, gsScriptModule, gsScriptName}));
    return callServer(kExtInt, call, kZeroOk, result) && zeroOk(result);
}

bool gEXT_CheckRuntimeFormVrc(const QString& runtimeSessionCode, const QString& version,
                              const QString& release, const QString& customization) {
    QVariant result;
    const QString call = callText(QStringLiteral("check.runtime.form.vrc"),
                                  texts({runtimeSessionCode, version, release, customization}));
    return callServer(kExtInt, call, kYesUnlessZero, result) && nonZero(result);
}

std::optional<int32_t> gEXT_AskFormatValue(int32_t dataType, const QString& displayFormat,
                                           int32_t maxDisplayLength, int32_t maxInputLength) {
    // A session asks once per argument set (a form has thousands of fields and a handful of formats),
    // and unlike the server's own caches this memo needs no database epoch: the server works the answer
    // out from the arguments alone and reads no table for it, so no change of the database can change
    // it, and another server is another session.
    if (gFormatSession != gZINT_SessionNumber()) {
        gFormatAnswers.clear();
        gFormatSession = gZINT_SessionNumber();
    }
    // Looked up by the arguments themselves: the call text is made only for a call that is made.
    auto key = std::make_tuple(dataType, displayFormat, maxDisplayLength, maxInputLength);
    if (const auto known = gFormatAnswers.find(key); known != gFormatAnswers.end()) return known->second;
    const QString call =
        callText(QStringLiteral("zarn.format"),
                 {number(dataType), text(displayFormat), number(maxDisplayLength), number(maxInputLength)});
    // The length of a display format is a whole number above 0: 0 is none, and no format shows in no room.
    // Without a format the length is the most display length with the input's, which may both be 0.
    const AnswerShape shape{.low = displayFormat.trimmed().isEmpty() ? 0 : 1};
    QVariant result;
    // The length goes into the design: a failed call, or an answer that is no length, leaves it unread.
    if (!callServer(kExtInt, call, shape, result)) {
        gCALV_MarkDesignReadFailed(QStringLiteral("zarn.format"));
        return std::nullopt;
    }
    const int32_t length =
        ext::wholeNumber(result, qint32(shape.low), std::numeric_limits<int32_t>::max()).value_or(0);
    gFormatAnswers.emplace(std::move(key), length);
    return length;
}

QString gEXT_CompSeak(const QString& description) {
    QVariant result;
    constexpr AnswerShape kShape{.returns = Returns::Text};
    if (!callServer(kLabels, callText(QStringLiteral("comp.seak"), {text(description)}), kShape, result))
        return {};
    return result.toString();
}

void gEXT_CompLabelDims(const QString& description, int16_t& height, int16_t& length) {
    QVariant result;
    const QString call =
        callText(QStringLiteral("comp.label.dims"), {text(description), number(height), number(length)});
    constexpr AnswerShape kShape{.returns = Returns::Unread, .firstOut = 2, .outs = "nn"};
    if (!callServer(kLabels, call, kShape, result)) return;
    // The server answers the length where the height went and the height where the length went.
    length = toInt16(gZINT_GetOutLong(2));
    height = toInt16(gZINT_GetOutLong(3));
}

bool gEXT_InsertTable140(const QString& language, const QString& package, const QString& labelCode,
                         int16_t height, int16_t length, const QString& version, const QString& release,
                         const QString& customization, const QString& description, const QString& searchKey) {
    QVariant result;
    const QString call =
        callText(QStringLiteral("insert.qxlmd140"),
                 {text(language), text(package), text(labelCode), number(length), number(height),
                  text(version), text(release), text(customization), text(description), text(searchKey)});
    if (!callServer(kExtInt, call, kZeroOk, result)) return false;
    return zeroOrMessage(result);
}

bool gEXT_SearchExistingLabels(const QString& language, const QString& package, QString& searchText,
                               QString& labelCode, int16_t& length, int16_t& height, int16_t& found) {
    QVariant result;
    const QString call =
        callText(QStringLiteral("search.existing.labels"),
                 {text(language), text(package), text(searchText),
                  blanks(gCALV_lDictFieldLength(QStringLiteral("qxlmd140"), QStringLiteral("clab"))),
                  number(height), number(length), number(found)});
    constexpr AnswerShape kShape{.returns = Returns::Unread, .firstOut = 3, .outs = "ttnnn"};
    if (!callServer(kLabels, call, kShape, result)) return false;
    searchText = gDD_CollapseDoubledQuotes(gZINT_GetOutString(3));
    labelCode = gZINT_GetOutString(4);
    height = toInt16(gZINT_GetOutLong(5));
    length = toInt16(gZINT_GetOutLong(6));
    found = toInt16(gZINT_GetOutLong(7));
    return true;
}

void gEXT_ReadTechDoc(const QString& language, const QString& package, const QString& module,
                      const QString& formCode, const QString& version, const QString& release,
                      const QString& customization, const QString& fieldName) {
    techDocCall(QStringLiteral("read.tech.doc"), language,
                identity(package, module, formCode, version, release, customization), fieldName);
}

void gEXT_WriteTechDoc(const QString& language, const QString& package, const QString& module,
                       const QString& formCode, const QString& version, const QString& release,
                       const QString& customization, const QString& fieldName) {
    techDocCall(QStringLiteral("write.tech.doc"), language,
                identity(package, module, formCode, version, release, customization), fieldName);
}

bool gEXT_TechDocExists(const QString& package, const QString& module, const QString& formCode,
                        const QString& version, const QString& release, const QString& customization,
                        const QString& fieldName) {
    QVariant result;
    const QString call = callText(
        QStringLiteral("check.tech.doc.exists"),
        texts(identity(package, module, formCode, version, release, customization) + QStringList{fieldName}));
    return callServer(kExtInt, call, kYesUnlessZero, result) && nonZero(result);
}

bool gEXT_UpdateTable302(const QString& language, const QString& package, const QString& module,
                         const QString& formCode, const QString& version, const QString& release,
                         const QString& customization, int16_t sequenceNumber, bool synchronised,
                         const QString& inputReferenceExpression, const QString& defaultValue) {
    return writeTable302(QStringLiteral("update.qxlmd302.hulm"), language,
                         identity(package, module, formCode, version, release, customization), sequenceNumber,
                         synchronised, inputReferenceExpression, defaultValue);
}

bool gEXT_InsertTable302(const QString& language, const QString& package, const QString& module,
                         const QString& formCode, const QString& version, const QString& release,
                         const QString& customization, int16_t sequenceNumber, bool synchronised,
                         const QString& inputReferenceExpression, const QString& defaultValue) {
    return writeTable302(QStringLiteral("insert.qxlmd302"), language,
                         identity(package, module, formCode, version, release, customization), sequenceNumber,
                         synchronised, inputReferenceExpression, defaultValue);
}

bool gEXT_ValidateIconName(const QString& iconGroup, const QString& iconName) {
    QVariant result;
    return callServer(kExtInt, callText(QStringLiteral("validate.iconname"), texts({iconGroup, iconName})),
                      kYesUnlessZero, result) &&
           oneYes(result);
}

int32_t gEXT_ValidateSearchDesc(const QString& package, const QString& module, const QString& tableNumber,
                                const QString& version, const QString& release, const QString& customization,
                                const QString& searchDescription) {
    QVariant result;
    const QString call =
        callText(QStringLiteral("validate.searchdesc"),
                 texts({package, module, tableNumber, version, release, customization, searchDescription}));
    return callServer(kExtInt, call, kValue16, result) ? value16(result) : 0;
}

int32_t gEXT_GetPicture(const QString& iconGroup, const QString& iconName, QString& fileName) {
    QVariant result;
    const QString call =
        callText(QStringLiteral("get.picture"), {text(iconGroup), text(iconName), blanks(768), blanks(256)});
    constexpr AnswerShape kShape{.low = kInt16Low, .high = kInt16High, .firstOut = 3, .outs = "tt"};
    if (!callServer(kExtInt, call, kShape, result)) return kEXT_IconCallFailed;
    fileName = gZINT_GetOutString(4);
    return value16(result);
}

int32_t gEXT_SelectIcon(const QString& iconGroup, QString& icon) {
    QVariant result;
    const qsizetype width = gCALV_lDictFieldLength(QStringLiteral("qxdsk903"), QStringLiteral("icon"));
    // A name longer than the column goes as it is: the server judges it, nothing is cut away.
    const QString padded = icon.size() >= width ? icon : fixedtext::fit(icon, width);
    const QString call = callText(QStringLiteral("select.icon"), {text(iconGroup), text(padded)});
    constexpr AnswerShape kShape{.low = kInt16Low, .high = kInt16High, .firstOut = 2, .outs = "t"};
    if (!callServer(kExtInt, call, kShape, result)) return kEXT_IconCallFailed;
    icon = gZINT_GetOutString(2);
    return value16(result);
}

int32_t gEXT_RemoveFileFromServer(const QString& path, const QString& fileName) {
    QVariant result;
    const QString call =
        callText(QStringLiteral("remove.file.from.server"), {text(trimBlanks(path)), text(fileName)});
    return callServer(kExtInt, call, kValue16, result) ? value16(result) : 0;
}
