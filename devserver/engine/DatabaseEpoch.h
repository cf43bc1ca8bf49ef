#pragma once
#include <QtGlobal>

struct sqlite3;

namespace devserver {

class Store;

// How far the server's database has moved on, as one value: what a cache of the server read holds
// while the epoch it read it in is the current one, and is read afresh once the epoch has moved. Each
// part moves where the others may stay:
// - a commit of another connection, of rows or of the schema, moves SQLite's data version;
// - a row written through the server's own connection moves its count of changes;
// - a schema change through the server's own connection moves neither, only the schema version;
// - a rollback of the server's own connection takes back what it wrote, and what was read of that,
//   moving none of them: the rollbacks are counted;
// - a connection opened afresh counts all of these anew: the connections are counted too.
// A rollback to a save point moves none of these: what a cache reads between a save point and its
// rollback must be nothing that the writes taken back changed (the batch's sends, which use them, write
// no table that the table writers read).
struct DatabaseEpoch {
    quint64 connection = 0;
    qint64 dataVersion = -1;
    qint64 schemaVersion = -1;
    qint64 ownChanges = -1;
    quint64 ownRollbacks = 0;
    bool operator==(const DatabaseEpoch&) const = default;
};

// The epochs of the server's connection, and the ends of its write transactions: SQLite tells each
// commit and rollback of the connection to hooks that this watch sets on it.
class DatabaseWatch {
  public:
    // The hooks point at the watch: it is neither copied nor moved, and takes them off at its end.
    explicit DatabaseWatch(Store& store) : mStore(store) {}
    DatabaseWatch(const DatabaseWatch&) = delete;
    DatabaseWatch& operator=(const DatabaseWatch&) = delete;
    ~DatabaseWatch();

    // The current epoch. Read inside a call, it is the epoch of what the call reads. Throws StoreError.
    DatabaseEpoch epoch();
    // The epoch after rows written through the server's own connection since epoch was read, and
    // nothing else: no other connection's commit (the writes hold the write lock), no schema change,
    // no rollback (a rollback since stays unseen, and the next epoch read differs). Reads no SQL.
    DatabaseEpoch afterOwnWrites(DatabaseEpoch epoch);

    // Where the connection's open write transaction stands, taken inside it, and how it has ended since.
    struct Mark {
        quint64 connection = 0;
        quint64 commits = 0;
        quint64 rollbacks = 0;
    };
    enum class Outcome { Open, Committed, RolledBack };
    Mark mark();
    // RolledBack also where it cannot tell: where the connection rolled back since the mark, even
    // after a commit, or was opened afresh. What was read inside the transaction is then never used.
    Outcome outcome(const Mark& mark);

  private:
    // Sets the hooks on the store's connection; a connection without them is one opened afresh.
    void watch();
    static int onCommit(void* watch);
    static void onRollback(void* watch);

    Store& mStore;
    sqlite3* mWatched = nullptr;
    quint64 mConnections = 0;
    quint64 mCommits = 0;
    quint64 mRollbacks = 0;
};

}  // namespace devserver
