#include "engine/Store.h"

#include <sqlite3.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cstdio>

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

// The statement of the seed's schema that creates one table, as the seed writes it.
QString seedCreateTable(const QString& seedDir, const QString& table) {
    const QRegularExpression create(QStringLiteral("CREATE\\s+TABLE\\s+%1\\s*\\([^;]*;").arg(table));
    for (const QString& name : seedFiles(seedDir)) {
        const QRegularExpressionMatch match = create.match(readSeedFile(QDir(seedDir).filePath(name)));
        if (match.hasMatch()) return match.captured(0);
    }
    throw StoreError(QStringLiteral("the seed in %1 does not create the table %2").arg(seedDir, table));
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
    store.execScript(seedCreateTable(seedDir, kStampTable));
    return QStringLiteral("added the table of form stamps (%1)").arg(kStampTable);
}

constexpr SchemaStep kSchemaSteps[] = {{1, addFormStamps}};
static_assert(kSchemaSteps[std::size(kSchemaSteps) - 1].version == kSchemaVersion);

int schemaVersion(Store& store) {
    return int(store.selectValue(QStringLiteral("PRAGMA user_version")).value_or(0).toLongLong());
}

void reportUpgrade(const QString& path, const QStringList& done) {
    if (done.isEmpty()) return;
    std::fprintf(stderr, "calvoro-devserver: upgraded the database %s to schema version %d: %s\n",
                 qUtf8Printable(path), kSchemaVersion, qUtf8Printable(done.join(QStringLiteral("; "))));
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

}  // namespace

QStringList upgradeSchema(Store& store, const QString& seedDir) {
    const int found = schemaVersion(store);
    if (found > kSchemaVersion)
        throw StoreError(
            QStringLiteral("the database %1 has schema version %2, which a newer server made; this server "
                           "knows versions up to %3")
                .arg(store.path())
                .arg(found)
                .arg(kSchemaVersion));
    if (found < kSchemaVersion && !store.readOnlyCause().isEmpty())
        throw StoreError(
            QStringLiteral("the database %1 has schema version %2 and needs an upgrade to version %3, "
                           "which cannot be written: %4")
                .arg(store.path())
                .arg(found)
                .arg(kSchemaVersion)
                .arg(store.readOnlyCause()),
            SQLITE_READONLY_DIRECTORY);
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
            stderr, "calvoro-devserver: serving the database %s read-only, since %s: nothing can be stored\n",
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(
            QStringLiteral("cannot read the database file %1: %2").arg(path, file.errorString()));
    if (file.read(kSqliteHeader.size()) != kSqliteHeader)
        throw StoreError(QStringLiteral("the file %1 is not an SQLite database").arg(path));
    file.close();
    Store store(path);
    reportUpgrade(path, upgradeSchema(store, seedDir));
    for (const QString& table : seedTables(seedDir))
        if (!store.hasTable(table) && (keepsStamps || table != kStampTable))
            throw StoreError(QStringLiteral("the database %1 lacks the table %2").arg(path, table));
}

Store::Store(const QString& path, Access opening) : mPath(path) {
    if (!QFileInfo(path).isFile())
        throw StoreError(QStringLiteral("the database file %1 does not exist").arg(path));
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        mReadOnlyCause = QStringLiteral("its folder %1 cannot be written in").arg(folder);
    const QByteArray name = QFile::encodeName(path);
    const bool writes = mReadOnlyCause.isEmpty() && opening == Access::ReadWrite;
    std::optional<StoreError> failure = connect(name, writes ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    // A database in WAL mode is read through its shared-memory index beside it, which SQLite cannot
    // make in a folder that cannot be written in. Without a write-ahead log beside it the whole
    // database is in its file, and that file cannot change while the folder stays so (any write of
    // a WAL database goes through the log, made in the folder): it is read as immutable then. With
    // a log beside it, another program may be writing, and reading the file alone would miss what
    // is in the log.
    if (failure && !mReadOnlyCause.isEmpty() && (failure->code & 0xff) == SQLITE_CANTOPEN &&
        !QFileInfo::exists(path + QStringLiteral("-wal")))
        failure =
            connect(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1",
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (failure) {
        const QString why = mReadOnlyCause.isEmpty()
                                ? failure->text
                                : QStringLiteral("%1 (%2)").arg(failure->text, mReadOnlyCause);
        throw StoreError(QStringLiteral("cannot open %1: %2").arg(path, why), failure->code);
    }
    // Readers beside a writer: a query's read that stays open between calls holds no store back. A
    // file that cannot switch (read-only, or on a file system without shared memory) keeps its
    // rollback journal and works as before.
    if (writes) sqlite3_exec(mDb, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
}

std::optional<StoreError> Store::connect(const QByteArray& name, int flags) {
    // A connection is used by the one thread that opened it: SQLite need not lock it at every call.
    if (sqlite3_open_v2(name.constData(), &mDb, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        StoreError failure(sqliteMessage(mDb), mDb ? sqlite3_extended_errcode(mDb) : SQLITE_NOMEM);
        sqlite3_close(mDb);
        mDb = nullptr;
        return failure;
    }
    sqlite3_busy_timeout(mDb, kBusyTimeoutMs);
    try {
        // Opening is lazy in SQLite: reading the schema is what finds a file that is no database.
        selectValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const StoreError& e) {
        finalizeIdleStatements();
        sqlite3_close(mDb);
        mDb = nullptr;
        return e;
    }
    return std::nullopt;
}

int Store::errorCode() const {
    const int code = sqlite3_extended_errcode(mDb);
    // The connection was opened read-only because of the folder: that is what the user must mend.
    if (!mReadOnlyCause.isEmpty() && (code & 0xff) == SQLITE_READONLY) return SQLITE_READONLY_DIRECTORY;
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
    // An empty text is bound as an empty text, never as NULL.
    static const char16_t kEmpty[] = u"";
    const void* chars = text.isEmpty() ? static_cast<const void*>(kEmpty) : text.utf16();
    if (sqlite3_bind_text16(mStmt, position, chars, static_cast<int>(text.size() * 2), SQLITE_STATIC) !=
        SQLITE_OK)
        raise(QStringLiteral("bind %1").arg(position));
    return *this;
}

Statement& Statement::bindUtf8(int position, const char* text, int bytes) {
    if (sqlite3_bind_text(mStmt, position, text, bytes, SQLITE_STATIC) != SQLITE_OK)
        raise(QStringLiteral("bind %1").arg(position));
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

void createDatabase(const QString& path, const QString& seedDir) {
    const QStringList names = seedFiles(seedDir);
    if (names.isEmpty()) throw StoreError(QStringLiteral("no seed SQL files in %1").arg(seedDir));
    // Built in a file of its own beside the target and taken into place whole only when nothing
    // stands there: a crash or a failed seed leaves no half-made database, and an existing file or
    // a link planted at the place is never written through or replaced.
    const platform::FileOutcome made = platform::createFileNew(path, [&](const QString& building) {
        try {
            runSeed(building, seedDir, names);
        } catch (const StoreError& e) {
            QFile::remove(building + QStringLiteral("-journal"));
            return e.text;
        }
        return QString();
    });
    if (!made) throw StoreError(QStringLiteral("%1 %2").arg(path, made.reason));
}

}  // namespace devserver
