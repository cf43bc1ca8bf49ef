// Library "oqxsammain": object sets, queries fetched in blocks of fixed-width records (their cursors:
// Query.h), and the abort of the open transaction.
#include <QRegularExpression>
#include <cstdio>
#include <memory>

#include "engine/Functions.h"
#include "engine/Libraries.h"
#include "engine/Query.h"
#include "engine/ServerErrors.h"
#include "engine/ServerState.h"
#include "engine/Store.h"

namespace devserver {

namespace {

// What a fetch's answer says, where the failure names nothing more.
QString fetchFailureOf(qint32 answer) {
    switch (answer) {
        case kFetchSyntaxError:
            return QStringLiteral(
                "the query names a table, column, join or index the dictionary does not have");
        case kFetchBufferTooSmall:
            return QStringLiteral("the records fetched take more room than the buffer has");
        default:
            return QStringLiteral("the fetch was refused");
    }
}

constexpr qint32 kMaxObjectSet = 999;  // object sets travel as three digits in a batch

// --- Object sets ------------------------------------------------------------------------------

bool isServerTable(Store& store, const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{5}[0-9]{3}$"));
    return pattern.match(name).hasMatch() && store.hasTable(name);
}

void openObjectSet(CallContext& call) {
    const QString table = call.text(1);
    if (!isServerTable(call.server().store, table)) return call.fail(server_error::kUnknownTable);
    auto& sets = call.server().queries.objectSets;
    for (qint32 number = 1; number <= kMaxObjectSet; ++number) {
        if (sets.contains(number)) continue;
        sets.insert(number, table);
        return call.setReturnValue(number);
    }
    call.fail(server_error::kObjectSetsFull);
}

void closeObjectSet(CallContext& call) {
    QueryState& state = call.server().queries;
    const qint32 number = call.integer(1);
    if (!state.objectSets.remove(number)) return call.fail(server_error::kUnknownObjectSet);
    state.queries.removeIf([number](const auto& query) { return query.value().objectSet == number; });
    call.setReturnValue(0);
}

// --- Queries --------------------------------------------------------------------------------

void defineFullQuery(CallContext& call) {
    QueryState& state = call.server().queries;
    const qint32 objectSet = call.integer(1);
    if (!state.objectSets.contains(objectSet)) return call.fail(server_error::kUnknownObjectSet);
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
        throw FetchError{
            kFetchUnknownQuery,
            QStringLiteral("object set %1 has no query %2").arg(call.integer(1)).arg(call.integer(2))};
    return *found;
}

// A query starts on a state of the database of its own: the cursors still open keep the rest of
// their rows and let go of the older state they read.
void start(ServerState& server, DefinedQuery& query) {
    QueryState& state = server.queries;
    query.cursor.reset();
    if (!query.parse.query)
        throw FetchError{kFetchSyntaxError, QStringLiteral("its %1 do not read").arg(query.parse.error)};
    for (DefinedQuery& open : state.queries)
        if (open.cursor) open.cursor->release();
    Store& store = server.store;
    // While the database is served read-only the server's own connection reads the rows, all at once:
    // a second connection would keep the shared-memory index as the server took it, read-only or not
    // (Store::reopen).
    const bool throughOwn = store.inWriteTransaction() || !store.readOnlyCause().isEmpty();
    if (throughOwn && !state.storeRendersRecords) {
        addRecordFunction(store);
        state.storeRendersRecords = true;
    }
    if (throughOwn) {
        query.cursor = std::make_shared<QueryCursor>(
            store, store, *query.parse.query,
            store.inWriteTransaction() ? std::optional(server.database.mark()) : std::nullopt);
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
        if (rows < 1 || (mode != 1 && mode != 2))
            throw FetchError{kFetchBadRequest,
                             QStringLiteral("mode %1 for %2 rows is not a fetch").arg(mode).arg(rows)};
        if (mode == 2 && !query.cursor)
            throw FetchError{kFetchBadRequest, QStringLiteral("the query is not started, or its rows were "
                                                              "rolled back: it is started with mode 1")};
        if (mode == 1) start(call.server(), query);
        qsizetype count = 0;
        const QString block = query.cursor->take(rows, call.text(6).size(), count);
        call.setText(6, block);
        call.setReturnValue(count);
    } catch (const FetchError& error) {
        // The answer goes back to the editor, which shows it; the cause is told here, as every failed
        // call's is.
        std::fprintf(stderr, "calvoro-devserver: am_query_fetch of query %lld failed (%d): %s\n",
                     static_cast<long long>(call.integer(2)), error.answer,
                     qUtf8Printable(error.cause.isEmpty() ? fetchFailureOf(error.answer) : error.cause));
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
