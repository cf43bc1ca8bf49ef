#include "engine/Store.h"

#include <sqlite3.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/SafeFile.h"

namespace devserver {

namespace {

QString sqliteMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

QStringList seedFiles(const QString& seedDir) {
    QStringList names = QDir(seedDir).entryList({QStringLiteral("*.sql")}, QDir::Files);
    std::sort(names.begin(), names.end());
    return names;
}

QString readSeedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw StoreError(QStringLiteral("cannot read %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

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

// The statement of the seed's schema that creates one table or index, as the seed writes it.
QString seedCreate(const QString& seedDir, const QString& kind, const QString& name) {
    const QRegularExpression create(QStringLiteral("CREATE\\s+%1\\s+%2\\b[^;]*;").arg(kind, name));
    for (const QString& file : seedFiles(seedDir)) {
        const QRegularExpressionMatch match = create.match(readSeedFile(QDir(seedDir).filePath(file)));
        if (match.hasMatch()) return match.captured(0);
    }
    throw StoreError(QStringLiteral("the seed in %1 does not create %2").arg(seedDir, name));
}

// The stand-in's own table of form stamps (kFormStampTable of the batch engine).
const QString kStampTable = QStringLiteral("zzstm001");

// One step of the upgrade: from the version before it to its own, adding what the database lacks.
struct SchemaStep {
    int version;
    QString (*apply)(Store& store, const QString& seedDir);  // what it did, or nothing
};

// Version 1: the stamps of the stored forms, which guard a form against a second editor's store.
QString addFormStamps(Store& store, const QString& seedDir) {
    if (store.hasTable(kStampTable)) return {};
    store.execScript(seedCreate(seedDir, QStringLiteral("TABLE"), kStampTable));
    return QStringLiteral("added the table of form stamps (%1)").arg(kStampTable);
}

// Version 2: the index that lets the field query find each field's layout row by sequ first.
const QString kSequIndex = QStringLiteral("qxlmd308_sequ");

QString addSequIndex(Store& store, const QString& seedDir) {
    if (store.selectValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1"),
                          {kSequIndex}))
        return {};
    store.execScript(seedCreate(seedDir, QStringLiteral("UNIQUE\\s+INDEX"), kSequIndex));
    return QStringLiteral("added the index %1 of the field join").arg(kSequIndex);
}

// The tables that a step adds, which a database of an earlier version lacks.
const QStringList kTablesOfSteps = {kStampTable};

constexpr SchemaStep kSchemaSteps[] = {{1, addFormStamps}, {2, addSequIndex}};
static_assert(kSchemaSteps[std::size(kSchemaSteps) - 1].version == kSchemaVersion);

int schemaVersion(Store& store) {
    return int(store.selectValue(QStringLiteral("PRAGMA user_version")).value_or(0).toLongLong());
}

void reportUpgrade(const QString& path, const QStringList& done) {
    if (done.isEmpty()) return;
    std::fprintf(stderr, "calvoro-devserver: upgraded the database %s to schema version %d: %s\n",
                 qUtf8Printable(path), kSchemaVersion, qUtf8Printable(done.join(QStringLiteral("; "))));
}

// Whether a write-ahead log beside the database holds anything: a log shorter than its header holds
// no page (an opening that failed on a full disk may leave one empty).
bool logHoldsPages(const QString& path) {
    constexpr qint64 kLogHeader = 32;
    return QFileInfo(path + QStringLiteral("-wal")).size() >= kLogHeader;
}

// The name under which SQLite reads a file as it stands: no lock is taken and nothing is made or
// read beside it.
QByteArray asItStands(const QString& path) {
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
bool inWalMode(const QString& path) {
    try {
        const QByteArray header = leadingBytes(path, 20);
        return header[18] == 2 && header[19] == 2;
    } catch (const StoreError&) {
        return false;
    }
}

// Every SQLite database file begins with these 16 bytes.
const QByteArray kSqliteHeader("SQLite format 3\0", 16);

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

// What a database holds, read without changing anything: no lock, no log, no shared memory made.
struct Inspection {
    qint64 version = 0;
    QStringList tables;
};

Inspection inspect(const QString& path) {
    // Whole in its file when no log lies beside it, so read as it stands; with a log beside it the log
    // and its shared memory are there already, and a read-only connection reads them.
    const bool whole = !logHoldsPages(path);
    sqlite3* db = nullptr;
    const QByteArray name = whole ? asItStands(path) : QFile::encodeName(path);
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (whole ? SQLITE_OPEN_URI : 0);
    const auto fail = [&](int rc) {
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

}  // namespace

QStringList upgradeSchema(Store& store, const QString& seedDir) {
    const int found = schemaVersion(store);
    refuseVersion(store.path(), found);
    if (found < kSchemaVersion && !store.readOnlyCause().isEmpty())
        throw StoreError(
            QStringLiteral("the database %1 has schema version %2 and needs an upgrade to version %3, "
                           "which cannot be written: %4")
                .arg(store.path())
                .arg(found)
                .arg(kSchemaVersion)
                .arg(store.readOnlyCause()),
            SQLITE_READONLY_DIRECTORY);
    // Readers beside a writer: a query's read that stays open between calls holds no store back. A
    // file that cannot switch (read-only, or on a file system without shared memory) keeps its
    // rollback journal and works as before.
    if (store.readOnlyCause().isEmpty())
        sqlite3_exec(store.handle(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    QStringList done;
    for (const SchemaStep& step : kSchemaSteps) {
        if (step.version <= found) continue;
        store.execScript(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            const QString what = step.apply(store, seedDir);
            store.execScript(QStringLiteral("PRAGMA user_version = %1").arg(step.version));
            store.execScript(QStringLiteral("COMMIT"));
            done << (what.isEmpty() ? QStringLiteral("it had what version %1 adds").arg(step.version) : what);
        } catch (const StoreError&) {
            if (store.inTransaction()) sqlite3_exec(store.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    return done;
}

void upgradeAndReport(Store& store) {
    reportUpgrade(store.path(), upgradeSchema(store));
    if (!store.readOnlyCause().isEmpty())
        std::fprintf(
            stderr,
            "calvoro-devserver: serving the database %s read-only, since %s: a save is refused until "
            "that is mended\n",
            qUtf8Printable(store.path()), qUtf8Printable(store.readOnlyCause()));
}

StoreFailure storeFailureOf(const StoreError& error) {
    switch (error.code & 0xff) {
        case SQLITE_READONLY:
            // Without write access to the folder SQLite cannot make the journal beside the database.
            return error.code == SQLITE_READONLY_DIRECTORY ? StoreFailure::ReadOnlyFolder
                                                           : StoreFailure::ReadOnlyFile;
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

void checkDatabase(const QString& path, const QString& seedDir, bool keepsStamps) {
    const QFileInfo info(path);
    if (!info.exists()) throw StoreError(QStringLiteral("the database file %1 does not exist").arg(path));
    if (!info.isFile()) throw StoreError(QStringLiteral("the database %1 is not a file").arg(path));
    if (info.size() == 0) throw StoreError(QStringLiteral("the database file %1 is empty").arg(path));
    if (leadingBytes(path, int(kSqliteHeader.size())) != kSqliteHeader)
        throw StoreError(QStringLiteral("the file %1 is not an SQLite database").arg(path));
    // Known to be the server's own, and of a version it can bring up to date, before anything in it
    // changes: another program's file, or a newer server's, is left as it was.
    const Inspection found = inspect(path);
    refuseVersion(path, found.version);
    const QStringList tables = seedTables(seedDir);
    for (const QString& table : tables)
        if (!found.tables.contains(table) && !kTablesOfSteps.contains(table))
            throw StoreError(QStringLiteral("the database %1 lacks the table %2, so it is not a database of "
                                            "this server; nothing in it was changed")
                                 .arg(path, table));
    Store store(path);
    reportUpgrade(path, upgradeSchema(store, seedDir));
    for (const QString& table : tables)
        if (!store.hasTable(table) && (keepsStamps || table != kStampTable))
            throw StoreError(QStringLiteral("the database %1 lacks the table %2").arg(path, table));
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

}  // namespace

struct Store::Connection {
    sqlite3* db = nullptr;
    QString readOnlyCause;
    int readOnlyCode = 0;
    bool asItStands = false;
};

Store::Connection Store::open(const QString& path, Access access) {
    Connection opened;
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        opened.readOnlyCause = QStringLiteral("its folder %1 cannot be written in").arg(folder);
        opened.readOnlyCode = SQLITE_READONLY_DIRECTORY;
    } else if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
        opened.readOnlyCause = QStringLiteral("the file %1 cannot be written").arg(path);
        opened.readOnlyCode = SQLITE_READONLY;
    }
    // Without a log that holds pages beside it the whole database is in its file, and that file
    // cannot change while it stays read-only, or its folder, or the disk full (a write of a WAL
    // database goes through the log): it is read as it stands then. SQLite would otherwise make its
    // shared memory beside it where it can, with the read-only file's mode, which would keep every
    // later connection of the run read-only after the file is made writable. With a log beside it
    // another program may be writing, and the file alone would miss what is in the log.
    const bool whole = inWalMode(path) && !logHoldsPages(path);
    const auto readAsItStands = [&] {
        if (connect(asItStands(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, opened.db)) return false;
        opened.asItStands = true;
        return true;
    };
    std::optional<StoreError> failure;
    if (!(whole && !opened.readOnlyCause.isEmpty() && readAsItStands())) {
        const bool forWriting = access == Access::Write && opened.readOnlyCause.isEmpty();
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
        opened.readOnlyCause = QStringLiteral("the file %1 cannot be written").arg(path);
        opened.readOnlyCode = SQLITE_READONLY;
    }
    return opened;
}

Store::Store(const QString& path, Access access) : mPath(path), mAccess(access) {
    if (!QFileInfo(path).isFile())
        throw StoreError(QStringLiteral("the database file %1 does not exist").arg(path));
    Connection opened = open(path, access);
    adopt(opened);
}

void Store::adopt(Connection& connection) {
    mDb = connection.db;
    mReadOnlyCause = connection.readOnlyCause;
    mReadOnlyCode = connection.readOnlyCode;
    mReadsFileAsItStands = connection.asItStands;
    for (const auto& setup : mSetups) setup(mDb);
}

void Store::onEveryConnection(std::function<void(sqlite3*)> setup) {
    setup(mDb);
    mSetups.push_back(std::move(setup));
}

bool Store::reopen() {
    if (inTransaction()) return false;
    // A statement outside the idle ones belongs to someone who still steps or reads it.
    qsizetype statements = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(mDb, nullptr); s; s = sqlite3_next_stmt(mDb, s)) ++statements;
    qsizetype idle = mIdle.size();
    for (sqlite3_stmt* control : mControl) idle += control ? 1 : 0;
    if (statements > idle) return false;
    Connection opened;
    try {
        opened = open(mPath, mAccess);
    } catch (const StoreError&) {
        return false;  // the connection there is still the best to be had
    }
    finalizeIdleStatements();
    sqlite3_close(mDb);
    mHold = Hold::None;
    adopt(opened);
    return true;
}

void Store::reopenWhenWritten() {
    if (mReadsFileAsItStands && logHoldsPages(mPath)) reopen();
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
    char* message = nullptr;
    if (sqlite3_exec(mDb, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK) return;
    const QString why = message ? QString::fromUtf8(message) : lastError();
    sqlite3_free(message);
    throw StoreError(why, errorCode());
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
    return sqlite3_get_autocommit(mDb) == 0;
}

void Store::beginCall() {
    if (inTransaction()) return;
    reopenWhenWritten();
    control(Begin);
    mHold = Hold::CallRead;
}

void Store::endCall() {
    if (mHold == Hold::CallRead || mHold == Hold::CallWrite) endTransaction(Commit);
}

void Store::yieldLock() {
    endCall();
}

void Store::beforeWrite() {
    if (mHold != Hold::CallRead) return;
    endTransaction(Commit);
    control(BeginImmediate);
    mHold = Hold::CallWrite;
}

void Store::endTransaction(Control end) {
    mHold = Hold::None;
    // SQLite ends a transaction by itself on some failures; there is nothing left to end then.
    if (!inTransaction()) return;
    try {
        control(end);
    } catch (const StoreError&) {
        if (inTransaction()) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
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
    // A connection opened read-only stays so while it lives, whatever was mended since: the write
    // is tried on a connection opened now. SQLite would begin the write on the read-only one and fail
    // only at its first change, with what the write had prepared by then kept on that connection.
    if (!mReadOnlyCause.isEmpty()) {
        if (mAccess == Access::Write) reopen();
        if (!mReadOnlyCause.isEmpty())
            throw StoreError(QStringLiteral("cannot write the database %1: %2").arg(mPath, mReadOnlyCause),
                             mReadOnlyCode == 0 ? SQLITE_READONLY : mReadOnlyCode);
    }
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

Statement::Statement(Store& store, const QString& sql) : mStore(store), mSql(sql) {
    mStmt = store.takeStatement(sql);
    const QByteArray utf8 = mStmt ? QByteArray() : sql.toUtf8();
    if (!mStmt && sqlite3_prepare_v2(store.handle(), utf8.constData(), static_cast<int>(utf8.size()), &mStmt,
                                     nullptr) != SQLITE_OK)
        raise(QStringLiteral("prepare"));
    if (!sqlite3_stmt_readonly(mStmt)) {
        try {
            store.beforeWrite();
        } catch (const StoreError&) {
            sqlite3_finalize(mStmt);
            mStmt = nullptr;
            throw;
        }
    }
}

Statement::~Statement() {
    if (!mStmt) return;
    // Reset, it holds no lock and no value of this use.
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
    mStore.keepStatement(mSql, mStmt);
}

sqlite3_stmt* Store::takeStatement(const QString& sql) {
    if (mReadsFileAsItStands) reopenWhenWritten();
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
    static constexpr const char* kSql[kControls] = {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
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

void Statement::raise(const QString& what) const {
    throw StoreError(QStringLiteral("%1: %2").arg(what, mStore.lastError()), mStore.errorCode());
}

Statement& Statement::bind(int position, const QVariant& value) {
    int rc = SQLITE_OK;
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(mStmt, position);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(mStmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(mStmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(mStmt, position, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            if (value.isNull()) {
                rc = sqlite3_bind_null(mStmt, position);
                break;
            }
            const QString text = value.toString();
            rc = sqlite3_bind_text16(mStmt, position, text.utf16(), static_cast<int>(text.size() * 2),
                                     SQLITE_TRANSIENT);
        }
    }
    if (rc != SQLITE_OK) raise(QStringLiteral("bind %1").arg(position));
    return *this;
}

Statement& Statement::bindText(int position, QStringView text) {
    if (position < 1 || position > sqlite3_bind_parameter_count(mStmt))
        raise(QStringLiteral("bind %1").arg(position));
    // The rooms are made at once for every position: a room that moved would leave SQLite reading
    // where a text no longer is.
    if (mTextBytes.empty()) mTextBytes.resize(size_t(sqlite3_bind_parameter_count(mStmt)));
    std::string& bytes = mTextBytes[size_t(position - 1)];
    bytes.resize(size_t(text.size()));
    qsizetype i = 0;
    for (; i < text.size() && text[i].unicode() < 0x80; ++i) bytes[size_t(i)] = char(text[i].unicode());
    // std::string ends in a NUL of its own, so that an empty text is bound as a text.
    int rc = SQLITE_OK;
    if (i == text.size()) {
        rc = sqlite3_bind_text(mStmt, position, bytes.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
    } else {
        rc = sqlite3_bind_text16(mStmt, position, text.utf16(), static_cast<int>(text.size() * 2),
                                 SQLITE_STATIC);
    }
    if (rc != SQLITE_OK) raise(QStringLiteral("bind %1").arg(position));
    return *this;
}

Statement& Statement::bindInteger(int position, qint64 value) {
    if (sqlite3_bind_int64(mStmt, position, value) != SQLITE_OK)
        raise(QStringLiteral("bind %1").arg(position));
    return *this;
}

Statement& Statement::bindAll(const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(mStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    raise(QStringLiteral("step"));
}

void Statement::reset() {
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
}

void Statement::rewind() {
    sqlite3_reset(mStmt);
}

int Statement::columnCount() const {
    return sqlite3_column_count(mStmt);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(mStmt, column) == SQLITE_NULL;
}

bool Statement::isInteger(int column) const {
    return sqlite3_column_type(mStmt, column) == SQLITE_INTEGER;
}

QString Statement::text(int column) const {
    const auto* chars = static_cast<const char16_t*>(sqlite3_column_text16(mStmt, column));
    const int bytes = sqlite3_column_bytes16(mStmt, column);
    return chars ? QString::fromUtf16(chars, bytes / 2) : QString();
}

void Statement::readText(int column, QString& into) const {
    if (sqlite3_column_type(mStmt, column) == SQLITE_INTEGER) {
        std::array<char, 24> digits;
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       static_cast<long long>(sqlite3_column_int64(mStmt, column)));
        into = QLatin1StringView(digits.data(), end.ptr);
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
    const int size = sqlite3_column_bytes(mStmt, column);
    if (!bytes) {
        into.resize(0);
        return;
    }
    if (std::all_of(bytes, bytes + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        into = QLatin1StringView(bytes, size);
    else
        into = text(column);
}

qint64 Statement::integer(int column) const {
    return sqlite3_column_int64(mStmt, column);
}

QVariant Statement::value(int column) const {
    switch (sqlite3_column_type(mStmt, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant::fromValue(integer(column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(mStmt, column);
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(mStmt, column));
            return QByteArray(bytes, sqlite3_column_bytes(mStmt, column));
        }
        default:
            return text(column);
    }
}

namespace {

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
