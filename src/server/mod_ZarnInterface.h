#pragma once
// The one session with the application server's automation object: the command line that names
// the form and the server class, connect and quit, and the primitive through which every server
// function is called, with the by-reference arguments that the server hands back.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Automation.h"
#include "platform/ExitCodes.h"

// --- Command line --------------------------------------------------------------------------

// The class the automation object is created from; "Zarn.Application" unless the command line or
// the developer switch names another. Resolved only through the automation class table.
extern QString gsAutomationClass;
// The number behind a ";" in column 47 of the command line, handed to the server at start-up.
extern int16_t giInitArgument;

// The process command line: the program's arguments joined by single blanks. main() sets it.
void gZINT_SetCommandLine(const QString& commandLine);
const QString& gZINT_CommandLine();

// Reads the fixed columns of the command line into the form identity, gsAutomationClass and
// giInitArgument. False when the identity holds a quote or a control character: the box saying
// so has been shown and the run cannot go on.
bool mZINT_ParseCommandLine();

// The box of a start that did not come from the server's environment.
extern const QString gsMustStartFromZarn;
// The columns of the command line and what each may hold are the one list in
// mod_ZarnInterface_CommandLine.cpp (kColumns and the tail behind it); docs/command-line.md tells them.
// Both checks below go by it, read nothing and write nothing.
//
// Why a command line cannot start the editor, or an empty text when it can: the developer switch, or
// a line longer than the switch whose columns have not moved (as below, for one argument) and whose
// identity columns can name a form.
QString gZINT_CommandLineRefusal(const QString& commandLine, const QString& developerSwitch);
// Why a command line cannot be read because its columns have moved, or an empty text when they
// stand where the server's environment writes them, naming the first column that moved. The same rule
// holds a line however it came: in one argument, or as argumentCount arguments joined with single
// blanks (a line the shell split). Empty for no argument, the developer switch and a line no longer
// than it.
QString gZINT_MovedColumnsRefusal(const QString& commandLine, int argumentCount,
                                  const QString& developerSwitch);
// The column of a command line's access mode, which an init argument moves.
int gZINT_AccessModeColumn(const QString& commandLine);
// The access-mode letter of a command line, in that column.
QString gZINT_AccessModeOf(const QString& commandLine);

// True when no text of the form identity holds a quote or a control character; otherwise shows
// "The <source> cannot be used: ..." naming the first such text and gives False.
bool gZINT_IdentityIsSafe(const QString& source);

// Characters from the 1-based position start up to the next "," (to the end when none follows).
qint32 mZINT_lLengthToComma(const QString& text, qint32 start);

// The decimal number with which text begins (leading blanks skipped), rounded to a whole number
// with halves going to the even neighbour; 0 when there is none or it lies outside low..high.
qint32 mZINT_lLeadingWhole(const QString& text, qint32 low, qint32 high);

// --- Session and server calls --------------------------------------------------------------

extern std::unique_ptr<platform::AutomationObject> goZarnObject;

// Outputs of the last out-argument parse, indexed by argument position (1 = first argument).
// Only the positions that parse was asked for hold values; they stay until the next parse.
extern std::vector<qint32> galOutLong;
extern std::vector<QString> gasOutString;
extern std::vector<bool> gabOutIsNumber;

// Reads the command line and creates the automation object. False after a box when the object
// cannot be made; the caller then ends the program.
bool gZINT_Connect();

// --- The shape of an answer ------------------------------------------------------------------

// What a server function's answer must be for the editor to read anything of it. Each function the
// editor calls declares it once, beside the wrapper that writes its call text, and the call layer below
// (gZINT_CallServer and its siblings) checks every answer against it before any caller reads it. An
// answer of another shape is no answer: nothing where a number is due, a text that is no number, a
// number with more behind it ("1x"), a fraction ("1.5"), a number outside the range, a returned call
// without an out-argument that is read, or with one of the wrong kind. Such a call has failed, as one
// with a server error has: nothing of it is read, and it is told naming the call and what came back.
struct AnswerShape {
    // What the return value is.
    enum class Returns : uint8_t {
        Whole,  // a whole number within low..high: decimal digits after a sign at most, blanks around
        WholeThenWords,  // such a number, then, behind a blank, words that name what it is about
        Text,            // a text, whatever it holds
        Unread,          // nothing the editor reads: any text
    };
    // Which numbers of the range say that the function failed or found nothing; its wrapper says which
    // and tells it. Every other number of the range is the answer.
    enum class Fails : uint8_t {
        Never,          // every number is an answer
        UnlessZero,     // 0 is the answer, any other number says why not
        AtOrBelowZero,  // an object set or a query id: above 0
        BelowZero,      // a count: 0 and above
        AtMinusOne,     // -1
    };
    // What the records of a set's buffer (its last text out-argument) hand back.
    enum class Records : uint8_t {
        None,         // the call hands back no records
        AsCounted,    // as many as the return value counts (a fetch)
        EachFilled,   // every record asked for, filled: one left as it was sent is no answer (its reader
                      // tells)
        BlankIsNone,  // every record asked for; one left blank says that the server holds nothing for it
    };

    Returns returns = Returns::Whole;
    qint64 low = std::numeric_limits<qint32>::min();
    qint64 high = std::numeric_limits<qint32>::max();
    Fails fails = Fails::Never;
    // The out-arguments read: the position of the first (0: none is read), and the kind of each from it
    // on: 'n' a whole number, 't' a text between quotes.
    int16_t firstOut = 0;
    std::string_view outs = {};
    Records records = Records::None;

    constexpr int16_t lastOut() const {
        return firstOut < 1 ? int16_t(0) : int16_t(firstOut + int16_t(outs.size()) - 1);
    }
    // Whether a number of the range says that the function failed or found nothing.
    constexpr bool failsAt(qint64 number) const {
        switch (fails) {
            case Fails::Never:
                return false;
            case Fails::UnlessZero:
                return number != 0;
            case Fails::AtOrBelowZero:
                return number <= 0;
            case Fails::BelowZero:
                return number < 0;
            case Fails::AtMinusOne:
                return number == -1;
        }
        return false;
    }
};

// The whole number that a text spells, blanks around it allowed: decimal digits after a sign at most.
// Nothing for any other text (empty, "x", "1x", "1.5"); a number past 64 bits reads as the largest (or
// smallest) one, which no range below it takes.
std::optional<qint64> gZINT_WholeNumber(QStringView text);

// Checks an answer (its return value and the call it handed back) against its shape, and reads the
// out-arguments of the shape into the out tables. Why it is no answer, or empty when it is one: the out
// tables are then filled; otherwise they are left as they were. The reason completes "it returned x":
// ", where a whole number is due", " and handed back f(1), without out-argument 2"; handedBack, when
// given, tells whether it lies in the call handed back.
QString mZINT_ReadAnswer(const AnswerShape& shape, const QString& returnValue, const QString& returnCall,
                         bool* handedBack = nullptr);

// What a caller gives when the call answered with no answer of its shape (gZINT_CallServerOrError and
// gZINT_CallServerQuietly): no server error number, which the server never answers.
constexpr qint32 kZINT_NoAnswer = std::numeric_limits<qint32>::min();

// Executes one call text in a server library. True when the server reported no error and answered in
// the shape of the call; result then holds ReturnValue as text (the number 0 for an empty text, which
// only a text or an unread return value can be), and the out-arguments of the shape are parsed into the
// out tables. A server error number, or an answer of another shape, is told (a server error through the
// message service, no answer in a box that names the call and what came back) and gives False with
// result and the out tables untouched. A failure of the automation object itself shows its box and ends
// the program (platform::ProgramExit with kExitAutomationFailure).
bool gZINT_CallServer(const QString& library, const QString& callText, const AnswerShape& shape,
                      QVariant& result);
// The same call, answering the server's error number (0: the call succeeded; kZINT_NoAnswer: it answered
// no answer of its shape), for a caller whose next step depends on what failed; the box has been shown as
// above.
qint32 gZINT_CallServerOrError(const QString& library, const QString& callText, const AnswerShape& shape,
                               QVariant& result);

// The same call for a question whose failure is an answer (does the server have this function?), or for
// a caller that tells a failure in its own box (gZINT_ShowServerError): no box for a server error number
// or for no answer, whose number is returned as above, and said, when given, receives what the server
// returned with its error. A failure of the automation object ends the program as above.
qint32 gZINT_CallServerQuietly(const QString& library, const QString& callText, const AnswerShape& shape,
                               QVariant& result, QString* said = nullptr);
// One of the editor's first calls (the interface handshake, whether the form's version is a development
// one, the query's object set), made before the server's texts can be read, so that no box of the
// message service can tell its failure. The editor cannot go on without its answer: a call the server
// fails (its error, an answer of another shape, or a number its shape says fails) is told in one box that
// names the call and what the server said, the session is quit and the run ends (platform::ProgramExit
// with kExitServerUnavailable: the server cannot be used). Otherwise as gZINT_CallServer: result holds
// the return value and the out-arguments are parsed.
void gZINT_FirstCall(const QString& library, const QString& callText, const AnswerShape& shape,
                     QVariant& result);
// What a save was doing while its calls are made, for the box that tells that the server ended under
// one of them:
// - Sending: its commit had not gone out, so nothing was stored (the server's transaction ends with its
//   process);
// - Committing: its commit was under way, so the form may or may not have been stored;
// - Stored: its commit has answered, so the form is stored;
// - NothingToStore: it had no change to store, so the form stands as last stored.
// After Stored and NothingToStore only what follows the store (AfterTheStore) can be left undone.
enum class StoreStep { None, Sending, Committing, Stored, NothingToStore };
// What a save does once its store is done: the server's dump of the form, or nothing (access mode i
// and the developer's own start make no dump).
enum class AfterTheStore { Nothing, Dump };
// Marks the calls made while it lives as one step of a save.
//
// Guards nest: the guard of a command that ends with what its save did (File > Save and Exit, File >
// Exit, whose exit closes the server's object set after the save), the save's own guard, the store's
// within it, the commit's within that. Each guard sets back, as it ends, the step it found when it began.
//
// The steps that tell what the save did outlive their guard: Stored, once the commit has answered, and
// NothingToStore. Until the outermost guard ends, the command has done so:
// - a guard opened later within it keeps the step;
// - a guard within it that ends leaves the step, and what the save said follows its store;
// - only the outermost guard ends it.
class StoreUnderWay {
  public:
    // A guard within a save, which keeps what the save said follows its store (outside a save: the dump);
    // with StoreStep::None, the guard of a command around a save.
    explicit StoreUnderWay(StoreStep step);
    // The save's own guard, which says what follows its store.
    StoreUnderWay(StoreStep step, AfterTheStore after);
    ~StoreUnderWay();
    StoreUnderWay(const StoreUnderWay&) = delete;
    StoreUnderWay& operator=(const StoreUnderWay&) = delete;
    // The commit has answered that it stored: the whole save is marked as stored, and a server lost from
    // now until the save ends is told so.
    void markSaveStored();

  private:
    StoreStep stepFound_;
    AfterTheStore afterTheStoreFound_;
};
// Marks the next call, made while it lives, as the save's dump of the form. A server lost once that
// call had reached it may have made the dump, which the box of the lost server says; one lost before
// the call went out did not. Once the call has answered that it made the dump (markMade), a server lost
// later in the save's command is told with the dump made.
class DumpUnderWay {
  public:
    DumpUnderWay();
    ~DumpUnderWay();
    DumpUnderWay(const DumpUnderWay&) = delete;
    DumpUnderWay& operator=(const DumpUnderWay&) = delete;
    void markMade();

  private:
    quint64 dumpCallFound_;
};

// The call that will be made next, handed to the server early (see AutomationObject::sendAhead);
// gZINT_DropAhead when it will not be made after all.
void gZINT_SendAhead(const QString& library, const QString& callText);
void gZINT_DropAhead();
// The function a call text calls: what stands before its "(".
QString gZINT_CalledFunction(const QString& callText);
// How many calls this run has made to the server: a caller that must know whether code it ran called
// the server compares two readings.
quint64 gZINT_CallCount();
// What the server answered to the last call (not the calls that its error box made for its text):
// which call that was (counted as gZINT_CallCount counts;
// 0 before the first), its error number (0: none) and its return value, which with an error is what
// the server said of it. A caller that tells a failure later than the call's own box reads it here.
struct ServerAnswer {
    quint64 call = 0;
    qint32 error = 0;
    QString returnValue;
    // Why an answer without an error is no answer of its call's shape, completing "it returned x"
    // (mZINT_ReadAnswer); empty for one that is, and for a server error.
    QString misfit;
    // The misfit is in the call handed back (an out-argument), not in the return value.
    bool misfitHandedBack = false;
    // The call failed: a server error, or no answer of its shape.
    bool failed() const { return error != 0 || !misfit.isEmpty(); }
};
const ServerAnswer& gZINT_LastAnswer();
// What the server said to a call, for a box that tells its failure: "server error 7", with what the
// server said of it behind a colon, or for a call without an error "it returned 5" ("it returned
// nothing"), with, where an out-argument does not fit, what it handed back and why ("it returned 0 and
// handed back init.dllextint(), without out-argument 2").
QString gZINT_AnswerText(const ServerAnswer& answer);
// The box of a call that failed, as gZINT_CallServer shows it: of a server error number (said: the return
// value the server gave with its error; a database's failure names what it lacks), or, for kZINT_NoAnswer,
// of the last answer, which was none of the call's shape.
void gZINT_ShowServerError(const QString& callText, qint32 zarnError, const QString& said = {});

// Reads the out-arguments of a returned call text, from position first on, each of its kind in kinds
// ('n' a whole number, 't' a text between quotes), into the out tables. Why they cannot be read, which
// leaves the tables as they were (" and handed back f(1), without out-argument 2"), or empty.
QString mZINT_ReadOutArguments(const QString& returnCall, int16_t first, std::string_view kinds);

// One output of the last parse; a position of the wrong kind is reported and reads 0 or empty.
qint32 gZINT_GetOutLong(int16_t position);
QString gZINT_GetOutString(int16_t position);

// Quits the server session, releases the object and ends the program (ProgramExit with the exit
// code). Without an object it returns at once; when quitting fails it shows the error and returns.
void gZINT_Quit(int exitCode = 0);
// The same, but unloads the main window (the hook below) between the release and the end.
void gZINT_QuitAndUnload(int exitCode = 0);
// The main window installs its unload here; it may call gZINT_Quit, which then finds no object.
void gZINT_SetUnloadHook(std::function<void()> unload);

// Back to the state before the connection: no object, default class, empty command line and out
// tables, no unload hook. Tests call it between cases.
void gZINT_ResetState();
// Counts the server sessions of the program: a connection or a reset starts the next one. What the
// wrappers remember of a session's answers holds only while this number stays the same.
quint64 gZINT_SessionNumber();
