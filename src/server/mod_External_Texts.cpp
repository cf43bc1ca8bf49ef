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

using Fails = AnswerShape::Fails;
using Records = AnswerShape::Records;

bool call(const QString& function, const QStringList& arguments, const AnswerShape& shape) {
    gsLastTextsCall = callText(function, arguments);
    return gZINT_CallServer(kLibrary, gsLastTextsCall, shape, gvTextsCallResult);
}

// The return value, a whole number of the call's shape.
qint32 returnNumber() {
    return ext::wholeNumber(gvTextsCallResult, std::numeric_limits<qint32>::min(),
                            std::numeric_limits<qint32>::max())
        .value_or(0);
}

// Message and question texts leave room for a full message column.
int messageWidth() {
    return gCALV_lDictFieldLength(QStringLiteral("qxlmd450"), QStringLiteral("mess"));
}

}  // namespace

void gEXT_GetMessage(const QString& messageCode, QString& result) {
    // The return value is not read: a message the server does not have is told by its text.
    constexpr AnswerShape kShape{.returns = AnswerShape::Returns::Unread, .firstOut = 3, .outs = "t"};
    if (!call(QStringLiteral("get.message"),
              {text(messageCode), text(gsUserLanguage), blanks(messageWidth())}, kShape))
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
    // 0 when found, above 0 when the server has no such label; the text, its length and its height.
    constexpr AnswerShape kShape{.low = 0, .fails = Fails::UnlessZero, .firstOut = 4, .outs = "tnn"};
    if (const qint32 zarnError =
            gZINT_CallServerOrError(kLibrary, gsLastTextsCall, kShape, gvTextsCallResult))
        return gEXT_DatabaseFailureOfError(zarnError) ? kLabelDatabaseFailed : kLabelCallFailed;
    result = gDD_CollapseDoubledQuotes(gZINT_GetOutString(4));
    length = static_cast<int16_t>(gZINT_GetOutLong(5));
    height = static_cast<int16_t>(gZINT_GetOutLong(6));
    return returnNumber();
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
    // 0 when found; its version, release, customization and text.
    constexpr AnswerShape kShape{.fails = Fails::UnlessZero, .firstOut = 5, .outs = "tttt"};
    if (!call(QStringLiteral("get.question.vrc"), arguments, kShape)) return false;
    result = gZINT_GetOutString(8);
    return returnNumber() == 0;
}

namespace {

// 0, and the buffer with every record asked for filled: one left as the request sent it is no answer,
// which the reader of the records tells (UnfilledRecords).
constexpr AnswerShape kSetShape{
    .fails = Fails::UnlessZero, .firstOut = 1, .outs = "t", .records = Records::EachFilled};

bool exchangeSet(const QString& setCall, QString& buffer) {
    gsLastTextsCall = setCall;
    if (!gZINT_CallServer(kLibrary, gsLastTextsCall, kSetShape, gvTextsCallResult)) return false;
    buffer = gZINT_GetOutString(1);
    return returnNumber() == 0;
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
