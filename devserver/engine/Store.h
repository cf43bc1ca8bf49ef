#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <array>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// The stand-in server's SQLite database. Every value that comes from a call reaches SQL as a bound
// parameter of a prepared statement; SQL texts are fixed texts of the server's own code.
namespace devserver {

struct StoreError : std::runtime_error {
    explicit StoreError(const QString& message, int sqliteCode = 0)
        : std::runtime_error(message.toStdString()), text(message), code(sqliteCode) {}
    QString text;
    int code = 0;  // SQLite's extended result code; 0 for a failure of the server's own checks
};

// What a failed statement ran into, as far as a user can mend it: the database file or its folder
// cannot be written, the disk is full, another program held the database locked for longer than the
// wait, the database lacks a table or column the server uses, a check of a table refused a value, or
// anything else.
enum class StoreFailure {
    ReadOnlyFile,
    ReadOnlyFolder,
    NoSpace,
    Locked,
    MissingTableOrColumn,
    Constraint,
    Other
};
StoreFailure storeFailureOf(const StoreError& error);

// How long a statement waits for another program's lock on the database before it fails as locked.
constexpr int kBusyTimeoutMs = 5000;

class Store {
  public:
    // Opens an existing database file; throws StoreError when it is missing or not a database. A
    // database whose folder cannot be written in is opened read-only: it serves every read, and every
    // write fails as a read-only folder. A connection that only reads beside another is opened
    // ReadOnly: SQLite then refuses any write through it.
    enum class Access { ReadWrite, ReadOnly };
    explicit Store(const QString& path, Access opening = Access::ReadWrite);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const QString& path() const { return mPath; }
    sqlite3* handle() const { return mDb; }

    // Runs fixed SQL (one or more statements) that carries no outside value.
    void execScript(const QString& sql);
    // Runs one statement with its values bound, and returns the number of rows it changed.
    int exec(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or nullopt when there is no row.
    std::optional<QVariant> selectValue(const QString& sql, const QVariantList& values = {});
    bool hasTable(const QString& name);
    bool inTransaction() const;

    // The locks of one call. SQLite takes and drops its shared lock, and looks for a journal left by
    // a crash, at every statement outside a transaction; a call reads inside one read transaction
    // instead. A write in the call leaves the read and takes the write lock at once (BEGIN IMMEDIATE),
    // since a read lock that is raised to a write lock fails at once when another editor writes.
    // beginCall opens the read unless a transaction is open; endCall commits what the call opened and
    // leaves the connection's write transaction open.
    void beginCall();
    void endCall();
    // Ends what the call holds before it waits on a person, so that other editors may write meanwhile;
    // what the call reads afterwards it reads afresh, statement by statement.
    void yieldLock();
    // The connection's write transaction, which may span calls: begun at once for writing (taking over
    // a call's read or write), ended by commitWrite or rollbackWrite.
    void beginWrite();
    void commitWrite();
    void rollbackWrite();
    bool inWriteTransaction() const;

    QString lastError() const;
    // Why the database is open read-only, or empty when it is open for writing.
    const QString& readOnlyCause() const { return mReadOnlyCause; }

  private:
    friend class Statement;
    // Statements outlive their use: a finished one waits here, reset, for the next use of its SQL
    // text, so that the look-ups a load makes thousands of times are prepared once. The number kept
    // is bounded, so that SQL texts made from queries cannot grow it without end.
    static constexpr qsizetype kMaxIdleStatements = 256;
    sqlite3_stmt* takeStatement(const QString& sql);
    void keepStatement(const QString& sql, sqlite3_stmt* statement);
    void finalizeIdleStatements();
    // Begins or ends a transaction. Every call of the server does so at least twice: its statements
    // are prepared once and kept, instead of being read anew each time.
    enum Control { Begin, BeginImmediate, Commit, Rollback, kControls };
    void control(Control which);
    // Called before a statement that writes runs.
    void beforeWrite();
    void endTransaction(Control end);
    // Opens the connection with the given SQLite name and flags and reads the schema; on failure
    // closes it again and returns SQLite's message and code.
    std::optional<StoreError> connect(const QByteArray& name, int flags);
    // SQLite's extended code of the last failure, told as the folder's when that is why the
    // database is read-only.
    int errorCode() const;

    enum class Hold { None, CallRead, CallWrite, Write };
    Hold mHold = Hold::None;
    QString mPath;
    QString mReadOnlyCause;
    sqlite3* mDb = nullptr;
    QHash<QString, sqlite3_stmt*> mIdle;
    std::array<sqlite3_stmt*, kControls> mControl{};
};

// One prepared statement. Values are bound by position (1-based) and read by column (0-based).
class Statement {
  public:
    Statement(Store& store, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds a QString as text, a whole number as an integer, a double as a real, a QByteArray as a
    // blob and a null QVariant as NULL.
    Statement& bind(int position, const QVariant& value);
    Statement& bindAll(const QVariantList& values);
    // A text or a whole number bound without a copy: the text must stay as it is until the statement
    // is reset or bound again.
    Statement& bindText(int position, QStringView text);
    Statement& bindInteger(int position, qint64 value);
    // The same for a text in UTF-8.
    Statement& bindUtf8(int position, const char* text, int bytes);
    // Steps to the next row: true while there is one, false when the statement is done.
    bool step();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    QString text(int column) const;
    qint64 integer(int column) const;
    QVariant value(int column) const;
    // For readers that take the values as SQLite holds them, without a copy.
    sqlite3_stmt* handle() const { return mStmt; }

  private:
    [[noreturn]] void raise(const QString& what) const;
    Store& mStore;
    QString mSql;
    sqlite3_stmt* mStmt = nullptr;
};

// The version of the server's schema, kept in the database as PRAGMA user_version: 0 before the
// server kept form stamps, 1 with the table of form stamps.
constexpr int kSchemaVersion = 1;

// Brings a database of an older schema version up to kSchemaVersion in place: each step adds what is
// missing in one transaction of its own and keeps every row. Returns what it did, one line a step
// (nothing for a database that is up to date). Refuses, with StoreError, a database of a newer version.
QStringList upgradeSchema(Store& store, const QString& seedDir = QStringLiteral(":/seed"));
// Upgrades the database of store and writes what that did once to standard error, and that the
// database is served read-only and why, when it is.
void upgradeAndReport(Store& store);

// Refuses, with the reason, a database that the server cannot serve: a missing or empty file, a file
// that is not an SQLite database, one of a newer schema version, or one that lacks a table that the
// seed of seedDir creates (but the table of stamps for a server that keeps none). A database of an
// older schema version is upgraded in place first, and what that did is written once to standard
// error. Throws StoreError.
void checkDatabase(const QString& path, const QString& seedDir = QStringLiteral(":/seed"),
                   bool keepsStamps = true);

// Creates a new database at path from the *.sql files of seedDir, run in file-name order inside one
// transaction. Refuses an existing path; on any failure nothing is left at path. Throws StoreError.
void createDatabase(const QString& path, const QString& seedDir = QStringLiteral(":/seed"));

}  // namespace devserver
