// The automation layer against the real stand-in server process, started through the built-in
// class "Zarn.Application" as the editor starts it.
#include <gtest/gtest.h>
#include <signal.h>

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
