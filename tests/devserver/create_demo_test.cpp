// The demo database is made beside its place and moved there whole, never over what stands there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/ServerProcess.h"
#include "engine/ServerProcessClient.h"
#include "engine/Store.h"
#include "support/RealConditions.h"

namespace {

QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Every row of every table and index, in the order of its key, each as one text.
QStringList everything(const QString& path) {
    devserver::Store store(path);
    QStringList all;
    QStringList tables;
    devserver::Statement names(store,
                               "SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master "
                               "ORDER BY name");
    while (names.step()) all << names.text(0);
    devserver::Statement list(store, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (list.step()) tables << list.text(0);
    for (const QString& table : tables) {
        devserver::Statement rows(store, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        while (rows.step()) {
            QStringList row{table};
            for (int column = 0; column < rows.columnCount(); ++column) row << rows.value(column).toString();
            all << row.join(QLatin1Char('|'));
        }
    }
    all << devserver::Store(path).selectValue("PRAGMA integrity_check")->toString();
    return all;
}

// Runs sql on the database at path in a child that is then killed, as a server is killed: in WAL
// mode its log and shared memory stay beside the file, holding what it wrote; with a rollback journal
// and a transaction left open (leftOpen, written in it), the journal does, holding the pages as they
// were before.
void writeAndBeKilled(const QString& path, const QString& journalMode, const QString& sql,
                      const QString& leftOpen = {}) {
    ASSERT_EQ(testsupport::runAndBeKilled([&] {
                  // Open when the kill comes: a connection closed would fold its log in and remove it.
                  auto* store = new devserver::Store(path);
                  store->execScript("PRAGMA journal_mode=" + journalMode +
                                    "; PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = 1; " + sql);
                  if (leftOpen.isEmpty()) return;
                  store->beginWrite();
                  store->execScript(leftOpen);
              }),
              QString());
    ASSERT_GT(QFileInfo(path + (journalMode == "WAL" ? "-wal" : "-journal")).size(), 0);
}

// What calvoro-devserver --create-demo --db path ends with, and what it says on standard error.
struct Ran {
    int status = -1;
    QString said;
};
Ran createDemo(const QString& path) {
    QProcess process;
    process.start(devserver::ServerProcessClient::programPath(), {"--create-demo", "--db", path});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// A second process that holds the database at path open, as a running server does, with a save in
// its log that is not folded into the file yet, until it is told to end; it then closes its
// connection as a server that ends does.
class HeldOpen {
  public:
    HeldOpen(const QString& path, const QString& save) {
        if (::pipe(mReady) != 0 || ::pipe(mEnd) != 0) return;
        std::fflush(nullptr);
        mChild = ::fork();
        if (mChild != 0) return;
        char ready = 'n';
        auto* store = new devserver::Store(path);
        try {
            store->execScript("PRAGMA wal_autocheckpoint = 0; " + save);
            ready = 'y';
        } catch (const devserver::StoreError&) {
        }
        (void)!::write(mReady[1], &ready, 1);
        char end = 0;
        (void)!::read(mEnd[0], &end, 1);
        delete store;
        ::_exit(0);
    }
    ~HeldOpen() { end(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // Whether the child holds the database open with its save in the log.
    bool ready() {
        char answer = 'n';
        return mChild > 0 && ::read(mReady[0], &answer, 1) == 1 && answer == 'y';
    }
    // Ends the child as a server ends, closing its connection; true when it ended well.
    bool end() {
        if (mChild <= 0) return false;
        (void)!::write(mEnd[1], "e", 1);
        int status = 0;
        while (::waitpid(mChild, &status, 0) < 0 && errno == EINTR) {
        }
        mChild = 0;
        for (int fd : {mReady[0], mReady[1], mEnd[0], mEnd[1]}) ::close(fd);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t mChild = -1;
    int mReady[2] = {-1, -1};
    int mEnd[2] = {-1, -1};
};

// Whether the database renamed away, given its name place back, holds label in every row of the
// labels' table: what its log beside place holds is taken in then.
bool holdsOnceNamedAgain(const QString& renamed, const QString& place, const QString& label) {
    return QFile::rename(renamed, place) &&
           devserver::Store(place)
                   .selectValue("SELECT count(*) FROM qxlmd301 WHERE labl <> ?1", {label})
                   ->toInt() == 0;
}

// A link at the database's place, whether it leads to a file or nowhere, is refused: nothing is made
// where it leads, the link stays, and nothing is left beside it.
TEST(CreateDemo, ALinkAtThePlaceIsRefusedAndNothingIsMadeWhereItLeads) {
    QTemporaryDir dir;
    const QString seed = dir.filePath("seed");
    ASSERT_TRUE(QDir().mkpath(seed));
    QFile sql(seed + "/1.sql");
    ASSERT_TRUE(sql.open(QIODevice::WriteOnly));
    sql.write("CREATE TABLE t(x);");
    sql.close();
    const QString other = dir.filePath("other.db");
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("another program's data");
    file.close();

    for (const QString& target : {other, dir.filePath("absent.db")}) {
        SCOPED_TRACE(target.toStdString());
        const QString place = dir.filePath("data/demo.db");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("data")));
        ASSERT_TRUE(QFile::link(target, place));
        try {
            devserver::createDatabase(place, seed);
            ADD_FAILURE() << "created through a link";
        } catch (const devserver::StoreError& e) {
            EXPECT_TRUE(e.text.contains("is a symbolic link")) << e.what();
        }
        EXPECT_TRUE(QFileInfo(place).isSymLink());
        EXPECT_EQ(QDir(dir.filePath("data"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{"demo.db"});
        QFile::remove(place);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "another program's data");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("absent.db")));

    devserver::createDatabase(dir.filePath("data/demo.db"), seed);
    EXPECT_TRUE(devserver::Store(dir.filePath("data/demo.db")).hasTable("t"));
    EXPECT_EQ(QDir(dir.filePath("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"demo.db"});
}

// A new database never takes in what an earlier one at its place left beside it: the log and shared
// memory of a killed server (its save), of another database of another page size, or a journal. The
// new one holds the seed and nothing else, and what was removed is said.
TEST(CreateDemo, WhatAnEarlierDatabaseLeftAtThePlaceIsRemovedNotReadIn) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.db");
    devserver::createDatabase(fresh);
    const QStringList seed = everything(fresh);
    ASSERT_GT(seed.size(), 100);

    struct Case {
        const char* what;
        std::function<void(const QString& place)> leave;
    };
    const QList<Case> cases = {
        {"a killed server's save",
         [](const QString& place) {
             devserver::createDatabase(place);
             writeAndBeKilled(place, "WAL",
                              "DELETE FROM qxlmd140; INSERT INTO zzstm001 VALUES "
                              "('tc','dem','f','2','7.0','b','dev',5)");
         }},
        {"another database of another page size",
         [&dir](const QString& place) {
             const QString other = dir.filePath("other.db");
             QFile::remove(other);
             QFile empty(other);
             ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
             empty.close();
             devserver::Store(other).execScript("PRAGMA page_size = 1024; CREATE TABLE qxlmd301(x)");
             writeAndBeKilled(other, "WAL", "INSERT INTO qxlmd301 VALUES (1)");
             ASSERT_TRUE(QFile::rename(other + "-wal", place + "-wal"));
             ASSERT_TRUE(QFile::rename(other + "-shm", place + "-shm"));
         }},
        {"the journal of a server killed in a save, in rollback mode", [](const QString& place) {
             devserver::createDatabase(place);
             writeAndBeKilled(place, "DELETE", "UPDATE qxlmd301 SET labl = 'saved'", "DELETE FROM qxlmd301");
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString place = dir.filePath("demo.db");
        c.leave(place);
        if (testing::Test::HasFatalFailure()) return;
        QFile::remove(place);  // to start again from the seed
        ASSERT_FALSE(listing(dir.path()).filter("demo.db-").isEmpty());

        testing::internal::CaptureStderr();
        devserver::createDatabase(place);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("removed what an earlier database at that place left"), std::string::npos)
            << said;
        EXPECT_NE(said.find("demo.db-"), std::string::npos) << said;
        const QStringList made = everything(place);
        const auto differ = std::mismatch(made.begin(), made.end(), seed.begin(), seed.end());
        EXPECT_TRUE(differ.first == made.end() && differ.second == seed.end())
            << "the new database differs from the seed first at: "
            << (differ.first == made.end() ? QString("its end") : differ.first->left(200)).toStdString();
        EXPECT_EQ(listing(dir.path()).filter("demo.db"), QStringList{"demo.db"});
        QFile::remove(place);
    }
}

// A log at the place that is a link or a folder is not removed, nor followed: the database is not made,
// and the refusal names it.
TEST(CreateDemo, ALinkOrFolderWhereALogWouldBeIsRefused) {
    QTemporaryDir dir;
    const QString place = dir.filePath("demo.db");
    const QString target = dir.filePath("kept");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a log");
    file.close();
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "folder");
        ASSERT_TRUE(link ? QFile::link(target, place + "-wal") : QDir().mkdir(place + "-shm"));
        try {
            devserver::createDatabase(place);
            ADD_FAILURE() << "made beside a planted log";
        } catch (const devserver::StoreError& e) {
            EXPECT_TRUE(e.text.contains(link ? "demo.db-wal is a symbolic link" : "demo.db-shm is a folder"))
                << e.what();
        }
        EXPECT_FALSE(QFileInfo::exists(place));
        QFile::remove(place + "-wal");
        QDir().rmdir(place + "-shm");
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not a log");
}

// The database renamed while a server still has it open: the log and shared memory beside the old
// name are that server's, and its log holds what it stored and has not folded into the file yet. They
// are never removed: the new database is refused, naming them, and what the server stored is still
// there once it has ended, in the renamed database given back its name.
TEST(CreateDemo, TheLogOfAServerThatStillRunsIsNeverRemoved) {
    QTemporaryDir dir;
    const QString place = dir.filePath("demo.db");
    const QString renamed = dir.filePath("old.db");
    devserver::createDatabase(place);
    HeldOpen server(place, "UPDATE qxlmd301 SET labl = 'stored by the server'");
    ASSERT_TRUE(server.ready());
    ASSERT_GT(QFileInfo(place + "-wal").size(), 0);
    ASSERT_TRUE(QFile::rename(place, renamed));

    const Ran refused = createDemo(place);
    EXPECT_EQ(refused.status, devserver::kExitStartFailed) << refused.said.toStdString();
    EXPECT_TRUE(refused.said.contains(place + "-wal, " + place + "-shm belong to a server that still runs"))
        << refused.said.toStdString();
    EXPECT_FALSE(refused.said.contains("removed")) << refused.said.toStdString();
    EXPECT_EQ(listing(dir.path()), (QStringList{"demo.db-shm", "demo.db-wal", "old.db"}));

    ASSERT_TRUE(server.end());
    EXPECT_TRUE(holdsOnceNamedAgain(renamed, place, "stored by the server"));
}

// A connection of the process that makes the database holds them alike: they are refused, and
// the connection keeps what it stored.
TEST(CreateDemo, TheLogOfAConnectionOfThisProcessIsNeverRemoved) {
    QTemporaryDir dir;
    const QString place = dir.filePath("demo.db");
    const QString renamed = dir.filePath("old.db");
    devserver::createDatabase(place);
    {
        devserver::Store own(place);
        own.execScript("PRAGMA wal_autocheckpoint = 0; UPDATE qxlmd301 SET labl = 'stored here'");
        ASSERT_TRUE(QFile::rename(place, renamed));
        try {
            devserver::createDatabase(place);
            ADD_FAILURE() << "made beside a log in use";
        } catch (const devserver::StoreError& e) {
            EXPECT_TRUE(e.text.contains("belong to a server that still runs")) << e.what();
        }
        EXPECT_EQ(own.exec("UPDATE qxlmd301 SET labl = 'stored here again'"),
                  own.selectValue("SELECT count(*) FROM qxlmd301")->toInt());
    }
    EXPECT_TRUE(holdsOnceNamedAgain(renamed, place, "stored here again"));
}

// A disk with room for the seed's log but not for folding it into the file, or with no room even for
// the log, ends the making with a failure that names the full disk, and leaves nothing at the place
// or beside it; a disk with room makes the whole seeded database. The sizes are counted in the size
// of the demo database, so that they hold as the seed grows.
TEST(CreateDemo, OnAFullDiskNothingIsLeftAndTheDiskIsNamed) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.db");
    devserver::createDatabase(fresh);
    const QStringList seed = everything(fresh);
    const qint64 databaseSize = QFileInfo(fresh).size();

    struct Case {
        const char* what;
        double sizes;  // of the file system, in sizes of the database
        bool fits;
    };
    const Case cases[] = {{"no room for the log", 1.0, false},
                          {"room for the log, not for the fold", 1.35, false},
                          {"room for the log, not for the fold", 1.7, false},
                          {"room for the log, not for the fold", 1.95, false},
                          {"room for both", 3, true},
                          {"room to spare", 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 (%2 database sizes)").arg(c.what).arg(c.sizes).toStdString());
        testsupport::SmallFileSystem disk(qint64(std::ceil(c.sizes * double(databaseSize))));
        if (!disk.skipped().isEmpty()) GTEST_SKIP() << disk.skipped().toStdString();
        const QString place = disk.filePath("demo.db");
        const Ran ran = createDemo(place);
        if (c.fits) {
            EXPECT_EQ(ran.status, devserver::kExitOk) << ran.said.toStdString();
            EXPECT_EQ(listing(disk.path()), QStringList{"demo.db"});
            if (QFileInfo::exists(place)) {
                EXPECT_EQ(everything(place), seed);
            }
            continue;
        }
        EXPECT_EQ(ran.status, devserver::kExitStartFailed) << ran.said.toStdString();
        EXPECT_TRUE(ran.said.contains("the disk that holds " + disk.path() + " is full"))
            << ran.said.toStdString();
        EXPECT_EQ(listing(disk.path()), QStringList{});
    }
}

}  // namespace
