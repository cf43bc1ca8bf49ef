#pragma once
// The send of the mutation batch, beside the other server function wrappers of mod_External.
#include <QString>
#include <cstdint>
#include <optional>

#include "core/FormStamp.h"

// Flags of execute.hulm.set.
constexpr int16_t kHulmIntermediate = 0;
constexpr int16_t kHulmCommit = 1;

// Sends a batch whose records are already quoted for this level. True when the server applied it
// (and, with kHulmCommit, committed the transaction); a server error or a non-zero answer gives False
// after its message.
bool gEXT_ExecuteHulmSet(const QString& batch, int16_t flag);

// The answer of a batch that names a stamp of the form other than the form's own: another editor has
// stored the form since this one loaded it, and the batch stored nothing. gEXT_ExecuteHulmSet says so
// in its box.
constexpr int kHulmFormStoredElsewhere = 8;
// The answer of a batch with a row that a rule of its table (a trigger, a key met twice) refused.
constexpr int kHulmRowRefused = 5;
// The answer of a batch that would move the form's stamp past kMaxFormStamp: it stored nothing.
constexpr int kHulmFormStampAtLimit = 16;

// Answers of a batch that the server's database could not take (nothing of it was stored), and the
// server error numbers of a call under which the database failed: each names its cause, so that the
// user can mend it and try again.
enum class DatabaseFailure {
    ReadOnlyFile,
    ReadOnlyFolder,
    NoSpace,
    Locked,
    MissingTableOrColumn,
    ValueRefused,
    Other
};
std::optional<DatabaseFailure> gEXT_DatabaseFailureOfAnswer(int answer);
std::optional<DatabaseFailure> gEXT_DatabaseFailureOfError(qint32 zarnError);

// When zarnError says that the server's database failed under the call: shows a box that names the
// call (not its whole text) and the cause, and gives True. False for any other error number. said is
// what the server returned with the error: for a missing table or column, its name ("table.column" or
// "table").
bool gEXT_ShowDatabaseFailure(const QString& callText, qint32 zarnError, const QString& said = {});

// gEXT_ShowDatabaseFailure's box for a call that a user knows only as a step of a command: it says in the
// user's words what was not done (notDone, a whole sentence), then the cause as gEXT_ShowDatabaseFailure
// names it and what to mend before doing again what retry names ("save again"). False, with no box, for
// any other error number.
bool gEXT_ShowDatabaseFailureOfStep(const QString& notDone, const QString& retry, qint32 zarnError,
                                    const QString& said = {});
// Whether this is an unattended run (access modes a and i) that nobody sees: it ends with its save,
// done or refused, so no window keeps its changes, and what a box asks to do again is the run. With a
// display the run goes on in its window after a refused save.
bool gEXT_RunEndsWithTheSave();

// How the server answered for the form's stamp.
enum class FormStampKind {
    Stamp,       // the stamp the server holds for the form now; 0 for a form no store has stamped yet
    NotKept,     // the server keeps no stamps (it has no get.form.stamp): no store is guarded
    AboveLimit,  // a stamp above kMaxFormStamp (in stamp), which no store can have made
    Failed,      // the call failed (its box has been shown) or the answer is no stamp
};
struct FormStampAnswer {
    FormStampKind kind = FormStampKind::Failed;
    int64_t stamp = 0;
};

// The box of a save refused because the form's stamp is at kMaxFormStamp.
void gEXT_ShowStampAtLimit();

// get.form.stamp of the edited form. The first call of a server session also asks whether the server
// keeps stamps at all: an unknown function is the answer no, which is remembered for the session,
// written to the log and the status bar once, and every later call answers NotKept without a call.
FormStampAnswer gEXT_GetFormStamp();

// Whether the server of this session keeps form stamps, as the first gEXT_GetFormStamp found; True
// before it was asked.
bool gEXT_ServerKeepsFormStamps();
// What the user is told, once, of a server that keeps no stamps.
QString gEXT_NoStampsNotice();
