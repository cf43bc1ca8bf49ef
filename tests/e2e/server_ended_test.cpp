// The real stand-in server process ended under the main window by a real signal, before, during and
// after a save, or answering a save with what no save answers: each time one box tells what happened,
// and what became of the save. The same for the unattended run as its own process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "core/mod_Global_State.h"
#include "e2e/program_run.h"
#include "editor/server_process_fixture.h"
#include "engine/ControlLibrary.h"
#include "engine/Libraries.h"
#include "platform/AutomationWire.h"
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
const QString kStored =
    "The save had stored the form: the database holds it as saved, and no change needs to be made again. "
    "What follows the store was not done: the server's dump of the form, which the next save makes.\r\n";
// The first call of the store, made after every check of the save: it opens the store's first object
// set. The start-up opens one before it (the query set, which stays open for the run).
const QString kStoresFirstCall = "am_open_object_set";
constexpr qint32 kStoresFirstCallInTheRun = 2;

// The demo form's stamp as the database holds it.
QStringList stampOf(const QString& database) {
    return e2e::labelledRows(
        database,
        "stamp: ", "SELECT stmp FROM zzstm001 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'");
}

// Where the server was lost in a save, and what the box then says of it.
struct LostCase {
    const char* name;
    QString function;
    qint32 inTheRun;  // the call of function that the fault falls on, counted from the server's start
    devserver::FaultKind kind;
    QString fate;
    bool stored;
};
void PrintTo(const LostCase& c, std::ostream* os) {
    *os << c.name;
}
const LostCase kLostCases[] = {
    {"CrashedWhileTheFormIsDumped", "ext.dump.form", 1, devserver::FaultKind::Crash, kStored, true},
    {"DroppedWhileTheFormIsDumped", "ext.dump.form", 1, devserver::FaultKind::Drop, kStored, true},
    {"CrashedAtTheStoresFirstCall", kStoresFirstCall, kStoresFirstCallInTheRun, devserver::FaultKind::Crash,
     kNotCommitted, false},
    {"DroppedAtTheStoresFirstCall", kStoresFirstCall, kStoresFirstCallInTheRun, devserver::FaultKind::Drop,
     kNotCommitted, false},
};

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

// A server lost after the commit answered has stored the form: the box says so, so that nobody makes the
// edit again; lost at the store's first call, it stored nothing, and the box says that.
class LostDuringASave : public ServerEnded, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostDuringASave, TheBoxTellsWhatBecameOfTheForm) {
    const LostCase& c = GetParam();
    change();
    const QStringList stamp = stampOf(db.path());
    // Counted from now: the first call of the function in the save.
    control(devserver::control::addFault(c.function, 1, c.kind));
    dialogs().expectBoxContaining(c.fate, platform::Ok);
    save();
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 1u);
    const QString box = dialogs().shown.front().prompt;
    EXPECT_TRUE(box.startsWith("The connection to the server is lost. The server process "))
        << box.toStdString();
    EXPECT_TRUE(box.endsWith(".\r\n" + c.fate + kEnds)) << box.toStdString();
    EXPECT_EQ(goZarnObject, nullptr);
    if (c.stored) {
        EXPECT_NE(e2e::storedDesign(db), before_);
        EXPECT_NE(stampOf(db.path()), stamp);
    } else {
        EXPECT_EQ(e2e::storedDesign(db), before_);
        EXPECT_EQ(stampOf(db.path()), stamp);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, LostDuringASave, ::testing::ValuesIn(kLostCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The unattended run ------------------------------------------------------------------------------

const QString kDemoLineUnattended = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";

// The editor starts its server as it always does, but with a fault added through the server's control
// library before the editor's first call: a shell passes the control call to the server ahead of the
// editor's calls and takes its reply out of what the editor reads. The shell then becomes the server
// itself, so that the editor sees the server's own end (its exit status, its signal).
void serveWithAFault(e2e::ProgramRun& run, const QString& controlCall) {
    const QString server = e2e::binDir() + "/calvoro-devserver";
    const QString call = run.scratch("control-call");
    e2e::writeFile(call,
                   wire::encodeRequest(wire::Request::execute(devserver::library::kControl, controlCall)));
    // The control call's reply, from a server that is given only that call.
    QProcess alone;
    alone.setStandardInputFile(call);
    alone.start(server, {"--db", run.database(), "--headless", "--test"});
    ASSERT_TRUE(alone.waitForFinished(e2e::kTimeoutMs));
    ASSERT_EQ(alone.exitCode(), 0) << alone.readAllStandardError().toStdString();
    QByteArray reply = alone.readAllStandardOutput();
    const qsizetype replySize = reply.size();
    const std::optional<wire::Reply> answered = wire::takeReply(reply);
    ASSERT_TRUE(answered && reply.isEmpty()) << "not one reply";
    ASSERT_EQ(answered->zarnError, 0) << answered->returnValue.toStdString();

    const QString requests = run.scratch("requests");
    const QString replies = run.scratch("replies");
    for (const QString& fifo : {requests, replies})
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << fifo.toStdString();
    const QStringList arguments{"-c",
                                "exec 3<&0\n"
                                "{ cat \"$1\" && exec cat <&3; } >\"$2\" &\n"
                                "{ head -c \"$4\" >/dev/null && exec cat; } <\"$3\" 3<&- &\n"
                                "exec \"$0\" --db \"$5\" --headless --test <\"$2\" >\"$3\" 3<&-\n",
                                server,
                                call,
                                requests,
                                replies,
                                QString::number(replySize),
                                run.database()};
    const QString serverClass = "Software\\Classes\\Zarn.Application";
    run.setMachine(serverClass, "Program", platform::SettingValue::fromText("/bin/sh"));
    for (int i = 0; i < arguments.size(); ++i)
        run.setMachine(serverClass, QString("Argument%1").arg(i + 1),
                       platform::SettingValue::fromText(arguments[i]));
}

class UnattendedRunLost : public ::testing::TestWithParam<LostCase> {};

// The unattended run of a form with a field off its place, which its save aligns and stores, as the real
// editor process: what it writes on standard error says what became of the form, as the box does, and
// the database holds what it says. The run ends as any run whose server was lost.
TEST_P(UnattendedRunLost, SaysWhatBecameOfTheFormAndEndsAsALostServerEndsIt) {
    const LostCase& c = GetParam();
    e2e::ProgramRun run;
    run.demo().exec(
        "UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2");
    const QStringList before = e2e::storedDesign(run.demo());
    const QStringList stamp = stampOf(run.database());
    serveWithAFault(run, devserver::control::addFault(c.function, c.inTheRun, c.kind));
    if (HasFatalFailure()) return;

    const e2e::Result result = run.calvoro(kDemoLineUnattended);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, kExitAutomationFailure) << result.errors.toStdString();
    EXPECT_TRUE(
        result.errors.contains("box 1 (16): The connection to the server is lost. The server process "))
        << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(".\r\n" + c.fate + kEnds)) << result.errors.toStdString();
    if (c.stored) {
        EXPECT_NE(e2e::storedDesign(run.demo()), before);
        EXPECT_NE(stampOf(run.database()), stamp);
    } else {
        EXPECT_EQ(e2e::storedDesign(run.demo()), before);
        EXPECT_EQ(stampOf(run.database()), stamp);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, UnattendedRunLost, ::testing::ValuesIn(kLostCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
