#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/program_run.h"
#include "engine/Store.h"
#include "platform/ExitCodes.h"
#include "support/RealConditions.h"

// What a start locks, and the one way a transaction is run: met with a real second process that holds
// the database, the real server and editor programs, and an unprivileged user.
using devserver::Store;
using devserver::StoreError;

namespace {

// Another program on the database: a process of its own that runs sql on its own connection and keeps
// what that took (a read, or the write lock) until it is let go. Told to, it runs then on the same
// connection first, and keeps what that took.
class OtherProgram {
  public:
    OtherProgram(const QString& path, const char* sql, const char* then = nullptr) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        mPid = ::fork();
        if (mPid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* db = nullptr;
            const bool held = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                              nullptr) == SQLITE_OK &&
                              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            if (::write(ready[1], held ? "y" : "n", 1) != 1) ::_exit(2);
            char byte = 0;
            if (then && ::read(release[0], &byte, 1) == 1) {
                const bool ran = sqlite3_exec(db, then, nullptr, nullptr, nullptr) == SQLITE_OK;
                if (::write(ready[1], ran ? "y" : "n", 1) != 1) ::_exit(2);
            }
            (void)::read(release[0], &byte, 1);  // the end of the pipe, when the test lets it go
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        mRelease = release[1];
        mReady = ready[0];
        char answer = 0;
        mHolds = mPid > 0 && ::read(mReady, &answer, 1) == 1 && answer == 'y';
    }
    ~OtherProgram() { letGo(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool holds() const { return mHolds; }
    // Runs then; true once it ran.
    bool runThen() {
        char answer = 0;
        return mPid > 0 && ::write(mRelease, "t", 1) == 1 && ::read(mReady, &answer, 1) == 1 && answer == 'y';
    }
    void letGo() {
        if (mPid <= 0) return;
        ::close(mRelease);
        ::close(mReady);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

  private:
    pid_t mPid = -1;
    int mRelease = -1;
    int mReady = -1;
    bool mHolds = false;
};

constexpr const char* kHoldsTheWriteLock = "BEGIN IMMEDIATE; UPDATE zz_server_settings SET value = value";
constexpr const char* kReads = "BEGIN; SELECT count(*) FROM qxlmd315";
constexpr const char* kCommitsAndReads = "COMMIT; BEGIN; SELECT count(*) FROM qxlmd315";

QString journalOf(const QString& path) {
    return Store(path).selectValue("PRAGMA journal_mode")->toString();
}

int versionOf(const QString& path) {
    return Store(path).selectValue("PRAGMA user_version")->toInt();
}

const QString kRollbackJournal = "keeps its rollback journal";

}  // namespace

// The real server starts on a database that another program holds, for each state the file is in. A
// file with nothing to change is served with no lock taken; one that needs an upgrade is refused,
// naming the lock and what to do, and left as it was; one that needs only the switch to WAL is served
// in its rollback journal, said once, and switched by a later start.
TEST(StartLock, AServerStartsBesideAnotherProgramAsFarAsItsFileAllows) {
    struct Case {
        const char* what;
        const char* prepare;  // the database's state, in SQL
        const char* other;    // what the other program holds
        int status;
        QStringList errors;  // "%db" is the database
        int version;         // as the start leaves it
        QString journal;
    };
    const QList<Case> cases = {
        {"up to date, in WAL mode, another program holding the write lock",
         "",
         kHoldsTheWriteLock,
         devserver::kExitOk,
         {},
         devserver::kSchemaVersion,
         "wal"},
        {"of an older version, another program holding the write lock",
         "DROP INDEX qxlmd308_sequ; PRAGMA user_version = 1",
         kHoldsTheWriteLock,
         devserver::kExitStartFailed,
         {"the database %db has schema version 1 and needs an upgrade to version 2, but another program "
          "held a lock on it for longer than the wait of 5 s (database is locked)",
          "start again"},
         1,
         "wal"},
        {"in its rollback journal, another program holding the write lock",
         "PRAGMA journal_mode=DELETE",
         kHoldsTheWriteLock,
         devserver::kExitOk,
         {"the database %db " + kRollbackJournal, "locked"},
         devserver::kSchemaVersion,
         "delete"},
        {"in its rollback journal, another program reading it",
         "PRAGMA journal_mode=DELETE",
         kReads,
         devserver::kExitOk,
         {"the database %db " + kRollbackJournal},
         devserver::kSchemaVersion,
         "delete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const e2e::ProgramRun run;
        const QString path = run.database();
        if (*c.prepare) run.demo().exec(c.prepare);
        OtherProgram other(path, c.other);
        ASSERT_TRUE(other.holds());
        const e2e::Result started = run.run("calvoro-devserver", {"--db", path, "--headless"});
        ASSERT_TRUE(started.finished) << started.errors.toStdString();
        EXPECT_EQ(started.status, c.status) << started.errors.toStdString();
        for (QString text : c.errors) {
            text.replace("%db", path);
            EXPECT_TRUE(started.errors.contains(text)) << "no \"" << text.toStdString() << "\" in:\n"
                                                       << started.errors.toStdString();
        }
        EXPECT_LE(started.errors.count(kRollbackJournal), 1) << "said once";
        if (c.errors.isEmpty()) {
            EXPECT_EQ(started.errors, QString());
        }
        other.letGo();
        EXPECT_EQ(versionOf(path), c.version);
        EXPECT_EQ(journalOf(path), c.journal);

        // Once the other program is gone the next start makes what the first could not.
        const e2e::Result later = run.run("calvoro-devserver", {"--db", path, "--headless"});
        EXPECT_EQ(later.status, devserver::kExitOk) << later.errors.toStdString();
        EXPECT_FALSE(later.errors.contains(kRollbackJournal)) << later.errors.toStdString();
        EXPECT_EQ(versionOf(path), devserver::kSchemaVersion);
        EXPECT_EQ(journalOf(path), "wal");
    }
}

// An unattended run of the demo form while another program holds the database's write lock: the form
// opens, and its save waits for the lock and is refused naming it, with the status of a save not done.
TEST(StartLock, AnUnattendedRunBesideAnotherProgramsWriteOpensTheFormAndItsSaveNamesTheLock) {
    const e2e::ProgramRun run;
    const TestDatabase& db = run.demo();
    // A field off its place, which the run stores back.
    db.exec("UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2");
    const QStringList before = e2e::storedDesign(db);
    OtherProgram other(run.database(), kHoldsTheWriteLock);
    ASSERT_TRUE(other.holds());
    const e2e::Result result = run.calvoro("tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items");
    other.letGo();
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, kExitSaveNotDone) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains("locked")) << result.errors.toStdString();
    EXPECT_EQ(e2e::storedDesign(db), before);
}

namespace {

// What happens meanwhile: when the start first waits for a lock, another program runs what it was
// told (OtherProgram::runThen). What waits after that gives up after a short wait, as the server's
// own would after its 5 s: what it waits for is kept past any wait.
struct Meanwhile {
    OtherProgram* other = nullptr;
    sqlite3* db = nullptr;        // the start's connection
    bool atTheWriteLock = false;  // it happened while the start waited to begin its write
    bool happened = false;
    bool ran = false;  // what the other program was told to run
    static int busy(void* self, int count) {
        auto* meanwhile = static_cast<Meanwhile*>(self);
        if (meanwhile->happened) {
            if (count >= 20) return 0;
            ::usleep(10 * 1000);
            return 1;
        }
        meanwhile->happened = true;
        for (sqlite3_stmt* s = sqlite3_next_stmt(meanwhile->db, nullptr); s;
             s = sqlite3_next_stmt(meanwhile->db, s))
            if (sqlite3_stmt_busy(s) && std::strcmp(sqlite3_sql(s), "BEGIN IMMEDIATE") == 0)
                meanwhile->atTheWriteLock = true;
        meanwhile->ran = meanwhile->other->runThen();
        return meanwhile->ran ? 1 : 0;
    }
};

}  // namespace

// A start that finds, under the write lock, nothing to change ends its transaction with a rollback: in
// a rollback journal a commit, even of nothing, waits for every reader of the file. Met where a start
// meets it: it reads an older version, and by the time it holds the write lock another server has
// upgraded the file and reads it. The start is served, in its rollback journal since the reader keeps
// the switch out; a commit there would wait for the reader in vain and refuse the start.
TEST(StartLock, AStartThatFindsNothingToChangeUnderTheWriteLockWaitsForNoReader) {
    const e2e::ProgramRun run;
    const QString path = run.database();
    run.demo().exec("PRAGMA journal_mode=DELETE");
    run.demo().exec("DROP INDEX qxlmd308_sequ; PRAGMA user_version = 1");
    // The other server holds its upgrade in its transaction until the start waits for the lock; then
    // it commits it and reads.
    OtherProgram other(
        path,
        "BEGIN IMMEDIATE; CREATE UNIQUE INDEX qxlmd308_sequ ON qxlmd308 (sequ, clan, cpac, vers, "
        "rele, cust, cmod, cfrm); PRAGMA user_version = 2",
        kCommitsAndReads);
    ASSERT_TRUE(other.holds());

    Meanwhile meanwhile{.other = &other};
    QStringList did;
    QString refused;
    testing::internal::CaptureStderr();
    {
        Store store(path);
        store.onEveryConnection([&](sqlite3* db) {
            meanwhile.db = db;
            sqlite3_busy_handler(db, &Meanwhile::busy, &meanwhile);
        });
        try {
            did = devserver::upgradeSchema(store);
        } catch (const StoreError& e) {
            refused = e.text;
        }
    }
    const std::string said = testing::internal::GetCapturedStderr();
    other.letGo();
    ASSERT_TRUE(meanwhile.atTheWriteLock) << "the start did not wait for the other server's write lock";
    ASSERT_TRUE(meanwhile.ran) << "the other server did not commit and read";
    EXPECT_EQ(refused, QString());
    EXPECT_EQ(did, QStringList()) << "the other server upgraded it";
    EXPECT_NE(said.find(kRollbackJournal.toStdString()), std::string::npos) << said;
    EXPECT_EQ(versionOf(path), devserver::kSchemaVersion);
    EXPECT_EQ(journalOf(path), "delete");
}

// A statement that begins or ends a transaction is refused outside the store's own way, in a script
// and as a statement, and leaves no transaction open; what a script ran before it stands.
TEST(Transactions, AStatementThatBeginsOrEndsOneIsRefusedOutsideTheStore) {
    TestDatabase db;
    Store store(db.path());
    store.execScript("CREATE TABLE t(x)");
    for (const char* control :
         {"BEGIN IMMEDIATE", "begin", "COMMIT", "END TRANSACTION", "ROLLBACK", "SAVEPOINT s", "RELEASE s",
          "  -- a note\n /* and another */ BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(control);
        try {
            store.execScript(
                QStringLiteral("INSERT INTO t VALUES (1); %1; INSERT INTO t VALUES (2)").arg(control));
            ADD_FAILURE() << "a script ran it";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.text.contains("only through the store")) << e.text.toStdString();
        }
        EXPECT_THROW((void)devserver::Statement(store, control), StoreError);
        EXPECT_FALSE(store.inTransaction());
    }
    EXPECT_EQ(store.selectValue("SELECT group_concat(x) FROM t")->toString(), "1,1,1,1,1,1,1,1");
    // A trigger's body is no transaction of its own.
    EXPECT_NO_THROW(store.execScript("CREATE TRIGGER t_twice AFTER INSERT ON t BEGIN SELECT 1; END"));
}

// Writes run as one inside the store's transaction are taken back alone, when refused or failed, and
// the transaction goes on; outside one they are a transaction of their own.
TEST(Transactions, WritesRunAsOneAreTakenBackAloneAndTheTransactionGoesOn) {
    TestDatabase db;
    Store store(db.path());
    store.execScript("CREATE TABLE t(x)");
    const auto insert = [&store](int x) { store.exec("INSERT INTO t VALUES (?1)", {x}); };
    store.beginWrite();
    insert(1);
    EXPECT_FALSE(store.writeAsOneIf([&] {
        insert(2);
        return false;
    }));
    EXPECT_THROW(store.writeAsOne([&] {
        insert(3);
        store.exec("INSERT INTO no_such_table VALUES (1)");
    }),
                 StoreError);
    EXPECT_TRUE(store.writeAsOneIf([&] {
        store.writeAsOne([&] { insert(4); });
        return true;
    }));
    EXPECT_TRUE(store.inWriteTransaction());
    store.commitWrite();
    EXPECT_FALSE(store.inTransaction());
    EXPECT_FALSE(store.writeAsOneIf([&] {
        insert(5);
        return false;
    }));
    store.writeAsOne([&] { insert(6); });
    EXPECT_FALSE(store.inTransaction());
    EXPECT_EQ(Store(db.path()).selectValue("SELECT group_concat(x) FROM t")->toString(), "1,4,6");
}

// A script's write goes through the connection's policy: on a file its user cannot write it is refused
// naming the file, and once the file is made writable the same store writes it.
TEST(Transactions, AScriptsWriteIsRefusedForItsCauseAndStoresOnceMended) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir temporary;
    const QString folder = temporary.filePath("data");
    const QString path = folder + "/demo.db";
    ASSERT_TRUE(QDir().mkpath(folder));
    devserver::createDatabase(path);
    ASSERT_TRUE(testsupport::giveToNobody(folder));
    ::chmod(QFile::encodeName(temporary.path()).constData(), 0755);
    ::chmod(QFile::encodeName(path).constData(), 0444);
    const testsupport::AsNobody ran = testsupport::runAsNobody(folder, [&]() -> QString {
        Store store(path);
        const QString write = "INSERT INTO zz_server_settings (name, value) VALUES ('typed', 'kept')";
        try {
            store.execScript(write);
            return "written to a read-only file";
        } catch (const StoreError& e) {
            if (devserver::storeFailureOf(e) != devserver::StoreFailure::ReadOnlyFile ||
                !e.text.contains(path))
                return "refused as: " + e.text;
        }
        ::chmod(QFile::encodeName(path).constData(), 0644);
        try {
            store.execScript(write);
        } catch (const StoreError& e) {
            return "once mended: " + e.text;
        }
        return QString();
    });
    if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
    EXPECT_EQ(ran.failure, QString());
    EXPECT_EQ(Store(path)
                  .selectValue("SELECT value FROM zz_server_settings WHERE name = 'typed'")
                  .value_or(QVariant())
                  .toString(),
              "kept");
}
