#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "engine/ControlLibrary.h"
#include "engine/DatabaseEpoch.h"
#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "engine/ServerProcess.h"
#include "engine/ServerProcessClient.h"
#include "engine/Store.h"
#include "platform/AutomationWire.h"
#include "support/DatabaseFiles.h"
#include "support/RealConditions.h"

// When the server's connection is read-only, when it is opened again, and when a file is read as it
// stands, met as the user it binds: an unprivileged user in a forked child, a real small file system,
// a real second process.
using devserver::Engine;
using devserver::Store;
using devserver::StoreError;

namespace {

using testsupport::DemoInAFolder;
using testsupport::filesOf;
using testsupport::setMode;

// The server's engine as the editor meets it, driven by its own calls.
class Server {
  public:
    explicit Server(const QString& path) {
        devserver::checkDatabase(path);
        mEngine =
            std::make_unique<Engine>(path, devserver::ServerOptions{.testMode = true, .headless = true});
        mSet = call(devserver::library::kSamMain, "am_open_object_set(\"qxlmd315\")").returnValue.toInt();
    }
    devserver::CallOutcome call(const QString& library, const QString& text) {
        return mEngine->execute(library, text);
    }
    // The number of groups of the demo form a query reads, or a negative answer.
    int groups() {
        const QString query =
            call(
                devserver::library::kSamMain,
                QStringLiteral("am_define_full_query(%1,\"qxlmd315.grpi\",\"qxlmd315\",\"\",\"\")").arg(mSet))
                .returnValue;
        const int count =
            call(devserver::library::kSamMain, QStringLiteral("am_query_fetch(%1,%2,1,999,0,%3)")
                                                   .arg(mSet)
                                                   .arg(query)
                                                   .arg(devserver::quoteText(QString(999 * 8, ' '))))
                .returnValue.toInt();
        call(devserver::library::kSamMain, QStringLiteral("am_query_close(%1,%2)").arg(mSet).arg(query));
        return count;
    }
    // Whether a label of the demo package with the description is found, as the editor looks it up.
    bool labelFound(const QString& description) {
        const devserver::CallOutcome found = call(
            devserver::library::kLabels, QStringLiteral("search.existing.labels(\"2\",\"tc\",%1,%2,0,0,0)")
                                             .arg(devserver::quoteText(description.leftJustified(70)),
                                                  devserver::quoteText(QString(17, ' '))));
        lastAnswer = QStringLiteral("%1 %2 %3").arg(found.zarnError).arg(found.returnValue, found.returnCall);
        return found.zarnError == 0 && found.returnValue == "0" && found.returnCall.endsWith(",1)");
    }
    QString lastAnswer;

  private:
    std::unique_ptr<Engine> mEngine;
    int mSet = 0;
};

// The writes of the server that are no form save, each as the editor makes it; each stores a row that
// stored reads back.
struct Write {
    const char* what;
    QString sessionAnswer;  // the text a person types in the session window, if the write asks one
    QString call;
    QString stored;  // a query that counts what the write stored
};

const QList<Write> kWrites = {
    {"a label insert",
     {},
     R"(insert.qxlmd140("2","tc","tcdem001.mended",10,1,"7.0","b","dev","Mended","MENDED"))",
     "SELECT count(*) FROM qxlmd140 WHERE clab = 'tcdem001.mended'"},
    {"a technical document", "Typed while the folder was read-only.",
     R"(write.tech.doc("2","tc","dem","1100m0001","7.0 ","b ","dev ","tcdem001.qty"))",
     "SELECT count(*) FROM qxlmd150 WHERE rkey = 'dem1100m0001tcdem001.qty'"},
    {"a defaults write",
     {},
     R"(insert.qxlmd302("2","tc","dem","9999m0001","7.0","b","dev",20,1,"",""))",
     "SELECT count(*) FROM qxlmd302 WHERE cfrm = '9999m0001' AND sequ = 20"},
};

// Makes the write's call, with the person's answer scripted; its outcome.
devserver::CallOutcome makeWrite(Server& server, const Write& write) {
    if (!write.sessionAnswer.isNull())
        server.call(
            devserver::library::kControl,
            devserver::control::pushSession(QStringLiteral("write.tech.doc"),
                                            devserver::SessionAnswerKind::Record, write.sessionAnswer));
    return server.call(devserver::library::kExtInt, write.call);
}

int countOf(const QString& path, const QString& sql) {
    return Store(path).selectValue(sql)->toInt();
}

}  // namespace

// Every write, whatever call makes it, opens the database anew when its connection cannot write, as a
// form save does: refused for its cause while the cause is there, stored once it is mended.
TEST(ConnectionPolicy, EveryWriteIsRefusedForItsCauseAndStoresOnceTheCauseIsMended) {
    struct Cause {
        const char* what;
        bool fullDisk;
        mode_t folderMode, fileMode;
        qint32 refused;
    };
    const QList<Cause> causes = {
        {"a folder that cannot be written in", false, 0555, 0644,
         platform::server_error::kStoreReadOnlyFolder},
        {"a file that cannot be written", false, 0755, 0444, platform::server_error::kStoreReadOnlyFile},
        {"a full disk", true, 0777, 0644, platform::server_error::kStoreNoSpace},
    };
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const Cause& cause : causes) {
        for (const Write& write : kWrites) {
            SCOPED_TRACE(std::string(cause.what) + ", " + write.what);
            QTemporaryDir temporary;
            std::optional<testsupport::SmallFileSystem> disk;
            if (cause.fullDisk) {
                disk.emplace(8 << 20);
                if (!disk->skipped().isEmpty()) GTEST_SKIP() << disk->skipped().toStdString();
            }
            const QString folder = (disk ? disk->path() : temporary.path()) + "/data";
            const QString path = folder + "/demo.db";
            ASSERT_TRUE(QDir().mkpath(folder));
            devserver::createDatabase(path);
            ASSERT_TRUE(testsupport::giveToNobody(folder));
            setMode(temporary.path(), 0755);
            setMode(folder, cause.folderMode);
            setMode(path, cause.fileMode);
            if (disk) {
                ASSERT_TRUE(disk->fill());
            }

            const testsupport::AsNobody ran = testsupport::runAsNobody(folder, [&]() -> QString {
                testing::internal::CaptureStderr();
                Server server(path);
                testing::internal::GetCapturedStderr();
                QStringList failed;
                if (const auto before = makeWrite(server, write); before.zarnError != cause.refused)
                    failed << QStringLiteral("before the mend answered %1").arg(before.zarnError);
                if (disk) {
                    disk->makeRoom();
                } else {
                    setMode(folder, 0755);
                    setMode(path, 0644);
                }
                if (const auto after = makeWrite(server, write);
                    after.zarnError != 0 || after.returnValue != "0")
                    failed << QStringLiteral("once mended answered %1 %2")
                                  .arg(after.zarnError)
                                  .arg(after.returnValue);
                return failed.join("; ");
            });
            if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
            EXPECT_EQ(ran.failure, QString());
            EXPECT_EQ(countOf(path, write.stored), 1);
        }
    }
}

// A technical document is replaced as one: where the new text cannot be stored, on a disk with a few
// KiB left, the old document stays as it was.
TEST(ConnectionPolicy, ADocumentWhoseRewriteFailsKeepsItsOldText) {
    testsupport::SmallFileSystem disk(8 << 20);
    if (!disk.skipped().isEmpty()) GTEST_SKIP() << disk.skipped().toStdString();
    const QString path = disk.filePath("demo.db");
    devserver::createDatabase(path);
    const QString oldText = "The old document.";
    const QString document = "SELECT txta FROM qxlmd150 WHERE rkey = 'dem1100m0001tcdem001.qty'";
    {
        Server server(path);
        ASSERT_EQ(makeWrite(server, Write{"", oldText, kWrites[1].call, {}}).zarnError, 0);
    }
    ASSERT_EQ(Store(path).selectValue(document).value_or(QVariant()).toString(), oldText);

    Server server(path);
    // Room for the removal of the old document's page, none for the new text's.
    {
        QFile room(disk.filePath("room"));
        ASSERT_TRUE(room.open(QIODevice::WriteOnly));
        room.write(QByteArray(16 << 10, 'r'));
    }
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(QFile::remove(disk.filePath("room")));
    const auto failed = makeWrite(server, Write{"", QString(400 << 10, 'n'), kWrites[1].call, {}});
    EXPECT_EQ(failed.zarnError, platform::server_error::kStoreNoSpace);
    disk.makeRoom();
    EXPECT_EQ(Store(path).selectValue(document).value_or(QVariant()).toString(), oldText);
}

// Two editors on one database, one run by a user who cannot write its folder, whose connection reads
// the file as it stands: the other stores and ends, folding its log into the file between two calls
// of the first. The first then reads what is stored: the new group, the new label.
TEST(ConnectionPolicy, AFileReadAsItStandsIsReadAfreshOnceAnotherEditorChangedIt) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const DemoInAFolder demo;
    const QString& folder = demo.folder;
    const QString& path = demo.path;
    const QTemporaryDir& temporary = demo.temporary;
    setMode(temporary.path(), 0755);
    setMode(folder, 0755);  // root's: nobody cannot write in it
    setMode(path, 0644);

    // The other editor: a process of its own that writes when told, and ends, folding its log.
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(go[1]);
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1) ::_exit(2);
        {
            Store writer(path);
            writer.execScript(
                "INSERT INTO qxlmd315 (clan, cpac, cmod, cfrm, vers, rele, cust, grpi) SELECT clan, cpac, "
                "cmod, "
                "cfrm, vers, rele, cust, 990 FROM qxlmd315 WHERE cfrm = '1100m0001' LIMIT 1;"
                "INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, \"desc\", seak) "
                "VALUES "
                "('2', 'tc', 'tcdem001.other', 1, 12, '7.0', 'b', 'dev', 'Stored by the other', 'STORED')");
        }
        const bool folded = !QFile::exists(path + "-wal");
        ::_exit(::write(done[1], folded ? "y" : "n", 1) == 1 ? 0 : 3);
    }

    const testsupport::AsNobody ran = testsupport::runAsNobody(folder, [&]() -> QString {
        testing::internal::CaptureStderr();
        Server server(path);
        testing::internal::GetCapturedStderr();
        const int before = server.groups();
        if (before < 1) return QStringLiteral("the form was not read: %1").arg(before);
        if (!server.labelFound("Amounts")) return "a label of the seed was not found: " + server.lastAnswer;
        if (server.labelFound("Stored by the other")) return "a label found before it was stored";
        char folded = 0;
        if (::write(go[1], "g", 1) != 1 || ::read(done[0], &folded, 1) != 1)
            return "the other editor did not answer";
        if (folded != 'y') return "the other editor left its log";
        QStringList failed;
        for (int call = 0; call < 3; ++call) {
            if (const int after = server.groups(); after != before + 1)
                failed
                    << QStringLiteral("call %1 read %2 groups, not %3").arg(call).arg(after).arg(before + 1);
            if (!server.labelFound("Stored by the other")) failed << "the stored label was not found";
        }
        return failed.join("; ");
    });
    // An editor that did not get as far as telling the other to write ends it here: the other reads
    // the end of the pipe.
    ::close(go[1]);
    int status = 0;
    ::waitpid(other, &status, 0);
    if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ran.failure, QString());
}

namespace {

// A database whose log holds a write and that has no shared memory beside it, as after a copy of the
// file and its log: written by a process killed before it could fold its log.
void leaveALogWithoutItsIndex(const QString& path, const QString& sql) {
    ASSERT_EQ(testsupport::runAndBeKilled([&] {
                  auto* store = new Store(path);  // open when the kill comes, its log unfolded
                  store->execScript("PRAGMA wal_autocheckpoint = 0; " + sql);
              }),
              QString());
    ASSERT_GT(QFileInfo(path + "-wal").size(), 32);
    ASSERT_TRUE(QFile::remove(path + "-shm"));
}

}  // namespace

// A read-only file whose log holds saves, with no shared memory beside it: what the server makes beside
// it to read the log keeps no later writer out. Once the file is made writable, a save stores, in that
// run and in a new server.
TEST(ConnectionPolicy, WhatTheServerMakesBesideAReadOnlyFileKeepsNoLaterWriterOut) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const DemoInAFolder demo;
    const QString& folder = demo.folder;
    const QString& path = demo.path;
    const QTemporaryDir& temporary = demo.temporary;
    ASSERT_NO_FATAL_FAILURE(
        leaveALogWithoutItsIndex(path, "DELETE FROM qxlmd140 WHERE cpac = 'tc' AND \"desc\" = 'Amounts'"));
    ASSERT_TRUE(testsupport::giveToNobody(folder));
    setMode(temporary.path(), 0755);
    setMode(path, 0444);

    const testsupport::AsNobody ran = testsupport::runAsNobody(folder, [&]() -> QString {
        QStringList failed;
        testing::internal::CaptureStderr();
        {
            Server server(path);
            if (server.labelFound("Amounts")) failed << "the log's write was not read";
            if (makeWrite(server, kWrites[0]).zarnError != platform::server_error::kStoreReadOnlyFile)
                failed << "a write to the read-only file was not refused for it";
            setMode(path, 0644);
            if (const auto stored = makeWrite(server, kWrites[0]); stored.zarnError != 0)
                failed << QStringLiteral("the write once mended answered %1").arg(stored.zarnError);
        }
        Server later(path);
        Write another = kWrites[0];
        another.call.replace("tcdem001.mended", "tcdem001.later");
        if (const auto stored = makeWrite(later, another); stored.zarnError != 0)
            failed << QStringLiteral("a new server's write answered %1").arg(stored.zarnError);
        testing::internal::GetCapturedStderr();
        return failed.join("; ");
    });
    if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
    EXPECT_EQ(ran.failure, QString());
    EXPECT_EQ(
        countOf(path, "SELECT count(*) FROM qxlmd140 WHERE clab IN ('tcdem001.mended', 'tcdem001.later')"),
        2);
}

// Another user's WAL database whose log holds its last write, with no shared memory beside it, is
// refused with nothing made beside it: its owner's program goes on writing it.
TEST(ConnectionPolicy, AFileItRefusesIsLeftWithNothingBesideIt) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir temporary;
    const QString folder = temporary.filePath("shared");
    const QString path = folder + "/other.db";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile empty(path);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    Store(path).execScript("PRAGMA journal_mode=WAL; CREATE TABLE qxlmd315(x)");
    ASSERT_NO_FATAL_FAILURE(leaveALogWithoutItsIndex(path, "INSERT INTO qxlmd315 VALUES (1)"));
    setMode(temporary.path(), 0755);
    setMode(folder, 0777);  // nobody may make files in it
    const QMap<QString, QString> before = filesOf(folder);
    ASSERT_EQ(before.keys(), (QStringList{"other.db", "other.db-wal"}));

    const testsupport::AsNobody ran = testsupport::runAsNobody(folder, [&]() -> QString {
        try {
            devserver::checkDatabase(path);
            return "taken";
        } catch (const StoreError& e) {
            return e.text.contains("lacks the table") ? QString() : e.text;
        }
    });
    if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
    EXPECT_EQ(ran.failure, QString());
    EXPECT_EQ(filesOf(folder), before);
    EXPECT_EQ(Store(path).selectValue("SELECT count(*) FROM qxlmd315")->toInt(), 1) << "its owner writes on";
    Store(path).execScript("INSERT INTO qxlmd315 VALUES (2)");
}

// A database in a folder the user may not enter is told as out of reach, naming the folder, not as
// missing.
TEST(ConnectionPolicy, ADatabaseInAFolderTheUserCannotEnterIsToldAsOutOfReach) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir temporary;
    const QString closed = temporary.filePath("closed");
    const QString path = closed + "/data/demo.db";
    ASSERT_TRUE(QDir().mkpath(closed + "/data"));
    devserver::createDatabase(path);
    setMode(temporary.path(), 0755);
    setMode(closed, 0700);  // root's

    const testsupport::AsNobody ran = testsupport::runAsNobody(temporary.path(), [&]() -> QString {
        QStringList failed;
        for (const auto& open : std::initializer_list<std::function<void()>>{
                 [&] { devserver::checkDatabase(path); }, [&] { Store store(path); }}) {
            try {
                open();
                failed << "opened";
            } catch (const StoreError& e) {
                if (!e.text.contains("cannot be reached") ||
                    !e.text.contains("may not search the folder " + closed) ||
                    e.text.contains("does not exist"))
                    failed << e.text;
            }
        }
        return failed.join("; ");
    });
    if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
    EXPECT_EQ(ran.failure, QString());
}

// Two servers starting together on a database of an older version, each a process of its own: the
// version is read under the write lock that the upgrade takes, so neither sets it back.
TEST(ConnectionPolicy, TwoServersStartingTogetherLeaveTheDatabaseUpToDate) {
    QTemporaryDir temporary;
    const QString path = temporary.filePath("demo.db");
    devserver::createDatabase(path);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Store(path).execScript(
            "PRAGMA journal_mode=DELETE; DROP TABLE zzstm001; DROP INDEX qxlmd308_sequ; PRAGMA user_version "
            "= 0");
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t servers[2];
        for (pid_t& server : servers) {
            server = ::fork();
            ASSERT_GE(server, 0);
            if (server == 0) {
                char byte = 0;
                if (::read(go[0], &byte, 1) != 1) ::_exit(2);
                std::freopen("/dev/null", "w", stderr);  // what each says of its upgrade
                try {
                    devserver::checkDatabase(path);
                } catch (const StoreError&) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
        }
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        ::close(go[0]);
        ::close(go[1]);
        for (pid_t server : servers) {
            int status = 0;
            ::waitpid(server, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        Store store(path);
        EXPECT_EQ(store.selectValue("PRAGMA user_version")->toInt(), devserver::kSchemaVersion);
        EXPECT_TRUE(store.hasTable("zzstm001"));
        EXPECT_EQ(store.selectValue("PRAGMA journal_mode")->toString(), "wal");
    }
}

// Another program's database renamed into the server's place while it starts, again and again, by a
// process of its own: the server refuses it or serves its own, and the other program's file is never
// changed, since what is changed is checked on the same connection under the same lock.
// A start that met the swap may leave its own database's log and index beside it: SQLite removes them
// only at the close of a connection that can fold the log into the file and whose file is still at its
// path. The look before the start (a read-only connection, which never folds) and a connection whose
// file was renamed away while it was open leave them, and a start that then meets the other program's
// file does not take them. What matters is that they are the server's own and hold nothing: the log no
// frame, and the next start, undisturbed, takes them and leaves the folder byte for byte as it was.
TEST(ConnectionPolicy, AFileRenamedIntoPlaceDuringTheStartIsNeverChanged) {
    QTemporaryDir temporary;
    const QString path = temporary.filePath("demo.db");
    const QString foreign = temporary.filePath("foreign.db");
    const QString hold = temporary.filePath("hold.db");
    devserver::createDatabase(path);
    {
        QFile empty(foreign);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    Store(foreign).execScript("CREATE TABLE qxlmd315(x); INSERT INTO qxlmd315 VALUES (1)");
    const QMap<QString, QString> before = filesOf(temporary.path());

    // The swapper goes on until the starts have met it often enough, however busy the machine: it
    // swaps 400 times at least, and then until the parent, having started 50 times, closes the pipe.
    int enough[2];
    ASSERT_EQ(::pipe(enough), 0);
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        ::close(enough[1]);
        ::fcntl(enough[0], F_SETFL, O_NONBLOCK);
        const auto name = [](const QString& p) { return QFile::encodeName(p); };
        const auto startsMetIt = [&] {
            char byte = 0;
            return ::read(enough[0], &byte, 1) == 0;
        };
        for (int swap = 0; swap < 400 || !startsMetIt(); ++swap) {
            bool done = ::rename(name(path).constData(), name(hold).constData()) == 0 &&
                        ::rename(name(foreign).constData(), name(path).constData()) == 0;
            ::usleep(500);
            done = done && ::rename(name(path).constData(), name(foreign).constData()) == 0 &&
                   ::rename(name(hold).constData(), name(path).constData()) == 0;
            if (!done) ::_exit(1);
            ::usleep(500);
        }
        ::_exit(0);
    }
    testing::internal::CaptureStderr();  // what the starts say of what they upgraded or refused
    int starts = 0;
    int status = 0;
    ::close(enough[0]);
    while (::waitpid(swapper, &status, WNOHANG) == 0) {
        try {
            devserver::checkDatabase(path);
        } catch (const StoreError&) {
        }
        if (++starts == 50) ::close(enough[1]);
    }
    if (starts < 50) ::close(enough[1]);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GT(starts, 10);
    const QMap<QString, QString> afterTheSwaps = filesOf(temporary.path());
    EXPECT_EQ(afterTheSwaps.value("foreign.db"), before.value("foreign.db"));
    QStringList left = afterTheSwaps.keys();
    left.removeAll("demo.db-wal");
    left.removeAll("demo.db-shm");
    EXPECT_EQ(left, before.keys());
    // A log no longer than its header holds no frame: no write was left in it.
    constexpr qint64 kLogHeader = 32;
    EXPECT_LE(QFileInfo(path + "-wal").size(), kLogHeader);

    EXPECT_NO_THROW(devserver::checkDatabase(path));
    EXPECT_EQ(filesOf(temporary.path()), before);
}

// The server process, run by an ordinary user, serves a database read-only while its shared-memory
// index is read-only. The index is made writable, and at the moment the next save opens the database
// again it cannot be opened at all: moved away, or made unreadable to the user. That save and the
// reads after it are refused, naming the file and what to do, and the server stays up; once the file
// is back, the next call, a read or a save, opens it again and works.
TEST(ConnectionPolicy, TheServerOpensTheDatabaseAgainOnceItIsBackAfterAReopenThatCouldNotOpenIt) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> takeAway, putBack;
        const char* told;  // what the refusal tells the user to do
        bool readFirst;    // the first call once the file is back is a read, else a save
    };
    const QString away = ".away";
    const QList<Case> cases = {
        {"moved away", [&](const QString& path) { QFile::rename(path, path + away); },
         [&](const QString& path) { QFile::rename(path + away, path); }, "Put it back where it was", true},
        {"made unreadable", [](const QString& path) { setMode(path, 0); },
         [](const QString& path) { setMode(path, 0644); }, "Make it readable", false},
    };
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir room;
    QString why;
    const QString program =
        testsupport::programForNobody(devserver::ServerProcessClient::programPath(), room, why);
    if (program.isEmpty()) GTEST_SKIP() << why.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DemoInAFolder demo;
        const QString& path = demo.path;
        ASSERT_EQ(testsupport::leaveALabelInTheLog(path), QString());
        ASSERT_TRUE(testsupport::giveToNobody(demo.folder));
        setMode(demo.temporary.path(), 0755);
        setMode(path + "-shm", 0444);

        devserver::ServerProcessClient server;
        if (const QString why = testsupport::startAsNobody(server.process(), demo.folder); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(server.start({"--db", path, "--headless"}, program));
        const auto insertLabel = [&](const QString& label) {
            return server.execute(
                devserver::library::kExtInt,
                QStringLiteral(R"(insert.qxlmd140("2","tc","%1",10,1,"7.0","b","dev","Back","BACK"))")
                    .arg(label));
        };
        const auto findLabel = [&](const QString& description) {
            return server.execute(devserver::library::kLabels,
                                  QStringLiteral("search.existing.labels(\"2\",\"tc\",%1,%2,0,0,0)")
                                      .arg(devserver::quoteText(description.leftJustified(70)),
                                           devserver::quoteText(QString(17, ' '))));
        };
        const auto found = [](const std::optional<wire::Reply>& reply) {
            return reply && reply->zarnError == 0 && reply->returnValue == "0" && reply->returnCall &&
                   reply->returnCall->endsWith(",1)");
        };
        ASSERT_TRUE(found(findLabel(testsupport::kLabelInTheLog)))
            << server.process().readAllStandardError().toStdString();

        setMode(path + "-shm", 0644);
        c.takeAway(path);
        const auto refusedSave = insertLabel("tcdem001.lost");
        const auto refusedRead = findLabel(testsupport::kLabelInTheLog);
        const QString said = QString::fromUtf8(server.process().readAllStandardError());
        c.putBack(path);
        for (const auto& refused : {refusedSave, refusedRead}) {
            ASSERT_TRUE(refused) << "the server went away: " << said.toStdString();
            EXPECT_EQ(refused->zarnError, platform::server_error::kStoreFailed);
        }
        EXPECT_EQ(said.count("cannot open the database " + path + " again"), 2) << said.toStdString();
        EXPECT_EQ(said.count(c.told), 2) << said.toStdString();

        if (c.readFirst) {
            EXPECT_TRUE(found(findLabel(testsupport::kLabelInTheLog)));
        }
        const auto stored = insertLabel("tcdem001.back");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->zarnError, 0) << server.process().readAllStandardError().toStdString();
        EXPECT_TRUE(found(findLabel("Back")));
        EXPECT_TRUE(found(findLabel(testsupport::kLabelInTheLog)));
        EXPECT_EQ(server.request(wire::Request::quit()), wire::Reply::accepted());
        ASSERT_TRUE(server.waitForEnd());
        EXPECT_EQ(server.process().exitCode(), devserver::kExitOk);
        EXPECT_EQ(countOf(path,
                          "SELECT count(*) FROM qxlmd140 WHERE clab IN ('tcdem001.lost', 'tcdem001.back', "
                          "'tcdem001.inlog')"),
                  2);
    }
}

// The store's two ways to its connection, where a reopen could not open the database and the store holds
// none: the one that only looks answers null and opens nothing, so that the watch of the epochs ends
// without throwing while the file is still away; the one that opens refuses, naming the file, until it
// is back, and then answers the connection opened again.
TEST(ConnectionPolicy, WithNoConnectionTheStoreOpensOnlyWhereAskedToAndTheWatchEndsAllTheSame) {
    const DemoInAFolder demo;
    const QString& path = demo.path;
    ASSERT_EQ(testsupport::leaveALabelInTheLog(path), QString());
    ASSERT_TRUE(testsupport::giveToNobody(demo.folder));
    setMode(path + "-shm", 0444);
    const testsupport::AsNobody ran = testsupport::runAsNobody(demo.folder, [&]() -> QString {
        Store store(path);
        if (store.readOnlyCause().isEmpty()) return "the store was not opened read-only";
        auto watch = std::make_unique<devserver::DatabaseWatch>(store);
        watch->epoch();
        setMode(path + "-shm", 0644);
        if (!QFile::rename(path, path + ".away")) return "the file could not be moved away";
        try {
            store.execScript("DELETE FROM qxlmd140");
            return "a write was taken with the file away";
        } catch (const StoreError&) {
        }
        QStringList failed;
        if (store.handleIfOpen()) failed << "a connection is held with the file away";
        try {
            store.openedHandle();
            failed << "a connection was opened with the file away";
        } catch (const StoreError& e) {
            if (!e.text.contains(path)) failed << "the refusal does not name the file: " + e.text;
        }
        watch.reset();  // a throw here ends the child, which the failure tells
        if (!QFile::rename(path + ".away", path)) return "the file could not be put back";
        sqlite3* opened = store.openedHandle();
        if (!opened || store.handleIfOpen() != opened) failed << "the file back, no connection was opened";
        return failed.join("; ");
    });
    if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
    EXPECT_EQ(ran.failure, QString());
}
