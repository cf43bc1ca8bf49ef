#pragma once
// The one session with the application server's automation object: the command line that names
// the form and the server class, connect and quit, and the primitive through which every server
// function is called, with the by-reference arguments that the server hands back.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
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

// Executes one call text in a server library. True when the server reported no error; result
// then holds ReturnValue as text, or the number 0 when it was empty, and the positions
// firstOut..lastOut of the returned call are parsed into the out tables (none when firstOut is 0).
// A server error number is reported through the message service and gives False with result
// and the out tables untouched. A failure of the automation object itself shows its box and
// ends the program (platform::ProgramExit with kExitAutomationFailure).
bool gZINT_CallServer(const QString& library, const QString& callText, int16_t firstOut, int16_t lastOut,
                      QVariant& result);
// The same call, answering the server's error number (0: the call succeeded), for a caller whose next
// step depends on what failed; the box has been shown as above.
qint32 gZINT_CallServerOrError(const QString& library, const QString& callText, int16_t firstOut,
                               int16_t lastOut, QVariant& result);

// The same call for a question whose failure is an answer (does the server have this function?), or for
// a caller that tells a failure in its own box: no box for a server error number, which is returned (0:
// the call succeeded and result holds its return value), and said, when given, receives what the server
// returned with its error. A failure of the automation object ends the program as above.
qint32 gZINT_CallServerQuietly(const QString& library, const QString& callText, QVariant& result,
                               QString* said = nullptr);
// One of the editor's first calls (the interface handshake, whether the form's version is a development
// one, the query's object set), made before the server's texts can be read, so that no box of the
// message service can tell its failure. The editor cannot go on without its answer: a call the server
// fails (its error, or a return value that answers refuses) is told in one box that names the call and
// what the server said, the session is quit and the run ends (platform::ProgramExit with
// kExitServerUnavailable: the server cannot be used). Otherwise as gZINT_CallServer: result holds the
// return value and positions firstOut..lastOut are parsed.
void gZINT_FirstCall(const QString& library, const QString& callText, int16_t firstOut, int16_t lastOut,
                     QVariant& result, const std::function<bool(const QVariant& returned)>& answers);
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
};
const ServerAnswer& gZINT_LastAnswer();
// What the server said to a call, for a box that tells its failure: "server error 7", with what the
// server said of it behind a colon, or for a call without an error "it returned 5".
QString gZINT_AnswerText(const ServerAnswer& answer);
// The box of a server error number, as gZINT_CallServer shows it.
// said: the return value the server gave with its error (a database's failure names what it lacks).
void gZINT_ShowServerError(const QString& callText, qint32 zarnError, const QString& said = {});

// Parses the by-reference arguments of a returned call text for positions first..last.
void mZINT_ParseOutArguments(const QString& returnCall, int16_t first, int16_t last);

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
