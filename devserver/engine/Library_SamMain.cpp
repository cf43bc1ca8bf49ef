// Library "oqxsammain": object sets, queries fetched in blocks of fixed-width records, and the abort
// of the open transaction. Record buffers are rendered from the server's own dictionary.
#include <QRegularExpression>
#include <array>
#include <charconv>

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
        mSql = QStringLiteral("SELECT ") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
               quote(mQuery.tables.first()) + join() + condition() + ordering();
    }

    const QString& sql() const { return mSql; }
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
        QString text = std::get<QString>(value);
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
        return text;
    }

    QString ordering() {
        QStringList terms;
        for (const ColumnRef& column : mQuery.order) {
            requireColumn(column);
            terms << name(column);
        }
        terms << quote(mQuery.tables.first()) + QStringLiteral(".rowid");
        return QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(','));
    }

    Store& mStore;
    const QueryText& mQuery;
    QString mSql;
    QVariantList mValues;
    QList<RenderedColumn> mColumns;
};

// --- Rendering ------------------------------------------------------------------------------

// The characters a value takes in the returned call, where every double quote stands doubled.
qsizetype returnedLength(const QString& text) {
    return text.size() + text.count(QLatin1Char('"'));
}
qsizetype returnedLength(QLatin1String digits) {
    return digits.size();
}

// A whole number in decimal, written into a buffer of the caller's: no text is allocated for it.
QLatin1String decimal(qint64 value, std::array<char, 24>& buffer) {
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return QLatin1String(buffer.data(), end - buffer.data());
}

// A string column takes exactly its width in the returned call (so the editor's fixed positions hold);
// a multibyte column its text and the terminator. A value that does not fit is never cut.
template <typename Text>
void renderColumn(QString& record, const Text& value, const RenderedColumn& column, int lengthFactor) {
    const qsizetype used = returnedLength(value);
    record += value;
    if (column.multibyte) {
        if (used > qsizetype(column.width) * lengthFactor) throw FetchError{kFetchValueTooWide};
        record += QChar(1);
        return;
    }
    if (used > column.width) throw FetchError{kFetchValueTooWide};
    record.resize(record.size() + column.width - used, QLatin1Char(' '));
}

}  // namespace

// One value of a row: a whole number, or a text (null for NULL).
struct FetchedCell {
    bool isNumber = false;
    qint64 number = 0;
    QString text;
};

struct FetchedRows {
    QList<RenderedColumn> columns;
    int lengthFactor = 1;
    qsizetype width = 0;             // of one record, at most
    std::vector<FetchedCell> cells;  // row after row
    qsizetype count() const { return columns.isEmpty() ? 0 : qsizetype(cells.size()) / columns.size(); }
};

namespace {

// A value too wide for its column fails the query when it starts, before any block goes out.
void checkWidth(const FetchedCell& cell, const RenderedColumn& column, int lengthFactor) {
    std::array<char, 24> digits;
    const qsizetype used =
        cell.isNumber ? returnedLength(decimal(cell.number, digits)) : returnedLength(cell.text);
    if (used > qsizetype(column.width) * (column.multibyte ? lengthFactor : 1))
        throw FetchError{kFetchValueTooWide};
}

std::shared_ptr<const FetchedRows> readRows(Store& store, const QueryText& query) {
    QueryBuilder builder(store, query);
    builder.build();
    auto rows = std::make_shared<FetchedRows>();
    rows->columns = builder.columns();
    rows->lengthFactor = readServerSettings(store).lengthFactor;
    for (const RenderedColumn& column : rows->columns)
        rows->width += column.width * (column.multibyte ? rows->lengthFactor : 1) + 1;
    Statement select(store, builder.sql());
    select.bindAll(builder.values());
    while (select.step()) {
        for (int i = 0; i < rows->columns.size(); ++i) {
            FetchedCell cell;
            cell.isNumber = select.isInteger(i);
            if (cell.isNumber)
                cell.number = select.integer(i);
            else if (!select.isNull(i))
                cell.text = select.text(i);
            checkWidth(cell, rows->columns[i], rows->lengthFactor);
            rows->cells.push_back(std::move(cell));
        }
    }
    return rows;
}

// The records first .. first + count - 1, one after the other.
QString renderBlock(const FetchedRows& rows, qsizetype first, qsizetype count) {
    QString block;
    block.reserve(rows.width * count);
    std::array<char, 24> digits;
    const qsizetype columns = rows.columns.size();
    for (qsizetype r = first; r < first + count; ++r) {
        for (qsizetype c = 0; c < columns; ++c) {
            const FetchedCell& cell = rows.cells[size_t(r * columns + c)];
            if (cell.isNumber)
                renderColumn(block, decimal(cell.number, digits), rows.columns[c], rows.lengthFactor);
            else
                renderColumn(block, cell.text, rows.columns[c], rows.lengthFactor);
        }
    }
    return block;
}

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

void start(Store& store, DefinedQuery& query) {
    if (!query.parse.query) throw FetchError{kFetchSyntaxError};
    query.rows = readRows(store, *query.parse.query);
    query.cursor = 0;
    query.started = true;
}

// am_query_fetch(set, query, mode, rows, 0, buffer): mode 1 starts the query afresh, mode 2 goes on.
// The buffer is a by-reference text of rows times the record length; it comes back holding the
// records, and the return value is their number or a negative error.
void queryFetch(CallContext& call) {
    try {
        DefinedQuery& query = queryOf(call);
        const qint32 mode = call.integer(3);
        const qint32 rows = call.integer(4);
        if (rows < 1 || (mode != 1 && mode != 2) || (mode == 2 && !query.started))
            throw FetchError{kFetchBadRequest};
        if (mode == 1) start(call.server().store, query);
        const qsizetype count = std::min<qsizetype>(rows, query.rows->count() - query.cursor);
        const QString block = renderBlock(*query.rows, query.cursor, count);
        if (returnedLength(block) > call.text(6).size()) throw FetchError{kFetchBufferTooSmall};
        query.cursor += count;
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
