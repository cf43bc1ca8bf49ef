#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

#include "engine/Store.h"

// The query texts of am_define_full_query, read into their parts. The server never hands a query text
// to SQL: names are checked against its dictionary and values are bound.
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

// The rows of a started query (Library_SamMain.cpp): its statement, stepped block by block as the
// fetches ask for them, or what is left of its rows kept in memory where the statement cannot stay open.
class QueryCursor;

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
