// The server as the editor meets it: the calvoro-devserver process, spoken to in frames.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/ControlLibrary.h"
#include "engine/Journal.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "engine/ServerProcess.h"
#include "engine/ServerProcessClient.h"
#include "engine/Store.h"
#include "platform/AutomationWire.h"
#include "platform/ServerLastWords.h"
#include "support/TestDatabase.h"

using namespace devserver;

namespace {

const QString kHandshake = QStringLiteral("init.dllextint(0, 0, \"    \" )");

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProcessTest : public ::testing::Test {
  protected:
    void start(const QStringList& extra = {"--headless", "--test"}) {
        ASSERT_TRUE(server.start(QStringList{"--db", db.path()} + extra))
            << ServerProcessClient::programPath().toStdString();
    }
    std::optional<wire::Reply> handshake() { return server.execute(library::kExtInt, kHandshake); }
    void addFault(FaultKind kind) {
        const auto reply = server.execute(library::kControl, control::addFault("init.dllextint", 1, kind));
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->zarnError, 0);
    }
    // Runs the server to its end with the given arguments and returns its exit code.
    int runToEnd(const QStringList& arguments) {
        ServerProcessClient once;
        EXPECT_TRUE(once.start(arguments));
        EXPECT_TRUE(once.waitForEnd());
        lastError = once.process().readAllStandardError();
        return once.process().exitCode();
    }

    TestDatabase db;
    ServerProcessClient server;
    QByteArray lastError;
};

}  // namespace

TEST_F(ProcessTest, ConnectExecuteAndQuit) {
    db.setSetting("length_factor", "2");
    start();
    EXPECT_EQ(server.request(wire::Request::set(2, 0)), wire::Reply::accepted());
    EXPECT_EQ(server.request(wire::Request::set(1, 0)), wire::Reply::accepted());

    const auto reply = handshake();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, wire::Reply::executed(0, 0, "0", "init.dllextint(0,2,\"x100\")"));
    const auto wrong = server.execute(library::kExtInt, "init.dllextint(0,0,0)");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->zarnError, server_error::kArgumentKind);
    EXPECT_EQ(wrong->returnCall, std::nullopt) << "a failed call comes back unchanged";
    EXPECT_EQ(server.request(wire::Request::other(9)),
              wire::Reply::refused(kRequestUnknownOperation, "unknown operation 9"));

    const auto journal = server.execute(library::kControl, control::readJournal());
    ASSERT_TRUE(journal);
    const auto entries = Journal::fromText(journal->returnValue);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4);
    EXPECT_EQ(entries->at(2).returnCall, "init.dllextint(0,2,\"x100\")");

    EXPECT_EQ(server.request(wire::Request::quit()), wire::Reply::accepted());
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), kExitOk);
}

TEST_F(ProcessTest, DroppedConnectionEndsTheServerWithoutAnAnswer) {
    start({"--test"});  // with its QApplication, on the offscreen platform of the tests
    addFault(FaultKind::Drop);
    EXPECT_FALSE(handshake().has_value());
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), kExitDropped);
}

TEST_F(ProcessTest, CrashEndsTheServerAbnormally) {
    start();
    addFault(FaultKind::Crash);
    EXPECT_FALSE(handshake().has_value());
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.process().exitStatus(), QProcess::CrashExit);
}

// A fault given on the command line is the control library's own, added before the first request: its
// count runs from the server's start. A client that can send no control call is given one so.
TEST_F(ProcessTest, AFaultGivenAtTheStartFallsOnItsCallCountedFromTheStart) {
    start({"--headless", "--test", "--fault",
           control::addFault("init.dllextint", 2, FaultKind::ReturnValue, "7")});
    const auto first = handshake();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->returnValue, "0");
    const auto second = handshake();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->returnValue, "7");
    const auto journal = server.execute(library::kControl, control::readJournal());
    ASSERT_TRUE(journal);
    EXPECT_FALSE(journal->returnValue.contains("fault.add")) << "the fault is no call of the client";
}

// A client that sends no control call has the journal written once it is gone: every call it made, with
// what each answered. Only a test run keeps one.
TEST_F(ProcessTest, AJournalGivenAtTheStartIsWrittenOnceTheClientIsGone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.json");
    start({"--headless", "--test", "--journal", path, "--fault",
           control::addFault("init.dllextint", 2, FaultKind::ReturnCall, "init.dllextint()")});
    ASSERT_TRUE(handshake());
    ASSERT_TRUE(handshake());
    EXPECT_FALSE(QFile::exists(path)) << "written only at the end";
    EXPECT_EQ(server.request(wire::Request::quit()), wire::Reply::accepted());
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.process().exitCode(), kExitOk);
    const auto entries = Journal::fromText(QString::fromUtf8(fileBytes(path)));
    ASSERT_TRUE(entries);
    QStringList answered;
    for (const JournalEntry& entry : *entries)
        if (entry.op == JournalEntry::Op::Execute) answered << entry.returnCall;
    EXPECT_EQ(answered, (QStringList{"init.dllextint(0,1,\"x100\")", "init.dllextint()"}));

    for (const QStringList& arguments :
         {QStringList{"--headless", "--journal", path}, QStringList{"--test", "--journal="}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(runToEnd(QStringList{"--db", db.path()} + arguments), kExitUsage);
        EXPECT_TRUE(lastError.contains("--journal")) << lastError.toStdString();
    }
}

// A fault is a test's hand on the server: refused, before anything is answered, outside a test run, and
// wherever the control library would not add it.
TEST_F(ProcessTest, AFaultOnTheCommandLineIsRefusedOutsideATestRunOrWhenItIsNoFault) {
    const QString crash = control::addFault("init.dllextint", 1, FaultKind::Crash);
    struct Case {
        QStringList arguments;
        const char* said;
    };
    for (const Case& c :
         {Case{{"--headless", "--fault", crash}, "needs --test"},
          Case{{"--headless", "--test", "--fault", control::resetJournal()}, "is no call fault.add"},
          Case{{"--headless", "--test", "--fault", "fault.add("}, "is no call fault.add"},
          Case{{"--headless", "--test", "--fault", "fault.add(\"f\",0,\"crash\",\"\")"},
               "was refused (server error 9007)"},
          Case{{"--headless", "--test", "--fault", "fault.add(\"f\",1,\"melt\",\"\")"}, "was refused"},
          // A misspelt call: the fault would never fall.
          Case{{"--headless", "--test", "--fault", "fault.add(\"ext.dump.forms\",1,\"crash\",\"\")"},
               "was refused (server error 9007): the server has no function \"ext.dump.forms\""},
          Case{{"--headless", "--test", "--fault", "fault.add(\"init.dllextint\",1,\"melt\",\"\")"},
               "was refused (server error 9007): the kind \"melt\" is none of the kinds there are: error, "
               "return, returncall, drop, crash, delay, garble, crashafter"},
          Case{{"--headless", "--test", "--fault", "fault.add(\"init.dllextint\",0,\"crash\",\"\")"},
               "the count 0 is below 1"},
          Case{{"--headless", "--test", "--fault", "fault.add(\"init.dllextint\",1,\"delay\",\"61000\")"},
               "the delay \"61000\" is no whole number of milliseconds from 1 to 60000"}}) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(runToEnd(QStringList{"--db", db.path()} + c.arguments), kExitUsage);
        EXPECT_TRUE(lastError.contains(c.said)) << lastError.toStdString();
        // The line that says why the server ended, which the editor quotes, and no other.
        EXPECT_TRUE(platform::serverEndingReason(lastError, kExitUsage).value_or("").contains(c.said))
            << lastError.toStdString();
    }
}

// A refused command line changes nothing: every option and fault is checked before the database is
// opened, so an old database that the server would upgrade stays byte for byte as it was, and nothing
// is left beside it.
TEST_F(ProcessTest, ARefusedCommandLineLeavesAnOldDatabaseAsItWas) {
    db.exec("DROP TABLE zzstm001; PRAGMA user_version = 0");
    const QDir folder = QFileInfo(db.path()).absoluteDir();
    const QStringList filesBefore = folder.entryList(QDir::Files | QDir::Hidden);
    const QByteArray bytesBefore = fileBytes(db.path());
    ASSERT_FALSE(bytesBefore.isEmpty());
    struct Case {
        QStringList arguments;
        const char* said;
    };
    for (const Case& c :
         {Case{{"--test", "--fault", "fault.add(\"init.dllextint\",1,\"melt\",\"\")"}, "the kind \"melt\""},
          Case{{"--test", "--fault", "fault.add(\"init.dllextint\",1,\"crash\",\"\")", "--fault",
                "fault.add(\"init.dllextint\",\"x\",\"crash\",\"\")"},
               "argument 2 of fault.add, \"x\", is a text"},
          Case{{"--test", "--fault", "fault.add(\"init.dllextint\",1,\"crash\")"},
               "fault.add takes 4 arguments, not 3"},
          Case{{"--test", "--fault", "fault.add(\"init.dllextint\",1,\"error\",7)"},
               "argument 4 of fault.add, 7, is a number where a text belongs"},
          Case{{"--fault", "fault.add(\"init.dllextint\",1,\"crash\",\"\")"}, "needs --test"},
          Case{{"--test", "--no-such-option"}, "no-such-option"}}) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(runToEnd(QStringList{"--db", db.path(), "--headless"} + c.arguments), kExitUsage);
        EXPECT_TRUE(platform::serverEndingReason(lastError, kExitUsage).value_or("").contains(c.said))
            << lastError.toStdString();
        EXPECT_FALSE(lastError.contains("upgraded")) << lastError.toStdString();
        EXPECT_TRUE(fileBytes(db.path()) == bytesBefore) << "the database file changed";
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
}

TEST_F(ProcessTest, ControlLibraryIsRefusedWithoutTheTestSwitch) {
    start({"--headless"});
    const auto reply =
        server.execute(library::kControl, control::addFault("init.dllextint", 1, FaultKind::Crash));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->zarnError, server_error::kControlRefused);
    const auto next = handshake();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->zarnError, 0);
}

TEST_F(ProcessTest, EndsQuietlyWhenTheClientGoesAwayAndRefusesBrokenFrames) {
    start();
    server.process().closeWriteChannel();
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.process().exitCode(), kExitOk);

    ServerProcessClient garbled;
    ASSERT_TRUE(garbled.start({"--db", db.path(), "--headless"}));
    garbled.process().write(QByteArray("\0\0\0\5hello", 9));
    ASSERT_TRUE(garbled.waitForEnd());
    EXPECT_EQ(garbled.process().exitCode(), kExitBadFrame);
    EXPECT_TRUE(garbled.process().readAllStandardOutput().isEmpty());
}

TEST_F(ProcessTest, StartFailuresAreReportedOnStandardError) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.db");
    EXPECT_EQ(runToEnd({"--db", missing, "--headless"}), kExitStartFailed);
    EXPECT_TRUE(lastError.contains(missing.toUtf8())) << lastError.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    EXPECT_EQ(runToEnd({"--headless"}), kExitUsage);
    EXPECT_EQ(runToEnd({"--db", missing, "--headless", "--frobnicate"}), kExitUsage);
    EXPECT_EQ(runToEnd({"--db", missing, "--headless", "extra"}), kExitUsage);
}

TEST_F(ProcessTest, CreateDemoRefusesAnExistingFile) {
    QFile existing(db.path());
    const qint64 size = existing.size();
    EXPECT_EQ(runToEnd({"--db", db.path(), "--create-demo", "--headless"}), kExitStartFailed);
    EXPECT_EQ(existing.size(), size);
    EXPECT_NO_THROW(Store{db.path()});
}

TEST_F(ProcessTest, CreateDemoBuildsTheDatabaseFromTheEmbeddedSeed) {
    QTemporaryDir dir;
    const QString path = dir.filePath("demo.db");
    const int code = runToEnd({"--db", path, "--create-demo", "--headless"});
    if (QDir(":/seed").isEmpty()) {
        // A server built without demo data says so and leaves nothing behind.
        EXPECT_EQ(code, kExitStartFailed);
        EXPECT_FALSE(QFile::exists(path));
        return;
    }
    EXPECT_EQ(code, kExitOk) << lastError.toStdString();
    Store store(path);
    EXPECT_TRUE(store.hasTable("zz_server_settings"));
}

// A server that keeps no stamps, as the real one may be: get.form.stamp is a function it does not have,
// and it serves a database without the table of stamps.
TEST_F(ProcessTest, WithoutStampsTheStampFunctionIsUnknownAndNoStampTableIsNeeded) {
    db.exec("DROP TABLE zzstm001");
    start({"--headless", "--test", "--no-stamps"});
    const auto stamp = server.execute(
        library::kExtInt, "get.form.stamp(\"tc\",\"dem\",\"1100m0001\",\"2\",\"7.0 \",\"b \",\"dev \")");
    ASSERT_TRUE(stamp) << "the server serves without the table";
    EXPECT_EQ(stamp->zarnError, server_error::kUnknownFunction);
    EXPECT_EQ(server.request(wire::Request::quit()), wire::Reply::accepted());
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.process().exitCode(), kExitOk);
    EXPECT_FALSE(Store(db.path()).hasTable("zzstm001"));
}

// A database made before the server kept stamps is brought up to date at the start, and the server
// says so once.
TEST_F(ProcessTest, AnOlderDatabaseIsUpgradedAtTheStartAndTheServerSaysSo) {
    db.exec("DROP TABLE zzstm001; PRAGMA user_version = 0");
    const int rows = db.rows("SELECT count(*) FROM qxlmd301").first().first().toInt();
    start();
    const auto stamp = server.execute(
        library::kExtInt, "get.form.stamp(\"tc\",\"dem\",\"1100m0001\",\"2\",\"7.0 \",\"b \",\"dev \")");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->zarnError, 0);
    EXPECT_EQ(stamp->returnValue, "0");
    EXPECT_EQ(server.request(wire::Request::quit()), wire::Reply::accepted());
    ASSERT_TRUE(server.waitForEnd());
    const QByteArray said = server.process().readAllStandardError();
    EXPECT_EQ(said.count("upgraded the database"), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("zzstm001")) << said.toStdString();
    EXPECT_EQ(db.rows("SELECT count(*) FROM qxlmd301").first().first().toInt(), rows);
    EXPECT_EQ(db.rows("PRAGMA user_version"), QList<QStringList>{{QString::number(kSchemaVersion)}});
}

// A server with a display but without its windows' module beside it (a copy of the executable in a
// folder of its own): every window a call would show answers as cancelled, the calls go on, and the
// server says once why and what to do.
TEST_F(ProcessTest, WithoutItsWindowsModuleTheServerAnswersSessionsAsCancelledAndSaysWhyOnce) {
    struct Case {
        const char* what;
        std::optional<QByteArray> module;
        const char* reason;
    };
    const QList<Case> cases = {
        {"missing", std::nullopt, "is missing"},
        {"not a module", QByteArray("not a shared object\n"), "cannot be loaded"},
    };
    const QString labels = "start.zarn.session(\"qxlmd1140m000\",\"qxlmd140\",\"2tc" +
                           QString("tcdem.grp.amounts").leftJustified(17) + "+1+20\",0,\"clab\",\"" +
                           QString(22, ' ') + "\",\"\")";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString program = folder.filePath("calvoro-devserver");
        ASSERT_TRUE(QFile::copy(ServerProcessClient::programPath(), program));
        if (c.module) {
            QFile module(folder.filePath("calvoro-devserver-windows.so"));
            ASSERT_TRUE(module.open(QIODevice::WriteOnly));
            module.write(*c.module);
        }
        ServerProcessClient alone;
        // A display it never needs to reach: the module is looked for before any window exists. A
        // DISPLAY that no X server answers is none; a frame buffer is trusted without a server.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "linuxfb");
        alone.process().setProcessEnvironment(environment);
        ASSERT_TRUE(alone.start({"--db", db.path()}, program));

        const auto picked = alone.execute(library::kExtInt, labels);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->zarnError, 0);
        EXPECT_EQ(picked->returnValue, "-1");
        const auto icon = alone.execute(library::kExtInt, R"(select.icon("form_tc","demo.logo       "))");
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->returnValue, "1") << "nothing chosen";
        const auto document =
            alone.execute(library::kExtInt,
                          R"(write.tech.doc("2","tc","dem","1100m0001","7.0 ","b ","dev ","tcdem001.qty"))");
        ASSERT_TRUE(document);
        EXPECT_EQ(document->returnValue, "0");
        EXPECT_EQ(alone.request(wire::Request::quit()), wire::Reply::accepted());
        ASSERT_TRUE(alone.waitForEnd());
        EXPECT_EQ(alone.process().exitCode(), kExitOk);

        const QString said = QString::fromUtf8(alone.process().readAllStandardError());
        EXPECT_EQ(said.count("no session window can be shown"), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(folder.filePath("calvoro-devserver-windows.so"))) << said.toStdString();
        EXPECT_TRUE(said.contains(c.reason)) << said.toStdString();
        EXPECT_TRUE(said.contains("--headless")) << said.toStdString();
    }
    EXPECT_TRUE(db.rows("SELECT 1 FROM qxlmd150 WHERE rkey = 'dem1100m0001tcdem001.qty'").isEmpty());
}
