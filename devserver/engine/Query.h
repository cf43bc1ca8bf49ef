#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

#include "engine/DatabaseEpoch.h"
#include "engine/Store.h"

// The query texts of am_define_full_query, read into their parts, and the cursors that fetch a query's
// rows as fixed-width records rendered from the server's dictionary. The server never hands a query
// text to SQL: names are checked against its dictionary and values are bound.
//
// Grammar (blanks around every token are tolerated):
//   fields    := column { "," column }
//   tables    := name { "," name }
//   where     := "" | [ column "REFERS TO" name "AND" ] name "._index" digits "=" "{" value { "," value } "}"
//   order     := "" | column { "," column }
//   column    := name "." name
//   name      := letter-or-"_" { letter | digit | "_" }                 ASCII only
//   value     := "'" { any character but "'" | "''" } "'" | [ "-" ] digit { digit }
// A doubled single quote inside a value stands for one single quote.
namespace devserver {

struct ColumnRef {
    QString table;
    QString column;
    bool operator==(const ColumnRef&) const = default;
};

// A value of a condition: a text or a whole number.
using QueryValue = std::variant<QString, qint64>;

struct IndexCondition {
    QString table;
    int index = 0;
    QList<QueryValue> values;
};

// "A.c REFERS TO B": the rows of A joined to the rows of B through the reference column c.
struct Reference {
    ColumnRef from;
    QString target;
};

struct QueryText {
    QList<ColumnRef> fields;
    QStringList tables;
    std::optional<Reference> reference;
    std::optional<IndexCondition> condition;
    QList<ColumnRef> order;
};

struct QueryParse {
    std::optional<QueryText> query;
    QString error;  // why the texts do not parse, when query is empty
};

QueryParse parseQueryText(const QString& fields, const QString& tables, const QString& where,
                          const QString& order);

// Answers of am_query_fetch beside the number of records.
constexpr qint32 kFetchSyntaxError = -302;
constexpr qint32 kFetchUnknownQuery = -303;
constexpr qint32 kFetchBadRequest = -304;
constexpr qint32 kFetchValueTooWide = -305;
constexpr qint32 kFetchBufferTooSmall = -306;

// A fetch that fails with one of the answers above, and what failed where the answer alone does not
// say it (the table and column of a value too wide).
struct FetchError {
    qint32 answer;
    QString cause = {};
};

// A started query. Its statement stays open between fetches, on the cursors' own connection, and each
// fetch steps it for the records it hands over: the first block waits only for the sort, which renders
// every row into its record on the way (and so finds a value too wide), and no row waits in memory
// beyond SQLite's sort. The open statement reads the state of the database at its start to its last row
// while this server and other editors write (the file is in WAL mode). Where it cannot stay open, the
// rest of its rows is read at once and kept compactly: inside this server's write transaction, whose
// writes it must see; while the database is served read-only, when the server's own connection reads
// it; with a rollback journal, where an open read would hold every store back; where
// SQLite did not render every row before the first came out (no sort), since a value too wide must fail
// the start; and when another query starts, which would otherwise share the older state this one reads.
// Rows read inside the write transaction are served only while it is open or once it has committed.
class QueryCursor {
  public:
    // Throws FetchError for a query the dictionary does not allow or a value too wide for its column
    // (found at the start, whichever row holds it, before any block goes out), StoreError when the
    // database fails. The rows are read through source: the cursors' connection (which has the record
    // function, addRecordFunction), or this server's own inside its write transaction, whose mark is
    // given then.
    QueryCursor(Store& store, Store& source, const QueryText& query,
                std::optional<DatabaseWatch::Mark> uncommitted = std::nullopt);
    ~QueryCursor();

    // Whether the rows may still be served: not those read inside a write transaction that was rolled
    // back since.
    bool servable(DatabaseWatch& database);

    // Up to rows records from where the last fetch ended, one after the other, and their number. When
    // they take more than room characters in the returned call they are handed back, to come again
    // with the next fetch, and the fetch fails.
    QString take(qsizetype rows, qsizetype room, qsizetype& count);

    // Reads the rest of the rows into memory and ends the statement, which lets go of the state it
    // read. A failure of the database is kept for the next fetch to answer.
    void release();

  private:
    class Rows;
    std::unique_ptr<Rows> mRows;
};

// Gives every connection of a store the record function through which a cursor's statement renders
// its rows.
void addRecordFunction(Store& store);

// A defined query: its texts as read, and from its first fetch on its cursor.
struct DefinedQuery {
    qint32 objectSet = 0;
    QueryParse parse;
    std::shared_ptr<QueryCursor> cursor;
};

// The object sets and queries of one connection. The cursors read through a connection of their own,
// so that what they hold open never holds back this connection's writes, nor makes its other reads
// see an older state of the database.
struct QueryState {
    std::unique_ptr<Store> reader;      // read-only, opened with the first cursor; it outlives them all
    bool storeRendersRecords = false;   // the server's own connection has the record function
    QHash<qint32, QString> objectSets;  // number -> table
    QHash<qint32, DefinedQuery> queries;
    qint32 nextQueryId = 1;
};

}  // namespace devserver
