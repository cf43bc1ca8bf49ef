/*
 * Runs the session from connect to quit against a scripted server object, with no process behind
 * it. The factory hands out an object that shares one script with the test: the test sets the
 * answers and failures there and reads back the trace of what was asked. The session itself lives
 * in globals (the object, the out-argument tables, the log switches), so the fixture resets them
 * around each test. A call passes through execution, logging, the error check and the reading of
 * the answer, and a broken connection ends the program with a box. The guards for a save and its
 * dump decide what that box says about the user's work.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "platform/ProcessAutomation.h"
#include "platform/ProgramExit.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/RecordingAutomation.h"
#include "zint_testing.h"

namespace {

using zinttest::exitCodeOf;
using zinttest::Shown;

using platform::AutomationError;

// Stands in for the class table. It knows two class names and refuses others with the error for a
// class that cannot be created, which the session answers with its own box.
class FakeFactory : public platform::AutomationFactory {
  public:
    explicit FakeFactory(fake::AutomationScript& s) : s_(s) {}
    std::unique_ptr<platform::AutomationObject> create(const QString& className) override {
        // Noted before anything can throw, so a test can tell a creation that failed from one that
        // was not tried.
        classes << className;
        // Runs inside gZINT_Connect(), the only moment at which a test can see the state during
        // creation.
        if (onCreate) onCreate();
        if (className != "Zarn.Application" && className != "Zarn.Application.runner")
            throw AutomationError{platform::kErrorCannotCreateObject, "Calvoro", "Class not registered"};
        // Comes after the name check, so this error is met only with a known class name.
        if (createFailure) throw *createFailure;
        // The object refers to the test's script instead of owning one. The trace can therefore
        // still be read after the session has released the object.
        return std::make_unique<fake::RecordingAutomation>(s_);
    }
    QStringList classes;
    std::optional<AutomationError> createFailure;
    std::function<void()> onCreate;

  private:
    fake::AutomationScript& s_;
};

class SessionTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
        gGLOB_ResetLog();
        auto f = std::make_unique<FakeFactory>(server);
        // Taken before the move, because the platform owns the factory from the next line on. The
        // pointer is good only while that factory stays installed.
        factory = f.get();
        platform::install(std::move(f));
        zinttest::recordMessages(messages);
        // The log text is read back from this directory, below the base directory set in the next
        // line.
        QDir(logDir.path()).mkdir("log");
        gsBaseDir = logDir.path();
        gbLogging = true;  // appending: no rotation between the lines of one test
    }
    void TearDown() override {
        gZINT_ResetState();
        gGLOB_ResetLog();
        PlatformTest::TearDown();
    }
    QString log() {
        QFile f(logDir.path() + "/log/OmbrelEd.txt");
        // A missing file reads as an empty text, so a check for a log line fails instead of
        // breaking off.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void connect(const QString& commandLine = "qx lmd pemmo1d   2 2 2 7.0  b  dev  qxlmd301  1n,Form") {
        gZINT_SetCommandLine(commandLine);
        ASSERT_TRUE(gZINT_Connect());
        // Drops the two settings made while connecting, so the traces compared later begin with
        // the test's own calls.
        server.trace.clear();
    }

    QTemporaryDir logDir;
    fake::AutomationScript server;  // what the server object was asked and answers
    FakeFactory* factory = nullptr;
    QList<Shown> messages;
};

TEST_F(SessionTest, ConnectCreatesTheObjectAndSetsBothSettings) {
    // The hourglass must already be up while the object is being created, as starting a server can
    // take time; the check after the connect sees it taken down again.
    factory->onCreate = [this] { EXPECT_EQ(dialogs().mousePointer(), platform::PointerHourglass); };
    gZINT_SetCommandLine("qx lmd pemmo1d   2 2 2 7.0  b  dev  qxlmd301  1n,Form");
    ASSERT_TRUE(gZINT_Connect());
    EXPECT_EQ(factory->classes, QStringList{"Zarn.Application"});
    // The order counts: second is set before first.
    EXPECT_EQ(server.trace, (QStringList{"second=0", "first=0"}));
    EXPECT_NE(goZarnObject, nullptr);
    EXPECT_EQ(gsFormCode, "pemmo1d");
    EXPECT_EQ(dialogs().mousePointer(), platform::PointerDefault);
    EXPECT_TRUE(log().contains(" - Creating Zarn Object \r\n"));
    EXPECT_TRUE(log().contains(" - Ready creating Zarn Object\r\n"));
}

TEST_F(SessionTest, ConnectWithClassFromTheCommandLine) {
    // The class name stands between the semicolon and the comma and replaces the default one.
    connect("qx lmd pemmo1d   2 2 2 7.0  b  dev  qxlmd301  1n;Zarn.Application.runner,Form");
    EXPECT_EQ(factory->classes, QStringList{"Zarn.Application.runner"});
}

// One way for a connect to go wrong, with the box it shows. The result and the question whether
// the factory was asked are kept apart, since a connect can show an error box and still succeed.
struct ConnectFailure {
    const char* name;
    QString tail;  // columns 48.. of the command line
    std::optional<AutomationError> createFailure;
    // Members of the object that fail when used. The object itself has then already been created.
    QStringList failingMembers;
    QString box;
    int style;
    bool result;
    bool factoryAsked;
};
void PrintTo(const ConnectFailure& c, std::ostream* os) {
    *os << c.name;
}

class ConnectFailureTest : public SessionTest, public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(ConnectFailureTest, ShowsItsBoxAndGivesTheResult) {
    const ConnectFailure& c = GetParam();
    factory->createFailure = c.createFailure;
    server.failing = c.failingMembers;
    dialogs().expectBox(c.box, c.style, "Calvoro", platform::Ok);
    // Looks at the pointer while the box is up: it is still the hourglass, and only after the box
    // does it return to the default.
    dialogs().onBox = [this](const fake::ShownBox&) {
        EXPECT_EQ(dialogs().mousePointer(), platform::PointerHourglass);
    };
    // The fixed part is 47 columns long, so the tail begins with the access mode in column 48.
    gZINT_SetCommandLine("qx lmd pemmo1d   2 2 2 7.0  b  dev  qxlmd301  1" + c.tail);
    EXPECT_EQ(gZINT_Connect(), c.result);
    EXPECT_EQ(!factory->classes.isEmpty(), c.factoryAsked);
    // The object must be there exactly when the connect reports success, whatever box was shown.
    EXPECT_EQ(goZarnObject != nullptr, c.result);
    EXPECT_EQ(dialogs().mousePointer(), platform::PointerDefault);
    // A command line turned down earlier, for an empty class or a quote in the access mode, does
    // not reach the creation and need not leave this log line.
    if (c.factoryAsked) {
        EXPECT_TRUE(log().contains(" - Connect Error with CreateObject\r\n"));
    }
}

// An empty class gives the same box as an unknown one, but without asking the factory. The error
// text has two blanks before 5 and one before -2147023174, because a positive number keeps a blank
// in the place of its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailureTest,
    ::testing::Values(
        ConnectFailure{
            "UnknownClass", "n;Zarn.Elsewhere,Form", {}, {}, "Unable to create OLE-object!", 16, false, true},
        ConnectFailure{"EmptyClass", "n;,Form", {}, {}, "Unable to create OLE-object!", 16, false, false},
        ConnectFailure{"OtherCreateError",
                       "n,Form",
                       AutomationError{5, "Calvoro", "Server would not start"},
                       {},
                       "No connection could be made (error:  5: Server would not start)",
                       0,
                       false,
                       true},
        // The object exists when its settings fail: the connection stands, as the server may still answer.
        ConnectFailure{"SettingFailsAfterCreation",
                       "n,Form",
                       {},
                       {"second"},
                       "No connection could be made (error: -2147023174: The RPC server is unavailable.)",
                       0,
                       true,
                       true},
        ConnectFailure{
            "RefusedIdentity",
            "'n,Form",
            {},
            {},
            "The command line cannot be used: its access mode holds a quote or a control character.",
            16,
            false,
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// This switch asks for input. An empty answer leaves no class to create, so the box appears and
// the factory is not asked.
TEST_F(SessionTest, DeveloperSwitchCancelledTakesTheUnknownClassPath) {
    dialogs().expectInput("");
    dialogs().expectBox("Unable to create OLE-object!", 16, "Calvoro", platform::Ok);
    gZINT_SetCommandLine("-mopvald");
    EXPECT_FALSE(gZINT_Connect());
    EXPECT_TRUE(factory->classes.isEmpty());
}

TEST_F(SessionTest, CallExecutesLogsAndParsesTheOutArguments) {
    connect();
    // The server hands back the whole call with its arguments filled in: the 0 sent at position 2
    // returns as 4, and the blanks at position 3 as "abc  ".
    server.returnCall = R"r(get.session.info("qx",4,"abc  "))r";
    server.returnValue = "17";
    QVariant result;
    ASSERT_TRUE(gZINT_CallServer("oqxdllextint", R"r(get.session.info("qx",0,"     "))r",
                                 AnswerShape{.firstOut = 2, .outs = "nt"}, result));
    // Execute comes first, and the three results are then read in this order. The error number is
    // read even when there is none.
    EXPECT_EQ(server.trace, (QStringList{R"r(Execute oqxdllextint get.session.info("qx",0,"     "))r",
                                         "ReturnCall", "ZarnError", "ReturnValue"}));
    EXPECT_EQ(result, QVariant(QString("17")));
    EXPECT_EQ(gZINT_GetOutLong(2), 4);
    // The trailing blanks stay; cutting the padding is left to the caller.
    EXPECT_EQ(gZINT_GetOutString(3), "abc  ");
    EXPECT_TRUE(log().contains(R"r( - Executing: get.session.info("qx",0,"     "))r"
                               "\r\n"));
    EXPECT_TRUE(log().contains(R"r( - Finished: ReturnCall = get.session.info("qx",4,"abc  "))r"
                               "\r\n\tZarnError = 0\tReturnValue = 17\r\n"));
    EXPECT_TRUE(messages.isEmpty());
}

// An empty return value is a text, never the number 0: where the shape wants a number it is no answer.
TEST_F(SessionTest, AnEmptyReturnValueIsTheNumberZeroOnlyWhereNoNumberIsDue) {
    connect();
    QVariant result = "before";
    // This shape does not judge the return value, so an empty one becomes the integer 0.
    ASSERT_TRUE(gZINT_CallServer("oqxsammain", "am_query_close(3,4)", zinttest::anyAnswer(), result));
    EXPECT_EQ(result.typeId(), QMetaType::Int);
    EXPECT_EQ(result.toInt(), 0);

    result = "before";
    dialogs().expectBox(
        "The server's answer to am_query_close is no answer: it returned nothing, where a whole number is "
        "due. Nothing of it was read.",
        16, "Calvoro", platform::Ok);
    // The default shape wants a whole number. The answer is refused as a whole: the caller's
    // result keeps its old value, and the reason can be asked for afterwards.
    EXPECT_FALSE(gZINT_CallServer("oqxsammain", "am_query_close(3,4)", AnswerShape{}, result));
    EXPECT_EQ(result, QVariant("before"));
    EXPECT_TRUE(gZINT_LastAnswer().failed());
    EXPECT_EQ(gZINT_AnswerText(gZINT_LastAnswer()), "it returned nothing");
}

TEST_F(SessionTest, ServerErrorIsReportedAndLeavesResultAndOutTablesAlone) {
    connect();
    server.returnCall = "f(9)";
    QVariant result;
    // Leaves 9 at position 1 and 0 in the result, the values that the failing calls below must not
    // touch.
    ASSERT_TRUE(gZINT_CallServer("lib", "f(0)", zinttest::anyAnswer(1, "n"), result));
    // Any number but 0 is an error, whatever its sign. The answer g(1) that comes with it is well
    // formed, yet 1 must not replace the 9.
    for (const qint32 error : {12, -5}) {
        server.zarnError = error;
        server.returnCall = "g(1)";
        server.returnValue = "-1";
        EXPECT_FALSE(gZINT_CallServer("lib", "g(\"x\")", zinttest::anyAnswer(1, "n"), result));
        EXPECT_EQ(result, QVariant(0));
        EXPECT_EQ(gZINT_GetOutLong(1), 9);
    }
    // The message quotes the call as sent, g("x"), and not the one handed back.
    EXPECT_EQ(messages, (QList<Shown>{{3, 3, 16, "g(\"x\")", " 12", ""}, {3, 3, 16, "g(\"x\")", "-5", ""}}));
}

TEST_F(SessionTest, NoOutArgumentsAskedLeavesTheTables) {
    connect();
    server.returnCall = "f(5)";
    QVariant result;
    ASSERT_TRUE(gZINT_CallServer("lib", "f(0)", zinttest::anyAnswer(1, "n"), result));
    server.returnCall = "h(\"text\")";
    ASSERT_TRUE(gZINT_CallServer("lib", "h(\"\")", zinttest::anyAnswer(), result));
    // Still the 5 of the first call: an answer is searched for out-arguments only if its shape
    // asks for some, so values stay readable across such calls.
    EXPECT_EQ(gZINT_GetOutLong(1), 5);
}

// The parameter is the member of the server object that fails.
class AutomationFailureTest : public SessionTest, public ::testing::WithParamInterface<const char*> {};

// A failure at any of the four steps of a call must end alike, whether the server had already done
// its work or not.
TEST_P(AutomationFailureTest, EndsTheProgramAfterItsBox) {
    connect();
    server.failing = {GetParam()};
    server.returnCall = "f(1)";
    // The box is answered with Cancel here, and the program ends all the same.
    dialogs().expectBox("Ole Automation Error: -2147023174", 17, "Calvoro", platform::Cancel);
    QVariant result = "kept";
    EXPECT_EQ(exitCodeOf([&] { gZINT_CallServer("lib", "f(0)", zinttest::anyAnswer(1, "n"), result); }),
              kExitAutomationFailure);
    EXPECT_EQ(result, QVariant("kept"));
    EXPECT_EQ(goZarnObject, nullptr);  // nothing tries to quit a broken object on the way out
    EXPECT_TRUE(messages.isEmpty());
    // Holds for the Execute case too: the line is written even if the call never came back.
    EXPECT_TRUE(log().contains(" - Finished: ReturnCall = "));
    gZINT_Quit();  // the window's unload still runs it: no box, no second end
}

INSTANTIATE_TEST_SUITE_P(Members, AutomationFailureTest,
                         ::testing::Values("Execute", "ReturnCall", "ZarnError", "ReturnValue"),
                         [](const auto& info) { return std::string(info.param); });

// A reply the editor cannot read stops the server: one box says so, and what became of a store under way
// and of the dump that follows it, which the server may have made before its reply to the dump.
TEST_F(SessionTest, AMalformedReplyIsToldInOneBoxWithTheFateOfAStore) {
    // The step is what the inner guard reports when the server is lost. The other two fields say
    // whether a dump follows the store and whether it had begun.
    struct Case {
        StoreStep step;
        QString fate;
        AfterTheStore after = AfterTheStore::Dump;
        bool dumping = false;
    };
    const QString stored =
        "The save had stored the form: the database holds it as saved, and no change needs to be made again.";
    const QString nothingToStore =
        "The save had nothing to store: the form stands as last stored, and no change needs to be made "
        "again.";
    const QString maybeDumped =
        " The server's dump of the form may or may not have been made; the next save makes it again.\r\n";
    const QString lost =
        "The connection to the server is lost. The server sent a malformed reply (a frame of -3 bytes), "
        "which "
        "the editor cannot read past: the server was stopped.\r\n";
    const QString end =
        "The editor cannot go on without its server and ends now: changes not saved are lost. Start the "
        "editor again from the server.";
    // With nothing due after the store, the dump goes unmentioned even if its guard is open, as
    // the two cases with AfterTheStore::Nothing show. Where a dump is due, an open guard turns
    // "was not done" into "may or may not have been made".
    for (const Case& c :
         {Case{StoreStep::None, ""},
          Case{StoreStep::Sending,
               "A save was under way and had not been committed: nothing of it was stored.\r\n"},
          Case{
              StoreStep::Committing,
              "A save was being committed: the form may or may not have been stored. To see which, start the "
              "editor again from the server and look at the form.\r\n"},
          Case{StoreStep::Stored,
               "The save had stored the form: the database holds it as saved, and no change needs to be made "
               "again. What follows the store was not done: the server's dump of the form, which the next "
               "save makes.\r\n"},
          Case{StoreStep::Stored, stored + maybeDumped, AfterTheStore::Dump, true},
          Case{StoreStep::Stored, stored + "\r\n", AfterTheStore::Nothing},
          Case{StoreStep::Stored, stored + "\r\n", AfterTheStore::Nothing, true},
          Case{StoreStep::NothingToStore,
               nothingToStore +
                   " Only the server's dump of the form was not done; the next save makes it.\r\n"},
          Case{StoreStep::NothingToStore, nothingToStore + maybeDumped, AfterTheStore::Dump, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.step) << " " << int(c.after) << " " << c.dumping);
        // Connects anew in each round, as the round before ended with the object released. The
        // failure still set on Execute does no harm, since connecting uses only the two settings.
        connect();
        server.failing = {"Execute"};
        server.failure = {platform::kErrorMalformedReply, "Zarn.Application",
                          "The server sent a malformed reply (a frame of -3 bytes)"};
        dialogs().expectBox(lost + c.fate + end, 16, "Calvoro", platform::Ok);
        // The outer guard stands for the whole save and carries what follows the store; the inner
        // one gives the step. With the step None the box says nothing of a save, although the
        // outer guard is open.
        const StoreUnderWay saving(StoreStep::Sending, c.after);
        const StoreUnderWay step(c.step);
        // Optional, so that the guard can be left out; when present it must live until the call
        // below has been lost.
        std::optional<DumpUnderWay> dumping;
        if (c.dumping) dumping.emplace();
        QVariant result;
        EXPECT_EQ(exitCodeOf([&] { gZINT_CallServer("lib", "f(0)", zinttest::anyAnswer(), result); }),
                  kExitAutomationFailure);
        dialogs().verifyAllShown();
        EXPECT_TRUE(messages.isEmpty());
    }
}

// The guards of one save nest: the save's, its store's, the commit's. Once the commit has answered, the
// save has stored, whichever guard within it ends first or opens after it, until the save's own guard
// ends; a save that ended is none, and the next one starts from nothing stored.
TEST_F(SessionTest, ACommitThatAnsweredIsToldAsStoredUntilTheSaveEnds) {
    // The points at which the server can be lost, in the order in which a save passes them.
    enum class Lost {
        BeforeTheCommit,
        DuringTheCommit,
        AfterTheCommit,
        InAGuardOpenedAfterTheCommit,
        AfterTheStore,
        AfterTheSave,
        InTheNextSave
    };
    const QString notCommitted = "had not been committed: nothing of it was stored.";
    const QString mayHave = "the form may or may not have been stored.";
    const QString stored = "The save had stored the form";
    // Replays the nesting of a real save with bare guards and loses the server at the chosen
    // point. The braces matter: each one ends a guard, and that is what the points between them
    // test.
    const auto save = [](Lost lost, const std::function<void()>& lose) {
        {
            const StoreUnderWay saving(StoreStep::Sending);
            {
                const StoreUnderWay storing(StoreStep::Sending);
                if (lost == Lost::BeforeTheCommit) lose();
                {
                    StoreUnderWay committing(StoreStep::Committing);
                    if (lost == Lost::DuringTheCommit) lose();
                    // Must reach beyond its own guard. This one ends at the next brace, yet a
                    // server lost after it still has to be told as lost after a stored save.
                    committing.markSaveStored();
                }
                if (lost == Lost::AfterTheCommit) lose();  // the store closes its object sets
                {
                    // Opened as Sending once the commit has answered. It must not turn the save
                    // back into one of which nothing was stored.
                    const StoreUnderWay later(StoreStep::Sending);
                    if (lost == Lost::InAGuardOpenedAfterTheCommit) lose();
                }
            }
            if (lost == Lost::AfterTheStore) lose();  // the dump
        }
        // No guard is open here, so the box must not speak of a save at all.
        if (lost == Lost::AfterTheSave) lose();
        // A new outermost guard starts afresh: the stored mark of the save before must not carry
        // over, or lost changes would be told as saved.
        const StoreUnderWay next(StoreStep::Sending);
        if (lost == Lost::InTheNextSave) lose();
    };
    // The empty text for AfterTheSave equals none of the three sentences, so the check at the end
    // expects each of them to be absent.
    for (const auto& [lost, fate] : {std::pair{Lost::BeforeTheCommit, notCommitted},
                                     {Lost::DuringTheCommit, mayHave},
                                     {Lost::AfterTheCommit, stored},
                                     {Lost::InAGuardOpenedAfterTheCommit, stored},
                                     {Lost::AfterTheStore, stored},
                                     {Lost::AfterTheSave, QString()},
                                     {Lost::InTheNextSave, notCommitted}}) {
        SCOPED_TRACE(int(lost));
        connect();
        server.failing = {"Execute"};
        server.failure = {platform::kErrorServerEnded, "Zarn.Application",
                          "The server process was ended by signal 9 (SIGKILL)"};
        dialogs().expectBoxContaining("The server process was ended by signal 9 (SIGKILL).", platform::Ok);
        const auto lose = [] {
            QVariant result;
            gZINT_CallServer("lib", "f(0)", zinttest::anyAnswer(), result);
            // Reached only if the call returns, which would mean that the program went on without
            // its server.
            ADD_FAILURE() << "the lost server did not end the program";
        };
        // The structured binding is handed to the lambda as a copy with a name of its own.
        EXPECT_EQ(exitCodeOf([&, at = lost] { save(at, lose); }), kExitAutomationFailure);
        dialogs().verifyAllShown();
        ASSERT_EQ(dialogs().shown.size(), 1u);
        const QString box = dialogs().shown.front().prompt;
        // The list of shown boxes outlives a round and would fail the next round's count of one.
        dialogs().shown.clear();
        // Looks for all three sentences and not just the right one, so a box that also tells a
        // second, contradicting fate fails.
        for (const QString& told : {notCommitted, mayHave, stored})
            EXPECT_EQ(box.contains(told), told == fate) << box.toStdString();
    }
}

// A server lost at the dump may have made it once the dump's call had reached it whole; only one lost
// before that call went out, or after it answered, left the dump undone. The same after a store and
// after a save with nothing to store.
TEST_F(SessionTest, AServerLostAtTheDumpIsToldAsMaybeDumpedOnceTheDumpsCallHadGoneOut) {
    const QString maybe = "The server's dump of the form may or may not have been made";
    const QString notDone = "was not done";
    struct Case {
        StoreStep step;
        bool sent;            // the lost call's request had reached the server whole
        bool afterTheAnswer;  // the dump's call had answered; a later call was lost
        // A reference to one of the two texts above, which outlive the table.
        const QString& fate;
    };
    for (const Case& c :
         {Case{StoreStep::Stored, true, false, maybe}, Case{StoreStep::Stored, false, false, notDone},
          Case{StoreStep::Stored, true, true, notDone}, Case{StoreStep::NothingToStore, true, false, maybe},
          Case{StoreStep::NothingToStore, false, false, notDone},
          Case{StoreStep::NothingToStore, true, true, notDone}}) {
        SCOPED_TRACE(testing::Message()
                     << int(c.step) << " sent " << c.sent << " after " << c.afterTheAnswer);
        connect();
        // The last field says whether the request had gone out whole. It alone separates the first
        // two cases of each step.
        server.failure = {platform::kErrorServerEnded, "Zarn.Application",
                          "The server process was ended by signal 9 (SIGKILL)", c.sent};
        dialogs().expectBoxContaining(c.fate, platform::Ok);
        const StoreUnderWay saving(StoreStep::Sending, AfterTheStore::Dump);
        const StoreUnderWay step(c.step);
        // Marks the next call as the dump's. Once that call has answered, a later loss no longer
        // puts the dump in doubt.
        const DumpUnderWay dumping;
        QVariant result;
        // This call must succeed, so Execute is made to fail only after it.
        if (c.afterTheAnswer)
            gZINT_CallServerQuietly("lib", "ext.dump.form()", zinttest::anyAnswer(), result);
        server.failing = {"Execute"};
        EXPECT_EQ(exitCodeOf([&] { gZINT_CallServer("lib", "f(0)", zinttest::anyAnswer(), result); }),
                  kExitAutomationFailure);
        dialogs().verifyAllShown();
        ASSERT_EQ(dialogs().shown.size(), 1u);
        const QString box = dialogs().shown.front().prompt;
        dialogs().shown.clear();
        for (const QString& told : {maybe, notDone})
            EXPECT_EQ(box.contains(told), told == c.fate) << box.toStdString();
        // Without this the dump's own call in a later round would fail, as that round expects it
        // to be answered.
        server.failing.clear();
    }
}

TEST_F(SessionTest, CallWithoutObjectIsAnAutomationFailure) {
    // 91 is the error reported for a call with no object set. Such a call ends the program like a
    // broken connection does.
    dialogs().expectBox("Ole Automation Error:  91", 17, "Calvoro", platform::Ok);
    QVariant result;
    EXPECT_EQ(exitCodeOf([&] { gZINT_CallServer("lib", "f()", zinttest::anyAnswer(), result); }),
              kExitAutomationFailure);
}

// Both ways out do nothing without an object: no box, and no end of the program. A window can
// therefore call them after the session is over.
TEST_F(SessionTest, QuitWithoutObjectReturns) {
    gZINT_Quit();
    gZINT_QuitAndUnload();
    EXPECT_TRUE(dialogs().shown.isEmpty());
}

TEST_F(SessionTest, QuitSetsTheSettingQuitsReleasesAndEnds) {
    connect();
    bool unloaded = false;
    // Set only to show that the plain quit leaves the window alone; unloading belongs to
    // gZINT_QuitAndUnload().
    gZINT_SetUnloadHook([&] { unloaded = true; });
    EXPECT_EQ(exitCodeOf([] { gZINT_Quit(); }), 0);
    // The setting must come before Quit, after which the server no longer takes one.
    EXPECT_EQ(server.trace, (QStringList{"first=10", "Quit"}));
    EXPECT_EQ(goZarnObject, nullptr);
    EXPECT_FALSE(unloaded);
}

TEST_F(SessionTest, QuitAndUnloadUnloadsTheWindowAfterTheRelease) {
    connect();
    int unloads = 0;
    gZINT_SetUnloadHook([&] {
        ++unloads;
        // The release comes before the hook, and that order is what stops the recursion: the
        // nested quit finds no object and returns at once.
        EXPECT_EQ(goZarnObject, nullptr);
        gZINT_Quit();  // the window's own unload: finds no object and returns
    });
    EXPECT_EQ(exitCodeOf([] { gZINT_QuitAndUnload(); }), 0);
    EXPECT_EQ(unloads, 1);
    // A single Quit, although gZINT_Quit() ran again from within the hook.
    EXPECT_EQ(server.trace, (QStringList{"first=10", "Quit"}));
}

TEST_F(SessionTest, FailingQuitShowsTheErrorAndTheProgramGoesOn) {
    connect();
    server.failing = {"Quit"};
    dialogs().expectBox(
        "Error # -2147023174 was generated by Zarn.Application\nThe RPC server is unavailable.", 0, "Error",
        platform::Ok);
    bool unloaded = false;
    gZINT_SetUnloadHook([&] { unloaded = true; });
    // If the server refuses to quit, the call comes back after its box instead of ending the
    // program. The window stays loaded and the object is kept, so the session still stands.
    EXPECT_NO_THROW(gZINT_QuitAndUnload());
    EXPECT_FALSE(unloaded);
    EXPECT_NE(goZarnObject, nullptr);
}

}  // namespace
