#pragma once
// The main window against the real stand-in server process, started for tests on the test's database,
// as the editor starts it; its control library reached through the window's own session.
#include "editor/demo_fixture.h"
#include "engine/Libraries.h"
#include "platform/ProcessAutomation.h"
#include "support/PlatformTesting.h"

class ServerProcessWindowTest : public DemoWindowTest {
  protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        platform::install(std::make_unique<platform::ProcessAutomationFactory>());
        machine().setValue("Software\\Classes\\Zarn.Application", "TestMode",
                           platform::SettingValue::fromNumber(1));
    }
    void control(const QString& callText) {
        ASSERT_EQ(goZarnObject->execute(devserver::library::kControl, callText), 0);
        ASSERT_EQ(goZarnObject->zarnError(), 0);
    }

    platformtest::ScopedEnv db_{"CALVORO_DEVSERVER_DB", db.path().toUtf8()};
};
