#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <optional>

#include "core/TextList.h"
#include "engine/Batch.h"
#include "engine/Store.h"
#include "engine/StoreDetail.h"
#include "platform/SafeFile.h"

// Looking at a database file before anything in it changes: whether it is an SQLite database, of the
// server's own tables and of a version the server can bring up to date.
namespace devserver {

namespace detail {

// Whether a write-ahead log beside the database holds anything: a log shorter than its header holds
// no page (an opening that failed on a full disk may leave one empty).
bool logHoldsPages(const QString& path) {
    constexpr qint64 kLogHeader = 32;
    return QFileInfo(path + QStringLiteral("-wal")).size() >= kLogHeader;
}

// The name under which SQLite reads a file as it stands: no lock is taken and nothing is made or
// read beside it.
QByteArray immutableName(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
}

// The first bytes of a file (zeros past its end), read through SQLite's own file layer; throws
// StoreError when it cannot be read. POSIX locks belong to a process and end at any close of the file
// by it: a descriptor of the database that this process opened and closed on its own would drop every
// lock that its connections hold, and another process's last connection could then take the log for
// its own, check it into the file and delete it under a connection that still writes it. SQLite's file
// layer keeps such a descriptor open until the process's connections let go of their locks.
QByteArray leadingBytes(const QString& path, int count) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    QByteArray bytes(count, '\0');
    sqlite3_file* file = nullptr;
    int rc =
        opened == SQLITE_OK ? sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) : opened;
    if (rc == SQLITE_OK)
        rc = file && file->pMethods ? file->pMethods->xRead(file, bytes.data(), count, 0) : SQLITE_IOERR;
    const QString why = sqliteMessage(db);
    sqlite3_close(db);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        throw StoreError(QStringLiteral("cannot read the database file %1: %2").arg(path, why), rc);
    return bytes;
}

// Whether the file says it is a database in WAL mode (its format bytes for reading and writing).
bool headerSaysWal(const QString& path) {
    try {
        const QByteArray header = leadingBytes(path, 20);
        return header[18] == 2 && header[19] == 2;
    } catch (const StoreError&) {
        return false;
    }
}

bool readableAsItStands(const QString& path) {
    return headerSaysWal(path) && !logHoldsPages(path);
}

QString journalOf(const QString& path) {
    return path + QStringLiteral("-journal");
}

// A journal begins with these 8 bytes while the transaction that wrote it is unfinished; one that
// ended leaves it deleted, empty or with its header zeroed.
bool journalHoldsUnfinishedTransaction(const QString& path) {
    static const QByteArray kJournalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    QFile journal(journalOf(path));
    if (journal.size() < kJournalMagic.size() || !journal.open(QIODevice::ReadOnly)) return false;
    return journal.read(kJournalMagic.size()) == kJournalMagic;
}

StoreError unfinishedTransaction(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const QString journal = journalOf(path);
    // What keeps this user from rolling it back: the folder (where the journal is deleted), the file
    // (which takes the journal's pages back), the journal itself. Where all of it is this user's, the
    // user mends it; where not, the owner of what is another user's must.
    struct AtFault {
        QString path;
        QString why;
        QString named;  // with what it must be made
    };
    QList<AtFault> atFault;
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        atFault.append(
            {folder, folderCannotBeWrittenIn(folder), QStringLiteral("its folder %1 writable").arg(folder)});
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        atFault.append({path, fileCannotBeWritten(path), QStringLiteral("the file %1 writable").arg(path)});
    if (::access(QFile::encodeName(journal).constData(), R_OK | W_OK) != 0)
        atFault.append({journal, QStringLiteral("the journal cannot be read and written"),
                        QStringLiteral("the journal %1 readable and writable").arg(journal)});
    const auto owned = [](const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 && info.st_uid == ::geteuid();
    };
    QStringList whys, mine, theirs;
    for (const AtFault& fault : atFault) {
        whys << fault.why;
        (owned(fault.path) ? mine : theirs) << fault.named;
    }
    // Whoever owns what is at fault makes it writable; the owner of the database alone rolls it back
    // where this user owns nothing of it.
    QString next;
    if (atFault.isEmpty() || (mine.isEmpty() && !owned(path)))
        next = QStringLiteral("Let the owner of the database open it once to roll it back");
    else if (theirs.isEmpty())
        next = QStringLiteral("Make %1, then start again: that rolls it back").arg(textlist::inWords(mine));
    else if (mine.isEmpty())
        next = QStringLiteral("Let the user who owns it make %1, then start again: that rolls it back")
                   .arg(textlist::inWords(theirs));
    else
        next = QStringLiteral(
                   "Make %1, and let the user who owns it make %2, then start again: that rolls it back")
                   .arg(textlist::inWords(mine), textlist::inWords(theirs));
    return StoreError(
        QStringLiteral("cannot read the database %1: it holds a transaction that was left unfinished (the "
                       "program that wrote it ended in the middle of it) in its journal %2, and reading it "
                       "means rolling that transaction back, which this user cannot do (%3). %4")
            .arg(path, journal,
                 whys.isEmpty() ? QStringLiteral("SQLite refused to roll it back here")
                                : whys.join(QStringLiteral("; ")),
                 next),
        SQLITE_READONLY_ROLLBACK);
}

// Refuses a schema version that no server of this kind can serve: a newer one, or a negative one,
// which none makes.
void refuseVersion(const QString& path, qint64 found) {
    if (found > kSchemaVersion)
        throw StoreError(
            QStringLiteral("the database %1 has schema version %2, which a newer server made; this server "
                           "knows versions up to %3")
                .arg(path)
                .arg(found)
                .arg(kSchemaVersion));
    if (found < 0)
        throw StoreError(QStringLiteral("the database %1 has schema version %2, which no server of this kind "
                                        "makes: it belongs to another program")
                             .arg(path)
                             .arg(found));
}

// The tables that the seed's SQL creates, in the order it creates them.
QStringList seedTables(const QString& seedDir) {
    static const QRegularExpression create(
        QStringLiteral("CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (const QString& name : seedFiles(seedDir)) {
        auto matches = create.globalMatch(readSeedFile(QDir(seedDir).filePath(name)));
        while (matches.hasNext()) tables << matches.next().captured(1);
    }
    return tables;
}

void refuseAnotherProgramsDatabase(const QString& path, const QStringList& found, qint64 version,
                                   const QString& seedDir, bool keepsStamps) {
    for (const QString& table : seedTables(seedDir)) {
        if (found.contains(table) || (!keepsStamps && table == kFormStampTable)) continue;
        const std::optional<int> addedIn = versionThatAddsTable(table);
        if (!addedIn)
            throw StoreError(QStringLiteral("the database %1 lacks the table %2, so it is not a database of "
                                            "this server; nothing in it was changed")
                                 .arg(path, table));
        if (*addedIn <= version)
            throw StoreError(
                QStringLiteral("the database %1 lacks the table %2, which every database of schema version "
                               "%3 or later has (this one has version %4), so it is not a database of this "
                               "server as it stands; nothing in it was changed")
                    .arg(path, table)
                    .arg(*addedIn)
                    .arg(version));
    }
}

void refuseUnreachable(const QString& path) {
    if (const QString folder = platform::unsearchableFolder(path); !folder.isEmpty())
        throw StoreError(QStringLiteral("the database file %1 cannot be reached: this user may not search "
                                        "the folder %2 on its path (it lacks the permission to enter it)")
                             .arg(path, folder));
}

}  // namespace detail

using namespace detail;

namespace {

// Every SQLite database file begins with these 16 bytes.
const QByteArray kSqliteHeader("SQLite format 3\0", 16);

// What a database holds, read without changing anything: no lock, no log, no shared memory made.
// One window is left: a WAL database renamed into place between the read of the header and the open
// of the connection is read by a plain read-only connection, which makes its log and index beside it
// and, never folding the log, leaves them (empty). The renames the start tests make show it only with
// the server's own file, whose next start takes them.
struct Inspection {
    qint64 version = 0;
    QStringList tables;
};

// SQLite found a journal beside the database that no live writer holds and that must be rolled back.
struct JournalToRollBack {};

// rollBack: the journal beside the file, which SQLite found to be rolled back, is rolled back on a copy.
Inspection inspect(const QString& path, bool rollBack) {
    // Read as it stands when the whole database is in its file, as the server's connection reads it.
    // With a log beside it and its shared memory, a read-only connection reads them. A log with no
    // shared memory beside it is read from a copy of the file and its log in a folder of the server's
    // own: SQLite would make the shared memory beside the file, owned by this user, and a file refused
    // would be left with a file beside it that its owner's program cannot write. A journal that holds a
    // transaction its writer left unfinished is rolled back on such a copy: the file alone holds part
    // of that transaction, and rolling it back in place is a change.
    const bool whole = !rollBack && readableAsItStands(path);
    const QString index = path + QStringLiteral("-shm");
    const char* beside = rollBack ? "-journal" : nullptr;
    if (!whole && !rollBack && logHoldsPages(path) &&
        platform::pathKind(index) == platform::PathKind::Missing)
        beside = "-wal";
    std::optional<QTemporaryDir> copy;
    QString read = path;
    if (beside) {
        copy.emplace();
        read = copy->filePath(QStringLiteral("inspected.db"));
        // The copy keeps the modes of the files, and a copy to be rolled back must be writable.
        const auto copied = [&](const QString& from, const QString& to) {
            return QFile::copy(from, to) &&
                   QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        };
        if (!copy->isValid() || !copied(path, read) ||
            !copied(path + QLatin1String(beside), read + QLatin1String(beside))) {
            // A journal rolled back meanwhile by its owner leaves the file whole again.
            if (rollBack && !QFileInfo::exists(journalOf(path))) {
                try {
                    return inspect(path, false);
                } catch (const JournalToRollBack&) {
                    // another writer was killed since: it is told as this one would be
                }
            }
            if (rollBack) throw unfinishedTransaction(path);
            throw StoreError(QStringLiteral("cannot read the database %1 and its log beside it to look at "
                                            "them without changing them")
                                 .arg(path));
        }
    }
    sqlite3* db = nullptr;
    const QByteArray name = whole ? immutableName(path) : QFile::encodeName(read);
    // The copy of a journal is rolled back, which needs a connection that writes: the copy's.
    const int flags = (rollBack ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX |
                      (whole ? SQLITE_OPEN_URI : 0);
    const auto fail = [&](int rc) {
        // SQLite tells a journal to be rolled back only to a connection that may not roll it back.
        if (db && sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK && !rollBack && !beside) {
            sqlite3_close(db);
            throw JournalToRollBack{};
        }
        const StoreError failure(
            QStringLiteral("cannot read the database %1: %2").arg(path, sqliteMessage(db)),
            db ? sqlite3_extended_errcode(db) : rc);
        sqlite3_close(db);
        throw failure;
    };
    if (const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr); rc != SQLITE_OK) fail(rc);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    Inspection found;
    sqlite3_stmt* statement = nullptr;
    for (const char* sql : {"PRAGMA user_version", "SELECT name FROM sqlite_master WHERE type = 'table'"}) {
        if (const int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); rc != SQLITE_OK) fail(rc);
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (sql[0] == 'P')
                found.version = sqlite3_column_int64(statement, 0);
            else
                found.tables << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) fail(rc);
    }
    sqlite3_close(db);
    return found;
}

Inspection inspect(const QString& path) {
    try {
        return inspect(path, false);
    } catch (const JournalToRollBack&) {
        return inspect(path, true);
    }
}

}  // namespace

void checkDatabase(const QString& path, const QString& seedDir, bool keepsStamps) {
    const QFileInfo info(path);
    refuseUnreachable(path);
    if (!info.exists()) throw StoreError(QStringLiteral("the database file %1 does not exist").arg(path));
    if (!info.isFile()) throw StoreError(QStringLiteral("the database %1 is not a file").arg(path));
    if (info.size() == 0) throw StoreError(QStringLiteral("the database file %1 is empty").arg(path));
    if (leadingBytes(path, int(kSqliteHeader.size())) != kSqliteHeader)
        throw StoreError(QStringLiteral("the file %1 is not an SQLite database").arg(path));
    // Known to be the server's own, and of a version it can bring up to date, before anything in it
    // changes: another program's file, or a newer server's, is left as it was.
    // What is changed is checked again on the connection that changes it, under its write lock
    // (upgradeSchema): a file put in this one's place meanwhile is refused there.
    const Inspection found = inspect(path);
    refuseVersion(path, found.version);
    refuseAnotherProgramsDatabase(path, found.tables, found.version, seedDir, keepsStamps);
    Store store(path);
    // The file opened may be one put in this one's place since: read again on the connection that
    // serves it, before the upgrade changes anything.
    refuseWhatCannotBeServed(store, seedDir, keepsStamps);
    reportUpgrade(path, upgradeSchema(store, seedDir, keepsStamps));
}

}  // namespace devserver
