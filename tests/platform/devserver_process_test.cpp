// The automation layer against the real stand-in server process, started through the built-in
// class "Zarn.Application" as the editor starts it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QSet>
#include <QTemporaryDir>

#include "engine/ControlLibrary.h"
#include "engine/Libraries.h"
#include "engine/Store.h"
#include "platform/ProcessAutomation.h"
#include "support/FakePlatform.h"
#include "support/PlatformTesting.h"

using namespace platform;
using platformtest::errorOf;
using platformtest::processGone;
using platformtest::ScopedEnv;

namespace {

const QString kHandshake = QStringLiteral("init.dllextint(0,0,\"    \")");

class StandInServer : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        devserver::createDatabase(dbPath_);
        devserver::Store(dbPath_).exec(
            "INSERT OR REPLACE INTO zz_server_settings(name, value) VALUES ('length_factor', '2'), "
            "('interface_version', 'x100')",
            {});
        // Test mode only from the machine settings, as a test of the editor would set it.
        machine().setValue("Software\\Classes\\Zarn.Application", "TestMode", SettingValue::fromNumber(1));
    }
    std::unique_ptr<ProcessAutomationObject> connect() {
        auto server = std::make_unique<ProcessAutomationObject>(resolveAutomationClass("Zarn.Application"),
                                                                "Zarn.Application");
        server->setSecondSetting(0);
        server->setFirstSetting(0);
        return server;
    }
    void addCrash(ProcessAutomationObject& server) {
        server.execute(devserver::library::kControl,
                       devserver::control::addFault("init.dllextint", 1, devserver::FaultKind::Crash));
        ASSERT_EQ(server.zarnError(), 0);
    }

    QTemporaryDir dir_;
    QString dbPath_ = dir_.filePath("server.db");
    ScopedEnv db_{"CALVORO_DEVSERVER_DB", dbPath_.toUtf8()};
};

TEST_F(StandInServer, HandshakeReturnsTheFilledInCall) {
    auto server = connect();
    EXPECT_EQ(server->execute(devserver::library::kExtInt, kHandshake), 0);
    EXPECT_EQ(server->zarnError(), 0);
    EXPECT_EQ(server->returnValue(), "0");
    EXPECT_EQ(server->returnCall(), "init.dllextint(0,2,\"x100\")");

    // A server error is a value of the reply, not an automation error.
    server->execute(devserver::library::kExtInt, "init.dllextint(0,0,0)");
    EXPECT_NE(server->zarnError(), 0);

    const qint64 pid = server->processId();
    server->setFirstSetting(10);
    server->quit();
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(errorOf([&] { server->execute(devserver::library::kExtInt, kHandshake); }).number,
              kErrorObjectQuit);
}

TEST_F(StandInServer, AServerThatDiesMidRunIsAnAutomationError) {
    {
        auto server = connect();
        addCrash(*server);
        const AutomationError e = errorOf([&] { server->execute(devserver::library::kExtInt, kHandshake); });
        EXPECT_EQ(e.number, kErrorServerEnded);
        EXPECT_EQ(e.source, "Zarn.Application");
    }
    auto server = connect();
    server->execute(devserver::library::kExtInt, kHandshake);
    ASSERT_EQ(::kill(static_cast<pid_t>(server->processId()), SIGKILL), 0);
    EXPECT_EQ(errorOf([&] { server->execute(devserver::library::kExtInt, kHandshake); }).number,
              kErrorServerEnded);
    EXPECT_EQ(server->returnCall(), "init.dllextint(0,2,\"x100\")");
    EXPECT_EQ(errorOf([&] { server->quit(); }).number, kErrorServerEnded);
}

TEST_F(StandInServer, AMissingDatabaseFailsTheFirstMember) {
    const ScopedEnv missing("CALVORO_DEVSERVER_DB", dir_.filePath("missing.db").toUtf8());
    auto object = ProcessAutomationFactory().create("Zarn.Application");
    const AutomationError e = errorOf([&] { object->setSecondSetting(0); });
    EXPECT_EQ(e.number, kErrorServerEnded);
    EXPECT_TRUE(e.description.contains("exit code")) << e.description.toStdString();
}

}  // namespace

namespace {

const QString kWhere = QStringLiteral("qxlmd315._index1 = {'2','tc','7.0','b','dev','dem','zzahead01'}");

// Fetches a one-row block at a time of five groups, sending each next block ahead when asked to.
class FetchAhead : public StandInServer {
  protected:
    void SetUp() override {
        StandInServer::SetUp();
        devserver::Store store(dbPath_);
        for (int grpi = 1; grpi <= 5; ++grpi)
            store.exec(
                "INSERT INTO qxlmd315(cpac, cmod, cfrm, clan, vers, rele, cust, grpi) "
                "VALUES ('tc', 'dem', 'zzahead01', '2', '7.0', 'b', 'dev', ?)",
                {grpi});
    }
    QString call(ProcessAutomationObject& server, const QString& text) {
        server.execute(devserver::library::kSamMain, text);
        EXPECT_EQ(server.zarnError(), 0) << qPrintable(text);
        return server.returnValue();
    }
    // Opens the query and fetches its first block; the calls of the further blocks are next_.
    QString first(ProcessAutomationObject& server) {
        const QString set = call(server, "am_open_object_set(\"qxlmd315\")");
        const QString id = call(server, "am_define_full_query(" + set + ",\"qxlmd315.grpi\",\"qxlmd315\",\"" +
                                            kWhere + "\",\"qxlmd315.grpi\")");
        next_ = "am_query_fetch(" + set + "," + id + ",2,1,0,\"    \")";
        EXPECT_EQ(call(server, "am_query_fetch(" + set + "," + id + ",1,1,0,\"    \")"), "1");
        return server.returnCall();
    }
    QString fetchNext(ProcessAutomationObject& server) {
        EXPECT_EQ(call(server, next_), "1");
        return server.returnCall();
    }
    QString next_;
};

TEST_F(FetchAhead, ACallSentAheadIsAnsweredWhenItIsMadeAndOtherCallsKeepTheirAnswers) {
    QStringList plain;
    {
        auto server = connect();
        plain << first(*server);
        for (int i = 2; i <= 5; ++i) plain << fetchNext(*server);
        ASSERT_EQ(QSet<QString>(plain.begin(), plain.end()).size(), 5);
    }
    auto server = connect();
    EXPECT_EQ(first(*server), plain[0]);
    server->sendAhead(devserver::library::kSamMain, next_);
    EXPECT_EQ(fetchNext(*server), plain[1]);
    server->sendAhead(devserver::library::kSamMain, next_);
    // A call made meanwhile gets its own answer; the one sent ahead, answered before it, is let go and
    // goes to the server again when it is made: the server's cursor has moved on by the block dropped.
    server->execute(devserver::library::kExtInt, kHandshake);
    EXPECT_EQ(server->returnCall(), "init.dllextint(0,2,\"x100\")");
    EXPECT_EQ(fetchNext(*server), plain[3]);
    server->sendAhead(devserver::library::kSamMain, next_);
    EXPECT_EQ(fetchNext(*server), plain[4]);
    // Dropped: the server fetched that block (none is left), and the next call is answered in step.
    server->sendAhead(devserver::library::kSamMain, next_);
    server->dropAhead();
    EXPECT_EQ(call(*server, next_), "0");
    // A session quit with a call sent ahead ends cleanly.
    server->sendAhead(devserver::library::kSamMain, next_);
    const qint64 pid = server->processId();
    server->quit();
    EXPECT_TRUE(processGone(pid));
}

// A read sent ahead, then a write made before the read: the read is answered after the write.
TEST_F(StandInServer, AReadSentAheadNeverAnswersAfterAWriteMadeBeforeIt) {
    const QString key = R"("2","tc","dem","1100m0001","7.0 ","b ","dev ","tcdem001.qty")";
    const QString exists =
        R"(check.tech.doc.exists("tc","dem","1100m0001","7.0 ","b ","dev ","tcdem001.qty"))";
    auto server = connect();
    server->execute(devserver::library::kControl,
                    devserver::control::pushSession("write.tech.doc", devserver::SessionAnswerKind::Record,
                                                    "Quantity in units."));
    ASSERT_EQ(server->zarnError(), 0);
    server->execute(devserver::library::kExtInt, exists);
    ASSERT_EQ(server->returnValue(), "0");

    server->sendAhead(devserver::library::kExtInt, exists);
    server->execute(devserver::library::kExtInt, "write.tech.doc(" + key + ")");
    ASSERT_EQ(server->zarnError(), 0);
    server->execute(devserver::library::kExtInt, exists);
    EXPECT_EQ(server->returnValue(), "1") << "the answer read ahead of the write";
}

TEST_F(FetchAhead, AServerThatDiesOnACallSentAheadFailsThatCall) {
    auto server = connect();
    first(*server);
    server->execute(devserver::library::kControl,
                    devserver::control::addFault("am_query_fetch", 1, devserver::FaultKind::Crash));
    server->sendAhead(devserver::library::kSamMain, next_);
    EXPECT_EQ(errorOf([&] { server->execute(devserver::library::kSamMain, next_); }).number,
              kErrorServerEnded);
}

}  // namespace
