#include "engine/Batch.h"

#include <sqlite3.h>

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/Functions.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "engine/ServerSettings.h"
#include "engine/ServerState.h"
#include "engine/Store.h"

namespace devserver {

namespace {

constexpr int kHeaderWidth = 10;  // kind, two lengths and the object set

// A row that a rule of its table refused: answered as kBatchRowRefused, but never taken for a stamp
// that moved.
constexpr qint32 kRowRefusedByRule = -kBatchRowRefused;

// --- Reading --------------------------------------------------------------------------------

// The pairs of a record text, read in one pass over the text's characters: names and values are
// taken whole from the text, never built a character at a time.
class PairReader {
  public:
    explicit PairReader(QStringView text) : mAt(text.data()), mEnd(text.data() + text.size()) {}

    std::optional<QList<BatchPair>> pairs() {
        QList<BatchPair> result;
        do {
            auto name = quoted();
            if (!name || !comma()) return std::nullopt;
            auto value = valueToken();
            if (!value) return std::nullopt;
            result.append({std::move(*name), std::move(*value)});
        } while (comma());
        skipBlanks();
        if (mAt != mEnd) return std::nullopt;
        return result;
    }

  private:
    void skipBlanks() {
        while (mAt != mEnd && *mAt == u' ') ++mAt;
    }
    bool comma() {
        skipBlanks();
        if (mAt == mEnd || *mAt != u',') return false;
        ++mAt;
        return true;
    }
    const QChar* nextQuote(const QChar* from) const {
        const qsizetype at = QStringView(from, mEnd).indexOf(u'"');
        return at < 0 ? nullptr : from + at;
    }
    std::optional<QString> quoted() {
        skipBlanks();
        if (mAt == mEnd || *mAt != u'"') return std::nullopt;
        const QChar* start = ++mAt;
        const QChar* quote = nextQuote(start);
        if (!quote) return std::nullopt;
        mAt = quote + 1;
        if (mAt == mEnd || *mAt != u'"') return QString(start, quote - start);
        // A doubled quote stands for one: the rare value that holds one is put together in pieces.
        QString value(start, quote - start + 1);
        for (++mAt;;) {
            quote = nextQuote(mAt);
            if (!quote) return std::nullopt;
            value.append(mAt, quote - mAt);
            mAt = quote + 1;
            if (mAt == mEnd || *mAt != u'"') return value;
            value.append(u'"');
            ++mAt;
        }
    }
    // A whole number: an optional minus and at least one digit, within 64 bits.
    std::optional<qint64> number() {
        const bool negative = mAt != mEnd && *mAt == u'-';
        if (negative) ++mAt;
        const QChar* digits = mAt;
        quint64 magnitude = 0;
        bool overflow = false;
        for (; mAt != mEnd && *mAt >= u'0' && *mAt <= u'9'; ++mAt) {
            const quint64 digit = mAt->unicode() - u'0';
            overflow |= magnitude > (std::numeric_limits<quint64>::max() - digit) / 10;
            magnitude = magnitude * 10 + digit;
        }
        const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        if (mAt == digits || overflow || magnitude > limit) return std::nullopt;
        return negative ? qint64(0 - magnitude) : qint64(magnitude);
    }
    std::optional<std::variant<QString, qint64>> valueToken() {
        skipBlanks();
        if (mAt != mEnd && *mAt == u'"') {
            auto text = quoted();
            if (!text) return std::nullopt;
            return std::move(*text);
        }
        const auto whole = number();
        if (!whole) return std::nullopt;
        return *whole;
    }

    const QChar* mAt;
    const QChar* mEnd;
};

std::optional<int> threeDigits(QStringView text) {
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

struct RecordHead {
    QChar kind;
    int first = 0;
    int second = 0;
    int objectSet = 0;
};

// How many payload characters follow the head of a record of this kind.
std::optional<int> payloadLength(const RecordHead& head) {
    switch (head.kind.toLatin1()) {
        case 'f':
        case 'i':
        case 'I':
        case 'd':
        case 'D':
            return head.first;
        case 'u':
            return head.first + head.second;
        case 'v':
        case 'V':
            return head.second;
        default:
            return std::nullopt;
    }
}

// The full key and record text of one record, the prefix put back where the kind says so.
std::optional<BatchRecord> recordOf(const RecordHead& head, QStringView payload, const QString& prefix) {
    const char kind = head.kind.toLatin1();
    const bool upper = QChar(kind).isUpper();
    if (upper && prefix.isEmpty()) return std::nullopt;
    const QString joined = upper ? QString(prefix).append(payload) : QString();
    const QStringView full = upper ? QStringView(joined) : payload;
    BatchRecord record;
    record.objectSet = head.objectSet;
    QStringView keyText;
    QStringView valuesText;
    switch (QChar(kind).toLower().toLatin1()) {
        case 'u':
            record.operation = BatchOperation::Update;
            keyText = payload.left(head.first);
            // The values go on behind the key: the editor sends them with the ", " that joins them to it.
            valuesText = payload.mid(head.first);
            if (valuesText.startsWith(QStringLiteral(", "))) valuesText = valuesText.mid(2);
            break;
        case 'v':
            if (head.first > head.second) return std::nullopt;
            record.operation = BatchOperation::Update;
            keyText = full.left((upper ? prefix.size() : 0) + head.first);
            valuesText = full;
            break;
        case 'i':
            record.operation = BatchOperation::Insert;
            valuesText = full;
            break;
        default:
            record.operation = BatchOperation::Delete;
            keyText = full;
            break;
    }
    if (record.operation != BatchOperation::Insert) {
        auto key = parsePairs(keyText);
        if (!key) return std::nullopt;
        record.key = *key;
    }
    if (record.operation != BatchOperation::Delete) {
        auto values = parsePairs(valuesText);
        if (!values) return std::nullopt;
        record.values = *values;
    }
    return record;
}

// --- Applying -------------------------------------------------------------------------------

// Texts are kept without trailing blanks; the editor sends fixed-width values padded.
QVariant bound(const std::variant<QString, qint64>& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        qsizetype end = text->size();
        while (end > 0 && text->at(end - 1) == QLatin1Char(' ')) --end;
        return text->left(end);
    }
    return std::get<qint64>(value);
}

QString quoteName(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The writer of one table: its columns as the server's dictionary describes them, read once, and
// one prepared statement per operation and column list, kept while the connection lives.
class TableWriter {
  public:
    TableWriter(Store& store, const QString& table, int lengthFactor) : mStore(store), mTable(table) {
        Statement columns(store,
                          QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid"));
        columns.bind(1, table);
        while (columns.step()) {
            mIndex.insert(columns.text(0), int(mColumns.size()));
            const bool inKey = columns.integer(2) > 0;
            mColumns.push_back({columns.text(0),
                                columns.text(1).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0,
                                0, inKey});
            if (inKey) ++mKeyColumns;
        }
        Statement widths(
            store,
            QStringLiteral("SELECT column_name, width, multibyte FROM zz_dict_column WHERE layout = ?1"));
        widths.bind(1, table);
        while (widths.step()) {
            mCatalogued.insert(widths.text(0));
            const auto it = mIndex.constFind(widths.text(0));
            if (it != mIndex.constEnd())
                mColumns[size_t(*it)].width = int(widths.integer(1) * (widths.integer(2) ? lengthFactor : 1));
        }
    }

    qint32 apply(const BatchRecord& record) {
        std::vector<int> keyColumns;
        std::vector<int> valueColumns;
        if (const qint32 answer = resolve(record.key, keyColumns)) return answer;
        if (const qint32 answer = resolve(record.values, valueColumns)) return answer;
        if (record.operation != BatchOperation::Insert && !namesWholeKey(keyColumns)) return kBatchPartialKey;
        try {
            switch (record.operation) {
                case BatchOperation::Insert:
                    run(record.operation, valueColumns, record.values, {});
                    return kBatchApplied;
                case BatchOperation::Update: {
                    QList<BatchPair> changed = record.values;
                    leaveOutKeyValues(changed, valueColumns, record.key, keyColumns);
                    return run(record.operation, valueColumns, changed, record.key, keyColumns) > 0
                               ? kBatchApplied
                               : kBatchRowMissing;
                }
                case BatchOperation::Delete:
                    run(record.operation, {}, {}, record.key, keyColumns);
                    return kBatchApplied;
            }
        } catch (const StoreError& e) {
            // A second row with one key is the batch's own doing, and a rule of the table (a trigger)
            // refuses the row as such; any other failure is the database's and is answered for what it
            // is by the caller.
            if (e.code == SQLITE_CONSTRAINT_PRIMARYKEY || e.code == SQLITE_CONSTRAINT_UNIQUE)
                return kBatchRowRefused;
            if (e.code == SQLITE_CONSTRAINT_TRIGGER) return kRowRefusedByRule;
            if (storeFailureOf(e) == StoreFailure::Constraint) return kBatchValueRefused;
            throw;
        }
        return kBatchMalformed;
    }

  private:
    struct Column {
        QString name;
        bool isNumber = false;
        int width = 0;  // 0: no width catalogued
        bool inKey = false;
    };
    using StatementKey = std::tuple<BatchOperation, std::vector<int>, std::vector<int>>;

    // Each pair's column, checked by index: a column the table has, named once, holding a value of its
    // kind that fits its width. A column that the server's dictionary lists but the table lacks is the
    // database's fault, not the batch's: it is answered as such.
    qint32 resolve(const QList<BatchPair>& pairs, std::vector<int>& indexes) const {
        indexes.clear();
        std::vector<bool> seen(mColumns.size(), false);
        for (const BatchPair& pair : pairs) {
            const auto it = mIndex.constFind(pair.name);
            if (it == mIndex.constEnd())
                return mCatalogued.contains(pair.name) ? kBatchTableLacksColumn : kBatchBadColumn;
            if (seen[size_t(*it)]) return kBatchBadColumn;
            seen[size_t(*it)] = true;
            const Column& column = mColumns[size_t(*it)];
            const bool isNumber = std::holds_alternative<qint64>(pair.value);
            if (isNumber != column.isNumber) return kBatchBadColumn;
            const qsizetype written = isNumber ? QString::number(std::get<qint64>(pair.value)).size()
                                               : bound(pair.value).toString().size();
            if (column.width > 0 && written > column.width) return kBatchBadColumn;
            indexes.push_back(*it);
        }
        return kBatchApplied;
    }

    // A record that begins with its key sets each key column to the value it is found by: such a
    // column is left out of the update, so that the row keeps its place in the key's index.
    static void leaveOutKeyValues(QList<BatchPair>& values, std::vector<int>& valueColumns,
                                  const QList<BatchPair>& key, const std::vector<int>& keyColumns) {
        QList<BatchPair> kept;
        std::vector<int> keptColumns;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const auto inKey = std::find(keyColumns.begin(), keyColumns.end(), valueColumns[size_t(i)]);
            if (inKey != keyColumns.end() &&
                bound(key[inKey - keyColumns.begin()].value) == bound(values[i].value))
                continue;
            kept.append(values[i]);
            keptColumns.push_back(valueColumns[size_t(i)]);
        }
        if (kept.isEmpty()) return;  // nothing but the key: the update still finds its row
        values = std::move(kept);
        valueColumns = std::move(keptColumns);
    }

    // An update or a delete changes one row: its key must name every column of the table's primary key.
    bool namesWholeKey(const std::vector<int>& keyColumns) const {
        if (mKeyColumns == 0) return false;
        int named = 0;
        for (const int index : keyColumns)
            if (mColumns[size_t(index)].inKey) ++named;
        return named == mKeyColumns;
    }

    Statement& statementFor(BatchOperation operation, const std::vector<int>& values,
                            const std::vector<int>& key) {
        std::unique_ptr<Statement>& statement = mStatements[StatementKey{operation, values, key}];
        if (!statement) statement = std::make_unique<Statement>(mStore, sqlFor(operation, values, key));
        return *statement;
    }

    QString sqlFor(BatchOperation operation, const std::vector<int>& values,
                   const std::vector<int>& key) const {
        QStringList names;
        QStringList places;
        int parameter = 0;
        for (const int index : values) {
            names << quoteName(mColumns[size_t(index)].name);
            places << QStringLiteral("?") + QString::number(++parameter);
        }
        QStringList terms;
        for (const int index : key)
            terms << quoteName(mColumns[size_t(index)].name) + QStringLiteral(" = ?") +
                         QString::number(++parameter);
        const QString where = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
        switch (operation) {
            case BatchOperation::Insert:
                return QStringLiteral("INSERT INTO ") + quoteName(mTable) + QStringLiteral(" (") +
                       names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                       places.join(QLatin1Char(',')) + QLatin1Char(')');
            case BatchOperation::Update: {
                QStringList sets;
                for (qsizetype i = 0; i < names.size(); ++i)
                    sets << names[i] + QStringLiteral(" = ") + places[i];
                return QStringLiteral("UPDATE ") + quoteName(mTable) + QStringLiteral(" SET ") +
                       sets.join(QLatin1Char(',')) + where;
            }
            case BatchOperation::Delete:
                break;
        }
        return QStringLiteral("DELETE FROM ") + quoteName(mTable) + where;
    }

    // Runs the operation with its values bound; the number of rows it changed.
    int run(BatchOperation operation, const std::vector<int>& valueColumns, const QList<BatchPair>& values,
            const QList<BatchPair>& key, const std::vector<int>& keyColumns = {}) {
        Statement& statement = statementFor(operation, valueColumns, keyColumns);
        statement.reset();
        int parameter = 0;
        for (const BatchPair& pair : values) statement.bind(++parameter, bound(pair.value));
        for (const BatchPair& pair : key) statement.bind(++parameter, bound(pair.value));
        while (statement.step()) {
        }
        return sqlite3_changes(mStore.handle());
    }

    Store& mStore;
    QString mTable;
    std::vector<Column> mColumns;
    QHash<QString, int> mIndex;
    QSet<QString> mCatalogued;  // the table's columns as the dictionary lists them
    int mKeyColumns = 0;
    std::map<StatementKey, std::unique_ptr<Statement>> mStatements;
};

}  // namespace

// The table writers of one connection, made on first use and kept with their dictionary.
class BatchWriters {
  public:
    explicit BatchWriters(Store& store) : mStore(store), mFactor(readServerSettings(store).lengthFactor) {}

    TableWriter& writerFor(const QString& table) {
        std::unique_ptr<TableWriter>& writer = mWriters[table];
        if (!writer) writer = std::make_unique<TableWriter>(mStore, table, mFactor);
        return *writer;
    }

  private:
    Store& mStore;
    int mFactor;
    std::map<QString, std::unique_ptr<TableWriter>> mWriters;
};

namespace {

qint32 applyRecords(ServerState& server, const QList<BatchRecord>& records) {
    if (!server.batchWriters) server.batchWriters = std::make_shared<BatchWriters>(server.store);
    for (const BatchRecord& record : records) {
        const auto table = server.queries.objectSets.constFind(record.objectSet);
        if (table == server.queries.objectSets.constEnd()) return kBatchUnknownSet;
        const qint32 answer = server.batchWriters->writerFor(*table).apply(record);
        if (answer == kBatchApplied) continue;
        if (answer == kRowRefusedByRule) return kBatchRowRefused;
        const bool staleStamp =
            *table == kFormStampTable && (answer == kBatchRowMissing || answer == kBatchRowRefused);
        return staleStamp ? kBatchFormStoredElsewhere : answer;
    }
    return kBatchApplied;
}

}  // namespace

std::optional<QList<BatchPair>> parsePairs(QStringView text) {
    return PairReader(text).pairs();
}

BatchParse parseBatch(const QString& batch, QString& keyPrefix) {
    QList<BatchRecord> records;
    qsizetype pos = 0;
    while (pos < batch.size()) {
        if (batch.size() - pos < kHeaderWidth) return {std::nullopt, QStringLiteral("record head cut short")};
        const QStringView text(batch);
        const auto first = threeDigits(text.mid(pos + 1, 3));
        const auto second = threeDigits(text.mid(pos + 4, 3));
        const auto objectSet = threeDigits(text.mid(pos + 7, 3));
        if (!first || !second || !objectSet) return {std::nullopt, QStringLiteral("record head")};
        const RecordHead head{batch[pos], *first, *second, *objectSet};
        const auto length = payloadLength(head);
        if (!length) return {std::nullopt, QStringLiteral("record kind")};
        pos += kHeaderWidth;
        if (batch.size() - pos < *length) return {std::nullopt, QStringLiteral("payload cut short")};
        const QStringView payload = text.mid(pos, *length);
        pos += *length;
        if (head.kind == QLatin1Char('f')) {
            if (head.second != 0 || head.objectSet != 0 || !parsePairs(payload))
                return {std::nullopt, QStringLiteral("header")};
            keyPrefix = payload.toString();
            continue;
        }
        if (head.objectSet == 0) return {std::nullopt, QStringLiteral("object set 0")};
        auto record = recordOf(head, payload, keyPrefix);
        if (!record) return {std::nullopt, QStringLiteral("record text")};
        records.append(*record);
    }
    return {std::move(records), {}};
}

Transaction::~Transaction() {
    try {
        rollback();
    } catch (const StoreError&) {
        // the connection is closing; SQLite rolls back what is left open
    }
}

void Transaction::join() {
    mStore.beginWrite();
}

void Transaction::commit() {
    mStore.commitWrite();
    keyPrefix.clear();
}

void Transaction::rollback() {
    mStore.rollbackWrite();
    keyPrefix.clear();
}

bool Transaction::isOpen() const {
    return mStore.inWriteTransaction();
}

namespace {

// Takes back what the send wrote. SQLite may have rolled back the whole transaction by itself after
// a failure (a full disk, for one); there is no save point left then.
void rollbackSend(Store& store) {
    try {
        store.execScript(QStringLiteral("ROLLBACK TO hulm_send; RELEASE hulm_send"));
    } catch (const StoreError&) {
    }
}

qint32 applySend(ServerState& server, const QList<BatchRecord>& records) {
    server.store.execScript(QStringLiteral("SAVEPOINT hulm_send"));
    qint32 answer = kBatchApplied;
    try {
        answer = applyRecords(server, records);
    } catch (const StoreError&) {
        rollbackSend(server.store);
        throw;
    }
    if (answer != kBatchApplied) {
        rollbackSend(server.store);
        return answer;
    }
    server.store.execScript(QStringLiteral("RELEASE hulm_send"));
    return kBatchApplied;
}

}  // namespace

namespace {

// Each cause of a failed database with its batch answer and its server error number.
struct FailureNumbers {
    StoreFailure failure;
    qint32 batchAnswer;
    qint32 serverError;
};
constexpr FailureNumbers kFailureNumbers[] = {
    {StoreFailure::ReadOnlyFile, kBatchReadOnlyFile, kErrorStoreReadOnlyFile},
    {StoreFailure::ReadOnlyFolder, kBatchReadOnlyFolder, kErrorStoreReadOnlyFolder},
    {StoreFailure::NoSpace, kBatchNoSpace, kErrorStoreNoSpace},
    {StoreFailure::Locked, kBatchLocked, kErrorStoreLocked},
    {StoreFailure::MissingTableOrColumn, kBatchTableLacksColumn, kErrorStore},
    {StoreFailure::Constraint, kBatchValueRefused, kErrorStoreValueRefused},
    {StoreFailure::Other, kBatchStoreFailed, kErrorStoreFailed},
};

const FailureNumbers& numbersOf(StoreFailure failure) {
    for (const FailureNumbers& numbers : kFailureNumbers)
        if (numbers.failure == failure) return numbers;
    return kFailureNumbers[std::size(kFailureNumbers) - 1];
}

}  // namespace

qint32 batchAnswerOf(StoreFailure failure) {
    return numbersOf(failure).batchAnswer;
}

qint32 serverErrorOf(StoreFailure failure) {
    return numbersOf(failure).serverError;
}

qint32 applyBatch(ServerState& server, const QString& batch, bool commit) {
    Transaction& transaction = server.transaction;
    QString prefix = transaction.keyPrefix;
    const BatchParse parsed = parseBatch(batch, prefix);
    if (!parsed.records) return kBatchMalformed;
    try {
        transaction.join();
        const qint32 answer = applySend(server, *parsed.records);
        if (answer != kBatchApplied) return answer;
        transaction.keyPrefix = prefix;
        if (commit) transaction.commit();
    } catch (const StoreError& e) {
        std::fprintf(stderr, "calvoro-devserver: a batch was not applied: %s\n", qUtf8Printable(e.text));
        return batchAnswerOf(storeFailureOf(e));
    }
    return kBatchApplied;
}

namespace {

// execute.hulm.set(batch, flag, out): flag 0 applies the batch inside the open transaction, 1 applies
// it and commits. The third argument is a by-reference number that the editor does not read.
void executeHulmSet(CallContext& call) {
    const qint32 flag = call.integer(2);
    if (flag != 0 && flag != 1) {
        call.setReturnValue(kBatchBadFlag);
        return;
    }
    call.setReturnValue(applyBatch(call.server(), call.text(1), flag == 1));
}

// get.form.stamp(cpac, cmod, cfrm, clan, vers, rele, cust): the stamp of the form as stored now, 0 for
// a form that no batch has stored yet.
void getFormStamp(CallContext& call) {
    if (!call.server().options.keepsStamps) {
        call.fail(kErrorUnknownFunction);
        return;
    }
    QVariantList key;
    for (int position = 1; position <= 7; ++position) key << bound(call.text(position));
    const auto stamp = call.server().store.selectValue(
        QStringLiteral("SELECT stmp FROM ") + quoteName(kFormStampTable) +
            QStringLiteral(" WHERE cpac = ?1 AND cmod = ?2 AND cfrm = ?3 AND clan = ?4 AND vers = ?5 AND "
                           "rele = ?6 AND cust = ?7"),
        key);
    call.setReturnValue(stamp ? stamp->toLongLong() : 0);
}

}  // namespace

void registerHulmSetFunction(FunctionRegistry& registry) {
    using K = ArgKind;
    registry.add(library::kExtInt, QStringLiteral("execute.hulm.set"), {K::Text, K::Integer, K::Integer},
                 executeHulmSet);
    registry.add(library::kExtInt, QStringLiteral("get.form.stamp"),
                 {K::Text, K::Text, K::Text, K::Text, K::Text, K::Text, K::Text}, getFormStamp);
}

}  // namespace devserver
