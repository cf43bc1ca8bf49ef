#include "server/mod_HULM.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <optional>

#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/CallQuote.h"
#include "platform/Services.h"
#include "server/mod_External.h"
#include "server/mod_ZarnInterface.h"

int32_t glQueryObjectSet = 0;
QString gsLastQuery;
QVariant gvCallResult;

namespace {

const QString kSamMain = QStringLiteral("oqxsammain");

QString number(int32_t value) {
    return QString::number(value);
}

using Fails = AnswerShape::Fails;
// The shapes of the query library's answers: each a whole number.
// An object set or a query id: above 0.
constexpr AnswerShape kIdShape{.fails = Fails::AtOrBelowZero};
// A fetch: the number of records it handed back in argument 6, or below 0 the server's error.
constexpr AnswerShape kFetchShape{
    .fails = Fails::BelowZero, .firstOut = 6, .outs = "t", .records = AnswerShape::Records::AsCounted};
// A close or an abort: a number that nothing depends on.
constexpr AnswerShape kDoneShape{};

// The last return value, a whole number of its call's shape.
int32_t returnedNumber() {
    return ext::wholeNumber(gvCallResult, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max())
        .value_or(0);
}

// One call of the query library; its number, nothing when the call failed.
std::optional<int32_t> callNumber(const QString& callText, const AnswerShape& shape) {
    if (!gZINT_CallServer(kSamMain, callText, shape, gvCallResult)) return std::nullopt;
    return returnedNumber();
}

// The same, with 0 for a failed call.
int32_t callForNumber(const QString& callText, const AnswerShape& shape) {
    return callNumber(callText, shape).value_or(0);
}

void showBox(const QString& prompt) {
    platform::dialogs().messageBox(prompt, platform::BoxStyle::OkOnly, QStringLiteral("Calvoro"));
}

QString blankBuffer(int32_t rows, int32_t recordLength) {
    return gZINT_QuoteString(QString(qsizetype(rows) * recordLength, QLatin1Char(' ')));
}

std::optional<int32_t> defineQuery(int32_t objectSet, const QString& fields, const QString& tables,
                                   const QString& where, const QString& order) {
    gsLastQuery = QStringLiteral("am_define_full_query(") + number(objectSet) + QLatin1Char(',') +
                  gZINT_QuoteString(fields) + QLatin1Char(',') + gZINT_QuoteString(tables) +
                  QLatin1Char(',') + gZINT_QuoteString(where) + QLatin1Char(',') + gZINT_QuoteString(order) +
                  QLatin1Char(')');
    return callNumber(gsLastQuery, kIdShape);
}

// The records fetched, a negative error value (shown in a box, which names the tables read when they
// are known), or nothing when the call failed.
QString fetchCallText(int32_t objectSet, int32_t queryId, int32_t mode, int32_t rows, int32_t fifth,
                      const QString& buffer) {
    return QStringLiteral("am_query_fetch(") + number(objectSet) + QLatin1Char(',') + number(queryId) +
           QLatin1Char(',') + number(mode) + QLatin1Char(',') + number(rows) + QLatin1Char(',') +
           number(fifth) + QLatin1Char(',') + buffer + QLatin1Char(')');
}

// Fetches with the call text made of the arguments, or with made, that same text made before.
std::optional<int32_t> fetchBlock(int32_t objectSet, int32_t queryId, int32_t mode, int32_t rows,
                                  int32_t fifth, QString& buffer, const QString& tables = QString(),
                                  const QString* made = nullptr) {
    const QString callText = made ? *made : fetchCallText(objectSet, queryId, mode, rows, fifth, buffer);
    if (!gZINT_CallServer(kSamMain, callText, kFetchShape, gvCallResult)) return std::nullopt;
    buffer = gZINT_GetOutString(kFetchShape.lastOut());
    const int32_t fetched = returnedNumber();
    if (fetched == kQuerySyntaxError) {
        showBox(QStringLiteral("Query syntax error: ") + platform::quotedCall(gsLastQuery));
    } else if (fetched < 0) {
        showBox(QStringLiteral("Query fetch error: ") + number(fetched) +
                (tables.isEmpty() ? QString() : QStringLiteral(" while reading ") + tables));
    }
    return fetched;
}

}  // namespace

namespace {

QString openObjectSetCall(const QString& table) {
    return QStringLiteral("am_open_object_set(") + gZINT_QuoteString(table) + QLatin1Char(')');
}

}  // namespace

int32_t gHULM_OpenObjectSet(const QString& table) {
    return callForNumber(openObjectSetCall(table), kIdShape);
}

int32_t gHULM_OpenObjectSetAtStart(const QString& table) {
    gZINT_FirstCall(kSamMain, openObjectSetCall(table), kIdShape, gvCallResult);
    return returnedNumber();
}

int32_t gHULM_CloseObjectSet(int32_t objectSet) {
    return callForNumber(QStringLiteral("am_close_object_set(") + number(objectSet) + QLatin1Char(')'),
                         kDoneShape);
}

int32_t gHULM_DefineFullQuery(int32_t objectSet, const QString& fields, const QString& tables,
                              const QString& where, const QString& order) {
    return defineQuery(objectSet, fields, tables, where, order).value_or(0);
}

int32_t gHULM_QueryFetch(int32_t objectSet, int32_t queryId, int32_t mode, int32_t rows, int32_t fifth,
                         QString& buffer) {
    return fetchBlock(objectSet, queryId, mode, rows, fifth, buffer).value_or(0);
}

int32_t gHULM_QueryClose(int32_t objectSet, int32_t queryId) {
    return callForNumber(QStringLiteral("am_query_close(") + number(objectSet) + QLatin1Char(',') +
                             number(queryId) + QLatin1Char(')'),
                         kDoneShape);
}

int32_t gHULM_AbortTransaction() {
    const int32_t answer = callForNumber(QStringLiteral("am_abort_transaction()"), kDoneShape);
    gHULM_InitBatch();
    return answer;
}

QString gHULM_QueryValues(const QStringList& values) {
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString& value : values) {
        QString escaped = value;
        escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
        quoted << QLatin1Char('\'') + escaped + QLatin1Char('\'');
    }
    return quoted.join(QLatin1Char(','));
}

int32_t gHULM_RecordsPerBlock(int32_t recordLength) {
    if (recordLength <= 0) return 1;
    return std::max<int32_t>(1, kHulmBufferLimit / recordLength);
}

namespace {

const QString kFetchFunction = QStringLiteral("am_query_fetch");

// What the server answered to the call just made, and where, for a caller's box.
QString answeredAt(const QString& where) {
    return gZINT_AnswerText(gZINT_LastAnswer()) + QLatin1Char(' ') + where;
}

// One fetch of a block of the fetch protocol, read as a count of the records of the block asked.
struct BlockFetch {
    FetchEnd end = FetchEnd::Complete;  // Complete: count holds the records fetched
    int32_t count = 0;
    QString said;
};

BlockFetch fetchCounted(int32_t queryId, int32_t mode, int32_t rows, QString& buffer, const QString& tables,
                        const QString* made) {
    const QString where =
        (mode == kFetchFirst ? QStringLiteral("while reading ") : QStringLiteral("while reading more of ")) +
        tables;
    const std::optional<int32_t> fetched =
        fetchBlock(glQueryObjectSet, queryId, mode, rows, 0, buffer, tables, made);
    // A failed call and a negative answer have had their box.
    if (!fetched) return {FetchEnd::Failed, 0, answeredAt(where)};
    // The whole answer is the count: a number the block cannot hold, or none at all, says nothing of
    // the rows.
    const std::optional<int32_t> count =
        ext::wholeNumber(gvCallResult, std::numeric_limits<int32_t>::min(), rows);
    if (!count) return {FetchEnd::NoAnswer, 0, answeredAt(where)};
    if (*count < 0) return {FetchEnd::Failed, 0, answeredAt(where)};
    return {FetchEnd::Complete, *count, QString()};
}

}  // namespace

FetchResult gHULM_FetchAll(int32_t recordLength, const QString& fields, const QString& tables,
                           const QString& where, const QString& order, const FetchBlockHandler& handle,
                           BlockReader reader) {
    const QString defineFunction = QStringLiteral("am_define_full_query");
    const std::optional<int32_t> defined = defineQuery(glQueryObjectSet, fields, tables, where, order);
    const QString defining = QStringLiteral("while querying ") + tables;
    if (!defined) return FetchResult{0, FetchEnd::Failed, defineFunction, answeredAt(defining)};
    const int32_t queryId = *defined;
    if (queryId <= 0) return FetchResult{queryId, FetchEnd::NotDefined, defineFunction, answeredAt(defining)};
    const int32_t rows = gHULM_RecordsPerBlock(recordLength);
    // Every block is asked for with the same blank buffer: made once, shared by each call.
    const QString blank = blankBuffer(rows, recordLength);
    const QString nextBlock = fetchCallText(glQueryObjectSet, queryId, kFetchNext, rows, 0, blank);
    // A full block is followed by a fetch of the next one: that call goes to the server before the
    // block is read, so that the server fetches while the editor reads. A call sent ahead and not
    // made (the reading stopped, or a fault) is dropped before the query closes.
    const auto dropAhead = qScopeGuard([] { gZINT_DropAhead(); });
    int32_t mode = kFetchFirst;
    FetchResult result{queryId, FetchEnd::Complete, QString(), QString()};
    const auto fail = [&result](FetchEnd end, const QString& said) {
        result.end = end;
        result.call = kFetchFunction;
        result.said = said;
    };
    for (;;) {
        QString buffer = blank;
        // A next block's call is the one made once above (and sent ahead), not made again.
        BlockFetch block =
            fetchCounted(queryId, mode, rows, buffer, tables, mode == kFetchNext ? &nextBlock : nullptr);
        if (block.end == FetchEnd::Complete && block.count == 0 && mode == kFetchFirst) {
            // Asked again from the start: a table that holds no rows answers none again.
            buffer = blank;
            const BlockFetch again = fetchCounted(queryId, kFetchFirst, rows, buffer, tables, nullptr);
            if (again.end == FetchEnd::Complete && again.count > 0)
                block = {FetchEnd::NoAnswer, 0,
                         QStringLiteral("it returned 0 while reading ") + tables + QStringLiteral(", and ") +
                             QString::number(again.count) + QStringLiteral(" when asked again")};
            else
                block = again;
        }
        if (block.end != FetchEnd::Complete) {
            fail(block.end, block.said);
            break;
        }
        const bool ahead = block.count == rows && reader == BlockReader::ReadsOnly;
        if (ahead) gZINT_SendAhead(kSamMain, nextBlock);
        const quint64 callsBefore = gZINT_CallCount();
        if (block.count > 0 && !handle(buffer, block.count)) {
            result.end = FetchEnd::Stopped;
            break;
        }
        if (ahead && gZINT_CallCount() != callsBefore) {
            showBox(QStringLiteral("Reading ") + tables +
                    QStringLiteral(" stopped: the reader of its rows called the server while the next rows "
                                   "were fetched ahead (a fault of the editor)."));
            result.end = FetchEnd::Failed;
            break;
        }
        if (block.count != rows) break;
        mode = kFetchNext;
    }
    gZINT_DropAhead();
    gHULM_QueryClose(glQueryObjectSet, queryId);
    return result;
}
