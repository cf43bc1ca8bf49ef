#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The rows of a statement's first column, as text; throws StoreError naming what failed.
QStringList column(sqlite3* db, const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    QStringList rows;
    int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) throw StoreError(sqliteMessage(db), sqlite3_extended_errcode(db));
    return rows;
}

// What the seed made: the schema, the number of rows of each table, and the schema version.
QStringList contents(sqlite3* db) {
    QStringList made = column(db, QStringLiteral("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM "
                                                 "sqlite_master ORDER BY type, name"));
    const QStringList tables =
        column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    for (QString table : tables) {
        const QStringList rows = column(
            db,
            QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table.replace(u'"', QStringLiteral("\"\""))));
        made << table + QStringLiteral(": ") + rows.value(0);
    }
    made << QStringLiteral("version ") + column(db, QStringLiteral("PRAGMA user_version")).value(0);
    return made;
}

// Why the file at path, read alone as it stands (no log beside it taken in), is not whole or does not
// hold what the seed made, or empty when it is and does.
QString notWhole(const QString& path, const QStringList& made) {
    sqlite3* db = nullptr;
    QString why;
    try {
        if (sqlite3_open_v2(immutableName(path).constData(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            throw StoreError(sqliteMessage(db));
        const QStringList check = column(db, QStringLiteral("PRAGMA integrity_check"));
        if (check != QStringList{QStringLiteral("ok")})
            why = QStringLiteral("it fails its integrity check: %1").arg(check.join(QStringLiteral("; ")));
        else if (contents(db) != made)
            why = QStringLiteral("it does not hold what the seed made");
    } catch (const StoreError& e) {
        why = e.text;
    }
    sqlite3_close(db);
    return why;
}

// Builds the database at path from the seed. What the seed made is committed to the log first, and is
// in the file only once the log is folded into it: the fold needs room of its own, and a file whose
// fold failed is no database. The file is taken whole only when, read alone, it passes its integrity
// check and holds what the seed made.
void runSeed(const QString& path, const QString& seedDir, const QStringList& names) {
    QStringList made;
    {
        Store store(path);
        useWriteAheadLog(store);
        store.beginWrite();
        for (const QString& name : names) {
            try {
                store.execScript(readSeedFile(QDir(seedDir).filePath(name)));
            } catch (const StoreError& e) {
                throw StoreError(QStringLiteral("%1: %2").arg(name, e.text), e.code);
            }
        }
        store.execScript(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        store.commitWrite();
        made = contents(store.openedHandle());
        try {
            // Its row: whether the fold was kept from finishing, the pages in the log, the pages folded.
            Statement fold(store, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            if (!fold.step() || fold.integer(0) != 0 || fold.integer(1) != fold.integer(2))
                throw StoreError(QStringLiteral("it was kept from finishing"));
        } catch (const StoreError& e) {
            throw StoreError(QStringLiteral("its log could not be folded into the file: %1").arg(e.text),
                             e.code);
        }
    }
    const QString why = notWhole(path, made);
    if (!why.isEmpty()) throw StoreError(QStringLiteral("what was built is not whole: %1").arg(why));
}

// What SQLite keeps beside a database and reads into it at the next open as the database's own.
const QStringList kBesideTheDatabase = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                        QStringLiteral("-journal")};

// Whether a process holds a lock on the file at path, as every connection of SQLite's to a database
// in WAL mode holds one on its shared memory (-shm) while it is open. Throws StoreError when it cannot
// be told.
bool lockedByAProcess(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw StoreError(QStringLiteral("%1 cannot be looked at (%2), so whether a server still uses it is "
                                        "not known; it was left as it is. Remove it once no server uses "
                                        "it, or make the database elsewhere")
                             .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Asked for this open file, with which the lock of any process conflicts, this process's own
    // included: a connection of this process may be the one that holds it.
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        throw StoreError(QStringLiteral("whether a server still uses %1 cannot be told (%2); it was left as "
                                        "it is")
                             .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    // A close drops every lock this process holds on the file: where one is held, the descriptor stays
    // open, so that a connection of this process keeps its own.
    if (lock.l_type != F_UNLCK) return true;
    ::close(fd);
    return false;
}

// The name a leftover is moved aside under: its own name, which says what it was, and the time it
// was last written, which says when it was left (local time, to the second): for demo.db-wal,
// demo.db-wal.left-2026-12-16T10-31-05; .2, .3 and on follow where that name is taken.
QByteArray asideName(const QByteArray& name, const struct stat& info, int attempt) {
    const QByteArray stem =
        name + ".left-" +
        QDateTime::fromSecsSinceEpoch(qint64(info.st_mtime)).toString(u"yyyy-MM-dd'T'HH-mm-ss").toUtf8();
    return attempt == 1 ? stem : stem + '.' + QByteArray::number(attempt);
}

// Moves the file name of folder aside under a name where nothing stands, which it returns; never
// over anything, a link included. Something put in the file's place meanwhile is moved itself, a link
// never followed. Empty, with errno set, when it could not be moved.
QByteArray moveAside(int folder, const QByteArray& name) {
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QByteArray aside = asideName(name, info, attempt);
        if (::renameat2(folder, name.constData(), folder, aside.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST) continue;
        // File systems without the rename that refuses to replace take a second hard link instead.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return {};
        if (::linkat(folder, name.constData(), folder, aside.constData(), 0) != 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        if (::unlinkat(folder, name.constData(), 0) == 0) return aside;
        const int error = errno;
        ::unlinkat(folder, aside.constData(), 0);  // the second name of the file that stays
        errno = error;
        return {};
    }
    errno = EEXIST;
    return {};
}

// Moves aside what a database that stood at path left beside it, where nothing stands at path
// itself: regular files only, never through a link, never over another file. Nothing is removed: the
// files cannot tell a database deleted from one renamed to keep it, whose saves since its last fold
// are in the log. What a process still holds locked is a running server's, whose database was
// renamed or deleted under it: none of it is moved. Returns "leftover as moved-aside name" for each.
QStringList moveLeftoversAside(const QString& path) {
    if (platform::pathKind(path) != platform::PathKind::Missing) return {};
    QStringList found;
    bool inUse = false;
    for (const QString& suffix : kBesideTheDatabase) {
        const QString leftover = path + suffix;
        const platform::PathKind kind = platform::pathKind(leftover);
        if (kind == platform::PathKind::Missing) continue;
        if (kind != platform::PathKind::Regular)
            throw StoreError(QStringLiteral("%1 %2, beside the place of the new database, which would read "
                                            "it as its own: remove it, or make the database elsewhere")
                                 .arg(leftover, platform::pathKindRefusal(kind)));
        found << leftover;
        inUse = lockedByAProcess(leftover) || inUse;
    }
    if (inUse)
        throw StoreError(
            QStringLiteral("%1 belong to a server that still runs with the database that stood "
                           "at %2 open (renamed or deleted since): its log holds what it stored, "
                           "which that database's file may lack, so nothing was changed. End "
                           "that server and give its database back the name %2, so that its log "
                           "is taken in, before a new database is made there")
                .arg(found.join(QStringLiteral(", ")), path));
    if (found.isEmpty()) return {};
    const QString folderPath = QFileInfo(path).absolutePath();
    const int folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QStringList moved;
    for (const QString& leftover : std::as_const(found)) {
        const QByteArray aside =
            folder < 0 ? QByteArray() : moveAside(folder, QFile::encodeName(QFileInfo(leftover).fileName()));
        if (aside.isEmpty() && errno == ENOENT && folder >= 0) continue;  // gone meanwhile
        if (aside.isEmpty()) {
            const int error = errno;
            if (folder >= 0) ::close(folder);
            const QString before =
                moved.isEmpty()
                    ? QString()
                    : QStringLiteral(" (moved aside before it: %1)").arg(moved.join(QStringLiteral(", ")));
            throw StoreError(
                QStringLiteral("%1, left by an earlier database, cannot be moved aside (%2)%3; a "
                               "new database there would take it for its own, so none was made. "
                               "Move it elsewhere, then make the database again")
                    .arg(leftover, QString::fromLocal8Bit(std::strerror(error)), before));
        }
        moved
            << QStringLiteral("%1 as %2").arg(leftover, QDir(folderPath).filePath(QFile::decodeName(aside)));
    }
    // On the disk before the new database takes the place, so that no crash leaves the two together.
    ::fsync(folder);
    ::close(folder);
    return moved;
}

// Refuses, naming the folder and the permission that this user lacks, a place where it cannot make
// the database: a folder on the way that it may not search, or the folder itself that it may not
// write in. Nothing has been made or moved then.
void refuseUnmakeable(const QString& path) {
    try {
        refuseUnreachable(path);
    } catch (const StoreError& e) {
        throw StoreError(QStringLiteral("%1; nothing was made. Make the database where this user may search "
                                        "every folder on the way, or have the folder's owner let it in")
                             .arg(e.text));
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        throw StoreError(QStringLiteral("%1 cannot be made: %2; nothing was made. Make the database in a "
                                        "folder this user may write in, or have the folder's owner let it "
                                        "write there")
                             .arg(path, folderCannotBeWrittenIn(folder)));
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
    refuseUnmakeable(path);
    // A log or journal left where no database stands any more (a server killed, the database file
    // deleted or renamed to start again) would be read into the new database at its first open.
    const QStringList moved = moveLeftoversAside(path);
    if (!moved.isEmpty())
        std::fprintf(
            stderr,
            "calvoro-devserver: moved aside what an earlier database at that place left, so that the "
            "new one does not read it as its own: %s. A log (-wal) holds that database's saves not "
            "yet folded into its file, a journal (-journal) the pages as they were before a save "
            "that was cut short: to take them back into that database (renamed to keep it, say to "
            "kept.db), rename the log to kept.db-wal, or the journal to kept.db-journal, beside it "
            "and open it once, before anything else is saved in it. The shared memory (-shm) is "
            "not needed.\n",
            qUtf8Printable(moved.join(QStringLiteral(", "))));
    // Built in a file of its own beside the target and taken into place whole only when nothing
    // stands there: a crash or a failed seed leaves no half-made database, and an existing file or
    // a link planted at the place is never written through or replaced.
    bool diskFull = false;
    const platform::FileOutcome made = platform::createFileNew(path, [&](const QString& building) {
        removeBuildingLeftovers(building);
        QString why;
        try {
            runSeed(building, seedDir, names);
        } catch (const StoreError& e) {
            why = e.text;
            diskFull = (e.code & 0xff) == SQLITE_FULL;
        }
        removeBuildingLeftovers(building);
        return why;
    });
    if (made) return;
    if (diskFull)
        throw StoreError(QStringLiteral("%1 cannot be made: the disk that holds %2 is full (%3); nothing was "
                                        "left at that place or beside it. Make room on the disk, then make "
                                        "the database again")
                             .arg(path, QFileInfo(path).absolutePath(), made.cause),
                         SQLITE_FULL);
    throw StoreError(QStringLiteral("%1 %2").arg(path, made.reason));
}

}  // namespace devserver
