#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CreateDemo.h"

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

// What identifies a file as it stands: it is the same file, unchanged, while they stay the same. A file
// rewritten in place may be given its size and modification time back (touch sets any time); its
// change time, which every write and every change of its mode sets to the clock, no user can set back.
struct FileState {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileState&) const = default;
};
// The state of the file at path, or nullopt when it cannot be looked at (Store.cpp).
std::optional<FileState> fileStateOf(const QString& path);

// How long a statement waits for another program's lock on the database before it fails as locked.
constexpr int kBusyTimeoutMs = 5000;

class Store {
  public:
    // What a connection is for: the server's own, which writes, or a reader beside it that never
    // writes (the query cursors'), opened read-only and never opened again for writing.
    enum class Access { Write, Read };

    // Opens an existing database file; throws StoreError when it is missing, cannot be reached (a
    // folder on its path that this user cannot search), is not a database, or cannot be opened,
    // naming why in words (a folder that cannot be written in, a full disk). It changes nothing in
    // the file: the switch to the write-ahead log is upgradeSchema's.
    //
    // When a connection is read-only, when it is opened again and when a file may be read as it stands
    // is decided here, in one place that every read and write goes through (Store.cpp):
    // - Where the database can be read but not written it is opened read-only, and readOnlyCause says
    //   why: the file cannot be written, or its log (-wal) or its shared-memory index (-shm) beside it,
    //   its folder cannot be written in, or the disk is full.
    // - A database whose rollback journal (-journal) holds a transaction that its writer left unfinished
    //   is refused, naming the journal, where this user cannot roll it back.
    // - A database in WAL mode is read through a shared-memory index beside it that a read-only folder
    //   or a full disk does not let SQLite make. With no log (-wal) that holds pages beside it the whole
    //   database is in its file, which is then opened immutable (read as it stands, with no lock and
    //   nothing made beside it) — but only while it stands: every call, and every statement outside a
    //   transaction, first looks whether the file was replaced or changed, or a log holds pages, and
    //   reads afresh then.
    // - Every write on a read-only connection of Access::Write, whatever statement makes it, opens the
    //   database again first, so that a file or folder made writable, or a disk given room, during the
    //   run takes the write (a log or a shared-memory index beside it made writable too); where the
    //   cause is still there the write is refused for it.
    // - Where the connection is closed before the database is opened again (it holds a read-only
    //   shared-memory index) and the database cannot be opened at all then (moved away, unreadable), the
    //   store holds no connection: every later read or write opens it again first, and is refused for
    //   why, naming the file and what to do, while it still cannot be opened.
    explicit Store(const QString& path, Access access = Access::Write);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const QString& path() const { return mPath; }
    // The connection, which changes when the database is opened again: keep nothing of it beyond a
    // call, and set it up through onEveryConnection. Where the store holds none, the database is
    // opened again first; throws StoreError while it cannot be. Never null.
    sqlite3* openedHandle() { return mDb ? mDb : openAgain(); }
    // The connection as it stands, null where the store holds none; opens nothing and never throws,
    // for whoever only looks at which connection there is (a watch taking its hooks off at its end).
    sqlite3* handleIfOpen() const { return mDb; }
    // Runs setup on the connection now and on every connection opened in its place later (SQL
    // functions, settings of the connection).
    void onEveryConnection(std::function<void(sqlite3*)> setup);

    // Runs fixed SQL (one or more statements) that carries no outside value, such as the seed's, each
    // statement under the connection's policy as a Statement is: a write through beforeWrite, a read
    // through beforeRead. A transaction is begun and ended only through beginWrite, commitWrite,
    // rollbackWrite and writeAsOne: a statement that begins or ends one is refused, here and in a
    // Statement, so that the store always knows what it holds.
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
    // Runs the writes of work as one: all of them stored, or, when one fails, none of them, whatever
    // transaction is open around them. The failure is thrown on.
    void writeAsOne(const std::function<void()>& work);
    // The same, where work also answers whether its writes are kept: answered false, they are taken
    // back as on a failure, and writeAsOneIf answers false.
    bool writeAsOneIf(const std::function<bool()>& work);

    QString lastError() const;
    // Why the database is open read-only, or empty when it is open for writing.
    const QString& readOnlyCause() const { return mReadOnlyCause; }
    // The file or files of the database that cannot be written when that is why it is open read-only
    // (the file itself, its log, its shared-memory index), or empty.
    const QStringList& readOnlyFiles() const { return mReadOnlyFiles; }

  private:
    friend class Statement;
    // Statements outlive their use: a finished one waits here, reset, for the next use of its SQL
    // text, so that the look-ups a load makes thousands of times are prepared once. The number kept
    // is bounded, so that SQL texts made from queries cannot grow it without end.
    static constexpr qsizetype kMaxIdleStatements = 256;
    sqlite3_stmt* takeStatement(const QString& sql);
    void keepStatement(const QString& sql, sqlite3_stmt* statement);
    void finalizeIdleStatements();
    // Begins or ends a transaction, or the save point of writeAsOne. Every call of the server does so
    // at least twice, and every send of a store once more: their statements are prepared once and
    // kept, instead of being read anew each time.
    enum Control { Begin, BeginImmediate, Commit, Rollback, SavePoint, Release, RollbackTo, kControls };
    void control(Control which);
    // Takes back what writeAsOne's work wrote, keeping the failure that is being thrown.
    void takeBackWrites(bool outermost);
    // Called before a statement runs outside a transaction, and at the start of a call: a connection
    // that reads the file as it stands is opened again once the file no longer stands as it was, and
    // one is opened where the store holds none.
    void beforeRead();
    // Called before a statement that writes is prepared, and before a write transaction: a read-only
    // connection is opened again, and takes the call's write lock when in a call. Throws the cause
    // when the database still cannot be written.
    void beforeWrite();
    // Opens a read-only connection again for a write (Access::Write only); throws the cause when the
    // database still cannot be written.
    void openForWriting();
    void endTransaction(Control end);
    // Opens the database again in place of the connection, when nothing of it is in use (no
    // transaction, no statement but the idle ones); true when it did. Where the connection holds the
    // shared-memory index as read-only, it is closed before the new one opens (Store.cpp).
    bool reopen();
    // A connection just opened, with why it cannot write (Store.cpp).
    struct Connection;
    static Connection open(const QString& path, Access access);
    // The connection that takes the place of one closed first: the database opened as the store opens
    // it, else read-only, with why it could not be opened otherwise. Where it cannot be opened at all,
    // the store is left with no connection and why is thrown.
    Connection openAfterClosing();
    // Opens the database again where the store holds no connection, and answers the new one; throws
    // why while it cannot be opened.
    sqlite3* openAgain();
    // Takes over a connection just opened, and sets it up.
    void adopt(Connection& connection);
    // SQLite's extended code of the last failure, told as its cause when the database is read-only
    // (the folder's, the disk's).
    int errorCode() const;

    enum class Hold { None, CallRead, CallWrite, Write };
    Hold mHold = Hold::None;
    QString mPath;
    Access mAccess;
    QString mReadOnlyCause;
    QStringList mReadOnlyFiles;
    int mReadOnlyCode = 0;  // what a write on the read-only connection fails as
    // The connection holds the process's shared-memory index of the database as read-only.
    bool mIndexReadOnly = false;
    // What the file was when an immutable connection was opened on it; it is read so while it stays so.
    std::optional<FileState> mImmutableFile;
    sqlite3* mDb = nullptr;
    std::vector<std::function<void(sqlite3*)>> mSetups;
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
    // blob and a null QVariant (or a null QString) as NULL. SQLite copies the value, so it serves for
    // values of any kind that need not outlive the call, as the statements run once with a list of
    // values bind them. A text of a statement run many times, in a loop of a load, goes through
    // bindText, which copies nothing and binds a null QString as an empty text.
    Statement& bind(int position, const QVariant& value);
    Statement& bindAll(const QVariantList& values);
    // A text bound without a copy of SQLite's, never as NULL. ASCII, the common case, goes as its bytes,
    // which the statement keeps for its position until it is bound again: the database holds its
    // texts in UTF-8, so SQLite converts nothing when the statement runs. Any other text goes as its
    // UTF-16, which must stay as it is until the statement is reset or bound again.
    Statement& bindText(int position, QStringView text);
    Statement& bindInteger(int position, qint64 value);
    // Steps to the next row: true while there is one, false when the statement is done.
    bool step();
    // Readies the statement to run again, with no value bound.
    void reset();
    // Readies it to run again with the values bound as they are, for a statement run once for each of
    // many keys that share their first values.
    void rewind();

    int columnCount() const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    QString text(int column) const;
    // A column's text read into a text that keeps its room from row to row. ASCII, the common case, is
    // widened from the bytes SQLite holds; any other text is SQLite's UTF-16 of it; a whole number is
    // written in decimal as SQLite would give it, without SQLite converting it in place; NULL is empty.
    void readText(int column, QString& into) const;
    qint64 integer(int column) const;
    QVariant value(int column) const;
    // For readers that take the values as SQLite holds them, without a copy.
    sqlite3_stmt* handle() const { return mStmt; }

  private:
    [[noreturn]] void raise(const QString& what) const;
    void prepare();
    Store& mStore;
    QString mSql;
    sqlite3_stmt* mStmt = nullptr;
    // The bytes of the ASCII texts bound, one room a position, made on the first such binding; each
    // keeps its capacity from one binding to the next.
    std::vector<std::string> mTextBytes;
};

// The version of the server's schema, kept in the database as PRAGMA user_version: 0 before the
// server kept form stamps, 1 with the table of form stamps, 2 with the index that leads the field
// join by sequ.
constexpr int kSchemaVersion = 2;

// Brings a database of an older schema version up to kSchemaVersion in place, and into WAL mode. It
// reads first, with no lock that a change needs: a database that is up to date and in WAL mode is left
// as it is, whoever writes it meanwhile. Only where there is something to change does it take the write
// lock, and under it reads the version again and makes sure the file is the server's own (the tables of
// seedDir), on the connection of store, before the steps add what is missing, keeping every row, in
// one transaction. Returns what it did, one line a step (nothing for a database that is up to date).
// Refuses, with StoreError and before it changes anything, a database of a newer version or of a
// negative one, another program's (one that lacks a table that no step still to come adds, but the
// table of stamps for a server that keeps none), one that needs an upgrade but is open read-only, and
// one that needs an upgrade while another program holds its write lock past the wait. A file that
// cannot be switched to WAL (another program holds its lock past the wait, or reads it, or the file
// system keeps no shared memory) is served in its rollback journal, which is said once a run on
// standard error.
QStringList upgradeSchema(Store& store, const QString& seedDir = QStringLiteral(":/seed"),
                          bool keepsStamps = true);
// Upgrades the database of store and writes what that did once to standard error, and that the
// database is served read-only and why, when it is.
void upgradeAndReport(Store& store, bool keepsStamps = true);

// Refuses, with the reason, a database that the server cannot serve: a missing or empty file, a file
// that is not an SQLite database, one of a newer or a negative schema version, or one that lacks a
// table that the seed of seedDir creates and no step of its upgrade adds (but the table of stamps for
// a server that keeps none). What it refuses it leaves as it was, to the byte, with nothing made beside
// it: every refusal is decided before the upgrade or the switch to the log changes anything, and the
// file is read without being opened for writing until it is known to be the server's own and of a
// version it can upgrade. A database of an older schema version is then upgraded in place, and what
// that did is written once to standard error. Throws StoreError.
void checkDatabase(const QString& path, const QString& seedDir = QStringLiteral(":/seed"),
                   bool keepsStamps = true);

}  // namespace devserver
