#include "engine/DatabaseEpoch.h"

#include <sqlite3.h>

#include "engine/Store.h"

namespace devserver {

DatabaseWatch::~DatabaseWatch() {
    // The store outlives the watch; its connection must not call into it afterwards.
    if (mWatched && mStore.handleIfOpen() == mWatched) {
        sqlite3_commit_hook(mWatched, nullptr, nullptr);
        sqlite3_rollback_hook(mWatched, nullptr, nullptr);
    }
}

void DatabaseWatch::watch() {
    sqlite3* db = mStore.openedHandle();
    // SQLite hands back what the hook was given before: anything but this watch is a connection that
    // has not been watched yet.
    void* const previous = sqlite3_rollback_hook(db, onRollback, this);
    if (db == mWatched && previous == this) return;
    sqlite3_commit_hook(db, onCommit, this);
    mWatched = db;
    ++mConnections;
}

int DatabaseWatch::onCommit(void* watch) {
    ++static_cast<DatabaseWatch*>(watch)->mCommits;
    return 0;  // the commit goes on
}

void DatabaseWatch::onRollback(void* watch) {
    ++static_cast<DatabaseWatch*>(watch)->mRollbacks;
}

DatabaseEpoch DatabaseWatch::epoch() {
    watch();
    // Two pragmas: read together through their table functions they take more than twice as long.
    Statement data(mStore, QStringLiteral("PRAGMA data_version"));
    Statement schema(mStore, QStringLiteral("PRAGMA schema_version"));
    DatabaseEpoch epoch;
    epoch.connection = mConnections;
    if (data.step()) epoch.dataVersion = data.integer(0);
    if (schema.step()) epoch.schemaVersion = schema.integer(0);
    epoch.ownChanges = sqlite3_total_changes64(mWatched);
    epoch.ownRollbacks = mRollbacks;
    return epoch;
}

DatabaseEpoch DatabaseWatch::afterOwnWrites(DatabaseEpoch epoch) {
    watch();
    epoch.ownChanges = sqlite3_total_changes64(mWatched);
    return epoch;
}

DatabaseWatch::Mark DatabaseWatch::mark() {
    watch();
    return {mConnections, mCommits, mRollbacks};
}

DatabaseWatch::Outcome DatabaseWatch::outcome(const Mark& mark) {
    watch();
    if (mark.connection != mConnections || mark.rollbacks != mRollbacks) return Outcome::RolledBack;
    return mark.commits != mCommits ? Outcome::Committed : Outcome::Open;
}

}  // namespace devserver
