#pragma once
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// The stand-in server's SQLite database. Every value that comes from a call reaches SQL as a bound
// parameter of a prepared statement; SQL texts are fixed texts of the server's own code.
namespace devserver {

struct StoreError : std::runtime_error {
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

class Store {
  public:
    // Opens an existing database file; throws StoreError when it is missing or not a database.
    explicit Store(const QString& path);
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

  private:
    friend class Statement;
    // Statements outlive their use: a finished one waits here, reset, for the next use of its SQL
    // text, so that the look-ups a load makes thousands of times are prepared once. The number kept
    // is bounded, so that SQL texts made from queries cannot grow it without end.
    static constexpr qsizetype kMaxIdleStatements = 256;
    sqlite3_stmt* takeStatement(const QString& sql);
    void keepStatement(const QString& sql, sqlite3_stmt* statement);
    void finalizeIdleStatements();
    // Called before a statement that writes runs.
    void beforeWrite();
    void endTransaction(const char* sql);

    enum class Hold { None, CallRead, CallWrite, Write };
    Hold mHold = Hold::None;
    QString mPath;
    sqlite3* mDb = nullptr;
    QHash<QString, sqlite3_stmt*> mIdle;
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

// Refuses, with the reason, a database that the server cannot serve: a missing or empty file, a file
// that is not an SQLite database, or one that lacks a table that the seed of seedDir creates. Only
// reads the file. Throws StoreError.
void checkDatabase(const QString& path, const QString& seedDir = QStringLiteral(":/seed"));

// Creates a new database at path from the *.sql files of seedDir, run in file-name order inside one
// transaction. Refuses an existing path; on any failure nothing is left at path. Throws StoreError.
void createDatabase(const QString& path, const QString& seedDir = QStringLiteral(":/seed"));

}  // namespace devserver
