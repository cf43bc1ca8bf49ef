// A store through the real stand-in server process, which crashes while the transaction is open.
#include "design_fixture.h"

#include "engine/Faults.h"
#include "platform/ProcessAutomation.h"
#include "platform/ProgramExit.h"
#include "support/PlatformTesting.h"

namespace {

class StoreProcess : public DesignFixture {
  protected:
    void SetUp() override {
        DesignFixture::SetUp();
        machine().setValue("Software\\Classes\\Zarn.Application", "TestMode",
                           platform::SettingValue::fromNumber(1));
        goZarnObject = std::make_unique<platform::ProcessAutomationObject>(
            platform::resolveAutomationClass("Zarn.Application"), "Zarn.Application");
        openQuerySet();
    }
    platformtest::ScopedEnv dbEnv_{"CALVORO_DEVSERVER_DB", db.path.toUtf8()};
};

TEST_F(StoreProcess, ACrashDuringTheStoreLeavesTheDatabaseAsBefore) {
    load();
    const std::string original = snapshot();
    // Every field changed: the batch is sent in parts before the commit, and the crash comes after
    // some of them were applied inside the open transaction.
    for (int i = 1; i <= giNrOfFields; ++i) {
        gaFields[size_t(i)].iFieldYPos += 1;
        gaFields[size_t(i)].bChanged = gaFields[size_t(i)].bChanged301 = gaFields[size_t(i)].bChanged308 =
            true;
    }
    control(devserver::control::addFault("execute.hulm.set", 3, devserver::FaultKind::Crash));
    dialogs().expectBoxContaining(
        "The connection to the server is lost. The server process was ended by signal 6 (SIGABRT).\r\n"
        "A save was under way and had not been committed: nothing of it was stored.",
        platform::Ok);
    EXPECT_THROW(gDD_StoreDesignDefinitions(), platform::ProgramExit);

    connectInProcess();
    load();
    EXPECT_EQ(snapshot(), original);
}

// The crash comes after the commit answered, as the store closes its object sets: the box tells that
// the form was stored, and it was, with its stamp moved on.
TEST_F(StoreProcess, ACrashAfterTheCommitIsToldAsAStoredForm) {
    load();
    const int64_t stamp = glFormStamp;
    gaFields[1].iFieldYPos += 1;
    gaFields[1].bChanged = gaFields[1].bChanged301 = true;
    const std::string changed = snapshot();
    control(devserver::control::addFault("am_close_object_set", 1, devserver::FaultKind::Crash));
    dialogs().expectBoxContaining(
        "The connection to the server is lost. The server process was ended by signal 6 (SIGABRT)",
        platform::Ok);
    EXPECT_THROW(gDD_StoreDesignDefinitions(), platform::ProgramExit);
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 1u);
    EXPECT_TRUE(
        dialogs().shown.front().prompt.contains("The save had stored the form: the database holds it as "
                                                "saved, and no change needs to be made again."))
        << dialogs().shown.front().prompt.toStdString();

    connectInProcess();
    load();
    EXPECT_EQ(snapshot(), changed);
    EXPECT_EQ(glFormStamp, stamp + 1);
}

}  // namespace
