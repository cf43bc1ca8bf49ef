#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "platform/AutomationWire.h"
#include "platform/ProcessAutomation.h"
#include "platform/ProgramExit.h"
#include "platform/ServerLastWords.h"
#include "support/FakePlatform.h"
#include "support/PlatformTesting.h"

using namespace platform;
using platformtest::errorOf;
using platformtest::processGone;
using platformtest::ScopedEnv;

namespace {

// This test program doubles as a tiny server: started with kFakeServerArg it answers the
// transport on stdin/stdout and never reaches main(). Calls steer it: "crash()" kills it,
// "garbage()" answers a frame that is none of the server's, "refuse()" answers a refusal, "slow()"
// answers after a long wait, "changed()" returns another call text, and so on; any other call
// comes back unchanged, with the library as the return value.
const char* const kFakeServerArg = "--calvoro-fake-server";
constexpr int kSlowCallMs = 1000;

void sendFrame(const wire::Reply& reply) {
    QByteArray frame = wire::encodeReply(reply);
    while (!frame.isEmpty()) {
        const ssize_t n = ::write(STDOUT_FILENO, frame.constData(), static_cast<size_t>(frame.size()));
        if (n <= 0) _exit(5);
        frame.remove(0, n);
    }
}

wire::Reply executeReply(const QString& call, int zarnError, const QString& value) {
    return wire::Reply::executed(call.size(), zarnError, value, std::nullopt);
}

// Answers one request; false when the server is to end.
bool answer(const wire::Request& request, qint32 (&settings)[3], bool& ignoreEof) {
    if (request.op == wire::Request::Quit) {
        sendFrame(wire::Reply::accepted());
        return false;
    }
    if (request.op == wire::Request::Set) {
        settings[request.setting == 1 ? 1 : 2] = request.value;
        sendFrame(wire::Reply::accepted());
        return true;
    }
    const QString& call = request.call;
    if (call == "crash()") ::kill(::getpid(), SIGKILL);
    if (call == "exit()") _exit(3);
    // Ends with status 3 after its diagnostics, which say why it ended in the line of ServerLastWords.h
    // (with another status, for "misdated()") or say nothing of it.
    if (call == "explained()" || call == "unexplained()" || call == "misdated()") {
        QByteArray said = "calvoro-devserver: a notice of no consequence\n";
        if (call == "explained()") said += serverEndingLine("the reason it gave", 3);
        if (call == "misdated()") said += serverEndingLine("the reason of another end", 2);
        said += "usage: a text that follows the reason\n";
        (void)!::write(STDERR_FILENO, said.constData(), size_t(said.size()));
        _exit(3);
    }
    if (call == "garbage()") {
        (void)!::write(STDOUT_FILENO, "\0\0\0\5hello", 9);
    } else if (call == "refuse()") {
        sendFrame(wire::Reply::refused(77, "no such library"));
    } else if (call == "refuseBare()") {
        sendFrame(wire::Reply::refused(0, ""));
    } else if (call == "incomplete()") {
        sendFrame(wire::Reply::accepted());
    } else if (call == "settings()") {
        sendFrame(executeReply(call, 0, QStringLiteral("%1,%2").arg(settings[1]).arg(settings[2])));
    } else if (call == "error()") {
        sendFrame(executeReply(call, 3218, ""));
    } else if (call == "chatty()") {
        // More diagnostics than a pipe holds, before the answer.
        const QByteArray blanks(70000, ' ');
        (void)!::write(STDERR_FILENO, blanks.constData(), size_t(blanks.size()));
        (void)!::write(STDERR_FILENO, "\n", 1);
        sendFrame(executeReply(call, 0, request.library));
    } else if (call.startsWith("big(")) {
        sendFrame(executeReply(call, 0, call));
    } else if (call == "changed()") {
        sendFrame(wire::Reply::executed(0, 0, "", QStringLiteral("changed(\"out\")")));
    } else {
        if (call == "slow()") ::usleep(kSlowCallMs * 1000);
        ignoreEof = ignoreEof || call == "stubborn()";
        sendFrame(executeReply(call, 0, request.library));
    }
    return true;
}

int fakeServerMain() {
    QByteArray inbox;
    qint32 settings[3] = {0, 0, 0};
    bool ignoreEof = false;
    char chunk[65536];
    while (true) {
        if (auto request = wire::takeRequest(inbox)) {
            if (!answer(*request, settings, ignoreEof)) return 0;
            continue;
        }
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n > 0) {
            inbox.append(chunk, n);
            continue;
        }
        if (!ignoreEof) return 0;
        while (true) ::pause();
    }
}

const bool kRunAsFakeServer = [] {
    QFile cmdline("/proc/self/cmdline");
    if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().split('\0').contains(kFakeServerArg))
        return false;
    _exit(fakeServerMain());
}();

class Automation : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        registerClass("Test.Fake", QCoreApplication::applicationFilePath(), {kFakeServerArg});
    }
    void registerClass(const QString& name, const QString& program, const QStringList& arguments) {
        const QString key = "Software\\Classes\\" + name;
        machine().setValue(key, "Program", SettingValue::fromText(program));
        for (int i = 0; i < arguments.size(); ++i)
            machine().setValue(key, QStringLiteral("Argument%1").arg(i + 1),
                               SettingValue::fromText(arguments[i]));
    }
    std::unique_ptr<ProcessAutomationObject> startFake() {
        return std::make_unique<ProcessAutomationObject>(resolveAutomationClass("Test.Fake"), "Test.Fake");
    }
};

QString besideTests(const QString& name) {
    return QCoreApplication::applicationDirPath() + "/" + name;
}

TEST_F(Automation, BuiltInClassesStartTheStandInServerOnItsDatabase) {
    {
        const ScopedEnv db("CALVORO_DEVSERVER_DB", "/data/forms.db");
        const LaunchSpec want{besideTests("calvoro-devserver"), {"--db", "/data/forms.db"}};
        EXPECT_EQ(resolveAutomationClass("Zarn.Application"), want);
        EXPECT_EQ(resolveAutomationClass(" zarn.application.RUNNER "), want);
        // Test mode comes from the class key only, as a number, which a text of digits spells too
        // (the editor writes its own numbers in quotes); a word is no number and leaves it off.
        const QStringList testMode{"--db", "/data/forms.db", "--headless", "--test"};
        machine().setValue("Software\\Classes\\Zarn.Application", "TestMode", SettingValue::fromText("yes"));
        EXPECT_EQ(resolveAutomationClass("Zarn.Application"), want);
        machine().setValue("Software\\Classes\\Zarn.Application", "TestMode", SettingValue::fromText("1"));
        EXPECT_EQ(resolveAutomationClass("Zarn.Application").arguments, testMode);
        machine().setValue("Software\\Classes\\Zarn.Application", "TestMode", SettingValue::fromNumber(1));
        EXPECT_EQ(resolveAutomationClass("Zarn.Application").arguments, testMode);
    }
    QTemporaryDir dataHome;
    const ScopedEnv noDb("CALVORO_DEVSERVER_DB", "");
    const ScopedEnv noDataDir("CALVORO_DATA_DIR", "");
    const ScopedEnv xdg("XDG_DATA_HOME", dataHome.path().toUtf8());
    EXPECT_EQ(resolveAutomationClass("Zarn.Application.runner").arguments,
              (QStringList{"--db", dataHome.path() + "/calvoro/demo.db"}));
    // The editor's own data folder comes before the desktop's.
    const ScopedEnv dataDir("CALVORO_DATA_DIR", "/srv/calvoro");
    EXPECT_EQ(resolveAutomationClass("Zarn.Application.runner").arguments,
              (QStringList{"--db", "/srv/calvoro/demo.db"}));
}

TEST_F(Automation, RegisteredProgramsResolveFromTheEditorsFolder) {
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString canonical = QCoreApplication::applicationFilePath();
    for (const QString& program : {self, "./" + self, "../bin/" + self, canonical}) {
        registerClass("Test.Relative", program, {"--one", "two words"});
        const LaunchSpec spec = resolveAutomationClass("TEST.relative");
        EXPECT_EQ(spec.program, canonical) << program.toStdString();
        EXPECT_EQ(spec.arguments, (QStringList{"--one", "two words"}));
    }
    // A registered program replaces the built-in one.
    registerClass("Zarn.Application", canonical, {kFakeServerArg});
    EXPECT_EQ(resolveAutomationClass("Zarn.Application"), (LaunchSpec{canonical, {kFakeServerArg}}));
}

// The class name comes from the command line: it only selects an entry, never runs.
TEST_F(Automation, UnknownOrUnusableClassesGive429) {
    QTemporaryDir dir;
    QFile notProgram(dir.filePath("notes.txt"));
    ASSERT_TRUE(notProgram.open(QIODevice::WriteOnly));
    registerClass("Test.NotAProgram", notProgram.fileName(), {});
    registerClass("Test.Missing", dir.filePath("no-such-server"), {});
    machine().setValue("Software\\Classes\\Test.NoProgram", "Argument1", SettingValue::fromText("x"));
    registerClass("Test.NumberProgram", "", {});
    machine().setValue("Software\\Classes\\Test.NumberProgram", "Program", SettingValue::fromNumber(1));
    for (const QString& name :
         {QString(), QString("   "), QString("No.Such.Class"), QString("Test.NoProgram"),
          QString("Test.NotAProgram"), QString("Test.Missing"), QString("Test.NumberProgram"),
          QString("Zarn.Application --db /etc/passwd"), QString("Zarn.Application;sh"),
          QString("Test.Fake\\..\\Test.Fake"), QString("/bin/sh"), QString("../bin/sh"),
          QString("calvoro-devserver")}) {
        const AutomationError e = errorOf([&] { ProcessAutomationFactory().create(name); });
        EXPECT_EQ(e.number, kErrorCannotCreateObject) << name.toStdString();
        EXPECT_FALSE(e.description.isEmpty());
    }
}

TEST_F(Automation, AProgramThatCannotStartGives429) {
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk-server"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(
        "\x7f"
        "ELF but not really");
    junk.close();
    junk.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    registerClass("Test.Junk", junk.fileName(), {});
    EXPECT_EQ(errorOf([] { ProcessAutomationFactory().create("Test.Junk"); }).number,
              kErrorCannotCreateObject);
}

TEST_F(Automation, MembersTravelAndTheLastReplyStays) {
    std::unique_ptr<AutomationObject> server = ProcessAutomationFactory().create("Test.Fake");
    EXPECT_EQ(server->zarnError(), 0);
    EXPECT_EQ(server->returnCall(), "");
    server->setSecondSetting(-5);
    server->setFirstSetting(10);
    EXPECT_EQ(server->execute("oqxdllextint", "settings()"), 10);
    EXPECT_EQ(server->returnValue(), "10,-5");

    // A long call with every kind of character comes back unchanged (larger than a pipe's buffer).
    const QString call =
        QString::fromUtf8("get.label(\"ü 非 \"\"x\"\",\n\t😀\",") + QString(200000, u'y') + ")";
    EXPECT_EQ(server->execute("oqxdlllabels", call), call.size());
    EXPECT_EQ(server->returnCall(), call);
    EXPECT_EQ(server->returnValue(), "oqxdlllabels");

    server->execute("oqxsammain", "error()");
    EXPECT_EQ(server->zarnError(), 3218);
    EXPECT_EQ(server->returnValue(), "");
    EXPECT_EQ(server->returnCall(), "error()");

    // A call the server changed comes back in full.
    server->execute("oqxsammain", "changed()");
    EXPECT_EQ(server->returnCall(), "changed(\"out\")");
    EXPECT_EQ(server->zarnError(), 0);
}

TEST_F(Automation, AServerKilledMidRunFailsEveryMember) {
    auto server = startFake();
    server->execute("oqxsammain", "error()");
    EXPECT_EQ(errorOf([&] { server->execute("oqxsammain", "crash()"); }).number, kErrorServerEnded);
    // The values of the last reply are read without a round trip.
    EXPECT_EQ(server->zarnError(), 3218);
    EXPECT_EQ(server->returnCall(), "error()");
    const AutomationError again = errorOf([&] { server->setFirstSetting(10); });
    EXPECT_EQ(again.number, kErrorServerEnded);
    EXPECT_EQ(again.source, "Test.Fake");
    EXPECT_EQ(errorOf([&] { server->quit(); }).number, kErrorServerEnded);
    EXPECT_EQ(errorOf([&] { server->quit(); }).number, 0);  // once quit, quit does nothing
}

TEST_F(Automation, BadRepliesAreAutomationErrors) {
    struct Case {
        const char* call;
        qint32 number;
        const char* description;
    };
    for (const Case& c :
         {Case{"garbage()", kErrorMalformedReply, "malformed"},
          Case{"incomplete()", kErrorMalformedReply, "lacks"}, Case{"refuse()", 77, "no such library"},
          Case{"refuseBare()", kErrorRequestRefused, "refused"},
          Case{"exit()", kErrorServerEnded, "exit code 3"}}) {
        SCOPED_TRACE(c.call);
        auto server = startFake();
        const AutomationError e = errorOf([&] { server->execute("oqxsammain", c.call); });
        EXPECT_EQ(e.number, c.number);
        EXPECT_TRUE(e.description.contains(c.description)) << e.description.toStdString();
    }
    // After a bad frame nothing more is read from that server.
    auto server = startFake();
    errorOf([&] { server->execute("oqxsammain", "garbage()"); });
    EXPECT_TRUE(processGone(server->processId()) || server->processId() == 0);
    EXPECT_EQ(errorOf([&] { server->execute("oqxsammain", "x()"); }).number, kErrorServerEnded);
}

// The server's notices and usage text are no reason for its end: only its own line that says why it ended
// with that status is quoted.
TEST_F(Automation, AnEndedServerIsToldWithTheReasonItGaveAndNothingElseItWrote) {
    for (const auto& [call, description] :
         {std::pair{"explained()", "The server process has ended (exit code 3): the reason it gave"},
          {"unexplained()", "The server process has ended (exit code 3)"},
          {"misdated()", "The server process has ended (exit code 3)"}}) {
        SCOPED_TRACE(call);
        auto server = startFake();
        // clang cannot capture a structured binding: the lambda takes its own copy.
        const AutomationError e = errorOf([&, call = call] { server->execute("oqxsammain", call); });
        EXPECT_EQ(e.number, kErrorServerEnded);
        EXPECT_EQ(e.description, description);
    }
}

// The reason comes back as the server gave it, on one line, whatever it holds, and only for the status
// that the line names.
TEST(ServerLastWords, TheEndingLineGivesBackItsReasonForItsStatusOnly) {
    const QByteArray line = serverEndingLine("the file /tmp/a%2b cannot be read:\nit is gone", 2);
    EXPECT_EQ(line.count('\n'), 1);
    const QByteArray written = "calvoro-devserver: a notice\n" + line + "usage: what follows\n";
    EXPECT_EQ(serverEndingReason(written, 2), "the file /tmp/a%2b cannot be read: it is gone");
    EXPECT_EQ(serverEndingReason(written, 3), std::nullopt);
    EXPECT_EQ(serverEndingReason("calvoro-devserver: a notice\n", 2), std::nullopt);
}

// A call whose request had reached the server whole may have been carried out, whatever became of its
// answer; one made after the server was seen to end never reached it.
TEST_F(Automation, AFailureSaysWhetherItsRequestHadReachedTheServer) {
    auto server = startFake();
    const AutomationError killed = errorOf([&] { server->execute("oqxsammain", "crash()"); });
    EXPECT_EQ(killed.number, kErrorServerEnded);
    EXPECT_TRUE(killed.requestSent);
    const AutomationError after = errorOf([&] { server->execute("oqxsammain", "x()"); });
    EXPECT_EQ(after.number, kErrorServerEnded);
    EXPECT_FALSE(after.requestSent);
    auto garbled = startFake();
    const AutomationError unread = errorOf([&] { garbled->execute("oqxsammain", "garbage()"); });
    EXPECT_EQ(unread.number, kErrorMalformedReply);
    EXPECT_TRUE(unread.requestSent);
}

TEST_F(Automation, LongDiagnosticsAndRepliesLargerThanAPipeDoNotStallACall) {
    auto server = startFake();
    EXPECT_EQ(server->execute("oqxsammain", "chatty()"), 8);
    EXPECT_EQ(server->returnValue(), "oqxsammain");
    // Sent ahead and then made: the request and its reply each fill the pipe many times over.
    const QString call = "big(" + QString(300000, u'z') + ")";
    server->sendAhead("oqxsammain", call);
    EXPECT_EQ(server->execute("oqxsammain", call), call.size());
    EXPECT_EQ(server->returnValue(), call);
    EXPECT_EQ(server->execute("oqxsammain", "after()"), 7);
}

TEST_F(Automation, QuitEndsTheServerAndTheSession) {
    auto server = startFake();
    const qint64 pid = server->processId();
    server->quit();
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(errorOf([&] { server->execute("oqxsammain", "x()"); }).number, kErrorObjectQuit);
    EXPECT_EQ(errorOf([&] { server->quit(); }).number, 0);
}

TEST_F(Automation, DestroyingTheObjectStopsEvenAServerThatIgnoresItsInput) {
    auto server = startFake();
    server->execute("oqxsammain", "stubborn()");
    const qint64 pid = server->processId();
    server.reset();
    EXPECT_TRUE(processGone(pid));
}

TEST_F(Automation, EventsRunWhileACallWaitsButNoSecondCallStarts) {
    auto server = startFake();
    bool timerRan = false;
    AutomationError nested;
    QTimer::singleShot(0, [&] {
        timerRan = true;
        nested = errorOf([&] { server->execute("oqxsammain", "nested()"); });
    });
    server->execute("oqxsammain", "slow()");
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(nested.number, kErrorCallUnderWay);
    EXPECT_EQ(server->returnCall(), "slow()");
}

// Counts the input that reaches it.
class InputTarget : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) ++input;
        if (e->type() == QEvent::User) ++other;
        return QObject::event(e);
    }
    int input = 0;
    int other = 0;
};

void postKeyAndClick(QObject& target) {
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
    QCoreApplication::postEvent(
        &target, new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier));
}

// A long call shows the hourglass and drops what the user typed or clicked meanwhile: nothing of it
// acts once the reply is in. Other events go on, and input after the call reaches its target.
TEST_F(Automation, ALongCallShowsTheHourglassAndDropsInputMeanwhile) {
    auto server = startFake();
    InputTarget target;
    int pointerDuring = -1;
    bool duringCall = false;
    QTimer::singleShot(0, [&] {
        duringCall = server->returnCall().isEmpty();
        pointerDuring = dialogs().mousePointer();
        postKeyAndClick(target);
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    });
    server->execute("oqxsammain", "slow()");
    QCoreApplication::processEvents();
    EXPECT_TRUE(duringCall);
    EXPECT_EQ(pointerDuring, PointerHourglass);
    EXPECT_EQ(dialogs().mousePointer(), PointerDefault);
    EXPECT_EQ(target.other, 1);
    EXPECT_EQ(target.input, 0);

    postKeyAndClick(target);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.input, 2);

    // An hourglass that was on before the call stays on after it.
    dialogs().setMousePointer(PointerHourglass);
    server->execute("oqxsammain", "slow()");
    EXPECT_EQ(dialogs().mousePointer(), PointerHourglass);
}

// The program ending from a slot that ran during a call (its event loops stop at once) must not
// lose the call's reply.
TEST_F(Automation, ACallCompletesWhenTheApplicationLeavesItsLoops) {
    auto server = startFake();
    QTimer::singleShot(0, [] { runGuarded([] { throw ProgramExit{6}; }); });
    server->execute("oqxsammain", "slow()");
    EXPECT_EQ(server->returnCall(), "slow()");
    server->execute("oqxsammain", "after()");
    EXPECT_EQ(server->returnCall(), "after()");
    // Let the application's loop run again for the tests that follow.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

}  // namespace
