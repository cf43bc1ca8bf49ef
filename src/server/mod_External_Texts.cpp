#include "server/mod_External.h"

#include <QVariant>
#include <limits>
#include <optional>

#include "core/FixedText.h"
#include "core/mod_DesignDefinitions_Quotes.h"
#include "core/mod_Global_State.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_External_Hulm.h"
#include "server/mod_ZarnInterface.h"

namespace {

const QString kLibrary = QStringLiteral("oqxdllextint");

// The call under way and the return value of the last successful one; only these wrappers read them.
QString gsLastTextsCall;
QVariant gvTextsCallResult;

using ext::blanks;
using ext::callText;
using ext::number;
using ext::text;

bool call(const QString& function, const QStringList& arguments, int16_t firstOut, int16_t lastOut) {
    gsLastTextsCall = callText(function, arguments);
    return gZINT_CallServer(kLibrary, gsLastTextsCall, firstOut, lastOut, gvTextsCallResult);
}

// The return value as a whole number; none when the server answered something else.
std::optional<qint32> returnNumber() {
    if (gvTextsCallResult.typeId() != QMetaType::QString) return gvTextsCallResult.toInt();
    bool ok = false;
    const qint32 n = gvTextsCallResult.toString().trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(n) : std::nullopt;
}

bool returnedZero() {
    const std::optional<qint32> n = returnNumber();
    return n && *n == 0;
}

// Message and question texts leave room for a full message column.
int messageWidth() {
    return gCALV_lDictFieldLength(QStringLiteral("qxlmd450"), QStringLiteral("mess"));
}

}  // namespace

std::optional<qint32> gEXT_TextFound(const QString& function, const QVariant& returned) {
    const std::optional<qint32> n =
        ext::wholeNumber(returned, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    if (!n)
        platform::dialogs().messageBox(
            QStringLiteral("The server answered %1 with \"%2\", which is no number: "
                           "the text it was asked for is not read.")
                .arg(function, returned.toString().trimmed()),
            platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
    return n;
}

void gEXT_GetMessage(const QString& messageCode, QString& result) {
    if (!call(QStringLiteral("get.message"),
              {text(messageCode), text(gsUserLanguage), blanks(messageWidth())}, 3, 3))
        return;
    result = gZINT_GetOutString(3);
}

qint32 gEXT_GetLabel(const QString& package, const QString& labelCode, const QString& language,
                     QString& result, int16_t& length, int16_t& height, int16_t a, int16_t b) {
    if (length == 0) {
        result.clear();
        return 0;
    }
    const qsizetype width = gCALV_lDictFieldLength(QStringLiteral("qxlmd140"), QStringLiteral("desc"));
    const QStringList arguments = {text(language),      text(package),  text(labelCode),
                                   blanks(width),       number(length), number(height),
                                   QStringLiteral("1"), number(a),      number(b)};
    gsLastTextsCall = callText(QStringLiteral("get.label"), arguments);
    if (const qint32 zarnError = gZINT_CallServerOrError(kLibrary, gsLastTextsCall, 4, 6, gvTextsCallResult))
        return gEXT_DatabaseFailureOfError(zarnError) ? kLabelDatabaseFailed : kLabelCallFailed;
    result = gDD_CollapseDoubledQuotes(gZINT_GetOutString(4));
    length = static_cast<int16_t>(gZINT_GetOutLong(5));
    height = static_cast<int16_t>(gZINT_GetOutLong(6));
    return gEXT_TextFound(QStringLiteral("get.label"), gvTextsCallResult).value_or(kLabelCallFailed);
}

bool gEXT_GetQuestionVrc(const QString& package, const QString& questionCode, int16_t mode, QString& result) {
    const QStringList arguments = {text(gsUserLanguage),
                                   text(package),
                                   text(questionCode),
                                   number(mode),
                                   blanks(4),
                                   blanks(2),
                                   blanks(4),
                                   blanks(messageWidth())};
    if (!call(QStringLiteral("get.question.vrc"), arguments, 5, 8)) return false;
    result = gZINT_GetOutString(8);
    return gEXT_TextFound(QStringLiteral("get.question.vrc"), gvTextsCallResult) == 0;
}

namespace {

bool exchangeSet(const QString& setCall, QString& buffer) {
    gsLastTextsCall = setCall;
    if (!gZINT_CallServer(kLibrary, gsLastTextsCall, 1, 1, gvTextsCallResult)) return false;
    buffer = gZINT_GetOutString(1);
    return returnedZero();
}

}  // namespace

QString gEXT_DomainsCall(const QString& buffer) {
    return callText(QStringLiteral("get.domains"), {text(buffer)});
}

QString gEXT_EnumSetCall(const QString& buffer) {
    return callText(QStringLiteral("get.enum.set"), {text(buffer)});
}

bool gEXT_GetDomains(QString& buffer) {
    return exchangeSet(gEXT_DomainsCall(buffer), buffer);
}

bool gEXT_GetEnumSet(QString& buffer) {
    return exchangeSet(gEXT_EnumSetCall(buffer), buffer);
}
