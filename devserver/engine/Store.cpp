#include "engine/Store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/TextList.h"
#include "engine/StoreDetail.h"
#include "platform/SafeFile.h"

namespace devserver {

using namespace detail;

StoreFailure storeFailureOf(const StoreError& error) {
    switch (error.code & 0xff) {
        case SQLITE_READONLY:
            // Without write access to the folder SQLite cannot make the journal beside the database.
            if (error.code == SQLITE_READONLY_DIRECTORY) return StoreFailure::ReadOnlyFolder;
            // An index that another connection of the process holds read-only (Store::reopen): no file
            // to make writable.
            if (error.code == SQLITE_READONLY_CANTINIT) return StoreFailure::Other;
            return StoreFailure::ReadOnlyFile;
        case SQLITE_CANTOPEN:
            return StoreFailure::ReadOnlyFolder;
        case SQLITE_FULL:
            return StoreFailure::NoSpace;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreFailure::Locked;
        case SQLITE_CONSTRAINT:
            return StoreFailure::Constraint;
        default:
            break;
    }
    // SQLite tells a table or column it does not find only in its message.
    for (const char* missing : {"no such table", "no such column", "has no column named"})
        if (error.text.contains(QLatin1String(missing))) return StoreFailure::MissingTableOrColumn;
    return StoreFailure::Other;
}

namespace {

// The room SQLite needs beside a database to read it in WAL mode: its shared-memory index.
constexpr qint64 kRoomToOpen = 64 * 1024;

// Why a disk is full, in words, or empty when it has room.
QString fullDisk(const QString& folder) {
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0) return {};
    if (qint64(disk.f_bavail) * qint64(disk.f_frsize) >= kRoomToOpen) return {};
    return QStringLiteral("the disk that holds its folder %1 is full").arg(folder);
}

// Opens a connection and reads the schema, which is what finds a file that is no database (opening
// is lazy in SQLite); on failure closes it again and returns SQLite's message and code.
std::optional<StoreError> connect(const QByteArray& name, int flags, sqlite3*& db) {
    // A connection is used by the one thread that opened it: SQLite need not lock it at every call.
    int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) return std::nullopt;
    StoreError failure(sqliteMessage(db), db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
    sqlite3_close(db);
    db = nullptr;
    return failure;
}

// The failures of an opening that mean SQLite could not make or write what it keeps beside the file
// (its shared memory, its log), not that the file is no database or is locked by another program.
bool failedBesideTheFile(int code) {
    switch (code & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_FULL:
            return true;
        default:
            return false;
    }
}

// SQLite makes the shared-memory index of a WAL database beside it with the database file's mode: a
// read-only file would give it a read-only mode, and once the file is made writable every connection,
// of this run or a later one, would find an index it cannot write and stay read-only until someone
// deletes the index by hand. So where the file cannot be written but its folder can, and a log whose
// pages must be read lies beside it with no index, the index is made here first, with the mode the
// file has once its owner may write it again (the owner's write bit added) and for the file's owner,
// and SQLite takes it as it is. A user who is not the file's owner cannot make one that the owner could
// write: the database is refused then, with nothing made beside it.
void makeSharedMemoryForLaterWriters(const QString& path) {
    const QString index = path + QStringLiteral("-shm");
    if (!headerSaysWal(path) || !logHoldsPages(path) ||
        platform::pathKind(index) != platform::PathKind::Missing)
        return;
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0) return;
    const bool root = ::geteuid() == 0;
    if (file.st_uid != ::geteuid() && !root)
        throw StoreError(
            QStringLiteral(
                "cannot read the database %1: its log %1-wal holds writes that are not in the file "
                "yet, and reading them needs a shared-memory index beside it (%2) that this user "
                "would own and the file's owner could not write. Let the file's owner open the "
                "database once, or make the file writable")
                .arg(path, index),
            SQLITE_READONLY);
    const mode_t mode = (file.st_mode & 0777) | S_IWUSR;
    const int made = ::open(QFile::encodeName(index).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (made < 0) return;  // made meanwhile by another, or not to be made: SQLite tells what follows
    // SQLite gives an index it finds empty the database file's mode as it opens it, and leaves the mode
    // of one that holds bytes: three zero bytes, as SQLite leaves an index it resets, which the first
    // connection to take it rebuilds from the log.
    bool given = ::fchmod(made, mode) == 0 && ::ftruncate(made, 3) == 0;  // the mode whatever the umask
    if (root) given = given && ::fchown(made, file.st_uid, file.st_gid) == 0;
    ::close(made);
    if (!given) ::unlink(QFile::encodeName(index).constData());
}

// The files of the database that are there and that this user cannot write: the file, its log, its
// shared-memory index. SQLite writes each of them for a save, and with any of them read-only a write
// fails as "a readonly database" without naming which.
struct Unwritable {
    QStringList files;
    QString cause;
};
Unwritable unwritableFilesOf(const QString& path) {
    const QString log = path + QStringLiteral("-wal");
    const QString index = path + QStringLiteral("-shm");
    Unwritable found;
    QStringList named;
    const auto look = [&](const QString& file, const QString& as) {
        const QByteArray name = QFile::encodeName(file);
        if (::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK) != 0) {
            found.files << QFileInfo(file).absoluteFilePath();
            named << as.arg(file);
        }
    };
    look(path, QStringLiteral("the file %1"));
    look(log, QStringLiteral("its log %1"));
    look(index, QStringLiteral("its shared-memory index %1"));
    if (named.isEmpty()) return found;
    found.cause = textlist::inWords(named) + QStringLiteral(" cannot be written");
    // Where the file itself can be written, the files beside it are the ones a user does not think of.
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        found.cause += found.files.size() == 1 ? QStringLiteral(" (make it writable, as the file is)")
                                               : QStringLiteral(" (make them writable, as the file is)");
    return found;
}

// Whether the shared-memory index that a connection in WAL mode uses is one it cannot write: the
// process's, as it was taken (Store::reopen), whatever its mode is now. Asked only of a connection that
// has read the database in WAL mode, which has the index mapped already: nothing is made or locked.
bool sharedMemoryIsReadOnly(sqlite3* db) {
    sqlite3_stmt* mode = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA main.journal_mode", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW)
        wal = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    if (!wal) return false;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return false;
    void volatile* region = nullptr;
    constexpr int kIndexPage = 32 * 1024;
    return (file->pMethods->xShmMap(file, 0, kIndexPage, 0, &region) & 0xff) == SQLITE_READONLY;
}

// Why the database that was open cannot be opened again, from the failure of the opening and the file
// as it is now, with what to do: the next call opens it again.
StoreError cannotOpenAgain(const QString& path, const StoreError& failure) {
    try {
        refuseUnreachable(path);
    } catch (const StoreError& unreachable) {
        return unreachable;
    }
    const QString refused =
        QStringLiteral("cannot open the database %1 again: %2, and the next call opens it again");
    if (platform::pathKind(path) == platform::PathKind::Missing)
        return StoreError(
            refused.arg(path, QStringLiteral("it is no longer there (moved or deleted while the "
                                             "server runs). Put it back where it was")));
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
        return StoreError(refused.arg(path, QStringLiteral("this user may not read it. Make it readable")));
    return StoreError(
        QStringLiteral("%1. Once that is mended, the next call opens the database again").arg(failure.text),
        failure.code);
}

}  // namespace

bool detail::controlsTransaction(const char* sql) {
    // The first word of the statement, after blanks and comments.
    const char* at = sql;
    for (;;) {
        while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f') ++at;
        if (at[0] == '-' && at[1] == '-') {
            while (*at && *at != '\n') ++at;
        } else if (at[0] == '/' && at[1] == '*') {
            const char* close = std::strstr(at + 2, "*/");
            at = close ? close + 2 : at + std::strlen(at);
        } else {
            break;
        }
    }
    const char* word = at;
    while ((*at >= 'A' && *at <= 'Z') || (*at >= 'a' && *at <= 'z')) ++at;
    const QByteArray first = QByteArray(word, int(at - word)).toUpper();
    for (const char* control : {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (first == control) return true;
    return false;
}

std::optional<FileState> fileStateOf(const QString& path) {
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0) return std::nullopt;
    return FileState{quint64(file.st_dev), quint64(file.st_ino), qint64(file.st_size),
                     qint64(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec,
                     qint64(file.st_ctim.tv_sec) * 1000000000 + file.st_ctim.tv_nsec};
}

struct Store::Connection {
    sqlite3* db = nullptr;
    QString readOnlyCause;
    QStringList readOnlyFiles;
    int readOnlyCode = 0;
    std::optional<FileState> immutableFile;  // set when it reads the file as it stands
    bool indexReadOnly = false;              // it holds the process's shared-memory index read-only
};

Store::Connection Store::open(const QString& path, Access access) {
    Connection opened;
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        opened.readOnlyCause = folderCannotBeWrittenIn(folder);
        opened.readOnlyCode = SQLITE_READONLY_DIRECTORY;
    } else if (const Unwritable unwritable = unwritableFilesOf(path); !unwritable.files.isEmpty()) {
        opened.readOnlyCause = unwritable.cause;
        opened.readOnlyFiles = unwritable.files;
        opened.readOnlyCode = SQLITE_READONLY;
    }
    // SQLite takes a shared-memory index that it cannot write as read-only, whatever else is at fault.
    const QByteArray index = QFile::encodeName(path + QStringLiteral("-shm"));
    opened.indexReadOnly = ::access(index.constData(), F_OK) == 0 && ::access(index.constData(), W_OK) != 0;
    // Without a log that holds pages beside it the whole database is in its file, and that file
    // cannot change while it stays read-only, or its folder, or the disk full (a write of a WAL
    // database goes through the log): it is read as it stands then. SQLite would otherwise make its
    // shared memory beside it where it can, with the read-only file's mode, which would keep every
    // later connection of the run read-only after the file is made writable. With a log beside it
    // another program may be writing, and the file alone would miss what is in the log.
    // What the connection reads is what was there before it opened: a file replaced or written while
    // it opens is seen at the next look.
    const std::optional<FileState> before = fileStateOf(path);
    const bool whole = readableAsItStands(path);
    const auto readAsItStands = [&] {
        if (!before || connect(immutableName(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, opened.db))
            return false;
        opened.immutableFile = before;
        return true;
    };
    std::optional<StoreError> failure;
    if (whole && !opened.readOnlyCause.isEmpty() && readAsItStands()) {
        opened.indexReadOnly = false;  // read as it stands, with no index
    } else {
        const bool forWriting = access == Access::Write && opened.readOnlyCause.isEmpty();
        if (!forWriting && opened.readOnlyCode == SQLITE_READONLY &&
            ::access(QFile::encodeName(path).constData(), W_OK) != 0)
            makeSharedMemoryForLaterWriters(path);
        failure = connect(QFile::encodeName(path), forWriting ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                          opened.db);
    }
    if (failure && opened.readOnlyCause.isEmpty()) {
        opened.readOnlyCause = fullDisk(folder);
        if (!opened.readOnlyCause.isEmpty()) opened.readOnlyCode = SQLITE_FULL;
        if (!opened.readOnlyCause.isEmpty() && whole && failedBesideTheFile(failure->code) &&
            readAsItStands())
            failure.reset();
    }
    // A journal to be rolled back that this user cannot: SQLite says only that the database is read-only.
    if (failure && (failure->code == SQLITE_READONLY_ROLLBACK ||
                    ((failure->code & 0xff) == SQLITE_CANTOPEN && journalHoldsUnfinishedTransaction(path))))
        throw unfinishedTransaction(path);
    if (failure) {
        const QString why = opened.readOnlyCause.isEmpty()
                                ? failure->text
                                : QStringLiteral("%1 (%2)").arg(failure->text, opened.readOnlyCause);
        throw StoreError(QStringLiteral("cannot open %1: %2").arg(path, why),
                         opened.readOnlyCode == SQLITE_FULL ? SQLITE_FULL : failure->code);
    }
    // SQLite opens a file it cannot write read-only, and says so only here.
    if (opened.readOnlyCause.isEmpty() && access == Access::Write &&
        sqlite3_db_readonly(opened.db, "main") == 1) {
        opened.readOnlyCause = fileCannotBeWritten(path);
        opened.readOnlyFiles = {QFileInfo(path).absoluteFilePath()};
        opened.readOnlyCode = SQLITE_READONLY;
    }
    // An index made writable is still read-only to a connection while another of this process holds it
    // as it was taken (reopen): only one beside the server's own, which closes first. The file is
    // writable: the cause is no file to be made writable, and is not told as one (storeFailureOf).
    if (opened.readOnlyCause.isEmpty() && access == Access::Write && !opened.immutableFile &&
        sharedMemoryIsReadOnly(opened.db)) {
        opened.readOnlyCause =
            QStringLiteral(
                "its shared-memory index %1 was read-only when this server first read the database, and "
                "another of its connections still holds it so: start the server again")
                .arg(path + QStringLiteral("-shm"));
        opened.readOnlyCode = SQLITE_READONLY_CANTINIT;
        opened.indexReadOnly = true;
    }
    return opened;
}

Store::Store(const QString& path, Access access) : mPath(path), mAccess(access) {
    if (!QFileInfo(path).isFile()) {
        refuseUnreachable(path);
        throw StoreError(QStringLiteral("the database file %1 does not exist").arg(path));
    }
    Connection opened = open(path, access);
    adopt(opened);
}

void Store::adopt(Connection& connection) {
    mDb = connection.db;
    mReadOnlyCause = connection.readOnlyCause;
    mReadOnlyFiles = connection.readOnlyFiles;
    mReadOnlyCode = connection.readOnlyCode;
    mImmutableFile = connection.immutableFile;
    mIndexReadOnly = connection.indexReadOnly;
    for (const auto& setup : mSetups) setup(mDb);
}

void Store::onEveryConnection(std::function<void(sqlite3*)> setup) {
    if (mDb) setup(mDb);  // else at the opening that gives the store its connection again
    mSetups.push_back(std::move(setup));
}

bool Store::reopen() {
    if (inTransaction()) return false;
    if (mDb) {
        // A statement outside the idle ones belongs to someone who still steps or reads it.
        qsizetype statements = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(mDb, nullptr); s; s = sqlite3_next_stmt(mDb, s))
            ++statements;
        qsizetype idle = mIdle.size();
        for (sqlite3_stmt* control : mControl) idle += control ? 1 : 0;
        if (statements > idle) return false;
    }
    Connection opened;
    if (mIndexReadOnly || !mDb) {
        // SQLite keeps one shared-memory index of a database for the whole process: it maps the index as
        // it is when the first connection of the process reads the database, and lets it go only with the
        // last connection that holds it. An index that was read-only then stays read-only for every
        // connection of the process, whatever its mode is now, and a connection opened beside this one
        // would take it again, made writable or not: this one is closed first. Nothing of it is kept (its
        // statements are all idle, finalized here; the watch of the epochs tells a new connection by its
        // hooks, whatever its address).
        if (mDb) {
            finalizeIdleStatements();
            sqlite3_close(mDb);
            mDb = nullptr;
        }
        mHold = Hold::None;
        opened = openAfterClosing();
    } else {
        try {
            opened = open(mPath, mAccess);
        } catch (const StoreError&) {
            return false;  // the connection there is still the best to be had
        }
        finalizeIdleStatements();
        sqlite3_close(mDb);
    }
    mHold = Hold::None;
    adopt(opened);
    return true;
}

Store::Connection Store::openAfterClosing() {
    std::optional<StoreError> failure;
    try {
        return open(mPath, mAccess);
    } catch (const StoreError& e) {
        failure = e;
    }
    // Read-only, as the connection it replaces was, with why it could not be opened as it is meant to.
    try {
        Connection readOnly = open(mPath, Access::Read);
        if (readOnly.readOnlyCause.isEmpty()) {
            readOnly.readOnlyCause = failure->text;
            readOnly.readOnlyCode = failure->code == 0 ? SQLITE_READONLY : failure->code;
        }
        return readOnly;
    } catch (const StoreError&) {
        // told by the refusal below, which the first failure and the file explain
    }
    // Nothing opens it now (moved away or unreadable for a moment): the store holds no connection, and
    // every later read or write opens it again first (openedHandle, beforeRead, beforeWrite), refused for why
    // while it still cannot be opened.
    const StoreError refusal = cannotOpenAgain(mPath, *failure);
    mReadOnlyCause = refusal.text;
    mReadOnlyFiles.clear();
    mReadOnlyCode = refusal.code;
    mImmutableFile.reset();
    mIndexReadOnly = false;
    throw refusal;
}

sqlite3* Store::openAgain() {
    reopen();  // with no connection, it opens one or throws why it cannot
    return mDb;
}

// An immutable connection answers from the file as it was when it opened, with no lock that would tell
// it of a change, and SQLite promises nothing of it once the file changes: it would answer stale rows,
// then take a sound file for a malformed one. It is read only while the file is the same file,
// unchanged, and no log beside it holds pages; otherwise the database is opened afresh. The look is a
// stat or two, made on this path only: a connection that reads through the log pays nothing.
void Store::beforeRead() {
    if (!mDb) {
        openAgain();
        return;
    }
    if (!mImmutableFile || inTransaction()) return;
    if (fileStateOf(mPath) == mImmutableFile && !logHoldsPages(mPath)) return;
    reopen();
}

void Store::beforeWrite() {
    const bool inCall = mHold == Hold::CallRead;
    if (!mReadOnlyCause.isEmpty()) {
        // A connection opened read-only stays so while it lives, whatever was mended since: the write is
        // tried on a connection opened now, as the write transaction's is. Any write, whatever call makes
        // it, comes here before its statement is prepared on the connection.
        if (inCall) endTransaction(Commit);
        openForWriting();
        if (!inCall) return;
        control(BeginImmediate);
        mHold = Hold::CallWrite;
        return;
    }
    if (!inCall) return;
    endTransaction(Commit);
    control(BeginImmediate);
    mHold = Hold::CallWrite;
}

void Store::openForWriting() {
    if (mReadOnlyCause.isEmpty()) return;
    if (mAccess == Access::Write) reopen();
    if (!mReadOnlyCause.isEmpty())
        throw StoreError(QStringLiteral("cannot write the database %1: %2").arg(mPath, mReadOnlyCause),
                         mReadOnlyCode == 0 ? SQLITE_READONLY : mReadOnlyCode);
}

void Store::writeAsOne(const std::function<void()>& work) {
    writeAsOneIf([&] {
        work();
        return true;
    });
}

bool Store::writeAsOneIf(const std::function<bool()>& work) {
    beforeWrite();
    // Outside a transaction the writes take the write lock at once, as a call's do; inside one they
    // are a save point of it.
    const bool outermost = !inTransaction();
    control(outermost ? BeginImmediate : SavePoint);
    bool keep = false;
    try {
        keep = work();
    } catch (...) {
        takeBackWrites(outermost);
        throw;
    }
    if (!keep) {
        takeBackWrites(outermost);
        return false;
    }
    if (outermost)
        endTransaction(Commit);
    else
        control(Release);
    return true;
}

void Store::takeBackWrites(bool outermost) {
    // SQLite may have ended the whole transaction by itself on the failure: nothing is left to take
    // back then.
    if (!inTransaction()) return;
    try {
        if (outermost) {
            control(Rollback);
        } else {
            control(RollbackTo);
            control(Release);
        }
    } catch (const StoreError&) {
        // the failure of the work is the one to tell
    }
}

int Store::errorCode() const {
    const int code = sqlite3_extended_errcode(mDb);
    // The connection was opened read-only because of the folder or the disk: that is what the user
    // must mend.
    if (!mReadOnlyCause.isEmpty() && (code & 0xff) == SQLITE_READONLY) return mReadOnlyCode;
    return code;
}

Store::~Store() {
    finalizeIdleStatements();
    sqlite3_close(mDb);
}

void Store::execScript(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    const char* next = utf8.constData();
    const char* const end = next + utf8.size();
    const auto prepare = [&](const char* from, sqlite3_stmt*& statement, const char** tail) {
        if (sqlite3_prepare_v2(mDb, from, int(end - from), &statement, tail) != SQLITE_OK)
            throw StoreError(lastError(), errorCode());
    };
    while (next < end) {
        // As a Statement runs: a look at the file before the read is prepared, a write checked by
        // beforeWrite before it is prepared on the connection that takes it.
        if (mImmutableFile || !mDb) beforeRead();
        const char* from = next;
        sqlite3_stmt* statement = nullptr;
        prepare(from, statement, &next);
        if (!statement) continue;  // blanks or a comment
        if (controlsTransaction(sqlite3_sql(statement))) {
            sqlite3_finalize(statement);
            throw transactionOutsideTheStore(QString::fromUtf8(from, int(next - from)).trimmed());
        }
        if (!sqlite3_stmt_readonly(statement)) {
            const bool mayReopen = !mReadOnlyCause.isEmpty();
            if (mayReopen) {
                sqlite3_finalize(statement);
                statement = nullptr;
            }
            try {
                beforeWrite();
                if (mayReopen) prepare(from, statement, &next);
            } catch (const StoreError&) {
                sqlite3_finalize(statement);
                throw;
            }
        }
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            StoreError failure(lastError(), errorCode());
            sqlite3_finalize(statement);
            throw failure;
        }
        sqlite3_finalize(statement);
    }
}

int Store::exec(const QString& sql, const QVariantList& values) {
    Statement statement(*this, sql);
    statement.bindAll(values);
    while (statement.step()) {
    }
    return sqlite3_changes(mDb);
}

std::optional<QVariant> Store::selectValue(const QString& sql, const QVariantList& values) {
    Statement statement(*this, sql);
    statement.bindAll(values);
    if (!statement.step()) return std::nullopt;
    return statement.value(0);
}

bool Store::hasTable(const QString& name) {
    return selectValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"),
                       {name})
        .has_value();
}

bool Store::inTransaction() const {
    return mDb && sqlite3_get_autocommit(mDb) == 0;
}

void Store::beginCall() {
    if (inTransaction()) return;
    beforeRead();
    control(Begin);
    mHold = Hold::CallRead;
}

void Store::endCall() {
    if (mHold == Hold::CallRead || mHold == Hold::CallWrite) endTransaction(Commit);
}

void Store::yieldLock() {
    endCall();
}

void Store::endTransaction(Control end) {
    mHold = Hold::None;
    // SQLite ends a transaction by itself on some failures; there is nothing left to end then.
    if (!inTransaction()) return;
    try {
        control(end);
    } catch (const StoreError&) {
        // A commit that failed leaves the transaction open: it is taken back whole.
        if (end != Rollback) takeBackWrites(true);
        throw;
    }
}

void Store::beginWrite() {
    if (inWriteTransaction()) return;
    if (mHold == Hold::CallWrite && inTransaction()) {
        mHold = Hold::Write;
        return;
    }
    if (mHold == Hold::CallRead) endTransaction(Commit);
    // SQLite would begin the write on a read-only connection and fail only at its first change, with
    // what the write had prepared by then kept on that connection.
    openForWriting();
    control(BeginImmediate);
    mHold = Hold::Write;
}

void Store::commitWrite() {
    if (inWriteTransaction()) endTransaction(Commit);
}

void Store::rollbackWrite() {
    if (inWriteTransaction()) endTransaction(Rollback);
}

bool Store::inWriteTransaction() const {
    return mHold == Hold::Write && inTransaction();
}

QString Store::lastError() const {
    return sqliteMessage(mDb);
}

sqlite3_stmt* Store::takeStatement(const QString& sql) {
    if (mImmutableFile || !mDb) beforeRead();
    const auto idle = mIdle.find(sql);
    if (idle == mIdle.end()) return nullptr;
    sqlite3_stmt* statement = *idle;
    mIdle.erase(idle);
    return statement;
}

void Store::keepStatement(const QString& sql, sqlite3_stmt* statement) {
    if (mIdle.size() >= kMaxIdleStatements || mIdle.contains(sql)) {
        sqlite3_finalize(statement);
        return;
    }
    mIdle.insert(sql, statement);
}

void Store::finalizeIdleStatements() {
    for (sqlite3_stmt* statement : std::as_const(mIdle)) sqlite3_finalize(statement);
    mIdle.clear();
    for (sqlite3_stmt*& statement : mControl) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

void Store::control(Control which) {
    static constexpr const char* kSql[kControls] = {"BEGIN",
                                                    "BEGIN IMMEDIATE",
                                                    "COMMIT",
                                                    "ROLLBACK",
                                                    "SAVEPOINT write_as_one",
                                                    "RELEASE write_as_one",
                                                    "ROLLBACK TO write_as_one"};
    sqlite3_stmt*& statement = mControl[which];
    if (!statement &&
        sqlite3_prepare_v3(mDb, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        throw StoreError(lastError(), errorCode());
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(statement);
        return;
    }
    StoreError failure(lastError(), errorCode());
    sqlite3_reset(statement);
    throw failure;
}

}  // namespace devserver
