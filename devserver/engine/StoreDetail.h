#pragma once
// What the files of the database layer share, for their own use only: the seed's files, how SQLite's
// files are looked at without being changed, and the schema version's refusal.
#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/Store.h"

namespace devserver::detail {

inline QString sqliteMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Whether the statement begins or ends a transaction or a save point (Store.cpp): what the store alone
// does.
bool controlsTransaction(const char* sql);

// The *.sql files of the seed, in the order they run; one of them read whole (SchemaUpgrade.cpp).
QStringList seedFiles(const QString& seedDir);
QString readSeedFile(const QString& path);

// The version of the upgrade step that adds table, which a database of an earlier version lacks, or
// nullopt where no step adds it (SchemaUpgrade.cpp).
std::optional<int> versionThatAddsTable(const QString& table);
// Refuses, read on the connection of store, a database of a schema version or of tables that the
// server cannot serve (refuseVersion, refuseAnotherProgramsDatabase); answers its version.
int refuseWhatCannotBeServed(Store& store, const QString& seedDir, bool keepsStamps);
// Writes once to standard error what an upgrade did, when it did anything.
void reportUpgrade(const QString& path, const QStringList& done);
// Switches the database of store to the write-ahead log, outside a transaction, and answers whether it
// reads and writes through it now; a file left in its rollback journal is said once a run on standard
// error, with why (SchemaUpgrade.cpp).
bool useWriteAheadLog(Store& store);

// How a file is looked at without being changed, and what is refused (DatabaseCheck.cpp).
bool logHoldsPages(const QString& path);
QByteArray immutableName(const QString& path);
QByteArray leadingBytes(const QString& path, int count);
bool headerSaysWal(const QString& path);
// Whether the whole database is in its file, so that it is read as it stands (under immutableName), with
// no lock and nothing read or made beside it: a database in WAL mode whose log holds no pages. A file
// in rollback mode is changed in place by its writers and may have a journal to be rolled back: it is
// always read through SQLite's locks. The one test of the check and of the server's connection.
bool readableAsItStands(const QString& path);
// The rollback journal beside the database, and whether it holds a transaction that its writer left
// unfinished (a hot journal: it was killed in the middle of it), which the next opening rolls back.
QString journalOf(const QString& path);
bool journalHoldsUnfinishedTransaction(const QString& path);
// The refusal of a database whose journal holds an unfinished transaction that this user cannot roll
// back, naming the journal, why (the folder, the file or the journal it may not write) and what to do:
// make them writable where they are this user's and start again, else let their owner.
StoreError unfinishedTransaction(const QString& path);
void refuseVersion(const QString& path, qint64 found);
// Refuses a database that lacks a table the seed of seedDir creates: another program's. Only a table
// that a step of the upgrade adds to a database of this version may be missing, and the table of
// stamps for a server that keeps none. found: the tables the database holds; version: its schema
// version.
void refuseAnotherProgramsDatabase(const QString& path, const QStringList& found, qint64 version,
                                   const QString& seedDir, bool keepsStamps);
// Refuses, naming the folder, a path that this user cannot reach: a folder on its way that it may not
// search.
void refuseUnreachable(const QString& path);
// Why a file cannot be made or changed in folder, which this user may not write in.
inline QString folderCannotBeWrittenIn(const QString& folder) {
    return QStringLiteral("its folder %1 cannot be written in").arg(folder);
}
// Why the database cannot be changed when its file is one this user may not write.
inline QString fileCannotBeWritten(const QString& path) {
    return QStringLiteral("the file %1 cannot be written").arg(path);
}
// The refusal of a statement that would begin or end a transaction beside the store, which alone
// does (Store.cpp, Statement.cpp).
inline StoreError transactionOutsideTheStore(const QString& sql) {
    return StoreError(QStringLiteral("a transaction is begun and ended only through the store: %1").arg(sql));
}

}  // namespace devserver::detail
