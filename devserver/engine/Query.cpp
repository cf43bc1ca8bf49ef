#include "engine/Query.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <vector>

#include "core/FixedText.h"
#include "engine/Columns.h"
#include "engine/ServerSettings.h"

namespace devserver {

namespace {

// A cursor over one text; every reader skips blanks before its token.
class Reader {
  public:
    explicit Reader(const QString& text) : mText(text) {}

    bool atEnd() {
        skipBlanks();
        return mPos >= mText.size();
    }
    bool take(QChar c) {
        skipBlanks();
        if (mPos >= mText.size() || mText[mPos] != c) return false;
        ++mPos;
        return true;
    }
    // A keyword followed by a blank; letters compared without regard to case.
    bool takeWord(const QString& word) {
        skipBlanks();
        if (mText.mid(mPos, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
        const qsizetype after = mPos + word.size();
        if (after < mText.size() && isNameChar(mText[after])) return false;
        mPos = after;
        return true;
    }
    std::optional<QString> name() {
        skipBlanks();
        const qsizetype start = mPos;
        if (mPos >= mText.size() || !isNameStart(mText[mPos])) return std::nullopt;
        while (mPos < mText.size() && isNameChar(mText[mPos])) ++mPos;
        return mText.mid(start, mPos - start);
    }
    std::optional<ColumnRef> column() {
        const auto table = name();
        if (!table || !take(QLatin1Char('.'))) return std::nullopt;
        const auto col = name();
        if (!col) return std::nullopt;
        return ColumnRef{*table, *col};
    }
    std::optional<QueryValue> value() {
        skipBlanks();
        if (take(QLatin1Char('\''))) return quoted();
        const qsizetype start = mPos;
        if (mPos < mText.size() && mText[mPos] == QLatin1Char('-')) ++mPos;
        while (mPos < mText.size() && mText[mPos].isDigit() && mText[mPos].unicode() < 128) ++mPos;
        bool ok = false;
        const qint64 number = mText.mid(start, mPos - start).toLongLong(&ok);
        if (!ok) return std::nullopt;
        return number;
    }

  private:
    static bool isNameStart(QChar c) { return c.unicode() < 128 && (c.isLetter() || c == QLatin1Char('_')); }
    static bool isNameChar(QChar c) { return isNameStart(c) || (c.unicode() < 128 && c.isDigit()); }
    void skipBlanks() {
        while (mPos < mText.size() && mText[mPos] == QLatin1Char(' ')) ++mPos;
    }
    std::optional<QueryValue> quoted() {
        QString value;
        while (mPos < mText.size()) {
            const QChar c = mText[mPos++];
            if (c != QLatin1Char('\'')) {
                value += c;
                continue;
            }
            if (mPos < mText.size() && mText[mPos] == QLatin1Char('\'')) {
                value += c;
                ++mPos;
                continue;
            }
            return value;
        }
        return std::nullopt;
    }

    const QString& mText;
    qsizetype mPos = 0;
};

template <class T, class Read>
std::optional<QList<T>> list(const QString& text, bool mayBeEmpty, Read read) {
    Reader reader(text);
    QList<T> items;
    if (reader.atEnd()) return mayBeEmpty ? std::optional(items) : std::nullopt;
    do {
        auto item = read(reader);
        if (!item) return std::nullopt;
        items.append(*item);
    } while (reader.take(QLatin1Char(',')));
    if (!reader.atEnd()) return std::nullopt;
    return items;
}

std::optional<IndexCondition> indexCondition(Reader& reader) {
    const auto table = reader.name();
    if (!table || !reader.take(QLatin1Char('.'))) return std::nullopt;
    const auto index = reader.name();
    if (!index || !index->startsWith(QLatin1String("_index"))) return std::nullopt;
    bool ok = false;
    const int number = index->mid(6).toInt(&ok);
    if (!ok || number < 1 || !reader.take(QLatin1Char('=')) || !reader.take(QLatin1Char('{')))
        return std::nullopt;
    IndexCondition condition{*table, number, {}};
    do {
        const auto value = reader.value();
        if (!value) return std::nullopt;
        condition.values.append(*value);
    } while (reader.take(QLatin1Char(',')));
    if (!reader.take(QLatin1Char('}'))) return std::nullopt;
    return condition;
}

bool parseWhere(const QString& where, QueryText& query) {
    Reader reader(where);
    if (reader.atEnd()) return true;
    Reader probe(where);
    // A reference comes first when the first column is followed by REFERS.
    if (probe.column() && probe.takeWord(QStringLiteral("REFERS"))) {
        const auto from = reader.column();
        if (!reader.takeWord(QStringLiteral("REFERS")) || !reader.takeWord(QStringLiteral("TO")))
            return false;
        const auto target = reader.name();
        if (!target || !reader.takeWord(QStringLiteral("AND"))) return false;
        query.reference = Reference{*from, *target};
    }
    query.condition = indexCondition(reader);
    return query.condition && reader.atEnd();
}

}  // namespace

QueryParse parseQueryText(const QString& fields, const QString& tables, const QString& where,
                          const QString& order) {
    const auto readColumn = [](Reader& r) { return r.column(); };
    QueryText query;
    auto fieldList = list<ColumnRef>(fields, false, readColumn);
    if (!fieldList) return {std::nullopt, QStringLiteral("fields")};
    auto tableList = list<QString>(tables, false, [](Reader& r) { return r.name(); });
    if (!tableList) return {std::nullopt, QStringLiteral("tables")};
    auto orderList = list<ColumnRef>(order, true, readColumn);
    if (!orderList) return {std::nullopt, QStringLiteral("order")};
    query.fields = *fieldList;
    query.tables = *tableList;
    query.order = *orderList;
    if (!parseWhere(where, query)) return {std::nullopt, QStringLiteral("where")};
    return {std::move(query), {}};
}

namespace {

// The function of the connections that queries read through which renders a row's values into the part of
// its record they make, and the most values one call of it takes (SQLite's functions take at most 127
// arguments).
constexpr char kRecordFunction[] = "calvoro_record";
constexpr qsizetype kColumnsPerPart = 100;

// --- Building the statement ---------------------------------------------------------------------

// The width of a column in a record (a multibyte text's at the length factor), and whether it is a
// multibyte text ended by Chr(1).
struct RenderedColumn {
    int width = 0;
    bool multibyte = false;
};

// The SQL of a parsed query, built from names that the dictionary knows (quoted as identifiers)
// with every value bound.
class QueryBuilder {
  public:
    QueryBuilder(Store& store, const QueryText& query, int lengthFactor)
        : mStore(store), mQuery(query), mLengthFactor(lengthFactor) {}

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
        QList<DictionaryColumn>& columns = mDictionary[field.table];
        if (columns.isEmpty())
            columns = dictionaryColumns(mStore, field.table, mLengthFactor, ColumnChoice::InRecord);
        for (const DictionaryColumn& column : columns)
            if (column.name == field.column) return {column.width, column.multibyte};
        throw FetchError{kFetchSyntaxError};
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
    int mLengthFactor;
    QHash<QString, QList<DictionaryColumn>> mDictionary;  // the record columns of each table, read once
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
    bool render(sqlite3_value* value, const RenderedColumn& column) {
        const qsizetype limit = column.width;
        Char* const at = mData + mUsed;
        switch (sqlite3_value_type(value)) {
            case SQLITE_NULL:
                end(0, 0, column);
                return true;
            case SQLITE_INTEGER: {
                const qsizetype digits = writeNumber(sqlite3_value_int64(value), at);
                end(digits, digits, column);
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
                end(size, size + copied.quotes, column);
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
        end(length, length + copied.quotes, column);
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
    // against the column's width, then followed by the terminator or the blanks up to its width.
    void end(qsizetype written, qsizetype used, const RenderedColumn& column) {
        const qsizetype tail = endColumn(mData + mUsed + written, used, column.width, column.multibyte);
        if (tail < 0) throw FetchError{kFetchValueTooWide};
        mUsed += written + tail;
    }

    Char* mData = nullptr;
    qsizetype mUsed = 0;
};

// Renders the values into their columns; false when Char cannot hold a character of one of them. At
// names the value being rendered, the one too wide when FetchError comes out.
template <typename Char>
bool renderValues(RecordPart<Char>& part, sqlite3_value** values, int count, const RenderedColumn* columns,
                  int& at) {
    for (at = 0; at < count; ++at)
        if (!part.render(values[at], columns[at])) return false;
    return true;
}

// --- Records rendered in the statement -----------------------------------------------------

// What a statement's record function renders with, and whether a value was too wide for its column.
struct RecordRenderer {
    QList<RenderedColumn> columns;
    bool tooWide = false;
    qsizetype tooWideAt = 0;     // the column of the first value too wide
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
    int at = 0;
    try {
        if (part.size() < room) part.resize(room);
        part[0] = kLatin1Part;
        RecordPart<char> bytes(part.data() + 1);
        if (renderValues(bytes, values, columnCount, columns, at))
            return sqlite3_result_blob(context, part.constData(), int(1 + bytes.size()), SQLITE_TRANSIENT);
        // A character beyond Latin-1: the whole part goes as UTF-16.
        std::vector<char16_t>& wide = renderer->wide;
        if (qsizetype(wide.size()) < room) wide.resize(size_t(room));
        RecordPart<char16_t> units(wide.data());
        renderValues(units, values, columnCount, columns, at);
        part.resize(std::max(part.size(), 1 + units.size() * 2));
        part[0] = kUtf16Part;
        std::memcpy(part.data() + 1, wide.data(), size_t(units.size()) * 2);
        sqlite3_result_blob(context, part.constData(), int(1 + units.size() * 2), SQLITE_TRANSIENT);
    } catch (const FetchError&) {
        if (!renderer->tooWide) renderer->tooWideAt = first + at;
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
    if (sqlite3_prepare_v2(store.openedHandle(), "PRAGMA journal_mode", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    return wal;
}

}  // namespace

// --- The cursor -----------------------------------------------------------------------------

// The statement of a started query, or what is left of its rows (the cursor's rules: Query.h).
class QueryCursor::Rows {
  public:
    Rows(Store& store, Store& source, const QueryText& query, std::optional<DatabaseWatch::Mark> uncommitted)
        : mFields(query.fields), mUncommitted(uncommitted) {
        QueryBuilder builder(store, query, readServerSettings(store).lengthFactor);
        builder.build();
        mRenderer.columns = builder.columns();
        for (const RenderedColumn& column : mRenderer.columns) mWidth += column.width + 1;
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
        if (mRenderer.tooWide) throw tooWide();
    }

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
        throw FetchError{kFetchBufferTooSmall,
                         QStringLiteral("the records take more than the buffer's %1 characters").arg(room)};
    }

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

    FetchError tooWide() const {
        const ColumnRef& field = mFields.at(mRenderer.tooWideAt);
        return {kFetchValueTooWide, tooWideCause(field.table, field.column)};
    }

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
                    throw tooWide();
            advance();
            return true;
        }
        if (mKept.atEnd()) return false;
        for (int c = 0; c < mParts; ++c) {
            const auto [bytes, size] = mKept.next();
            if (!appendPart(block, bytes, size)) throw tooWide();
        }
        return true;
    }

    QList<ColumnRef> mFields;               // the query's, one a column of the record
    RecordRenderer mRenderer;               // the statement renders with it while it runs
    int mParts = 0;                         // of a record, one a column of the statement
    qsizetype mWidth = 0;                   // of one record, at most
    std::unique_ptr<Statement> mStatement;  // on its next row; none once it has ended
    KeptRows mKept;
    std::deque<QString> mHandedBack;
    QString mFailure;
    std::optional<DatabaseWatch::Mark> mUncommitted;  // of the write transaction the rows were read in
};

QueryCursor::QueryCursor(Store& store, Store& source, const QueryText& query,
                         std::optional<DatabaseWatch::Mark> uncommitted)
    : mRows(std::make_unique<Rows>(store, source, query, uncommitted)) {}

QueryCursor::~QueryCursor() = default;

bool QueryCursor::servable(DatabaseWatch& database) {
    return mRows->servable(database);
}

QString QueryCursor::take(qsizetype rows, qsizetype room, qsizetype& count) {
    return mRows->take(rows, room, count);
}

void QueryCursor::release() {
    mRows->release();
}

void addRecordFunction(Store& store) {
    store.onEveryConnection([](sqlite3* db) {
        if (sqlite3_create_function_v2(db, kRecordFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                       recordFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError(QStringLiteral("cannot add the record function: %1")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    });
}

}  // namespace devserver
