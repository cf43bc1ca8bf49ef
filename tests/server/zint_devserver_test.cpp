// The session and the call primitive against the stand-in server process, started through the
// automation class table as the editor starts it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTemporaryDir>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "engine/ControlLibrary.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "engine/Store.h"
#include "platform/ProcessAutomation.h"
#include "platform/ProgramExit.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/PlatformTesting.h"
#include "zint_testing.h"

namespace {

using zinttest::exitCodeOf;
using zinttest::Shown;

using devserver::FaultKind;
using platformtest::processGone;
using platformtest::ScopedEnv;

// Column 47 holds the 1 and column 48 the n. No semicolon follows them, so the session starts its
// default class; UnknownOrEmptyClassGivesTheCreateBox cuts the line after column 47 to append a
// class of its own.
const QString kCommandLine = "qx lmd pemmo1d   2 2 2 7.0  b  dev  qxlmd301  1n,Form";
// The four blanks are the buffer for the version text, as long as the "x100" that comes back.
// Counting from 1, the number is out-argument 2 and the text out-argument 3.
const QString kHandshake = "init.dllextint(0, 1, \"    \" )";
// Any whole number, the length factor and the interface version.
constexpr AnswerShape kHandshakeShape{.firstOut = 2, .outs = "nt"};

// Each test gets a fresh database and a real child process, while boxes and messages still go to
// the fakes and can be compared.
class StandInSession : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
        // gZINT_Connect() creates its object through the installed factory, so this must be in
        // place before connect() runs.
        platform::install(std::make_unique<platform::ProcessAutomationFactory>());
        devserver::createDatabase(dbPath_);
        // These two rows are what the handshake hands back as out-arguments 2 and 3, so a change
        // here changes the values expected in HandshakeReturnsTextAndNumberOutArguments.
        devserver::Store(dbPath_).exec(
            "INSERT OR REPLACE INTO zz_server_settings(name, value) VALUES ('length_factor', '2'), "
            "('interface_version', 'x100')",
            {});
        machine().setValue("Software\\Classes\\Zarn.Application", "TestMode",
                           platform::SettingValue::fromNumber(1));
        zinttest::recordMessages(messages);
    }
    void TearDown() override {
        gZINT_ResetState();  // stops a server still running
        PlatformTest::TearDown();
    }
    void connect() {
        gZINT_SetCommandLine(kCommandLine);
        ASSERT_TRUE(gZINT_Connect());
        ASSERT_NE(goZarnObject, nullptr);
    }
    // Needs a connected session: the reference cast throws std::bad_cast if the object is of
    // another type, and a null goZarnObject must not be dereferenced.
    qint64 serverPid() const {
        return dynamic_cast<platform::ProcessAutomationObject&>(*goZarnObject).processId();
    }
    // Plants a fault for later handshake calls by a call over the same connection, so connect()
    // must come first. The empty shape still asks for a whole number as return value.
    void addFault(FaultKind kind, const QString& value = {}) {
        QVariant result;
        ASSERT_TRUE(gZINT_CallServer(devserver::library::kControl,
                                     devserver::control::addFault("init.dllextint", 1, kind, value),
                                     AnswerShape{}, result));
    }

    // Members are built in this order: the path needs the directory, and the variable needs the
    // path. It is set before SetUp(), and so before a server starts.
    QTemporaryDir dir_;
    QString dbPath_ = dir_.filePath("server.db");
    ScopedEnv db_{"CALVORO_DEVSERVER_DB", dbPath_.toUtf8()};
    QList<Shown> messages;
};

// The return value arrives as the text "0", not as a number, although the shape checks that it
// reads as one.
TEST_F(StandInSession, HandshakeReturnsTextAndNumberOutArguments) {
    connect();
    QVariant result;
    ASSERT_TRUE(gZINT_CallServer(devserver::library::kExtInt, kHandshake, kHandshakeShape, result));
    EXPECT_EQ(result, QVariant(QString("0")));
    EXPECT_EQ(gZINT_GetOutLong(2), 2);
    EXPECT_EQ(gZINT_GetOutString(3), "x100");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StandInSession, ServerErrorsReachTheMessageServiceWithTheCallText) {
    connect();
    addFault(FaultKind::Error, "4711");
    QVariant result = "untouched";
    EXPECT_FALSE(gZINT_CallServer(devserver::library::kExtInt, kHandshake, kHandshakeShape, result));
    // A call the server rejects by its own checks goes the same way.
    const QString wrongKind = "init.dllextint(0,0,0)";
    // The third argument is the number 0 where the call carries a text buffer, so the server
    // refuses it for the kind of its argument.
    EXPECT_FALSE(gZINT_CallServer(devserver::library::kExtInt, wrongKind, kHandshakeShape, result));
    EXPECT_EQ(result, QVariant("untouched"));
    // A call that carries a padded buffer is quoted with its padding cut, and sent as it is.
    const QString padded = "init.dllextint(0,\"x" + QString(3000, ' ') + "\",0)";
    EXPECT_FALSE(gZINT_CallServer(devserver::library::kExtInt, padded, kHandshakeShape, result));
    // An ASSERT, because the lines below index the list and would read past its end if a message
    // were missing.
    ASSERT_EQ(messages.size(), 3);
    // A positive error number keeps a blank in the place of its sign, so 4711 is shown as " 4711".
    EXPECT_EQ(messages[0], (Shown{3, 3, 16, kHandshake, " 4711", ""}));
    const QString wrongKindError = " " + QString::number(platform::server_error::kArgumentKind);
    EXPECT_EQ(messages[1], (Shown{3, 3, 16, wrongKind, wrongKindError, ""}));
    EXPECT_EQ(messages[2], (Shown{3, 3, 16, "init.dllextint(0,\"x<3000 blanks>\",0)", wrongKindError, ""}));
}

TEST_F(StandInSession, ServerKilledBetweenCallsEndsTheProgramAfterItsBox) {
    connect();
    // Read while the object still exists, as the lost call releases it.
    const qint64 pid = serverPid();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // The box is announced before the call that raises it, since that call does not return to the
    // test normally.
    dialogs().expectBox(
        "The connection to the server is lost. The server process was ended by signal 9 (SIGKILL).\r\n"
        "The editor cannot go on without its server and ends now: changes not saved are lost. Start the "
        "editor again from the server.",
        16, "Calvoro", platform::Ok);
    QVariant result;
    EXPECT_EQ(exitCodeOf([&] {
                  gZINT_CallServer(devserver::library::kExtInt, kHandshake, kHandshakeShape, result);
              }),
              kExitAutomationFailure);
    EXPECT_EQ(goZarnObject, nullptr);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StandInSession, ServerCrashingInACallEndsTheProgramAfterItsBox) {
    connect();
    // Planting the fault is itself a call that must succeed; the process dies only in the
    // handshake below.
    addFault(FaultKind::Crash);
    dialogs().expectBoxContaining(
        "The connection to the server is lost. The server process was ended by signal 6 (SIGABRT).\r\nThe "
        "editor cannot go on",
        platform::Ok);
    QVariant result;
    EXPECT_EQ(exitCodeOf([&] {
                  gZINT_CallServer(devserver::library::kExtInt, kHandshake, kHandshakeShape, result);
              }),
              kExitAutomationFailure);
    EXPECT_EQ(goZarnObject, nullptr);
}

TEST_F(StandInSession, UnknownOrEmptyClassGivesTheCreateBox) {
    // The first tail names a class that does not exist, the second has a semicolon with nothing
    // behind it. Both must end in the same box.
    for (const QString tail : {";Zarn.Nowhere,Form", ";,Form"}) {
        dialogs().expectBox("Unable to create OLE-object!", 16, "Calvoro", platform::Ok);
        gZINT_SetCommandLine(kCommandLine.left(47) + "n" + tail);
        EXPECT_FALSE(gZINT_Connect());
        EXPECT_EQ(goZarnObject, nullptr);
        // Checked in each round, so that a box left over from the first tail cannot stand in for
        // the second.
        dialogs().verifyAllShown();
    }
}

TEST_F(StandInSession, QuitEndsTheServerAndTheProgram) {
    connect();
    // Kept for the last check, as the object that knows it is gone after the quit.
    const qint64 pid = serverPid();
    EXPECT_EQ(exitCodeOf([] { gZINT_Quit(); }), 0);
    EXPECT_EQ(goZarnObject, nullptr);
    EXPECT_TRUE(processGone(pid));
}

}  // namespace
