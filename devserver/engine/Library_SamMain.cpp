// Library "oqxsammain": object sets, queries fetched in blocks of fixed-width records, and the abort
// of the open transaction. Record buffers are rendered from the server's own dictionary.
#include <sqlite3.h>

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "core/FixedText.h"
#include "engine/Functions.h"
#include "engine/Libraries.h"
#include "engine/Query.h"
#include "engine/ServerSettings.h"
#include "engine/ServerState.h"
#include "engine/Store.h"

namespace devserver {

namespace {

constexpr qint32 kErrorUnknownTable = 9030;      // am_open_object_set of a table the server does not have
constexpr qint32 kErrorUnknownObjectSet = 9031;  // an object set that is not open
constexpr qint32 kErrorObjectSetsFull = 9032;    // every object set number is in use
constexpr qint32 kMaxObjectSet = 999;            // object sets travel as three digits in a batch

// Answers of am_query_fetch beside the number of records.
constexpr qint32 kFetchSyntaxError = -302;
constexpr qint32 kFetchUnknownQuery = -303;
constexpr qint32 kFetchBadRequest = -304;
constexpr qint32 kFetchValueTooWide = -305;
constexpr qint32 kFetchBufferTooSmall = -306;

struct FetchError {
    qint32 answer;
};

// The function of the connections that queries read through which renders a row's values into the part of
// its record they make, and the most values one call of it takes (SQLite's functions take at most 127
// arguments).
constexpr char kRecordFunction[] = "calvoro_record";
constexpr qsizetype kColumnsPerPart = 100;

// --- Object sets ------------------------------------------------------------------------------

bool isServerTable(Store& store, const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{5}[0-9]{3}$"));
    return pattern.match(name).hasMatch() && store.hasTable(name);
}

void openObjectSet(CallContext& call) {
    const QString table = call.text(1);
    if (!isServerTable(call.server().store, table)) return call.fail(kErrorUnknownTable);
    auto& sets = call.server().queries.objectSets;
    for (qint32 number = 1; number <= kMaxObjectSet; ++number) {
        if (sets.contains(number)) continue;
        sets.insert(number, table);
        return call.setReturnValue(number);
    }
    call.fail(kErrorObjectSetsFull);
}

void closeObjectSet(CallContext& call) {
    QueryState& state = call.server().queries;
    const qint32 number = call.integer(1);
    if (!state.objectSets.remove(number)) return call.fail(kErrorUnknownObjectSet);
    state.queries.removeIf([number](const auto& query) { return query.value().objectSet == number; });
    call.setReturnValue(0);
}

// --- Building the statement ---------------------------------------------------------------------

}  // namespace

// The width of a column in a record, and whether it is a multibyte text ended by Chr(1).
struct RenderedColumn {
    int width = 0;
    bool multibyte = false;
};

namespace {

// The SQL of a parsed query, built from names that the dictionary knows (quoted as identifiers)
// with every value bound.
class QueryBuilder {
  public:
    QueryBuilder(Store& store, const QueryText& query) : mStore(store), mQuery(query) {}

    void build() {
        for (const QString& table : mQuery.tables)
            if (!isTableLayout(table)) throw FetchError{kFetchSyntaxError};
        QStringList selected;
        for (const ColumnRef& field : mQuery.fields) {
            mColumns.append(renderedColumn(field));
            selected << name(field);
        }
        const QString from = QStringLiteral(" FROM ") + quote(mQuery.tables.first()) + join() + condition();
        // The rows are rendered into their records as they go into the sort, which reads every one of
        // them before the first comes out: a value too wide for its column is found there.
        mRendererPosition = int(mValues.size()) + 1;
        QStringList parts;
        for (qsizetype first = 0; first < selected.size(); first += kColumnsPerPart)
            parts << QStringLiteral("%1(?%2,%3,%4)")
                         .arg(QLatin1String(kRecordFunction))
                         .arg(mRendererPosition)
                         .arg(first)
                         .arg(selected.mid(first, kColumnsPerPart).join(QLatin1Char(',')));
        mSql = QStringLiteral("SELECT ") + parts.join(QLatin1Char(',')) + from + ordering();
    }

    const QString& sql() const { return mSql; }
    // Where the statement takes the RecordRenderer of its select list.
    int rendererPosition() const { return mRendererPosition; }
    const QVariantList& values() const { return mValues; }
    const QList<RenderedColumn>& columns() const { return mColumns; }

  private:
    static QString quote(const QString& identifier) {
        return QLatin1Char('"') + identifier + QLatin1Char('"');
    }
    static QString name(const ColumnRef& column) {
        return quote(column.table) + QLatin1Char('.') + quote(column.column);
    }

    bool isTableLayout(const QString& table) {
        return mStore
                   .selectValue(
                       QStringLiteral("SELECT 1 FROM zz_dict_layout WHERE layout = ?1 AND base_table = ?1 "
                                      "AND kind = 'table'"),
                       {table})
                   .has_value() &&
               mStore.hasTable(table);
    }

    void requireTable(const QString& table) const {
        if (!mQuery.tables.contains(table)) throw FetchError{kFetchSyntaxError};
    }

    RenderedColumn renderedColumn(const ColumnRef& field) {
        requireTable(field.table);
        Statement column(mStore,
                         QStringLiteral("SELECT width, multibyte FROM zz_dict_column WHERE layout = ?1 AND "
                                        "column_name = ?2 AND position IS NOT NULL"));
        column.bind(1, field.table).bind(2, field.column);
        if (!column.step()) throw FetchError{kFetchSyntaxError};
        return {int(column.integer(0)), column.integer(1) != 0};
    }

    void requireColumn(const ColumnRef& column) {
        requireTable(column.table);
        if (!mStore.selectValue(QStringLiteral("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2"),
                                {column.table, column.column}))
            throw FetchError{kFetchSyntaxError};
    }

    QStringList indexColumns(const QString& table, int index) {
        Statement columns(mStore,
                          QStringLiteral("SELECT column_name FROM zz_dict_index WHERE table_name = ?1 AND "
                                         "indx = ?2 ORDER BY seqn"));
        columns.bind(1, table).bind(2, index);
        QStringList names;
        while (columns.step()) names << columns.text(0);
        return names;
    }

    // Two tables are joined only through a reference between them; one table needs none.
    QString join() {
        if (mQuery.tables.size() == 1 && !mQuery.reference) return {};
        if (mQuery.tables.size() != 2 || !mQuery.reference) throw FetchError{kFetchSyntaxError};
        const Reference& reference = *mQuery.reference;
        if (reference.from.table != mQuery.tables[0] || reference.target != mQuery.tables[1])
            throw FetchError{kFetchSyntaxError};
        const auto target = mStore.selectValue(
            QStringLiteral("SELECT target FROM zz_dict_reference WHERE table_name = ?1 AND column_name = ?2"),
            {reference.from.table, reference.from.column});
        if (!target || target->toString() != reference.target) throw FetchError{kFetchSyntaxError};
        QStringList on;
        for (const QString& column : indexColumns(reference.from.table, 1))
            on << name({reference.target, column}) + QStringLiteral(" = ") +
                      name({reference.from.table, column});
        return QStringLiteral(" JOIN ") + quote(reference.target) + QStringLiteral(" ON ") +
               on.join(QStringLiteral(" AND "));
    }

    QString condition() {
        if (!mQuery.condition) return {};
        const IndexCondition& condition = *mQuery.condition;
        requireTable(condition.table);
        const QStringList columns = indexColumns(condition.table, condition.index);
        if (condition.values.isEmpty() || condition.values.size() > columns.size())
            throw FetchError{kFetchSyntaxError};
        QStringList terms;
        for (qsizetype i = 0; i < condition.values.size(); ++i) {
            mValues << bound(condition.values[i]);
            terms << name({condition.table, columns[i]}) + QStringLiteral(" = ?") +
                         QString::number(mValues.size());
        }
        return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    }

    // Stored texts carry no trailing blanks; the editor sends fixed-width values padded.
    static QVariant bound(const QueryValue& value) {
        if (const auto* number = std::get_if<qint64>(&value)) return *number;
        return fixedtext::trimRight(std::get<QString>(value));
    }

    QString ordering() {
        QStringList terms;
        // Every term behind a unary plus, which no index can give the order of: the rows are always
        // sorted, never streamed, in the same order.
        for (const ColumnRef& column : mQuery.order) {
            requireColumn(column);
            terms << QLatin1Char('+') + name(column);
        }
        terms << QLatin1Char('+') + quote(mQuery.tables.first()) + QStringLiteral(".rowid");
        return QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(','));
    }

    Store& mStore;
    const QueryText& mQuery;
    QString mSql;
    int mRendererPosition = 0;
    QVariantList mValues;
    QList<RenderedColumn> mColumns;
};

// --- Rendering ------------------------------------------------------------------------------

// The characters a value takes in the returned call, where every double quote stands doubled.
qsizetype returnedLength(QStringView text) {
    return text.size() + text.count(QLatin1Char('"'));
}

// The most a value of the column may take in the returned call.
qsizetype limitOf(const RenderedColumn& column, int lengthFactor) {
    return qsizetype(column.width) * (column.multibyte ? lengthFactor : 1);
}

bool isAscii(const unsigned char* bytes, qsizetype size) {
    unsigned char any = 0;
    for (qsizetype i = 0; i < size; ++i) any |= bytes[i];
    return any < 0x80;
}

// A part of a record, rendered one Char a character into room that the caller keeps from row to row:
// char for a part whose characters are all Latin-1, the common case, char16_t for any part. Both are
// rendered here alike: a string column takes exactly its width in the returned call (so that the
// editor's fixed positions hold), a multibyte column its text and the terminator Chr(1), and a value
// that does not fit is never cut but fails the query (FetchError). The room holds every column at its
// most and the digits of a number beyond that, so that a value is checked once it is written and
// nothing is written twice.
template <typename Char>
class RecordPart {
  public:
    static constexpr qsizetype kSlack = 24;  // the most characters of a whole number, and then some

    explicit RecordPart(Char* room) : mData(room) {}

    // Renders the next value. False, and the part unfinished, when Char cannot hold one of its
    // characters.
    bool render(sqlite3_value* value, const RenderedColumn& column, int lengthFactor) {
        const qsizetype limit = limitOf(column, lengthFactor);
        Char* const at = mData + mUsed;
        switch (sqlite3_value_type(value)) {
            case SQLITE_NULL:
                end(0, 0, limit, column);
                return true;
            case SQLITE_INTEGER: {
                const qsizetype digits = writeNumber(sqlite3_value_int64(value), at);
                end(digits, digits, limit, column);
                return true;
            }
            default:
                break;
        }
        // ASCII, the common case: taken from the bytes SQLite holds, converted nowhere. A text too long
        // to fit is too wide only when it is ASCII, since its UTF-8 takes more bytes than it has
        // characters.
        const auto* bytes = reinterpret_cast<const unsigned char*>(sqlite3_value_text(value));
        const qsizetype size = sqlite3_value_bytes(value);
        if (bytes && size <= limit) {
            if (const Copied copied = copy(bytes, size, at); copied.any < 0x80) {
                end(size, size + copied.quotes, limit, column);
                return true;
            }
        } else if (bytes && isAscii(bytes, size)) {
            throw FetchError{kFetchValueTooWide};
        }
        // Any other text as SQLite's UTF-16 of it, which is what the server has always handed out.
        const auto* units = static_cast<const char16_t*>(sqlite3_value_text16(value));
        const qsizetype length = sqlite3_value_bytes16(value) / 2;
        if (length > limit) throw FetchError{kFetchValueTooWide};
        const Copied copied = copy(units, length, at);
        if (sizeof(Char) == 1 && copied.any >= 0x100) return false;
        end(length, length + copied.quotes, limit, column);
        return true;
    }

    qsizetype size() const { return mUsed; }

  private:
    // What a copy met: every unit's bits together, and the double quotes.
    struct Copied {
        unsigned any = 0;
        qsizetype quotes = 0;
    };
    // One pass over the value: copied, and looked at on the way.
    template <typename Unit>
    static Copied copy(const Unit* from, qsizetype count, Char* to) {
        Unit any = 0;
        qsizetype quotes = 0;
        for (qsizetype i = 0; i < count; ++i) {
            any |= from[i];
            quotes += from[i] == Unit('"');
            to[i] = Char(from[i]);
        }
        return {any, quotes};
    }

    // Writes a whole number in decimal and answers its characters.
    static qsizetype writeNumber(qint64 number, Char* at) {
        // One digit, the most common number of a record (flags, kinds), without the conversion.
        if (number >= 0 && number <= 9) {
            *at = Char('0' + number);
            return 1;
        }
        if constexpr (sizeof(Char) == 1) {
            return std::to_chars(at, at + kSlack, number).ptr - at;
        } else {
            std::array<char, kSlack> digits;
            char* const last = std::to_chars(digits.data(), digits.data() + kSlack, number).ptr;
            std::copy(digits.data(), last, at);
            return last - digits.data();
        }
    }

    // The value was written in written characters and takes used ones in the returned call: checked
    // against the column's limit, then followed by the terminator or the blanks up to its width.
    void end(qsizetype written, qsizetype used, qsizetype limit, const RenderedColumn& column) {
        if (used > limit) throw FetchError{kFetchValueTooWide};
        mUsed += written;
        if (column.multibyte) {
            mData[mUsed++] = Char(1);
            return;
        }
        // Most blanks are a few; a call of memset for each would cost more than they do.
        for (const qsizetype to = mUsed + column.width - used; mUsed < to;) mData[mUsed++] = Char(' ');
    }

    Char* mData = nullptr;
    qsizetype mUsed = 0;
};

// Renders the values into their columns; false when Char cannot hold a character of one of them.
template <typename Char>
bool renderValues(RecordPart<Char>& part, sqlite3_value** values, int count, const RenderedColumn* columns,
                  int lengthFactor) {
    for (int i = 0; i < count; ++i)
        if (!part.render(values[i], columns[i], lengthFactor)) return false;
    return true;
}

// --- Records rendered in the statement -----------------------------------------------------

// What a statement's record function renders with, and whether a value was too wide for its column.
struct RecordRenderer {
    QList<RenderedColumn> columns;
    int lengthFactor = 1;
    bool tooWide = false;
    qint64 rows = 0;             // rendered so far
    std::vector<char16_t> wide;  // the room of a part rendered as UTF-16, kept from row to row
    QByteArray part;             // the room of the part handed to SQLite, kept from row to row
    qsizetype partCapacity = 0;  // the most a part of Latin-1 bytes can take, with its tag
};
constexpr char kRendererPointer[] = "calvoro-record-renderer";

// A part of a record as a statement's row carries it: a tag, then its characters, one byte each where
// they are all Latin-1, else two.
constexpr char kLatin1Part = 'L';
constexpr char kUtf16Part = 'U';

// calvoro_record(renderer, first, value...): the values rendered into the part of the record that the
// columns from first on make. A value too wide for its column marks the renderer and answers NULL.
void recordFunction(sqlite3_context* context, int count, sqlite3_value** arguments) {
    auto* renderer = count >= 2
                         ? static_cast<RecordRenderer*>(sqlite3_value_pointer(arguments[0], kRendererPointer))
                         : nullptr;
    const qint64 first = count >= 2 ? sqlite3_value_int64(arguments[1]) : -1;
    if (!renderer || first < 0 || first + count - 2 > qint64(renderer->columns.size()))
        return sqlite3_result_error(context, "a record without its columns", -1);
    const RenderedColumn* columns = renderer->columns.constData() + first;
    sqlite3_value** values = arguments + 2;
    const int columnCount = count - 2;
    const qsizetype room = renderer->partCapacity + RecordPart<char>::kSlack;
    QByteArray& part = renderer->part;
    if (first == 0) ++renderer->rows;
    try {
        if (part.size() < room) part.resize(room);
        part[0] = kLatin1Part;
        RecordPart<char> bytes(part.data() + 1);
        if (renderValues(bytes, values, columnCount, columns, renderer->lengthFactor))
            return sqlite3_result_blob(context, part.constData(), int(1 + bytes.size()), SQLITE_TRANSIENT);
        // A character beyond Latin-1: the whole part goes as UTF-16.
        std::vector<char16_t>& wide = renderer->wide;
        if (qsizetype(wide.size()) < room) wide.resize(size_t(room));
        RecordPart<char16_t> units(wide.data());
        renderValues(units, values, columnCount, columns, renderer->lengthFactor);
        part.resize(std::max(part.size(), 1 + units.size() * 2));
        part[0] = kUtf16Part;
        std::memcpy(part.data() + 1, wide.data(), size_t(units.size()) * 2);
        sqlite3_result_blob(context, part.constData(), int(1 + units.size() * 2), SQLITE_TRANSIENT);
    } catch (const FetchError&) {
        renderer->tooWide = true;
        sqlite3_result_null(context);
    }
}

// Appends a part of a record as the statement's row carried it; false for none (a value too wide).
bool appendPart(QString& block, const char* bytes, qsizetype size) {
    if (!bytes || size < 1) return false;
    if (bytes[0] == kLatin1Part) {
        block += QLatin1String(bytes + 1, size - 1);
        return true;
    }
    const qsizetype at = block.size();
    block.resize(at + (size - 1) / 2);
    std::memcpy(block.data() + at, bytes + 1, size_t(block.size() - at) * 2);
    return true;
}

// --- Kept rows ------------------------------------------------------------------------------

// The rest of a query's rows, kept when its statement cannot stay open: the parts of each record as the
// statement's rows carried them, each after its length.
class KeptRows {
  public:
    void append(const char* bytes, int size) {
        mData.append(reinterpret_cast<const char*>(&size), sizeof size);
        mData.append(bytes, size);
    }
    bool atEnd() const { return mPos >= mData.size(); }
    // The next part; it stays valid while no part is appended.
    std::pair<const char*, int> next() {
        int size = 0;
        std::memcpy(&size, mData.constData() + mPos, sizeof size);
        mPos += sizeof size;
        const char* bytes = mData.constData() + mPos;
        mPos += size;
        return {bytes, size};
    }

  private:
    QByteArray mData;
    qsizetype mPos = 0;
};

bool inWalMode(Store& store) {
    sqlite3_stmt* statement = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(store.handle(), "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    return wal;
}

}  // namespace

// --- The cursor -----------------------------------------------------------------------------

// A started query. Its statement stays open between fetches, on the cursors' own connection, and each
// fetch steps it for the records it hands over: the first block waits only for the sort, which renders
// every row into its record on the way (and so finds a value too wide), and no row waits in memory beyond
// SQLite's sort. The open statement reads
// the state of the database at its start to its last row while this server and other editors write (the file
// is in WAL mode). Where it cannot stay open, the rest of its rows is read at once and kept compactly: inside
// this server's write transaction, whose writes it must see; with a rollback journal, where an open read
// would hold every store back; where SQLite did not render every row before the first came out (no sort),
// since a value too wide must fail the start; and when another query starts, which would otherwise share
// the older state this one reads. Rows read inside the write transaction are served only while it is
// open or once it has committed.
class QueryCursor {
  public:
    // Throws FetchError for a query the dictionary does not allow or a value too wide for its column
    // (found at the start, whichever row holds it, before any block goes out), StoreError when the
    // database fails.
    // The rows are read through source: the cursors' connection, or this server's own inside its write
    // transaction, whose mark is given then.
    QueryCursor(Store& store, Store& source, const QueryText& query,
                std::optional<DatabaseWatch::Mark> uncommitted = std::nullopt)
        : mUncommitted(uncommitted) {
        QueryBuilder builder(store, query);
        builder.build();
        mRenderer.columns = builder.columns();
        mRenderer.lengthFactor = readServerSettings(store).lengthFactor;
        for (const RenderedColumn& column : mRenderer.columns)
            mWidth += limitOf(column, mRenderer.lengthFactor) + 1;
        mRenderer.partCapacity = 1 + mWidth;
        mStatement = std::make_unique<Statement>(source, builder.sql());
        mStatement->bindAll(builder.values());
        sqlite3_stmt* handle = mStatement->handle();
        mParts = sqlite3_column_count(handle);
        if (sqlite3_bind_pointer(handle, builder.rendererPosition(), &mRenderer, kRendererPointer, nullptr) !=
            SQLITE_OK)
            throw StoreError(QStringLiteral("bind: %1").arg(source.lastError()));
        advance();
        if (!mStatement) return;
        // SQLite renders the rows either all before its sort hands out the first, or each as it hands it
        // out: a single row rendered is the first of them, and the rest are read at once.
        if (mRenderer.rows == 1 || &source == &store || !inWalMode(source)) release();
        if (mRenderer.tooWide) throw FetchError{kFetchValueTooWide};
    }

    // Whether the rows may still be served: not those read inside a write transaction that was rolled
    // back since.
    bool servable(DatabaseWatch& database) {
        if (!mUncommitted) return true;
        switch (database.outcome(*mUncommitted)) {
            case DatabaseWatch::Outcome::Open:
                return true;
            case DatabaseWatch::Outcome::Committed:
                mUncommitted.reset();
                return true;
            case DatabaseWatch::Outcome::RolledBack:
                break;
        }
        return false;
    }

    // Up to rows records from where the last fetch ended, one after the other, and their number. When
    // they take more than room characters in the returned call they are handed back, to come again
    // with the next fetch, and the fetch fails.
    QString take(qsizetype rows, qsizetype room, qsizetype& count) {
        if (!mFailure.isEmpty()) throw StoreError(mFailure);
        QString block;
        block.reserve(std::min(room, rows * mWidth));
        std::vector<qsizetype> ends;
        for (count = 0; count < rows && nextRecord(block); ++count) ends.push_back(block.size());
        if (returnedLength(block) <= room) return block;
        for (qsizetype i = count - 1; i >= 0; --i) {
            const qsizetype start = i > 0 ? ends[size_t(i - 1)] : 0;
            mHandedBack.push_front(block.mid(start, ends[size_t(i)] - start));
        }
        count = 0;
        throw FetchError{kFetchBufferTooSmall};
    }

    // Reads the rest of the rows into memory and ends the statement, which lets go of the state it
    // read. A failure of the database is kept for the next fetch to answer.
    void release() {
        if (!mStatement) return;
        try {
            while (mStatement) {
                sqlite3_stmt* handle = mStatement->handle();
                for (int c = 0; c < mParts; ++c)
                    mKept.append(static_cast<const char*>(sqlite3_column_blob(handle, c)),
                                 sqlite3_column_bytes(handle, c));
                advance();
            }
        } catch (const StoreError& e) {
            mFailure = e.text;
            finish();
        }
    }

  private:
    // Steps to the next row; at the last the statement ends.
    void advance() {
        if (!mStatement->step()) finish();
    }
    void finish() { mStatement.reset(); }

    // Appends the next record: one handed back, else the statement's row, else a kept one.
    bool nextRecord(QString& block) {
        if (!mHandedBack.empty()) {
            block += mHandedBack.front();
            mHandedBack.pop_front();
            return true;
        }
        if (mStatement) {
            sqlite3_stmt* handle = mStatement->handle();
            for (int c = 0; c < mParts; ++c)
                if (!appendPart(block, static_cast<const char*>(sqlite3_column_blob(handle, c)),
                                sqlite3_column_bytes(handle, c)))
                    throw FetchError{kFetchValueTooWide};
            advance();
            return true;
        }
        if (mKept.atEnd()) return false;
        for (int c = 0; c < mParts; ++c) {
            const auto [bytes, size] = mKept.next();
            if (!appendPart(block, bytes, size)) throw FetchError{kFetchValueTooWide};
        }
        return true;
    }

    RecordRenderer mRenderer;               // the statement renders with it while it runs
    int mParts = 0;                         // of a record, one a column of the statement
    qsizetype mWidth = 0;                   // of one record, at most
    std::unique_ptr<Statement> mStatement;  // on its next row; none once it has ended
    KeptRows mKept;
    std::deque<QString> mHandedBack;
    QString mFailure;
    std::optional<DatabaseWatch::Mark> mUncommitted;  // of the write transaction the rows were read in
};

namespace {

// --- Queries --------------------------------------------------------------------------------

void defineFullQuery(CallContext& call) {
    QueryState& state = call.server().queries;
    const qint32 objectSet = call.integer(1);
    if (!state.objectSets.contains(objectSet)) return call.fail(kErrorUnknownObjectSet);
    DefinedQuery query;
    query.objectSet = objectSet;
    // A text that does not read still gets its id: the fetch answers the syntax error, with the
    // definition at hand for the editor's message.
    query.parse = parseQueryText(call.text(2), call.text(3), call.text(4), call.text(5));
    const qint32 id = state.nextQueryId++;
    state.queries.insert(id, std::move(query));
    call.setReturnValue(id);
}

DefinedQuery& queryOf(CallContext& call) {
    QueryState& state = call.server().queries;
    const auto found = state.queries.find(call.integer(2));
    if (found == state.queries.end() || found->objectSet != call.integer(1))
        throw FetchError{kFetchUnknownQuery};
    return *found;
}

void addRecordFunction(Store& store) {
    store.onEveryConnection([](sqlite3* db) {
        if (sqlite3_create_function_v2(db, kRecordFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                       recordFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError(QStringLiteral("cannot add the record function: %1")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    });
}

// A query starts on a state of the database of its own: the cursors still open keep the rest of
// their rows and let go of the older state they read.
void start(ServerState& server, DefinedQuery& query) {
    QueryState& state = server.queries;
    query.cursor.reset();
    if (!query.parse.query) throw FetchError{kFetchSyntaxError};
    for (DefinedQuery& open : state.queries)
        if (open.cursor) open.cursor->release();
    Store& store = server.store;
    if (store.inWriteTransaction() && !state.storeRendersRecords) {
        addRecordFunction(store);
        state.storeRendersRecords = true;
    }
    if (store.inWriteTransaction()) {
        query.cursor =
            std::make_shared<QueryCursor>(store, store, *query.parse.query, server.database.mark());
        return;
    }
    if (!state.reader) {
        auto reader = std::make_unique<Store>(store.path(), Store::Access::Read);
        addRecordFunction(*reader);
        state.reader = std::move(reader);
    }
    query.cursor = std::make_shared<QueryCursor>(store, *state.reader, *query.parse.query);
}

// am_query_fetch(set, query, mode, rows, 0, buffer): mode 1 starts the query afresh, mode 2 goes on.
// The buffer is a by-reference text of rows times the record length; it comes back holding the
// records, and the return value is their number or a negative error. A query started inside the
// server's write transaction ends with the transaction's rollback: it goes on no more, as one never
// started.
void queryFetch(CallContext& call) {
    try {
        DefinedQuery& query = queryOf(call);
        const qint32 mode = call.integer(3);
        const qint32 rows = call.integer(4);
        if (mode == 2 && query.cursor && !query.cursor->servable(call.server().database))
            query.cursor.reset();
        if (rows < 1 || (mode != 1 && mode != 2) || (mode == 2 && !query.cursor))
            throw FetchError{kFetchBadRequest};
        if (mode == 1) start(call.server(), query);
        qsizetype count = 0;
        const QString block = query.cursor->take(rows, call.text(6).size(), count);
        call.setText(6, block);
        call.setReturnValue(count);
    } catch (const FetchError& error) {
        call.setReturnValue(error.answer);
    }
}

void queryClose(CallContext& call) {
    QueryState& state = call.server().queries;
    const auto found = state.queries.constFind(call.integer(2));
    if (found == state.queries.constEnd() || found->objectSet != call.integer(1))
        return call.setReturnValue(1);
    state.queries.erase(found);
    call.setReturnValue(0);
}

void abortTransaction(CallContext& call) {
    call.server().transaction.rollback();
    call.setReturnValue(0);
}

}  // namespace

void registerSamMainLibrary(FunctionRegistry& registry) {
    using K = ArgKind;
    const QString& lib = library::kSamMain;
    registry.add(lib, QStringLiteral("am_open_object_set"), {K::Text}, openObjectSet);
    registry.add(lib, QStringLiteral("am_close_object_set"), {K::Integer}, closeObjectSet);
    registry.add(lib, QStringLiteral("am_define_full_query"),
                 {K::Integer, K::Text, K::Text, K::Text, K::Text}, defineFullQuery);
    registry.add(lib, QStringLiteral("am_query_fetch"),
                 {K::Integer, K::Integer, K::Integer, K::Integer, K::Integer, K::Text}, queryFetch);
    registry.add(lib, QStringLiteral("am_query_close"), {K::Integer, K::Integer}, queryClose);
    registry.add(lib, QStringLiteral("am_abort_transaction"), {}, abortTransaction);
}

}  // namespace devserver
