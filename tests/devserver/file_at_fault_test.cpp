#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "engine/ControlLibrary.h"
#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "engine/Store.h"
#include "support/DatabaseFiles.h"
#include "support/RealConditions.h"

// The files beside a database that keep it from being written or read (its log, its shared-memory
// index, a journal left by a killed writer), named by the server as the file at fault, and a file
// rewritten in place told from the one that was read. Met as the user it binds: nobody, in a forked
// child; the writers killed by a real SIGKILL.
using devserver::Engine;
using devserver::Store;
using devserver::StoreError;

namespace {

using testsupport::DemoInAFolder;
using testsupport::filesOf;
using testsupport::setMode;

// Runs SQL on a connection of its own, outside the server's policy, as another program does.
void runSql(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    const std::string said = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << said;
}

// The server's engine as the editor meets it, started as the server starts.
class Server {
  public:
    explicit Server(const QString& path) {
        devserver::checkDatabase(path);
        mEngine =
            std::make_unique<Engine>(path, devserver::ServerOptions{.testMode = true, .headless = true});
    }
    // A new label, as the editor inserts it.
    devserver::CallOutcome insertLabel(const QString& label) {
        return mEngine->execute(
            devserver::library::kExtInt,
            QStringLiteral(R"(insert.qxlmd140("2","tc","%1",10,1,"7.0","b","dev","Mended","MENDED"))")
                .arg(label));
    }
    // Whether a label of the demo package with the description is found, as the editor looks it up.
    bool labelFound(const QString& description) {
        const devserver::CallOutcome found = mEngine->execute(
            devserver::library::kLabels, QStringLiteral("search.existing.labels(\"2\",\"tc\",%1,%2,0,0,0)")
                                             .arg(devserver::quoteText(description.leftJustified(70)),
                                                  devserver::quoteText(QString(17, ' '))));
        return found.zarnError == 0 && found.returnValue == "0" && found.returnCall.endsWith(",1)");
    }
    // The first label of a query that has more, as the editor's loads fetch a block of a query and
    // leave the rest for a later fetch.
    bool queryFetchesALabel() {
        const QString set =
            mEngine->execute(devserver::library::kSamMain, "am_open_object_set(\"qxlmd140\")").returnValue;
        const QString query =
            mEngine
                ->execute(
                    devserver::library::kSamMain,
                    QStringLiteral(R"(am_define_full_query(%1,"qxlmd140.clab","qxlmd140","",""))").arg(set))
                .returnValue;
        const devserver::CallOutcome fetched = mEngine->execute(
            devserver::library::kSamMain,
            QStringLiteral(R"(am_query_fetch(%1,%2,1,1,0,"%3"))").arg(set, query, QString(40, ' ')));
        return fetched.zarnError == 0 && fetched.returnValue == "1";
    }

  private:
    std::unique_ptr<Engine> mEngine;
};

int countOf(const QString& path, const QString& sql) {
    return Store(path).selectValue(sql)->toInt();
}

}  // namespace

// The three files of a database copied as a user copies them, the log holding a save that is not in
// the file yet: `cp` keeps the read-only mode of the log or of the shared-memory index, and the user
// makes only demo.db writable. The server starts and serves the database read-only, naming the file
// that cannot be written, and a save is refused for it. Once that file is writable, a save stores in
// the same run: the server's process lets go of the index it took read-only (a query's cursor, still
// open on a block of rows, included) and takes it anew.
TEST(FileAtFault, AReadOnlyLogOrIndexBesideAWritableFileIsNamedAndASaveStoresOnceItIsWritable) {
    struct Case {
        const char* what;
        QStringList readOnly;  // beside the file
    };
    const QList<Case> cases = {
        {"a read-only log", {"-wal"}},
        {"a read-only shared-memory index", {"-shm"}},
        {"a read-only log and index", {"-wal", "-shm"}},
    };
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DemoInAFolder demo;
        const QString& path = demo.path;
        ASSERT_EQ(testsupport::leaveALabelInTheLog(path), QString());
        ASSERT_TRUE(testsupport::giveToNobody(demo.folder));
        for (const QString& beside : c.readOnly) setMode(path + beside, 0444);

        const testsupport::AsNobody ran = testsupport::runAsNobody(demo.folder, [&]() -> QString {
            QStringList failed;
            {
                testing::internal::CaptureStderr();
                std::unique_ptr<Server> server;
                try {
                    server = std::make_unique<Server>(path);
                } catch (const StoreError& e) {
                    testing::internal::GetCapturedStderr();
                    return "the start was refused: " + e.text;
                }
                const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
                if (!said.contains("read-only, since")) failed << "not said to be read-only: " + said;
                for (const QString& beside : c.readOnly)
                    if (!said.contains(path + beside + " ") && !said.contains(path + beside + ","))
                        failed << "the start did not name " + beside + ": " + said;
                if (!server->labelFound(testsupport::kLabelInTheLog)) failed << "the log's save was not read";
                if (!server->queryFetchesALabel()) failed << "a query fetched no label";
                testing::internal::CaptureStderr();  // what the server says of the refused saves
                const devserver::CallOutcome refused = server->insertLabel("tcdem001.mended");
                if (refused.zarnError != platform::server_error::kStoreReadOnlyFile)
                    failed << QStringLiteral("a save before the mend answered %1").arg(refused.zarnError);
                for (const QString& beside : c.readOnly)
                    if (!refused.returnValue.contains(path + beside))
                        failed << "the refusal did not name " + beside + ": " + refused.returnValue;
                for (const QString& beside : c.readOnly) setMode(path + beside, 0644);
                const devserver::CallOutcome mended = server->insertLabel("tcdem001.mended");
                if (mended.zarnError != 0)
                    failed << QStringLiteral("a save once mended answered %1 %2")
                                  .arg(mended.zarnError)
                                  .arg(mended.returnValue);
                if (!server->queryFetchesALabel()) failed << "a query once mended fetched no label";
                testing::internal::GetCapturedStderr();
            }
            testing::internal::CaptureStderr();
            Server later(path);
            testing::internal::GetCapturedStderr();
            if (const auto stored = later.insertLabel("tcdem001.later"); stored.zarnError != 0)
                failed << QStringLiteral("a save after a new start answered %1 %2")
                              .arg(stored.zarnError)
                              .arg(stored.returnValue);
            return failed.join("; ");
        });
        if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
        EXPECT_EQ(ran.failure, QString());
        EXPECT_EQ(countOf(path,
                          "SELECT count(*) FROM qxlmd140 WHERE clab IN ('tcdem001.mended', "
                          "'tcdem001.later', 'tcdem001.inlog')"),
                  3);
    }
}

namespace {

// A database in rollback mode whose writer was killed in the middle of a transaction that had
// written part of it into the file already: its journal holds the pages that roll it back.
void leaveAnUnfinishedTransaction(const QString& path) {
    runSql(path, "PRAGMA journal_mode = DELETE");
    const QByteArray before = QCryptographicHash::hash(
        [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }(),
        QCryptographicHash::Sha256);
    ASSERT_EQ(
        testsupport::runAndBeKilled([&] {
            sqlite3* db = nullptr;  // in the middle of its transaction when the kill comes
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            // A small cache spills the changed pages into the file before the commit.
            if (sqlite3_exec(db,
                             "PRAGMA cache_size = 4; BEGIN; UPDATE qxlmd140 SET \"desc\" = 'Half written'; "
                             "CREATE TABLE half(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                             "FROM n WHERE i < 2000) INSERT INTO half SELECT randomblob(300) FROM n",
                             nullptr, nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error("the transaction failed");
        }),
        QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_NE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before)
        << "the transaction wrote nothing into the file";
    QFile journal(path + "-journal");
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    ASSERT_EQ(journal.read(8), QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8)) << "the journal is not hot";
}

}  // namespace

// A database whose writer was killed in the middle of a transaction, read-only to the user: the check
// and the server's connection refuse it alike, naming its journal, why this user cannot roll it back
// and what to do, and leave every file as it was. What is the user's own the user makes writable; what
// is another user's is left to the database's owner. Once that is done, the user reads it as it was
// before that transaction.
TEST(FileAtFault, AnUnfinishedTransactionInAJournalIsNamedAndLeftToItsOwner) {
    struct Case {
        const char* what;
        bool folderToNobody;
        bool fileToNobody;  // with the folder
        mode_t fileMode, journalMode;
        const char* why;
        const char* next;  // what the refusal tells this user to do; "%db" is the database
    };
    const char* const kOwnerOpensIt = "owner of the database open it once";
    const QList<Case> cases = {
        {"a folder that cannot be written in", false, false, 0644, 0644, "its folder", kOwnerOpensIt},
        {"a file that cannot be written, the user's own", true, true, 0444, 0644, "the file",
         "Make the file %db writable, then start again"},
        {"a file that cannot be written, another user's", true, false, 0444, 0644, "the file", kOwnerOpensIt},
        {"a journal the user cannot read, in a folder it cannot write in", false, false, 0644, 0600,
         "its folder", kOwnerOpensIt},
    };
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DemoInAFolder demo;
        const QString& path = demo.path;
        const int labels = countOf(path, "SELECT count(*) FROM qxlmd140");
        ASSERT_NO_FATAL_FAILURE(leaveAnUnfinishedTransaction(path));
        if (c.folderToNobody) {
            ASSERT_TRUE(testsupport::giveToNobody(demo.folder));
            if (!c.fileToNobody) {
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, 0), 0);
            }
        }
        setMode(demo.folder, 0755);
        setMode(path, c.fileMode);
        setMode(path + "-journal", c.journalMode);
        const QMap<QString, QString> before = filesOf(demo.folder);
        const QString next = QString(c.next).replace("%db", path);

        const testsupport::AsNobody refused = testsupport::runAsNobody(demo.folder, [&]() -> QString {
            QStringList failed;
            const std::function<void()> opens[] = {[&] { devserver::checkDatabase(path); },
                                                   [&] { Store store(path); }};
            for (const auto& open : opens) {
                try {
                    open();
                    failed << "opened";
                } catch (const StoreError& e) {
                    if (!e.text.contains("unfinished") ||
                        !e.text.contains("its journal " + path + "-journal") || !e.text.contains(c.why) ||
                        !e.text.contains(next))
                        failed << e.text;
                    if (next != kOwnerOpensIt && e.text.contains(kOwnerOpensIt))
                        failed << "sent to the owner: " + e.text;
                }
            }
            return failed.join("; ");
        });
        if (!refused.skipped.isEmpty()) GTEST_SKIP() << refused.skipped.toStdString();
        EXPECT_EQ(refused.failure, QString());
        EXPECT_EQ(filesOf(demo.folder), before);

        // Done as told: the owner opens it, or the user makes the file writable.
        const bool userMendsIt = next != kOwnerOpensIt;
        if (!userMendsIt) {
            testing::internal::CaptureStderr();
            devserver::checkDatabase(path);  // its owner opens it
            testing::internal::GetCapturedStderr();
        }
        const testsupport::AsNobody read = testsupport::runAsNobody(demo.folder, [&]() -> QString {
            if (userMendsIt && ::chmod(QFile::encodeName(path).constData(), 0644) != 0)
                return "the user could not make the file writable";
            Store store(path);
            if (store.hasTable("half")) return "the unfinished transaction's table is there";
            if (const int found = store.selectValue("SELECT count(*) FROM qxlmd140")->toInt();
                found != labels)
                return QStringLiteral("%1 labels, not %2").arg(found).arg(labels);
            if (store.selectValue("SELECT count(*) FROM qxlmd140 WHERE \"desc\" = 'Half written'")->toInt() !=
                0)
                return "the unfinished transaction's change is there";
            return {};
        });
        EXPECT_EQ(read.failure, QString());
    }
}

// The same refusal where the user owns the database but not what keeps it from being rolled back, or
// owns only part of that: the sentence sends each part to whoever owns it, and begins as a sentence.
TEST(FileAtFault, AnUnfinishedTransactionSendsEachFileAtFaultToItsOwner) {
    struct Case {
        const char* what;
        mode_t fileMode;   // the file is the user's; the folder and the journal are another user's
        const char* next;  // "%db" is the database, "%folder" its folder
    };
    const char* const kTheirs =
        "the user who owns it make its folder %folder writable and the journal "
        "%db-journal readable and writable, then start again: that rolls it back";
    const QList<Case> cases = {
        {"the file the user's and writable", 0644, "Let "},
        {"the file the user's and read-only", 0444, "Make the file %db writable, and let "},
    };
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DemoInAFolder demo;
        const QString& path = demo.path;
        ASSERT_NO_FATAL_FAILURE(leaveAnUnfinishedTransaction(path));
        ASSERT_EQ(
            ::chown(QFile::encodeName(path).constData(), testsupport::kNobodyUid, testsupport::kNobodyGid),
            0);
        setMode(demo.folder, 0755);
        setMode(path, c.fileMode);
        setMode(path + "-journal", 0644);
        const QMap<QString, QString> before = filesOf(demo.folder);
        QString next = QString(". ") + c.next + kTheirs;
        next.replace("%db", path).replace("%folder", demo.folder);

        const testsupport::AsNobody refused = testsupport::runAsNobody(demo.folder, [&]() -> QString {
            try {
                devserver::checkDatabase(path);
                return "opened";
            } catch (const StoreError& e) {
                return e.text.endsWith(next) ? QString() : e.text;
            }
        });
        if (!refused.skipped.isEmpty()) GTEST_SKIP() << refused.skipped.toStdString();
        EXPECT_EQ(refused.failure, QString()) << next.toStdString();
        EXPECT_EQ(filesOf(demo.folder), before);
    }
}

// A read-only file that another program rewrites in place, the same file on the same device, and
// gives back its size and modification time: the server's connection, which reads the file as it
// stands, reads the rewritten rows, not those it read before.
TEST(FileAtFault, AFileRewrittenInPlaceWithItsSizeAndTimeGivenBackIsReadAfresh) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const DemoInAFolder demo;
    const QString& path = demo.path;
    const QString rewritten = demo.temporary.filePath("rewritten.db");
    ASSERT_TRUE(QFile::copy(path, rewritten));
    runSql(rewritten, "UPDATE qxlmd140 SET \"desc\" = 'Rewrote' WHERE \"desc\" = 'Amounts'");
    ASSERT_EQ(QFileInfo(rewritten).size(), QFileInfo(path).size());
    ASSERT_FALSE(QFileInfo::exists(path + "-wal"));
    setMode(demo.folder, 0755);  // root's: nobody cannot write in it
    setMode(path, 0444);

    // The other program: a process of its own that rewrites the file when told.
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(go[1]);
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1) ::_exit(2);
        struct stat was {};
        QFile source(rewritten);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        if (::stat(QFile::encodeName(path).constData(), &was) != 0 || fd < 0 ||
            !source.open(QIODevice::ReadOnly))
            ::_exit(3);
        const QByteArray bytes = source.readAll();
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fd);
        // The times given back; the change time, which only the clock sets, moves on at its next tick.
        const struct timespec times[2] = {was.st_atim, was.st_mtim};
        struct stat now {};
        do {
            if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0 ||
                ::stat(QFile::encodeName(path).constData(), &now) != 0)
                ::_exit(4);
        } while (now.st_ctim.tv_sec == was.st_ctim.tv_sec && now.st_ctim.tv_nsec == was.st_ctim.tv_nsec);
        const bool givenBack = now.st_ino == was.st_ino && now.st_size == was.st_size &&
                               now.st_mtim.tv_sec == was.st_mtim.tv_sec &&
                               now.st_mtim.tv_nsec == was.st_mtim.tv_nsec;
        ::_exit(::write(done[1], written && givenBack ? "y" : "n", 1) == 1 ? 0 : 5);
    }

    const testsupport::AsNobody ran = testsupport::runAsNobody(demo.folder, [&]() -> QString {
        Store store(path);
        const QString count = "SELECT count(*) FROM qxlmd140 WHERE \"desc\" = 'Rewrote'";
        if (store.readOnlyCause().isEmpty()) return "opened for writing";
        if (store.selectValue(count)->toInt() != 0) return "the rewrite was read before it was made";
        char rewrote = 0;
        if (::write(go[1], "g", 1) != 1 || ::read(done[0], &rewrote, 1) != 1)
            return "the other program did not answer";
        if (rewrote != 'y') return "the other program did not rewrite the file in place as it was";
        if (store.selectValue(count)->toInt() == 0) return "the rows read before the rewrite were read again";
        return {};
    });
    ::close(go[1]);
    int status = 0;
    ::waitpid(other, &status, 0);
    if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ran.failure, QString());
}
