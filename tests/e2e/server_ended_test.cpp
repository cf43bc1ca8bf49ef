// The real stand-in server process ended under the main window by a real signal, before, during and
// after a save, or answering a save with what no save answers: each time one box tells what happened,
// and what became of the save.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "core/mod_Global_State.h"
#include "e2e/program_run.h"
#include "editor/server_process_fixture.h"
#include "engine/ControlLibrary.h"
#include "platform/ExitCodes.h"

namespace {

const QString kKilled =
    "The connection to the server is lost. The server process was ended by signal 9 (SIGKILL).\r\n";
const QString kEnds =
    "The editor cannot go on without its server and ends now: changes not saved are lost. Start the editor "
    "again from the server.";
const QString kNotCommitted =
    "A save was under way and had not been committed: nothing of it was stored.\r\n";
const QString kMayHaveBeenStored =
    "A save was being committed: the form may or may not have been stored. To see which, start the editor "
    "again from the server and look at the form.\r\n";

class ServerEnded : public ServerProcessWindowTest {
  protected:
    void SetUp() override {
        ServerProcessWindowTest::SetUp();
        startForEditing(kDemoLine, true);
        const auto* server = dynamic_cast<platform::ProcessAutomationObject*>(goZarnObject.get());
        ASSERT_NE(server, nullptr);
        pid_ = pid_t(server->processId());
        before_ = e2e::storedDesign(db);
    }
    // A field moved down: the next save stores it.
    void change() {
        for (const DesignNode node : window->tree().nodesInDisplayOrder())
            if (window->tree().text(node).contains("tcdem001.dsca")) {
                clickNode(node);
                QTest::keyClick(window->tvwGroups(), Qt::Key_Down, Qt::AltModifier);
                QApplication::processEvents();
                return;
            }
        FAIL() << "no field tcdem001.dsca";
    }
    void save() {
        QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // The one box the run ended with: the session is gone, and no other box came.
    void expectEndedWith(const QString& box) {
        dialogs().verifyAllShown();
        ASSERT_EQ(dialogs().shown.size(), 1u);
        EXPECT_EQ(dialogs().shown.front().prompt, box);
        EXPECT_EQ(goZarnObject, nullptr);
    }

    pid_t pid_ = 0;
    QStringList before_;
};

TEST_F(ServerEnded, KilledBeforeASaveTheSaveSaysThatNothingWasStored) {
    change();
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    dialogs().expectBoxContaining(kKilled, platform::Ok);
    save();
    expectEndedWith(kKilled + kNotCommitted + kEnds);
    EXPECT_EQ(e2e::storedDesign(db), before_);
}

// Stopped while it holds the commit, then killed: whether the commit was made cannot be known, and the
// box says how to see.
TEST_F(ServerEnded, KilledWhileTheSaveCommitsTheBoxSaysHowToSeeWhetherItWasStored) {
    change();
    control(devserver::control::addFault("execute.hulm.set", 1, devserver::FaultKind::Delay,
                                         QString::number(platform::kLongWaitMs * 20)));
    bool killedDuringTheCall = false;
    // The timer runs once the editor's wait for the commit's reply has turned long.
    QTimer::singleShot(
        0, [&] { killedDuringTheCall = ::kill(pid_, SIGSTOP) == 0 && ::kill(pid_, SIGKILL) == 0; });
    dialogs().expectBoxContaining(kKilled, platform::Ok);
    save();
    ASSERT_TRUE(killedDuringTheCall);
    expectEndedWith(kKilled + kMayHaveBeenStored + kEnds);
    EXPECT_EQ(e2e::storedDesign(db), before_) << "killed before the delayed commit ran";
}

TEST_F(ServerEnded, KilledAfterASaveTheNextCommandSaysOnlyThatTheServerEnded) {
    change();
    save();
    ASSERT_FALSE(gbModified);
    ASSERT_TRUE(dialogs().shown.isEmpty()) << dialogs().shown.front().prompt.toStdString();
    const QStringList saved = e2e::storedDesign(db);
    ASSERT_NE(saved, before_);
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    dialogs().expectBoxContaining(kKilled, platform::Ok);
    // Insert > Table Field asks the server for the main table's fields.
    QTest::keyClick(window->tvwGroups(), Qt::Key_F9, Qt::ControlModifier);
    QApplication::processEvents();
    expectEndedWith(kKilled + kEnds);
    EXPECT_EQ(e2e::storedDesign(db), saved);
}

// Killed while the editor waits for the user, after a change: no command is needed, the end is
// told once it is seen, in the one box, and the editor ends as a command that met it would end it.
TEST_F(ServerEnded, KilledWhileIdleIsToldAtOnceAndTheEditorEnds) {
    change();
    dialogs().expectBoxContaining(kKilled, platform::Ok);
    // The editor's event loop, waiting for the user; the kill comes from outside meanwhile. A watchdog
    // ends the loop with -1 when nothing else does.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    watchdog.start(10000);
    QTimer::singleShot(0, [this] { ::kill(pid_, SIGKILL); });
    EXPECT_EQ(QCoreApplication::exec(), kExitAutomationFailure) << "the editor did not end at the kill";
    expectEndedWith(kKilled + kEnds);
    EXPECT_NE(::kill(pid_, 0), 0) << "the ended server was not reaped";
}

// A server that ends by itself is told with its exit status.
TEST_F(ServerEnded, AServerThatEndsByItselfIsToldWithItsExitStatus) {
    control(devserver::control::addFault("ext.dump.form", 1, devserver::FaultKind::Drop));
    dialogs().expectBoxContaining("The server process has ended (exit code 5)", platform::Ok);
    save();
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 1u);
    EXPECT_TRUE(dialogs().shown.front().prompt.endsWith(".\r\n" + kEnds))
        << dialogs().shown.front().prompt.toStdString();
}

// An answer to the store that no store gives: its box names it, and no second box repeats that nothing
// was stored.
TEST_F(ServerEnded, AnAnswerNoSaveGivesIsToldInOneBox) {
    change();
    control(devserver::control::addFault("execute.hulm.set", 1, devserver::FaultKind::ReturnValue, "x7"));
    dialogs().expectBox("HUlm error occurred : x7", platform::BoxStyle::OkOnly, "Calvoro", platform::Ok);
    save();
    dialogs().verifyAllShown();
    EXPECT_EQ(dialogs().shown.size(), 1u);
    EXPECT_TRUE(gbModified);
    EXPECT_NE(goZarnObject, nullptr);
    EXPECT_EQ(e2e::storedDesign(db), before_);
}

}  // namespace
