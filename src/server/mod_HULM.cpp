#include "server/mod_HULM.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <optional>

#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/CallQuote.h"
#include "platform/Services.h"
#include "server/mod_ZarnInterface.h"

int32_t glQueryObjectSet = 0;
QString gsLastQuery;
QVariant gvCallResult;

namespace {

const QString kSamMain = QStringLiteral("oqxsammain");

QString number(int32_t value) {
    return QString::number(value);
}

// The whole number with which the last return value begins; 0 when it begins with none.
int32_t leadingNumber() {
    return mZINT_lLeadingWhole(gvCallResult.toString(), std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
}

// One call of the query library whose answer is a number; nothing when the call failed.
std::optional<int32_t> callNumber(const QString& callText) {
    if (!gZINT_CallServer(kSamMain, callText, 0, 0, gvCallResult)) return std::nullopt;
    return leadingNumber();
}

// The same, with 0 for a failed call.
int32_t callForNumber(const QString& callText) {
    return callNumber(callText).value_or(0);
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
    return callNumber(gsLastQuery);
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
    if (!gZINT_CallServer(kSamMain, callText, 6, 6, gvCallResult)) return std::nullopt;
    buffer = gZINT_GetOutString(6);
    const int32_t fetched = leadingNumber();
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
    return callForNumber(openObjectSetCall(table));
}

int32_t gHULM_OpenObjectSetAtStart(const QString& table) {
    gZINT_FirstCall(kSamMain, openObjectSetCall(table), 0, 0, gvCallResult, [](const QVariant& returned) {
        return mZINT_lLeadingWhole(returned.toString(), 1, std::numeric_limits<int32_t>::max()) > 0;
    });
    return leadingNumber();
}

int32_t gHULM_CloseObjectSet(int32_t objectSet) {
    return callForNumber(QStringLiteral("am_close_object_set(") + number(objectSet) + QLatin1Char(')'));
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
                         number(queryId) + QLatin1Char(')'));
}

int32_t gHULM_AbortTransaction() {
    const int32_t answer = callForNumber(QStringLiteral("am_abort_transaction()"));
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

FetchResult gHULM_FetchAll(int32_t recordLength, const QString& fields, const QString& tables,
                           const QString& where, const QString& order, const FetchBlockHandler& handle,
                           BlockReader reader) {
    const std::optional<int32_t> defined = defineQuery(glQueryObjectSet, fields, tables, where, order);
    if (!defined) return FetchResult{0, FetchEnd::Failed};
    const int32_t queryId = *defined;
    if (queryId <= 0) return FetchResult{queryId, FetchEnd::NotDefined};
    const int32_t rows = gHULM_RecordsPerBlock(recordLength);
    // Every block is asked for with the same blank buffer: made once, shared by each call.
    const QString blank = blankBuffer(rows, recordLength);
    const QString nextBlock = fetchCallText(glQueryObjectSet, queryId, kFetchNext, rows, 0, blank);
    // A full block is followed by a fetch of the next one: that call goes to the server before the
    // block is read, so that the server fetches while the editor reads. A call sent ahead and not
    // made (the reading stopped, or a fault) is dropped before the query closes.
    const auto dropAhead = qScopeGuard([] { gZINT_DropAhead(); });
    int32_t mode = kFetchFirst;
    FetchEnd end = FetchEnd::Complete;
    for (;;) {
        QString buffer = blank;
        // A next block's call is the one made once above (and sent ahead), not made again.
        const std::optional<int32_t> fetched = fetchBlock(glQueryObjectSet, queryId, mode, rows, 0, buffer,
                                                          tables, mode == kFetchNext ? &nextBlock : nullptr);
        if (!fetched || *fetched < 0) {
            end = FetchEnd::Failed;
            break;
        }
        const bool ahead = *fetched == rows && reader == BlockReader::ReadsOnly;
        if (ahead) gZINT_SendAhead(kSamMain, nextBlock);
        const quint64 callsBefore = gZINT_CallCount();
        if (*fetched > 0 && !handle(buffer, *fetched)) {
            end = FetchEnd::Stopped;
            break;
        }
        if (ahead && gZINT_CallCount() != callsBefore) {
            showBox(QStringLiteral("Reading ") + tables +
                    QStringLiteral(" stopped: the reader of its rows called the server while the next rows "
                                   "were fetched ahead (a fault of the editor)."));
            end = FetchEnd::Failed;
            break;
        }
        if (*fetched != rows) break;
        mode = kFetchNext;
    }
    gZINT_DropAhead();
    gHULM_QueryClose(glQueryObjectSet, queryId);
    return FetchResult{queryId, end};
}
