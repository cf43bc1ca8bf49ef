/*
 * Checks how runGuarded turns exceptions into outcomes. A ProgramExit runs the exit hook once and
 * ends the event loop with its code, whether it is thrown inside the loop or before it starts;
 * another exception becomes an "Internal Error" box and leaves the loop alone. The fixture counts
 * hook runs and supplies a loop that cannot hang, so each test reads the exit code from
 * runEventLoop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>

#include "platform/ProgramExit.h"
#include "support/FakePlatform.h"

using platform::ProgramExit;
using platform::runGuarded;

namespace {

class Guard : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::setExitHook([this] { ++hookRuns_; });
    }
    void TearDown() override {
        // The hook captures this fixture, so it is cleared before the fixture goes; a later exit
        // would otherwise count into a dead object.
        platform::setExitHook({});
        PlatformTest::TearDown();
    }
    // Runs the application's event loop until something exits it; a watchdog ends it with 42 when
    // nothing else does, so a missing exit shows as 42 instead of a hang.
    static int runEventLoop(int watchdogMs = 60000) {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(42); });
        watchdog.start(watchdogMs);
        return QCoreApplication::exec();
    }
    int hookRuns_ = 0;
};

TEST_F(Guard, ProgramExitInASlotLeavesTheEventLoopWithItsCode) {
    bool result = true;
    QTimer::singleShot(0, [&] { result = runGuarded([] { throw ProgramExit{3}; }); });
    EXPECT_EQ(runEventLoop(), 3);
    EXPECT_FALSE(result);
    EXPECT_EQ(hookRuns_, 1);
}

TEST_F(Guard, ProgramExitBeforeTheLoopRunsEndsItOnceItStarts) {
    // QCoreApplication::exit does nothing while no loop runs, so the code has to be kept until
    // exec starts; here 4 must still arrive.
    EXPECT_FALSE(runGuarded([] { throw ProgramExit{4}; }));
    EXPECT_EQ(hookRuns_, 1);
    EXPECT_EQ(runEventLoop(), 4);
}

TEST_F(Guard, AnExitFromTheHookKeepsTheFirstCode) {
    // This hook throws in its turn. The 9 is dropped, the loop ends with 5, and the count of 1
    // shows that the second ProgramExit does not run the hook again.
    platform::setExitHook([this] {
        ++hookRuns_;
        throw ProgramExit{9};
    });
    EXPECT_FALSE(runGuarded([] { throw ProgramExit{5}; }));
    EXPECT_EQ(hookRuns_, 1);
    EXPECT_EQ(runEventLoop(), 5);
}

TEST_F(Guard, OtherExceptionsAreShownAndTheEditorGoesOn) {
    EXPECT_TRUE(runGuarded([] {}));
    // The box must be expected before the throw, since an unexpected one fails the test.
    dialogs().expectBoxContaining("Internal Error", platform::Ok);
    EXPECT_FALSE(runGuarded([] { throw std::runtime_error("index out of range"); }));
    ASSERT_FALSE(dialogs().shown.isEmpty());
    EXPECT_TRUE(dialogs().shown.back().prompt.contains("index out of range"));
    EXPECT_EQ(dialogs().shown.back().title, "Calvoro");
    dialogs().expectBoxContaining("Internal Error", platform::Ok);
    EXPECT_FALSE(runGuarded([] { throw platform::AutomationError{1001, "Zarn.Application", "gone"}; }));
    dialogs().expectBoxContaining("Internal Error", platform::Ok);
    // An int has no message and no exception base class, yet it must not escape the guard.
    EXPECT_FALSE(runGuarded([] { throw 7; }));
    EXPECT_EQ(hookRuns_, 0);
    EXPECT_EQ(runEventLoop(0), 42);  // nothing was left queued
}

}  // namespace
