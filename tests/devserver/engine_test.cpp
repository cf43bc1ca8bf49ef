/*
 * Drives a development server's engine with calls written as text and checks what comes back: an
 * error number, a return value, the call text with its outputs filled in, and how the server ends.
 * Tests built on the fixture work on their own database, and its engine is created at the first
 * helper call, so a test can change tables or choose the mode before that. A control library,
 * called in the same way as the others, reads the journal, plants faults and queues session
 * answers. Later tests send the same calls as transport requests through handle(), or through an
 * automation object that owns an engine of its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <variant>

#include "engine/ControlLibrary.h"
#include "engine/Engine.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "support/TestDatabase.h"

using namespace devserver;

namespace {

// The blanks around the arguments matter. Where a test expects the call echoed as sent, they must
// come back; where the server writes the call anew, they are gone, as in
// init.dllextint(0,1,"x100").
const QString kHandshake = QStringLiteral("init.dllextint(0, 0, \"    \" )");

class EngineTest : public ::testing::Test {
  protected:
    // The argument counts only at the first call, which creates the engine; later calls return
    // that engine whatever they pass. A test that needs the other mode must therefore call this
    // before any other helper.
    Engine& engine(bool testMode = true) {
        if (!mEngine) mEngine = std::make_unique<Engine>(db.path(), ServerOptions{.testMode = testMode});
        return *mEngine;
    }
    CallOutcome handshake() { return engine().execute(library::kExtInt, kHandshake); }
    CallOutcome control(const QString& call) { return engine().execute(library::kControl, call); }
    // Reads through the control library, so it needs an engine in test mode. The read is itself a
    // control call and leaves no entry, so reading does not alter what is read.
    QList<JournalEntry> journal() {
        const CallOutcome read = control(control::readJournal());
        EXPECT_EQ(read.zarnError, 0);
        // Text that cannot be parsed gives an empty list here, so a test that goes on to index the
        // entries has to be sure of their number first.
        return Journal::fromText(read.returnValue).value_or(QList<JournalEntry>{});
    }

    // Declared before the engine because members are destroyed in reverse order: the engine goes
    // first, while its database still exists.
    TestDatabase db;
    std::unique_ptr<Engine> mEngine;
};

}  // namespace

TEST_F(EngineTest, WrongCallsAnswerServerErrorsAndEchoTheCall) {
    struct Case {
        QString library;
        QString call;
        qint32 error;
    };
    // Each row breaks one thing: the number of arguments, the kind of one argument, the function,
    // the library, the syntax or the table. 2147483648 is one above the largest 32-bit signed
    // integer and must be refused as the wrong kind, not wrapped round to a negative number.
    const QList<Case> cases = {
        {library::kExtInt, "init.dllextint(0,0)", server_error::kArgumentCount},
        {library::kExtInt, "init.dllextint(0,0,\"    \",1)", server_error::kArgumentCount},
        {library::kExtInt, "init.dllextint(\"0\",0,\"    \")", server_error::kArgumentKind},
        {library::kExtInt, "init.dllextint(0,0,4)", server_error::kArgumentKind},
        {library::kExtInt, "init.dllextint(0.5,0,\"    \")", server_error::kArgumentKind},
        {library::kExtInt, "init.dllextint(2147483648,0,\"    \")", server_error::kArgumentKind},
        {library::kExtInt, "no.such.function()", server_error::kUnknownFunction},
        {"oqxnothing", "init.dllextint(0,0,\"    \")", server_error::kUnknownLibrary},
        {library::kExtInt, "init.dllextint(0,0,\"    \"", server_error::kCallSyntax},
        {library::kExtInt, "", server_error::kCallSyntax},
        {library::kSamMain, "am_open_object_set(\"zzzzz999\")", server_error::kUnknownTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        const CallOutcome outcome = engine().execute(c.library, c.call);
        EXPECT_EQ(outcome.zarnError, c.error);
        EXPECT_EQ(outcome.returnValue, "");
        EXPECT_EQ(outcome.returnCall, c.call);
        EXPECT_EQ(outcome.ending, Ending::None);
    }
    // Refused calls are recorded too, even those with an unknown library or no readable syntax:
    // eleven cases, eleven entries.
    EXPECT_EQ(journal().size(), cases.size());
}

TEST_F(EngineTest, HandshakeAnswersTheServerSettings) {
    struct Case {
        QString factor;   // empty: no row
        QString version;  // empty: no row
        QString returnCall;
    };
    // The second and third arguments are outputs: the 0 and the blanks sent are replaced by the
    // stored factor and version. A missing row gives 1 or "x100", each independently of the other,
    // and a factor that is no number, "two", counts as missing.
    const QList<Case> cases = {
        {"", "", "init.dllextint(0,1,\"x100\")"},      {"2", "x207", "init.dllextint(0,2,\"x207\")"},
        {"1", "y100", "init.dllextint(0,1,\"y100\")"}, {"3", "", "init.dllextint(0,1,\"x100\")"},
        {"two", "", "init.dllextint(0,1,\"x100\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.returnCall.toStdString());
        // Removes what the previous case stored. One engine serves all the cases, so the changing
        // answers also show that the settings are read again at each handshake and not kept from
        // the start.
        db.exec("DELETE FROM zz_server_settings WHERE name IN ('length_factor', 'interface_version')");
        if (!c.factor.isEmpty()) db.setSetting("length_factor", c.factor);
        if (!c.version.isEmpty()) db.setSetting("interface_version", c.version);
        const CallOutcome outcome = handshake();
        EXPECT_EQ(outcome.zarnError, 0);
        EXPECT_EQ(outcome.returnValue, "0");
        EXPECT_EQ(outcome.returnCall, c.returnCall);
    }
    // The first argument goes back as it came.
    EXPECT_EQ(engine().execute(library::kExtInt, "init.dllextint(12,1,\"    \")").returnCall,
              "init.dllextint(12,1,\"x100\")");
}

TEST_F(EngineTest, HandshakeUsesDefaultsWithoutTheSettingsTable) {
    // Done before handshake() creates the engine, so the engine has to start without the table as
    // well as answer without it.
    db.exec("DROP TABLE zz_server_settings");
    EXPECT_EQ(handshake().returnCall, "init.dllextint(0,1,\"x100\")");
}

TEST_F(EngineTest, BrokenStoreAnswersAServerErrorInsteadOfFailingTheServer) {
    // The table exists but lacks the column for the value. Unlike a table that is missing
    // altogether, this is not answered with defaults but with a store error.
    db.exec("DROP TABLE zz_server_settings; CREATE TABLE zz_server_settings(name TEXT)");
    const CallOutcome outcome = handshake();
    EXPECT_EQ(outcome.zarnError, server_error::kStoreMissingTableOrColumn);
    EXPECT_EQ(outcome.returnCall, kHandshake);
    EXPECT_EQ(handshake().zarnError, server_error::kStoreMissingTableOrColumn);  // and the server goes on
}

TEST_F(EngineTest, JournalRecordsSettingsCallsAndQuitButNotControlCalls) {
    // The first argument is the number of the setting, the second its value. Setting 2 goes first,
    // so the expected list also pins the order of the entries.
    engine().setNumericSetting(2, 0);
    engine().setNumericSetting(1, 0);
    handshake();
    engine().execute(library::kExtInt, "init.dllextint(0)");
    control(control::clearFaults());
    engine().setNumericSetting(1, 10);
    // Quitting the engine directly only records the entry; the object goes on answering, which the
    // journal reads below depend on.
    engine().quit();
    const QList<JournalEntry> expected = {
        JournalEntry::set(2, 0),
        JournalEntry::set(1, 0),
        JournalEntry::execute(library::kExtInt, kHandshake, 0, "0", "init.dllextint(0,1,\"x100\")"),
        JournalEntry::execute(library::kExtInt, "init.dllextint(0)", server_error::kArgumentCount, "",
                              "init.dllextint(0)"),
        JournalEntry::set(1, 10),
        JournalEntry::quit(),
    };
    // Compares the journal after its trip through text; the next check compares the entries in
    // memory. Together they show that the text form loses nothing.
    EXPECT_EQ(journal(), expected);
    EXPECT_EQ(engine().state().journal.entries(), expected);
    // Settings are numbered from 1 but stored from index 0, so setting 1, last set to 10, comes
    // first.
    EXPECT_EQ(engine().state().numericSettings, (std::array<qint32, 2>{10, 0}));
    EXPECT_EQ(control(control::resetJournal()).returnValue, "0");
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(EngineTest, ControlLibraryIsRefusedOutsideATestRun) {
    // Has to come first: control() would otherwise create an engine in test mode and the calls
    // would be accepted.
    engine(false);
    for (const QString& call : {control::readJournal(), control::resetJournal(), control::clearFaults(),
                                control::addFault("init.dllextint", 1, FaultKind::Crash)}) {
        SCOPED_TRACE(call.toStdString());
        const CallOutcome outcome = control(call);
        EXPECT_EQ(outcome.zarnError, server_error::kControlRefused);
        EXPECT_EQ(outcome.returnValue, "");
    }
    EXPECT_EQ(handshake().zarnError, 0);  // the fault was never added
    // A server not started for tests keeps no journal: its memory stays flat however long it runs.
    EXPECT_TRUE(engine().state().journal.entries().isEmpty());
}

TEST(JournalTest, KeepsTheNewestEntriesWithinItsCap) {
    const auto entry = [](int n, qsizetype size) {
        // The number is padded with blanks to the wanted length, which gives the entry its size
        // and still lets the checks read the number back by trimming.
        return JournalEntry::execute("lib", QString::number(n).leftJustified(size, ' '), 0, "0", "");
    };
    // Forty call texts of 200 characters make 8000 before anything else is counted, well over the
    // cap of 4096, so older entries have to give way.
    Journal journal(true, 4096);
    for (int n = 1; n <= 40; ++n) journal.append(entry(n, 200));
    EXPECT_LE(journal.bytes(), 4096);
    // Stops the test here if nothing was kept, because first() and last() must not be called on an
    // empty list.
    ASSERT_FALSE(journal.entries().isEmpty());
    EXPECT_EQ(journal.entries().last(), entry(40, 200));
    EXPECT_LT(journal.entries().size(), 40);
    // The entries kept are the last ones, in order.
    const int first = journal.entries().first().callText.trimmed().toInt();
    // Consecutive numbers from the first kept entry onwards show that entries were dropped from
    // the front only, with no gap in the middle.
    for (qsizetype i = 0; i < journal.entries().size(); ++i)
        EXPECT_EQ(journal.entries()[i].callText.trimmed().toInt(), first + int(i));

    journal.append(entry(41, 5000));  // larger than the whole cap: not kept
    // The oversized entry must not push out the newest one either: entry 40 is still the last.
    EXPECT_EQ(journal.entries().last(), entry(40, 200));

    // A journal that is switched off accepts append() and ignores it, so callers need not ask
    // first.
    Journal off(false);
    off.append(entry(1, 10));
    EXPECT_TRUE(off.entries().isEmpty());
    EXPECT_EQ(off.bytes(), 0);
}

TEST_F(EngineTest, ErrorFaultFallsOnTheNthCallFromNowAndIsSpent) {
    // Made before the fault exists, so it must not count towards the fault's 2. Of the calls after
    // it, the first passes, the second fails with 77 and the third passes again.
    handshake();
    ASSERT_EQ(control(control::addFault("init.dllextint", 2, FaultKind::Error, "77")).zarnError, 0);
    EXPECT_EQ(handshake().zarnError, 0);
    const CallOutcome second = handshake();
    EXPECT_EQ(second.zarnError, 77);
    EXPECT_EQ(second.returnValue, "");
    EXPECT_EQ(second.returnCall, kHandshake);
    EXPECT_EQ(handshake().zarnError, 0);
    // Index 2 is the faulted call: the handshake before the fault and the one that passed come
    // first, and adding the fault left no entry. The journal holds the error that the fault gave.
    EXPECT_EQ(journal()[2].zarnError, 77);
}

TEST_F(EngineTest, ReturnValueFaultAnswersInsteadOfTheHandler) {
    control(control::addFault("init.dllextint", 1, FaultKind::ReturnValue, "-302"));
    const CallOutcome outcome = handshake();
    EXPECT_EQ(outcome.zarnError, 0);
    EXPECT_EQ(outcome.returnValue, "-302");
    // The call is written anew from its parsed arguments: the blanks between them are gone, those
    // inside the quotes stay. An error fault, by contrast, returns the text exactly as sent.
    EXPECT_EQ(outcome.returnCall, "init.dllextint(0,0,\"    \")");  // no outputs filled in
}

TEST_F(EngineTest, ReturnCallFaultReplacesTheReturnedTextAfterTheHandler) {
    // The replacement is not a complete call, as its quote and parenthesis stay open. It goes back
    // unchecked, while the error and the return value are still those of the handler.
    control(control::addFault("init.dllextint", 1, FaultKind::ReturnCall, "init.dllextint(0,\"x"));
    const CallOutcome outcome = handshake();
    EXPECT_EQ(outcome.zarnError, 0);
    EXPECT_EQ(outcome.returnValue, "0");
    EXPECT_EQ(outcome.returnCall, "init.dllextint(0,\"x");
}

TEST_F(EngineTest, DelayFaultRunsTheCallAsUsualAfterItsWait) {
    // The value is the wait in milliseconds, and 1 is the shortest accepted. The test checks that
    // the delayed call answers like a plain one, not how long it took.
    ASSERT_EQ(control(control::addFault("init.dllextint", 1, FaultKind::Delay, "1")).zarnError, 0);
    const CallOutcome delayed = handshake();
    const CallOutcome plain = handshake();
    EXPECT_EQ(delayed.zarnError, 0);
    EXPECT_EQ(delayed.returnValue, plain.returnValue);
    EXPECT_EQ(delayed.returnCall, plain.returnCall);
    EXPECT_EQ(journal().size(), 2);
}

TEST_F(EngineTest, FaultsOnOneCallSpendTogetherAndTheFirstAddedWins) {
    // This fault and the next are both due at the same handshake. The one added first decides, so
    // the call fails with 5 instead of returning "9".
    control(control::addFault("init.dllextint", 1, FaultKind::Error, "5"));
    control(control::addFault("init.dllextint", 1, FaultKind::ReturnValue, "9"));
    control(control::addFault("other.function", 1, FaultKind::Error, "6"));
    EXPECT_EQ(handshake().zarnError, 5);
    EXPECT_EQ(handshake().zarnError, 0);
    control(control::addFault("init.dllextint", 1, FaultKind::Error, "5"));
    // Clears the fault before a call reaches it, so the handshake below succeeds although its
    // count was 1.
    control(control::clearFaults());
    EXPECT_EQ(handshake().zarnError, 0);
}

TEST_F(EngineTest, DropAndCrashFaultsEndTheServerWithoutAReply) {
    const wire::Request request = wire::Request::execute(library::kExtInt, kHandshake);
    // Both rounds use one engine. It only reports the ending and leaves acting on it to its
    // caller, which is why it can still take the second fault after the first has "ended" the
    // server.
    for (const auto& [kind, ending] :
         {std::pair{FaultKind::Drop, Ending::Drop}, {FaultKind::Crash, Ending::Crash}}) {
        SCOPED_TRACE(faultKindName(kind).toStdString());
        control(control::addFault("init.dllextint", 1, kind));
        const Engine::Response response = engine().handle(request);
        EXPECT_EQ(response.ending, ending);
        // An empty reply means there is nothing to send; only the ending tells the caller what to
        // do.
        EXPECT_EQ(response.reply, wire::Reply{});
    }
}

// The call is done, only its answer is no reply: the journal holds what the handler did, and the server
// goes on.
TEST_F(EngineTest, GarbleFaultRunsTheHandlerAndAnswersWithNoReply) {
    const wire::Request request = wire::Request::execute(library::kExtInt, kHandshake);
    control(control::addFault("init.dllextint", 1, FaultKind::Garble));
    const Engine::Response garbled = engine().handle(request);
    EXPECT_EQ(garbled.ending, Ending::Garble);
    // The fault was spent on the first request, so the same request now gets an ordinary reply.
    const Engine::Response next = engine().handle(request);
    EXPECT_EQ(next.ending, Ending::None);
    const QList<JournalEntry> entries = journal();
    ASSERT_EQ(entries.size(), 2);
    // Equal texts show that the garbled call had its outputs filled in like the ordinary one, so
    // the handler ran both times.
    EXPECT_EQ(entries.at(0).returnCall, entries.at(1).returnCall);
    EXPECT_EQ(entries.at(0).returnValue, "0");
}

// The call runs and what it did stands; only then the server ends, without an answer.
TEST_F(EngineTest, CrashAfterFaultRunsTheHandlerAndThenEndsTheServer) {
    const wire::Request request = wire::Request::execute(library::kExtInt, kHandshake);
    control(control::addFault("init.dllextint", 1, FaultKind::CrashAfter));
    const Engine::Response response = engine().handle(request);
    // The ending is the same as for a plain crash fault. Only the journal tells them apart: here
    // the call has been carried out and recorded.
    EXPECT_EQ(response.ending, Ending::Crash);
    const QList<JournalEntry> entries = journal();
    ASSERT_EQ(entries.size(), 1);
    // The handshake made here supplies the text to compare with. It adds an entry of its own, but
    // the list was read before it and stays at one.
    EXPECT_EQ(entries.at(0).returnCall, handshake().returnCall) << "the handler did not run";
}

// A refused fault says what is wrong with it, whatever is wrong: a fault on a call the server does not
// have would never fall, and the test that gave it would pass without it. The same check refuses a fault
// of the server's command line before any database is opened.
TEST_F(EngineTest, FaultAddRefusesValuesItCannotUseAndSaysWhy) {
    const QString kinds = "error, return, returncall, drop, crash, delay, garble, crashafter";
    const QString aWholeNumber = "a whole number from -2147483648 to 2147483647";
    struct Case {
        QString call;
        qint32 zarnError;
        // Only the beginning of the reason is compared, so a case may leave out the rest, such as
        // the range that follows "is no whole number".
        QString why;
    };
    // The error number tells the stage of the refusal: syntax, function name, number and kind of
    // arguments, and last the values themselves. A value that is a whole number but too large is
    // told apart from a fraction: 99999999999999999999 is "out of range", 1.5 is "a fraction".
    const Case cases[] = {
        {"fault.add(\"init.dllextint\",1,\"boom\",\"\")", server_error::kControlArgument,
         "the kind \"boom\" is none of the kinds there are: " + kinds},
        {"fault.add(\"init.dllextint\",0,\"error\",\"5\")", server_error::kControlArgument,
         "the count 0 is below 1"},
        {"fault.add(\"init.dllextint\",1,\"error\",\"x\")", server_error::kControlArgument,
         "the error \"x\" is no server error number"},
        {"fault.add(\"init.dllextint\",1,\"error\",\"0\")", server_error::kControlArgument,
         "the error \"0\" is no server error number"},
        {"fault.add(\"\",1,\"crash\",\"\")", server_error::kControlArgument, "it names no function"},
        {"fault.add(\"init.dllextint\",1,\"delay\",\"0\")", server_error::kControlArgument,
         "the delay \"0\" is no whole number of milliseconds from 1 to 60000"},
        {"fault.add(\"init.dllextint\",1,\"delay\",\"60001\")", server_error::kControlArgument,
         "the delay \"60001\" is no whole number"},
        {"fault.add(\"init.dllextint\",1,\"delay\",\"soon\")", server_error::kControlArgument,
         "the delay \"soon\" is no whole number"},
        {"fault.add(\"ext.dump.forms\",1,\"crash\",\"\")", server_error::kControlArgument,
         "the server has no function \"ext.dump.forms\", so no call of it is made"},
        {"fault.add(\"fault.clear\",1,\"crash\",\"\")", server_error::kControlArgument,
         "the server has no function \"fault.clear\""},
        // Arguments that do not fit fault.add at all: refused before its own checks, and still told.
        {"fault.add(\"init.dllextint\",1,\"crash\")", server_error::kArgumentCount,
         "fault.add takes 4 arguments, not 3"},
        {"fault.add(\"init.dllextint\",\"x\",\"crash\",\"\")", server_error::kArgumentKind,
         "argument 2 of fault.add, \"x\", is a text where " + aWholeNumber + " belongs"},
        {"fault.add(\"init.dllextint\",1.5,\"crash\",\"\")", server_error::kArgumentKind,
         "argument 2 of fault.add, 1.5, is a fraction where " + aWholeNumber + " belongs"},
        {"fault.add(\"init.dllextint\",99999999999999999999,\"crash\",\"\")", server_error::kArgumentKind,
         "argument 2 of fault.add, 99999999999999999999, is a whole number out of range where " +
             aWholeNumber + " belongs"},
        {"fault.add(\"init.dllextint\",1,\"error\",7)", server_error::kArgumentKind,
         "argument 4 of fault.add, 7, is a number where a text belongs"},
        {"fault.add(init.dllextint,1,\"crash\",\"\")", server_error::kCallSyntax,
         "it is no call name(arg,...): "},
        {"fault.addd(\"init.dllextint\",1,\"crash\",\"\")", server_error::kUnknownFunction,
         "the control library has no function fault.addd"},
    };
    // Built without an engine or database, since the second check needs only to know which
    // functions there are. The control functions are registered too, and a fault on fault.clear is
    // still refused.
    FunctionRegistry functions;
    registerServerLibraries(functions);
    registerControlLibrary(functions);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        const CallOutcome refused = control(c.call);
        EXPECT_EQ(refused.zarnError, c.zarnError);
        EXPECT_TRUE(refused.returnValue.startsWith(c.why)) << refused.returnValue.toStdString();
        // The command line's check, made without a server, refuses it for the same reason.
        if (!c.call.startsWith("fault.add(")) continue;
        // The line above lets through only calls of fault.add itself; the misspelt fault.addd,
        // which only the engine can answer, is left out.
        const std::variant<Fault, CallRefusal> checked = faultOfCall(functions, c.call);
        // Has to hold before std::get below, which throws if the variant holds the other type.
        ASSERT_TRUE(std::holds_alternative<CallRefusal>(checked));
        EXPECT_EQ(std::get<CallRefusal>(checked).zarnError, c.zarnError);
        // Here the whole reason must match, not just its beginning: both ways of giving a fault
        // explain a refusal in the same words.
        EXPECT_EQ(std::get<CallRefusal>(checked).reason, refused.returnValue);
    }
    // None of the refused calls may leave a fault behind, not even a partly filled one.
    EXPECT_TRUE(engine().state().faults.isEmpty());
    // What both accept is the same fault.
    const QString crash = control::addFault("init.dllextint", 2, FaultKind::Crash);
    const std::variant<Fault, CallRefusal> checked = faultOfCall(functions, crash);
    ASSERT_TRUE(std::holds_alternative<Fault>(checked));
    EXPECT_EQ(std::get<Fault>(checked).function, "init.dllextint");
    EXPECT_EQ(std::get<Fault>(checked).occurrence, 2);
    EXPECT_EQ(std::get<Fault>(checked).kind, FaultKind::Crash);
}

TEST_F(EngineTest, SessionAnswersQueueBySession) {
    EXPECT_EQ(control(control::pushSession("qxlmd3500m000", SessionAnswerKind::Row, "2")).zarnError, 0);
    // An empty session name makes the answer fit any session.
    EXPECT_EQ(control(control::pushSession("", SessionAnswerKind::Cancel)).zarnError, 0);
    EXPECT_EQ(control(control::pushSession("qxlmd3500m000", SessionAnswerKind::Record, "tc \"x\"")).zarnError,
              0);
    // A reference to the engine's own script, not a copy: take() removes answers from the queue
    // that the control calls fill.
    SessionScript& script = engine().state().sessions;
    // No answer names this session, so it gets the nameless one, although an answer for another
    // session was queued earlier. Taking it now leaves just the two named answers for the checks
    // below.
    const auto forOther = script.take("qxlmd4500m000");
    ASSERT_TRUE(forOther);
    EXPECT_EQ(forOther->kind, SessionAnswerKind::Cancel);
    const auto first = script.take("qxlmd3500m000");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, SessionAnswerKind::Row);
    EXPECT_EQ(first->value, "2");
    // The second answer for this session comes after the first, in the order they were pushed, and
    // its inner quotes survive being written into a call and read back.
    EXPECT_EQ(script.take("qxlmd3500m000")->value, "tc \"x\"");
    EXPECT_FALSE(script.take("qxlmd3500m000"));

    // Row 0 is refused where row 2 was accepted above, an error must be a number, and a missing
    // value is not filled in.
    for (const char* call : {"session.push(\"s\",\"row\",\"0\")", "session.push(\"s\",\"error\",\"x\")",
                             "session.push(\"s\",\"pick\",\"\")", "session.push(\"s\",\"row\")"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(control(call).zarnError, 0);
    }
    // The queue was emptied above, so a size of 0 means that none of the refused answers got in.
    EXPECT_EQ(script.size(), 0);
}

// A request missing a field is no frame at all (tests/platform/wire_test.cpp); a frame whose
// request the server cannot carry out is refused.
TEST_F(EngineTest, TransportRequestsAndRefusals) {
    struct Case {
        wire::Request request;
        bool ok;
        qint32 error;
    };
    // Settings 1 and 2 exist, and 0 and 3 test both sides of that range. The lowest 32-bit value
    // is written as a subtraction because the literal 2147483648 does not fit an int, so putting a
    // minus before it would give a wider type.
    const QList<Case> cases = {
        {wire::Request::set(2, 0), true, 0},
        {wire::Request::set(1, -2147483647 - 1), true, 0},
        {wire::Request::set(3, 0), false, kRequestInvalidArgument},
        {wire::Request::set(0, 0), false, kRequestInvalidArgument},
        {wire::Request::other(9), false, kRequestUnknownOperation},
        {wire::Request::other(0), false, kRequestUnknownOperation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.op);
        const Engine::Response response = engine().handle(c.request);
        EXPECT_EQ(response.reply.kind, c.ok ? wire::Reply::Accepted : wire::Reply::Refused);
        EXPECT_EQ(response.reply.error, c.error);
        // A refused request does not end the server; the same engine takes the next one.
        EXPECT_EQ(response.ending, Ending::None);
    }
    const Engine::Response call =
        engine().handle(wire::Request::execute(library::kExtInt, "init.dllextint(0,2,\"    \")"));
    // The 2 sent as the second argument is an output and comes back as 1. The text has changed, so
    // the reply carries it.
    EXPECT_EQ(call.reply, wire::Reply::executed(0, 0, "0", "init.dllextint(0,1,\"x100\")"));
    // A call that comes back as it went is not sent back.
    const QString unchanged = "init.dllextint(0,1,\"x100\")";
    // No text in the reply means that the call as sent still stands. Here the outputs already held
    // the values the handler writes.
    EXPECT_EQ(engine().handle(wire::Request::execute(library::kExtInt, unchanged)).reply,
              wire::Reply::executed(0, 0, "0", std::nullopt));
    // A failed call comes back as it went, in any spelling.
    const QString failing = "init.dllextint( 0 ,2,0)";
    const Engine::Response refused = engine().handle(wire::Request::execute(library::kExtInt, failing));
    // The odd blanks are not tidied up in a failed call. The text is therefore the same as sent
    // and is left out of the reply, and the error number stands in both of the first two places.
    EXPECT_EQ(refused.reply, wire::Reply::executed(server_error::kArgumentKind, server_error::kArgumentKind,
                                                   "", std::nullopt));
    const Engine::Response quit = engine().handle(wire::Request::quit());
    EXPECT_EQ(quit.reply, wire::Reply::accepted());
    // Quitting is answered and ends the server as well, so the caller has a reply to send before
    // it stops.
    EXPECT_EQ(quit.ending, Ending::Quit);
}

TEST_F(EngineTest, InProcessAutomationBehavesAsTheServerObject) {
    // Creates its own engine on the fixture's database; the fixture's engine is not created in
    // this test.
    InProcessAutomation server(db.path(), ServerOptions{.testMode = true});
    server.setSecondSetting(0);
    server.setFirstSetting(0);
    EXPECT_EQ(server.zarnError(), 0);
    EXPECT_EQ(server.execute(library::kExtInt, kHandshake), 0);
    EXPECT_EQ(server.returnCall(), "init.dllextint(0,1,\"x100\")");
    EXPECT_EQ(server.returnValue(), "0");
    EXPECT_EQ(server.execute(library::kExtInt, "init.dllextint()"), server_error::kArgumentCount);
    EXPECT_EQ(server.zarnError(), server_error::kArgumentCount);
    EXPECT_EQ(server.returnValue(), "");
    ASSERT_NE(server.engine(), nullptr);
    // Two settings and two calls, the failed one included. Read before quit(), after which there
    // is no engine to ask.
    EXPECT_EQ(server.engine()->state().journal.entries().size(), 4);
    server.setFirstSetting(10);
    server.quit();
    // Here quitting gives up the engine, unlike Engine::quit(), which leaves it usable. From then
    // on even reading the last error throws.
    EXPECT_EQ(server.engine(), nullptr);
    EXPECT_THROW(server.zarnError(), platform::AutomationError);
    EXPECT_THROW(server.execute(library::kExtInt, kHandshake), platform::AutomationError);
}

TEST_F(EngineTest, InProcessAutomationEndsOnDropCrashAndGarble) {
    // Garble belongs here although the engine itself survives it: a caller of the object gets no
    // usable answer, so the object treats all three endings as the loss of the server.
    for (const FaultKind kind : {FaultKind::Drop, FaultKind::Crash, FaultKind::Garble}) {
        SCOPED_TRACE(faultKindName(kind).toStdString());
        // A new object for each kind, because the fault ends the one it falls on.
        InProcessAutomation server(db.path(), ServerOptions{.testMode = true});
        server.execute(library::kControl, control::addFault("init.dllextint", 1, kind));
        try {
            server.execute(library::kExtInt, kHandshake);
            // Reached only if the call returned normally. It marks the test as failed and lets the
            // remaining checks and kinds run.
            ADD_FAILURE() << "no automation error";
        } catch (const platform::AutomationError& e) {
            EXPECT_EQ(e.number, kErrorServerUnavailable);
            EXPECT_FALSE(e.description.isEmpty());
        }
        EXPECT_EQ(server.engine(), nullptr);
        EXPECT_THROW(server.returnCall(), platform::AutomationError);
        // Even quit() throws once the server is gone, so code that cleans up after a failure has
        // to expect it.
        EXPECT_THROW(server.quit(), platform::AutomationError);
    }
}

TEST(InProcessAutomation, MissingDatabaseCannotCreateTheObject) {
    try {
        // The database is opened in the constructor, so a missing file shows here and not at the
        // first call, and the description names the path that was tried.
        InProcessAutomation server("/nonexistent/calvoro/server.db", ServerOptions{});
        ADD_FAILURE() << "created";
    } catch (const platform::AutomationError& e) {
        EXPECT_EQ(e.number, platform::kErrorCannotCreateObject);
        EXPECT_TRUE(e.description.contains("/nonexistent/calvoro/server.db"));
    }
}
