#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/CreateDemo.h"
#include "engine/Store.h"
#include "engine/StoreDetail.h"
#include "platform/SafeFile.h"

namespace devserver {

using namespace detail;

namespace {

void runSeed(const QString& path, const QString& seedDir, const QStringList& names) {
    Store store(path);
    store.execScript(QStringLiteral("PRAGMA journal_mode=WAL"));
    store.execScript(QStringLiteral("BEGIN IMMEDIATE"));
    for (const QString& name : names) {
        try {
            store.execScript(readSeedFile(QDir(seedDir).filePath(name)));
        } catch (const StoreError& e) {
            throw StoreError(QStringLiteral("%1: %2").arg(name, e.text));
        }
    }
    store.execScript(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    store.execScript(QStringLiteral("COMMIT"));
}

// What SQLite keeps beside a database and reads into it at the next open as the database's own.
const QStringList kBesideTheDatabase = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                        QStringLiteral("-journal")};

// Removes what a database that stood at path left beside it, where nothing stands at path itself:
// regular files only, unlinked by name, never through a link. Returns what it removed.
QStringList removeLeftovers(const QString& path) {
    if (platform::pathKind(path) != platform::PathKind::Missing) return {};
    QStringList removed;
    for (const QString& suffix : kBesideTheDatabase) {
        const QString leftover = path + suffix;
        const platform::PathKind kind = platform::pathKind(leftover);
        if (kind == platform::PathKind::Missing) continue;
        if (kind != platform::PathKind::Regular)
            throw StoreError(QStringLiteral("%1 %2, beside the place of the new database, which would read "
                                            "it as its own: remove it, or make the database elsewhere")
                                 .arg(leftover, platform::pathKindRefusal(kind)));
        if (::unlink(QFile::encodeName(leftover).constData()) != 0 && errno != ENOENT)
            throw StoreError(QStringLiteral("%1, left by an earlier database, cannot be removed (%2); a new "
                                            "database there would take it for its own. Remove it, then "
                                            "make the database again")
                                 .arg(leftover, QString::fromLocal8Bit(std::strerror(errno))));
        removed << leftover;
    }
    return removed;
}

void removeBuildingLeftovers(const QString& building) {
    for (const QString& suffix : kBesideTheDatabase)
        if (platform::pathKind(building + suffix) == platform::PathKind::Regular)
            QFile::remove(building + suffix);
}

}  // namespace

void createDatabase(const QString& path, const QString& seedDir) {
    const QStringList names = seedFiles(seedDir);
    if (names.isEmpty()) throw StoreError(QStringLiteral("no seed SQL files in %1").arg(seedDir));
    // A log or journal left where no database stands any more (a server killed, the database file
    // deleted to start again) belongs to no database: left there, SQLite would read it into the new
    // one at its first open.
    const QStringList removed = removeLeftovers(path);
    if (!removed.isEmpty())
        std::fprintf(stderr, "calvoro-devserver: removed what an earlier database at that place left: %s\n",
                     qUtf8Printable(removed.join(QStringLiteral(", "))));
    // Built in a file of its own beside the target and taken into place whole only when nothing
    // stands there: a crash or a failed seed leaves no half-made database, and an existing file or
    // a link planted at the place is never written through or replaced.
    const platform::FileOutcome made = platform::createFileNew(path, [&](const QString& building) {
        removeBuildingLeftovers(building);
        QString why;
        try {
            runSeed(building, seedDir, names);
        } catch (const StoreError& e) {
            why = e.text;
        }
        removeBuildingLeftovers(building);
        return why;
    });
    if (!made) throw StoreError(QStringLiteral("%1 %2").arg(path, made.reason));
}

}  // namespace devserver
