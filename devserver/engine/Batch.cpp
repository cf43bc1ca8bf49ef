#include "engine/Batch.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "core/FixedText.h"
#include "core/FormStamp.h"
#include "core/TextList.h"
#include "engine/Columns.h"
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

// One pair as read: views into the batch text, or into a text the reader had to make (a value with a
// doubled quote, a record joined to its key prefix), which it keeps while the views are in use.
struct PairView {
    QStringView name;
    QStringView text;  // a text value
    qint64 number = 0;
    bool isNumber = false;
};

// The texts a reading made. A QString that is moved keeps its characters where they are, so views into
// them stay valid while the list grows.
using HeldTexts = std::vector<QString>;

// The pairs of a record text, read in one pass over the text's characters: names and values are
// views of the text, never built a character at a time.
class PairReader {
  public:
    PairReader(QStringView text, HeldTexts& held)
        : mAt(text.data()), mEnd(text.data() + text.size()), mHeld(held) {}

    // Appends the pairs to out; false when the text does not read (what was appended is then void).
    bool pairs(std::vector<PairView>& out) {
        do {
            const auto name = quoted();
            if (!name || !comma()) return false;
            PairView pair;
            pair.name = *name;
            if (!valueToken(pair)) return false;
            out.push_back(pair);
        } while (comma());
        skipBlanks();
        return mAt == mEnd;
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
    std::optional<QStringView> quoted() {
        skipBlanks();
        if (mAt == mEnd || *mAt != u'"') return std::nullopt;
        const QChar* start = ++mAt;
        const QChar* quote = nextQuote(start);
        if (!quote) return std::nullopt;
        mAt = quote + 1;
        if (mAt == mEnd || *mAt != u'"') return QStringView(start, quote);
        // A doubled quote stands for one: the rare value that holds one is put together in pieces.
        QString value(start, quote - start + 1);
        for (++mAt;;) {
            quote = nextQuote(mAt);
            if (!quote) return std::nullopt;
            value.append(mAt, quote - mAt);
            mAt = quote + 1;
            if (mAt == mEnd || *mAt != u'"') break;
            value.append(u'"');
            ++mAt;
        }
        mHeld.push_back(std::move(value));
        return QStringView(mHeld.back());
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
    bool valueToken(PairView& pair) {
        skipBlanks();
        if (mAt != mEnd && *mAt == u'"') {
            const auto text = quoted();
            if (!text) return false;
            pair.text = *text;
            return true;
        }
        const auto whole = number();
        if (!whole) return false;
        pair.number = *whole;
        pair.isNumber = true;
        return true;
    }

    const QChar* mAt;
    const QChar* mEnd;
    HeldTexts& mHeld;
};

bool readPairs(QStringView text, HeldTexts& held, std::vector<PairView>& out) {
    const size_t before = out.size();
    if (PairReader(text, held).pairs(out)) return true;
    out.resize(before);
    return false;
}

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

// One record as read: its pairs are a stretch of the batch's pairs each.
struct RecordRead {
    BatchOperation operation = BatchOperation::Insert;
    qint32 objectSet = 0;
    size_t keyFrom = 0, keyCount = 0;
    size_t valuesFrom = 0, valuesCount = 0;
};

// A batch as read, its records in order.
struct BatchRead {
    HeldTexts held;
    std::vector<PairView> pairs;
    std::vector<RecordRead> records;

    std::span<const PairView> key(const RecordRead& r) const {
        return {pairs.data() + r.keyFrom, r.keyCount};
    }
    std::span<const PairView> values(const RecordRead& r) const {
        return {pairs.data() + r.valuesFrom, r.valuesCount};
    }
};

// The key prefix of the records being read, and its pairs.
struct PrefixRead {
    QStringView text;
    std::vector<PairView> pairs;
    bool read = false;  // the pairs are those of text
};

// The pairs of the prefix followed by those of a payload that goes on behind it. A payload that
// begins with the comma that joins it to the prefix is read on its own, behind the prefix's pairs
// read once; any other is read joined to the prefix, as one text.
bool readBehindPrefix(PrefixRead& prefix, QStringView payload, BatchRead& out) {
    qsizetype at = 0;
    while (at < payload.size() && payload[at] == u' ') ++at;
    if (at < payload.size() && payload[at] == u',') {
        if (!prefix.read) {
            prefix.pairs.clear();
            prefix.read = readPairs(prefix.text, out.held, prefix.pairs);
        }
        if (prefix.read) {
            const size_t before = out.pairs.size();
            out.pairs.insert(out.pairs.end(), prefix.pairs.begin(), prefix.pairs.end());
            if (readPairs(payload.mid(at + 1), out.held, out.pairs)) return true;
            out.pairs.resize(before);
            return false;
        }
    }
    out.held.push_back(prefix.text.toString().append(payload));
    return readPairs(out.held.back(), out.held, out.pairs);
}

// The pairs of a key or record text, the prefix put in front where the kind says so.
bool readText(PrefixRead& prefix, bool withPrefix, QStringView text, BatchRead& out) {
    return withPrefix ? readBehindPrefix(prefix, text, out) : readPairs(text, out.held, out.pairs);
}

// The full key and record text of one record.
bool readRecord(const RecordHead& head, QStringView payload, PrefixRead& prefix, BatchRead& out) {
    const char kind = head.kind.toLatin1();
    const bool upper = QChar(kind).isUpper();
    if (upper && prefix.text.isEmpty()) return false;
    RecordRead record;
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
            if (head.first > head.second) return false;
            record.operation = BatchOperation::Update;
            keyText = payload.left(head.first);
            valuesText = payload;
            break;
        case 'i':
            record.operation = BatchOperation::Insert;
            valuesText = payload;
            break;
        default:
            record.operation = BatchOperation::Delete;
            keyText = payload;
            break;
    }
    const size_t before = out.pairs.size();
    if (record.operation != BatchOperation::Insert) {
        record.keyFrom = out.pairs.size();
        if (!readText(prefix, upper, keyText, out)) return false;
        record.keyCount = out.pairs.size() - record.keyFrom;
    }
    if (record.operation != BatchOperation::Delete) {
        record.valuesFrom = out.pairs.size();
        if (!readText(prefix, upper, valuesText, out)) {
            out.pairs.resize(before);
            return false;
        }
        record.valuesCount = out.pairs.size() - record.valuesFrom;
    }
    out.records.push_back(record);
    return true;
}

// Reads a whole batch; the error names what did not read. keyPrefix is the prefix of the open
// transaction, replaced by that of an "f" record.
QString readBatch(const QString& batch, QString& keyPrefix, BatchRead& out) {
    PrefixRead prefix;
    out.held.push_back(keyPrefix);
    prefix.text = out.held.back();
    const QStringView text(batch);
    qsizetype pos = 0;
    while (pos < batch.size()) {
        if (batch.size() - pos < kHeaderWidth) return QStringLiteral("record head cut short");
        const auto first = threeDigits(text.mid(pos + 1, 3));
        const auto second = threeDigits(text.mid(pos + 4, 3));
        const auto objectSet = threeDigits(text.mid(pos + 7, 3));
        if (!first || !second || !objectSet) return QStringLiteral("record head");
        const RecordHead head{batch[pos], *first, *second, *objectSet};
        const auto length = payloadLength(head);
        if (!length) return QStringLiteral("record kind");
        pos += kHeaderWidth;
        if (batch.size() - pos < *length) return QStringLiteral("payload cut short");
        const QStringView payload = text.mid(pos, *length);
        pos += *length;
        if (head.kind == QLatin1Char('f')) {
            prefix.pairs.clear();
            if (head.second != 0 || head.objectSet != 0 || !readPairs(payload, out.held, prefix.pairs))
                return QStringLiteral("header");
            prefix.text = payload;
            prefix.read = true;
            keyPrefix = payload.toString();
            continue;
        }
        if (head.objectSet == 0) return QStringLiteral("object set 0");
        if (!readRecord(head, payload, prefix, out)) return QStringLiteral("record text");
    }
    return {};
}

QList<BatchPair> pairsOf(std::span<const PairView> pairs) {
    QList<BatchPair> result;
    result.reserve(qsizetype(pairs.size()));
    for (const PairView& pair : pairs) {
        std::variant<QString, qint64> value = pair.number;
        if (!pair.isNumber) value = pair.text.toString();
        result.append({pair.name.toString(), std::move(value)});
    }
    return result;
}

// --- Applying -------------------------------------------------------------------------------

// Texts are kept without trailing blanks; the editor sends fixed-width values padded.
using fixedtext::trimRight;

QVariant bound(const std::variant<QString, qint64>& value) {
    if (const auto* text = std::get_if<QString>(&value)) return trimRight(*text);
    return std::get<qint64>(value);
}

bool sameValue(const PairView& a, const PairView& b) {
    if (a.isNumber != b.isNumber) return false;
    return a.isNumber ? a.number == b.number : trimRight(a.text) == trimRight(b.text);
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
            const bool inKey = columns.integer(2) > 0;
            mColumns.push_back({columns.text(0),
                                columns.text(1).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0,
                                int(fixedtext::kUncatalogued), inKey});
            if (inKey) ++mKeyColumns;
        }
        mSeen.assign(mColumns.size(), 0);
        for (const DictionaryColumn& catalogued :
             dictionaryColumns(store, table, lengthFactor, ColumnChoice::All)) {
            mCatalogued.insert(catalogued.name);
            const int at = columnOf(catalogued.name);
            if (at >= 0) mColumns[size_t(at)].width = catalogued.width;
        }
    }

    qint32 apply(BatchOperation operation, std::span<const PairView> key, std::span<const PairView> values) {
        if (const qint32 answer = resolve(key, mKeyIndexes)) return answer;
        if (const qint32 answer = resolve(values, mValueIndexes)) return answer;
        if (operation != BatchOperation::Insert && !namesWholeKey()) return kBatchPartialKey;
        mBound.clear();
        if (operation != BatchOperation::Delete)
            for (const PairView& pair : values) mBound.push_back(&pair);
        else
            mValueIndexes.clear();
        if (operation == BatchOperation::Update) leaveOutKeyValues(key);
        if (operation == BatchOperation::Insert) mKeyIndexes.clear();
        try {
            const int changed =
                run(operation, operation == BatchOperation::Insert ? std::span<const PairView>() : key);
            return operation == BatchOperation::Update && changed == 0 ? kBatchRowMissing : kBatchApplied;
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
    }

  private:
    struct Column {
        QString name;
        bool isNumber = false;
        int width = int(fixedtext::kUncatalogued);  // until the dictionary gives one
        bool inKey = false;
    };
    using StatementKey = std::tuple<BatchOperation, std::vector<int>, std::vector<int>>;

    // The column of a name, or -1. Records name their columns in the table's order, so the search
    // begins behind the column found last.
    int columnOf(QStringView name) {
        const int count = int(mColumns.size());
        for (int i = 0; i < count; ++i) {
            const int at = (mNext + i) % count;
            if (mColumns[size_t(at)].name != name) continue;
            mNext = at + 1 == count ? 0 : at + 1;
            return at;
        }
        return -1;
    }

    // Each pair's column, checked by index: a column the table has, named once, holding a value of its
    // kind that fits its width. A column that the server's dictionary lists but the table lacks is the
    // database's fault, not the batch's: it is answered as such.
    qint32 resolve(std::span<const PairView> pairs, std::vector<int>& indexes) {
        indexes.clear();
        if (++mGeneration == 0) {
            std::fill(mSeen.begin(), mSeen.end(), 0);
            mGeneration = 1;
        }
        for (const PairView& pair : pairs) {
            const int at = columnOf(pair.name);
            if (at < 0 && mCatalogued.contains(pair.name.toString()))
                throw StoreError(QStringLiteral("table %1 has no column named %2").arg(mTable, pair.name));
            if (at < 0) return kBatchBadColumn;
            if (mSeen[size_t(at)] == mGeneration) return kBatchBadColumn;
            mSeen[size_t(at)] = mGeneration;
            const Column& column = mColumns[size_t(at)];
            if (pair.isNumber != column.isNumber) return kBatchBadColumn;
            const qsizetype written =
                pair.isNumber ? fixedtext::decimalWidth(pair.number) : trimRight(pair.text).size();
            if (!fixedtext::fitsWidth(written, column.width)) return kBatchBadColumn;
            indexes.push_back(at);
        }
        return kBatchApplied;
    }

    // A record that begins with its key sets each key column to the value it is found by: such a
    // column is left out of the update, so that the row keeps its place in the key's index.
    void leaveOutKeyValues(std::span<const PairView> key) {
        size_t kept = 0;
        for (size_t i = 0; i < mBound.size(); ++i) {
            const auto inKey = std::find(mKeyIndexes.begin(), mKeyIndexes.end(), mValueIndexes[i]);
            if (inKey != mKeyIndexes.end() && sameValue(key[size_t(inKey - mKeyIndexes.begin())], *mBound[i]))
                continue;
            mBound[kept] = mBound[i];
            mValueIndexes[kept] = mValueIndexes[i];
            ++kept;
        }
        if (kept == 0) {
            // nothing but the key: the update still finds its row
            mBound.clear();
            return;
        }
        mBound.resize(kept);
        mValueIndexes.resize(kept);
    }

    // An update or a delete changes one row: its key must name every column of the table's primary key.
    bool namesWholeKey() const {
        if (mKeyColumns == 0) return false;
        int named = 0;
        for (const int index : mKeyIndexes)
            if (mColumns[size_t(index)].inKey) ++named;
        return named == mKeyColumns;
    }

    // The statement of the operation on the columns resolved last; the one used before is found
    // without a search, since a store sends its records table by table.
    Statement& statementFor(BatchOperation operation) {
        if (mLast && std::get<0>(mLastKey) == operation && std::get<1>(mLastKey) == mValueIndexes &&
            std::get<2>(mLastKey) == mKeyIndexes)
            return *mLast;
        StatementKey key{operation, mValueIndexes, mKeyIndexes};
        std::unique_ptr<Statement>& statement = mStatements[key];
        if (!statement) statement = std::make_unique<Statement>(mStore, sqlFor(operation));
        mLast = statement.get();
        mLastKey = std::move(key);
        return *mLast;
    }

    QString sqlFor(BatchOperation operation) const {
        QStringList names;
        QStringList places;
        int parameter = 0;
        for (const int index : mValueIndexes) {
            names << quoteName(mColumns[size_t(index)].name);
            places << QStringLiteral("?") + QString::number(++parameter);
        }
        QStringList terms;
        for (const int index : mKeyIndexes)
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

    // Binds the values, then the key.
    void bindRecord(Statement& statement, std::span<const PairView> key) {
        int parameter = 0;
        const auto bind = [&](const PairView& pair) {
            ++parameter;
            if (pair.isNumber)
                statement.bindInteger(parameter, pair.number);
            else
                statement.bindText(parameter, trimRight(pair.text));
        };
        for (const PairView* pair : mBound) bind(*pair);
        for (const PairView& pair : key) bind(pair);
    }

    // Runs the operation with its values bound; the number of rows it changed.
    int run(BatchOperation operation, std::span<const PairView> key) {
        Statement& statement = statementFor(operation);
        statement.reset();
        bindRecord(statement, key);
        // The values are bound where they are read: the statement lets go of them when it is done.
        const auto release = qScopeGuard([&statement] { statement.reset(); });
        while (statement.step()) {
        }
        return sqlite3_changes(mStore.openedHandle());
    }

    Store& mStore;
    QString mTable;
    std::vector<Column> mColumns;
    int mNext = 0;              // where the search for the next column begins
    QSet<QString> mCatalogued;  // the table's columns as the dictionary lists them
    int mKeyColumns = 0;
    std::map<StatementKey, std::unique_ptr<Statement>> mStatements;
    Statement* mLast = nullptr;
    StatementKey mLastKey;
    // The record being applied: its columns, and the values bound in the order of the value columns.
    std::vector<int> mKeyIndexes;
    std::vector<int> mValueIndexes;
    std::vector<const PairView*> mBound;
    // Columns named by the pairs being resolved: those marked with the current generation.
    std::vector<quint32> mSeen;
    quint32 mGeneration = 0;
};

}  // namespace

// The table writers of one connection, made on first use and kept with their dictionary for the epoch
// they were made in. A batch writes to the tables of object sets only, never to the dictionary, the
// server's settings or the schema that the writers keep: the epoch after a batch's own writes is one
// they still hold in.
class BatchWriters {
  public:
    BatchWriters(Store& store, const DatabaseEpoch& epoch)
        : epoch(epoch), mStore(store), mFactor(readServerSettings(store).lengthFactor) {}

    TableWriter& writerFor(const QString& table) {
        std::unique_ptr<TableWriter>& writer = mWriters[table];
        if (!writer) writer = std::make_unique<TableWriter>(mStore, table, mFactor);
        return *writer;
    }

    DatabaseEpoch epoch;

  private:
    Store& mStore;
    int mFactor;
    std::map<QString, std::unique_ptr<TableWriter>> mWriters;
};

namespace {

// A stamp past the limit would no longer be read by the editor: every later load of the form would fail.
bool passesStampLimit(std::span<const PairView> values) {
    return std::any_of(values.begin(), values.end(), [](const PairView& pair) {
        return pair.isNumber && pair.name == QLatin1String("stmp") && pair.number > kMaxFormStamp;
    });
}

qint32 applyWith(BatchWriters& writers, ServerState& server, const BatchRead& batch) {
    // A store sends its records table by table: the writer of the last object set is kept at hand.
    qint32 lastSet = 0;
    TableWriter* writer = nullptr;
    bool stampTable = false;
    for (const RecordRead& record : batch.records) {
        if (!writer || record.objectSet != lastSet) {
            const auto table = server.queries.objectSets.constFind(record.objectSet);
            if (table == server.queries.objectSets.constEnd()) return kBatchUnknownSet;
            writer = &writers.writerFor(*table);
            lastSet = record.objectSet;
            stampTable = *table == kFormStampTable;
        }
        if (stampTable && passesStampLimit(batch.values(record))) return kBatchStampAtLimit;
        const qint32 answer = writer->apply(record.operation, batch.key(record), batch.values(record));
        if (answer == kBatchApplied) continue;
        if (answer == kRowRefusedByRule) return kBatchRowRefused;
        const bool staleStamp = stampTable && (answer == kBatchRowMissing || answer == kBatchRowRefused);
        return staleStamp ? kBatchFormStoredElsewhere : answer;
    }
    return kBatchApplied;
}

qint32 applyRecords(ServerState& server, const BatchRead& batch) {
    const DatabaseEpoch epoch = server.database.epoch();
    if (!server.batchWriters || server.batchWriters->epoch != epoch)
        server.batchWriters = std::make_shared<BatchWriters>(server.store, epoch);
    const qint32 answer = applyWith(*server.batchWriters, server, batch);
    // A store makes hundreds of sends: the epoch after this one's own writes is told without SQL.
    server.batchWriters->epoch = server.database.afterOwnWrites(epoch);
    return answer;
}

}  // namespace

std::optional<QList<BatchPair>> parsePairs(QStringView text) {
    HeldTexts held;
    std::vector<PairView> pairs;
    if (!readPairs(text, held, pairs)) return std::nullopt;
    return pairsOf(pairs);
}

BatchParse parseBatch(const QString& batch, QString& keyPrefix) {
    BatchRead read;
    const QString error = readBatch(batch, keyPrefix, read);
    if (!error.isEmpty()) return {std::nullopt, error};
    QList<BatchRecord> records;
    records.reserve(qsizetype(read.records.size()));
    for (const RecordRead& r : read.records)
        records.append({r.operation, r.objectSet, pairsOf(read.key(r)), pairsOf(read.values(r))});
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

qint32 applySend(ServerState& server, const BatchRead& records) {
    // A send that is refused, or fails, takes back what it wrote, and the store's transaction goes on.
    qint32 answer = kBatchApplied;
    server.store.writeAsOneIf([&] {
        answer = applyRecords(server, records);
        return answer == kBatchApplied;
    });
    return answer;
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
    {StoreFailure::ReadOnlyFile, kBatchReadOnlyFile, server_error::kStoreReadOnlyFile},
    {StoreFailure::ReadOnlyFolder, kBatchReadOnlyFolder, server_error::kStoreReadOnlyFolder},
    {StoreFailure::NoSpace, kBatchNoSpace, server_error::kStoreNoSpace},
    {StoreFailure::Locked, kBatchLocked, server_error::kStoreLocked},
    {StoreFailure::MissingTableOrColumn, kBatchTableLacksColumn, server_error::kStoreMissingTableOrColumn},
    {StoreFailure::Constraint, kBatchValueRefused, server_error::kStoreValueRefused},
    {StoreFailure::Other, kBatchStoreFailed, server_error::kStoreFailed},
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

QString missingNameOf(Store& store, const StoreError& error) {
    if (storeFailureOf(error) != StoreFailure::MissingTableOrColumn) return {};
    // SQLite's words: "no such table: [schema.]t", "no such column: [t.]c", "table t has no column named c".
    static const QRegularExpression said(QStringLiteral(
        R"(no such table: (?:\w+\.)?(\w+)|no such column: (?:(\w+)\.)?(\w+)|table (\w+) has no column named (\w+))"));
    const QRegularExpressionMatch match = said.match(error.text);
    if (!match.hasMatch()) return {};
    if (match.hasCaptured(1)) return match.captured(1);
    if (match.hasCaptured(5)) return match.captured(4) + QLatin1Char('.') + match.captured(5);
    const QString column = match.captured(3);
    QString table = match.captured(2);
    if (table.isEmpty()) {
        try {
            Statement lacking(
                store, QStringLiteral(
                           "SELECT l.base_table FROM zz_dict_layout l JOIN zz_dict_column d ON d.layout = "
                           "l.layout WHERE l.kind = 'table' AND d.column_name = ?1 AND NOT EXISTS (SELECT 1 "
                           "FROM pragma_table_info(l.base_table) t WHERE t.name = d.column_name) AND EXISTS "
                           "(SELECT 1 FROM pragma_table_info(l.base_table)) ORDER BY l.base_table LIMIT 1"));
            lacking.bind(1, column);
            if (lacking.step()) table = lacking.text(0);
        } catch (const StoreError&) {
            // the column is named alone
        }
    }
    return table.isEmpty() ? column : table + QLatin1Char('.') + column;
}

QString failureSubjectOf(Store& store, const StoreError& error) {
    const QFileInfo file(store.path());
    switch (storeFailureOf(error)) {
        case StoreFailure::MissingTableOrColumn:
            return missingNameOf(store, error);
        case StoreFailure::ReadOnlyFolder:
        case StoreFailure::NoSpace:
            return file.absolutePath();
        case StoreFailure::ReadOnlyFile:
            // The file at fault may be one beside the database: its log or its shared-memory index.
            return store.readOnlyFiles().isEmpty() ? file.absoluteFilePath()
                                                   : textlist::ofFiles(store.readOnlyFiles());
        default:
            return {};
    }
}

qint32 applyBatch(ServerState& server, const QString& batch, bool commit, QString* subject) {
    Transaction& transaction = server.transaction;
    QString prefix = transaction.keyPrefix;
    BatchRead read;
    if (!readBatch(batch, prefix, read).isEmpty()) return kBatchMalformed;
    try {
        transaction.join();
        const qint32 answer = applySend(server, read);
        if (answer != kBatchApplied) return answer;
        transaction.keyPrefix = prefix;
        if (commit) transaction.commit();
    } catch (const StoreError& e) {
        std::fprintf(stderr, "calvoro-devserver: a batch was not applied: %s\n", qUtf8Printable(e.text));
        if (subject) *subject = failureSubjectOf(server.store, e);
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
    QString subject;
    const qint32 answer = applyBatch(call.server(), call.text(1), flag == 1, &subject);
    if (!subject.isEmpty())
        call.setReturnValue(QString::number(answer) + QLatin1Char(' ') + subject);
    else
        call.setReturnValue(answer);
}

// get.form.stamp(cpac, cmod, cfrm, clan, vers, rele, cust): the stamp of the form as stored now, 0 for
// a form that no batch has stored yet.
void getFormStamp(CallContext& call) {
    if (!call.server().options.keepsStamps) {
        call.fail(server_error::kUnknownFunction);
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
