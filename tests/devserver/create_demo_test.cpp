// The demo database is made beside its place and moved there whole, never over what stands there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/ServerProcess.h"
#include "engine/ServerProcessClient.h"
#include "engine/Store.h"
#include "platform/AutomationWire.h"
#include "support/RealConditions.h"

namespace {

QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The files that --create-demo said it moved aside, each "leftover as moved-aside name", by leftover.
QMap<QString, QString> movedAside(const QString& said) {
    QMap<QString, QString> moved;
    static const QRegularExpression pair(QStringLiteral("(/\\S+) as (/\\S+?)[,.]?(?=\\s)"));
    for (auto match = pair.globalMatch(said); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        moved.insert(found.captured(1), found.captured(2));
    }
    return moved;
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
// new one holds the seed and nothing else; what was left is moved aside whole, never removed (the
// earlier database may have been renamed to keep it), and each file moved is named with its new name.
TEST(CreateDemo, WhatAnEarlierDatabaseLeftAtThePlaceIsMovedAsideNotReadIn) {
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
        const QStringList left = listing(dir.path()).filter("demo.db-");
        ASSERT_FALSE(left.isEmpty());
        QMap<QString, QByteArray> leftBytes;
        for (const QString& name : left) leftBytes.insert(dir.filePath(name), bytesOf(dir.filePath(name)));

        testing::internal::CaptureStderr();
        devserver::createDatabase(place);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("moved aside what an earlier database at that place left"), std::string::npos)
            << said;
        const QMap<QString, QString> moved = movedAside(QString::fromStdString(said));
        EXPECT_EQ(moved.keys(), leftBytes.keys()) << said;
        QStringList asideNames;
        for (auto aside = moved.cbegin(); aside != moved.cend(); ++aside) {
            asideNames << QFileInfo(aside.value()).fileName();
            EXPECT_TRUE(asideNames.last().startsWith(QFileInfo(aside.key()).fileName() + ".left-"))
                << aside.value().toStdString();
            EXPECT_EQ(bytesOf(aside.value()), leftBytes.value(aside.key())) << aside.value().toStdString();
        }
        const QStringList made = everything(place);
        const auto differ = std::mismatch(made.begin(), made.end(), seed.begin(), seed.end());
        EXPECT_TRUE(differ.first == made.end() && differ.second == seed.end())
            << "the new database differs from the seed first at: "
            << (differ.first == made.end() ? QString("its end") : differ.first->left(200)).toStdString();
        asideNames.sort();
        EXPECT_EQ(listing(dir.path()).filter("demo.db"), QStringList{"demo.db"} + asideNames);
        QFile::remove(place);
        for (const QString& aside : moved) QFile::remove(aside);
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

// A killed server's saves, in the log beside a database that the user renamed to keep it, outlive the
// making of a new database at the old name, and are taken back as docs/demo-database.md says: the moved-aside
// log given the renamed database's name followed by -wal beside it, and the database opened once by
// the server, as the editor opens it. The journal of a save cut short in rollback mode is taken back
// alike, as NAME-journal, and undoes that save. Without them the renamed file lacks the saves.
TEST(CreateDemo, AKilledServersSavesAreTakenBackAsTheReadmeSays) {
    struct Case {
        const char* what;
        QString mode;
        QString sql;
        QString suffix;
        QString leftOpen;  // a write of a transaction that the kill cuts short
    };
    const Case cases[] = {{"a save in the log", "WAL", "UPDATE qxlmd301 SET labl = 'saved'", "-wal", {}},
                          {"a save cut short, in the journal", "DELETE", "UPDATE qxlmd301 SET labl = 'saved'",
                           "-journal", "DELETE FROM qxlmd301"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString place = dir.filePath("demo.db");
        const QString kept = dir.filePath("kept.db");
        devserver::createDatabase(place);
        const int labels = devserver::Store(place).selectValue("SELECT count(*) FROM qxlmd301")->toInt();
        ASSERT_GT(labels, 0);
        writeAndBeKilled(place, c.mode, c.sql, c.leftOpen);
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(QFile::rename(place, kept));  // to keep it

        const Ran ran = createDemo(place);
        ASSERT_EQ(ran.status, devserver::kExitOk) << ran.said.toStdString();
        const QString aside = movedAside(ran.said).value(place + c.suffix);
        ASSERT_FALSE(aside.isEmpty()) << ran.said.toStdString();
        EXPECT_TRUE(ran.said.contains("rename the log to kept.db-wal, or the journal to kept.db-journal"))
            << ran.said.toStdString();
        {
            // The renamed file read alone, in a copy: the save is not in it.
            QTemporaryDir alone;
            ASSERT_TRUE(QFile::copy(kept, alone.filePath("kept.db")));
            bool whole = false;
            try {
                devserver::Store copy(alone.filePath("kept.db"));
                whole =
                    copy.selectValue("PRAGMA integrity_check")->toString() == "ok" &&
                    copy.selectValue("SELECT count(*) FROM qxlmd301 WHERE labl = 'saved'")->toInt() == labels;
            } catch (const devserver::StoreError&) {
            }
            EXPECT_FALSE(whole) << "the renamed file holds the save without its log";
        }

        // The steps of docs/demo-database.md: the log beside the renamed database under its name, and it
        // opened once.
        ASSERT_TRUE(QFile::rename(aside, kept + c.suffix));
        devserver::ServerProcessClient server;
        ASSERT_TRUE(server.start({"--db", kept, "--headless"}));
        EXPECT_EQ(server.request(wire::Request::quit()), wire::Reply::accepted());
        ASSERT_TRUE(server.waitForEnd());
        EXPECT_EQ(server.process().exitCode(), devserver::kExitOk)
            << server.process().readAllStandardError().toStdString();

        devserver::Store taken(kept);
        EXPECT_EQ(taken.selectValue("PRAGMA integrity_check")->toString(), "ok");
        EXPECT_EQ(taken.selectValue("SELECT count(*) FROM qxlmd301")->toInt(), labels);
        EXPECT_EQ(taken.selectValue("SELECT count(*) FROM qxlmd301 WHERE labl = 'saved'")->toInt(), labels);
        EXPECT_EQ(devserver::Store(place)
                      .selectValue("SELECT count(*) FROM qxlmd301 WHERE labl = 'saved'")
                      ->toInt(),
                  0)
            << "the new database holds the seed";
    }
}

// A moved-aside log never takes a name where something stands, a link included: it takes the next
// free one, and what stood there is left as it was.
TEST(CreateDemo, AMovedAsideLogTakesAFreeName) {
    QTemporaryDir dir;
    const QString place = dir.filePath("demo.db");
    QFile log(place + "-wal");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("the log of a database renamed away");
    log.close();
    const qint64 written = 1800000000;  // when the log was last written, which its new name tells
    const struct timeval times[2] = {{written, 0}, {written, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(place + "-wal").constData(), times), 0);
    const QString taken =
        place + "-wal.left-" + QDateTime::fromSecsSinceEpoch(written).toString("yyyy-MM-dd'T'HH-mm-ss");
    QFile earlier(taken);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("moved aside before");
    earlier.close();
    ASSERT_TRUE(QFile::link(dir.filePath("absent"), taken + ".2"));

    testing::internal::CaptureStderr();
    devserver::createDatabase(place);
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(movedAside(said).value(place + "-wal"), taken + ".3") << said.toStdString();
    EXPECT_EQ(bytesOf(taken + ".3"), "the log of a database renamed away");
    EXPECT_EQ(bytesOf(taken), "moved aside before");
    EXPECT_TRUE(QFileInfo(taken + ".2").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("absent")));
    EXPECT_FALSE(QFileInfo::exists(place + "-wal"));
}

// An ordinary user whose --create-demo cannot make the file is told which folder is at fault and the
// permission it lacks there, as the server tells it for the same path, and nothing is made.
TEST(CreateDemo, APlaceTheUserMayNotWriteInOrReachIsNamedWithTheFolder) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir room;
    QString why;
    const QString program =
        testsupport::programForNobody(devserver::ServerProcessClient::programPath(), room, why);
    if (program.isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir temporary;
    ::chmod(QFile::encodeName(temporary.path()).constData(), 0755);
    const QString closed = temporary.filePath("closed");
    const QString data = temporary.filePath("data");

    struct Case {
        const char* what;
        QString folder;  // root's, of this mode
        mode_t mode;
        QString place;
        QString said;
    };
    const Case cases[] = {{"a folder it may not write in", data, 0755, data + "/demo.db",
                           data + "/demo.db cannot be made: its folder " + data + " cannot be written in"},
                          {"a folder on the way it may not search", closed, 0700, closed + "/data/demo.db",
                           "this user may not search the folder " + closed + " on its path"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.place).absolutePath()));
        ::chmod(QFile::encodeName(c.folder).constData(), c.mode);
        QProcess process;
        if (const QString why = testsupport::startAsNobody(process, temporary.path()); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        process.start(program, {"--create-demo", "--db", c.place});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString said = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), devserver::kExitStartFailed) << said.toStdString();
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_TRUE(said.contains("nothing was made")) << said.toStdString();
        ::chmod(QFile::encodeName(c.folder).constData(), 0755);
        EXPECT_EQ(listing(QFileInfo(c.place).absolutePath()), QStringList{});
    }
}

}  // namespace
