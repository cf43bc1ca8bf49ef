#include "server/mod_External.h"

#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/FixedText.h"
#include "core/TextList.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/Display.h"
#include "platform/ServerErrorNumbers.h"
#include "platform/Services.h"
#include "server/mod_ZarnInterface.h"

namespace {

const QString kTitle = QStringLiteral("Calvoro");

// Batch answers of a database that could not take the batch.
constexpr int kFirstDatabaseAnswer = 9;
constexpr DatabaseFailure kAnswerFailures[] = {
    DatabaseFailure::ReadOnlyFile, DatabaseFailure::ReadOnlyFolder,       DatabaseFailure::NoSpace,
    DatabaseFailure::Locked,       DatabaseFailure::MissingTableOrColumn, DatabaseFailure::ValueRefused,
    DatabaseFailure::Other,
};

// Server error numbers of a database that failed under a call, each with its cause.
struct ErrorFailure {
    qint32 zarnError;
    DatabaseFailure failure;
};
constexpr ErrorFailure kErrorFailures[] = {
    {platform::server_error::kStoreMissingTableOrColumn, DatabaseFailure::MissingTableOrColumn},
    {platform::server_error::kStoreReadOnlyFile, DatabaseFailure::ReadOnlyFile},
    {platform::server_error::kStoreReadOnlyFolder, DatabaseFailure::ReadOnlyFolder},
    {platform::server_error::kStoreNoSpace, DatabaseFailure::NoSpace},
    {platform::server_error::kStoreLocked, DatabaseFailure::Locked},
    {platform::server_error::kStoreValueRefused, DatabaseFailure::ValueRefused},
    {platform::server_error::kStoreFailed, DatabaseFailure::Other},
};

struct FailureText {
    QString cause;
    const char* remedy;
};

// What the database lacks, as the server named it: "table.column" or "table".
QString lackedThing(const QString& missing) {
    const qsizetype dot = missing.indexOf(QLatin1Char('.'));
    if (dot < 0) return QStringLiteral("the table ") + missing;
    return QStringLiteral("the column ") + missing.mid(dot + 1) + QStringLiteral(" of the table ") +
           missing.left(dot);
}

// The failures whose answer names what they are about.
bool namesItsSubject(std::optional<DatabaseFailure> failure) {
    return failure == DatabaseFailure::MissingTableOrColumn || failure == DatabaseFailure::ReadOnlyFile ||
           failure == DatabaseFailure::ReadOnlyFolder || failure == DatabaseFailure::NoSpace;
}

FailureText textOf(DatabaseFailure failure, const QString& subject = {}) {
    if (!subject.isEmpty()) {
        switch (failure) {
            case DatabaseFailure::MissingTableOrColumn:
                return {QStringLiteral("the server's database lacks ") + lackedThing(subject) +
                            QStringLiteral(", which the server uses"),
                        "Bring the database up to date with the server"};
            case DatabaseFailure::ReadOnlyFile:
                // The database, its log, its shared-memory index: the server names each file at fault.
                if (const QStringList files = textlist::filesOf(subject); files.size() > 1)
                    return {QStringLiteral("the server's database files are read-only: ") +
                                textlist::inWords(files),
                            "Make them writable"};
                return {QStringLiteral("the server's database file is read-only: ") + subject,
                        "Make the file writable"};
            case DatabaseFailure::ReadOnlyFolder:
                return {QStringLiteral("the server cannot write in the folder of its database file, ") +
                            subject + QStringLiteral(", where it keeps the log of its writes"),
                        "Make the folder writable"};
            case DatabaseFailure::NoSpace:
                return {QStringLiteral("the disk of the server's database is full (its folder ") + subject +
                            QStringLiteral(")"),
                        "Free some space"};
            default:
                break;
        }
    }
    switch (failure) {
        case DatabaseFailure::ReadOnlyFile:
            return {"the server's database file is read-only", "Make the file writable"};
        case DatabaseFailure::ReadOnlyFolder:
            return {
                "the server cannot write in the folder of its database file, where it keeps the log of its "
                "writes",
                "Make the folder writable"};
        case DatabaseFailure::NoSpace:
            return {"the disk of the server's database is full", "Free some space"};
        case DatabaseFailure::Locked:
            return {"another program held the server's database locked for longer than the server waits",
                    "Wait until that program is done"};
        case DatabaseFailure::MissingTableOrColumn:
            return {"the server's database lacks a table or column that the server uses",
                    "Bring the database up to date with the server"};
        case DatabaseFailure::ValueRefused:
            return {"a check of the server's database refused a value (the server's messages name it)",
                    "Correct the value"};
        case DatabaseFailure::Other:
            break;
    }
    return {"the server's database failed (the server's messages tell why)", "Mend the cause"};
}

// A call text can hold a whole batch or fetch buffer: a box names the function only.
QString callName(const QString& callText) {
    constexpr qsizetype kLongestName = 40;
    const qsizetype open = callText.indexOf(QLatin1Char('('));
    return callText.left(std::min(open < 0 ? callText.size() : open, kLongestName));
}

QString formName() {
    return gsPackage + gsModule + gsFormCode;
}

// What a refused save leaves of the changes, as a sentence.
QString changesLeft() {
    return gEXT_RunEndsWithTheSave()
               ? QStringLiteral(
                     "Nothing was stored, and this run ends without saving; the next run makes "
                     "its changes to the form again.")
               : QStringLiteral("Nothing was stored, and your changes are still in this window.");
}

// A failed store says what failed, that nothing was stored and that the edits are kept, so that the
// user mends the cause and saves again instead of throwing the edits away.
void showStoreFailure(DatabaseFailure failure, const QString& subject) {
    const FailureText text = textOf(failure, subject);
    const QString retry = gEXT_RunEndsWithTheSave() ? QStringLiteral(", then start the run again.")
                                                    : QStringLiteral(", then save again.");
    platform::dialogs().messageBox(QStringLiteral("Form ") + formName() + QStringLiteral(" was not saved: ") +
                                       text.cause + QStringLiteral(".\r\n") + changesLeft() +
                                       QLatin1Char(' ') + QLatin1String(text.remedy) + retry,
                                   platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, kTitle);
}

// After another editor's store: how to go on from what is stored now.
QString afterAnotherEditorsStore() {
    if (gEXT_RunEndsWithTheSave())
        return QStringLiteral(
            " since this run loaded it. Nothing was stored, so that the other editor's changes are not "
            "overwritten, and this run ends without saving.\r\nStart the run again: it loads the form as "
            "stored now.");
    return QStringLiteral(
        " since it was opened here. Nothing was stored, so that the other editor's changes are not "
        "overwritten.\r\nTo go on from what is stored now, end the editor (File > Exit, and No to "
        "saving the changes) and start it again from the server: it opens the form as stored.");
}

// Whether the server of the current session keeps stamps; nothing before it was asked.
struct StampCapability {
    quint64 session = 0;
    std::optional<bool> kept;
};
StampCapability& stampCapability() {
    static StampCapability capability;
    return capability;
}

std::optional<bool> knownCapability() {
    const StampCapability& c = stampCapability();
    return c.session == gZINT_SessionNumber() ? c.kept : std::nullopt;
}

// The log and standard error are told when the server answers; the start-up puts the notice in the
// status bar once the form is open, where no progress text replaces it.
void rememberCapability(bool kept) {
    stampCapability() = {gZINT_SessionNumber(), kept};
    if (kept) return;
    gGLOB_WriteLog(gEXT_NoStampsNotice());
    std::fprintf(stderr, "calvoro: %s\n", qUtf8Printable(gEXT_NoStampsNotice()));
}

// The stamp of an answer of its call's shape: a whole number of 0 or more, one past 64 bits read as the
// largest, which is past kMaxFormStamp too.
FormStampAnswer stampOfReturnValue() {
    const qint64 stamp = gZINT_WholeNumber(gvExtCallResult.toString()).value_or(0);
    if (stamp > kMaxFormStamp) return {FormStampKind::AboveLimit, stamp};
    return {FormStampKind::Stamp, stamp};
}

}  // namespace

bool gEXT_RunEndsWithTheSave() {
    return platform::headless() && gGLOB_IsUnattendedMode(gsAccessMode);
}

std::optional<DatabaseFailure> gEXT_DatabaseFailureOfAnswer(int answer) {
    const int at = answer - kFirstDatabaseAnswer;
    if (at < 0 || at >= int(std::size(kAnswerFailures))) return std::nullopt;
    return kAnswerFailures[at];
}

std::optional<DatabaseFailure> gEXT_DatabaseFailureOfError(qint32 zarnError) {
    for (const auto& [number, failure] : kErrorFailures)
        if (number == zarnError) return failure;
    return std::nullopt;
}

namespace {

// Where the cause stands in the box: after the lead's colon, or as a sentence of its own.
enum class CausePlace { AfterALead, OwnSentence };

// The box of a failed database: what was not done (lead, up to the cause), the cause, and what to mend
// before doing again what retry names.
bool showDatabaseFailure(const QString& lead, CausePlace place, const QString& retry, qint32 zarnError,
                         const QString& said) {
    const std::optional<DatabaseFailure> failure = gEXT_DatabaseFailureOfError(zarnError);
    if (!failure) return false;
    const FailureText text = textOf(*failure, said.trimmed());
    QString cause = text.cause;
    if (place == CausePlace::OwnSentence && !cause.isEmpty()) cause[0] = cause.at(0).toUpper();
    platform::dialogs().messageBox(lead + cause + QStringLiteral(" (error %1).\r\n").arg(zarnError) +
                                       QLatin1String(text.remedy) + QStringLiteral(", then ") + retry +
                                       QLatin1Char('.'),
                                   platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, kTitle);
    return true;
}

}  // namespace

bool gEXT_ShowDatabaseFailure(const QString& callText, qint32 zarnError, const QString& said) {
    return showDatabaseFailure(
        QStringLiteral("The server could not carry out ") + callName(callText) + QStringLiteral(": "),
        CausePlace::AfterALead, QStringLiteral("try again"), zarnError, said);
}

bool gEXT_ShowDatabaseFailureOfStep(const QString& notDone, const QString& retry, qint32 zarnError,
                                    const QString& said) {
    // Said as what the person's command could not do: the name of the server's function means nothing
    // to a user. The cause begins a sentence of its own.
    return showDatabaseFailure(notDone + QLatin1Char(' '), CausePlace::OwnSentence, retry, zarnError, said);
}

bool gEXT_ExecuteHulmSet(const QString& batch, int16_t flag) {
    // The batch goes between quotes as it is: its records are quoted already. One text, made once.
    const QLatin1String head("execute.hulm.set(\"");
    const QString tail = QStringLiteral("\",") + QString::number(flag) + QStringLiteral(",0)");
    gsLastExtCall.clear();
    gsLastExtCall.reserve(head.size() + batch.size() + tail.size());
    gsLastExtCall += head;
    gsLastExtCall += batch;
    gsLastExtCall += tail;
    // 0 when applied; any other number says why not, and one of a database that failed, behind a blank,
    // what it is about.
    constexpr AnswerShape kShape{.returns = AnswerShape::Returns::WholeThenWords,
                                 .fails = AnswerShape::Fails::UnlessZero};
    QVariant result;
    if (!gZINT_CallServer(QStringLiteral("oqxdllextint"), gsLastExtCall, kShape, result)) return false;
    bool isNumber = false;
    const QString answer = result.toString();
    // A failure of the database that is about something answers its number, a blank and what it is
    // about (what the database lacks, the folder or file it cannot write, the folder whose disk is
    // full, which may hold blanks); every other answer is a number alone.
    const QString trimmed = answer.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const int value = trimmed.left(blank).toShort(&isNumber);
    const QString named = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    if (!named.isEmpty() && !namesItsSubject(gEXT_DatabaseFailureOfAnswer(value))) isNumber = false;
    if (isNumber && value == 0) return true;
    if (isNumber && value == kHulmFormStoredElsewhere) {
        platform::dialogs().messageBox(
            QStringLiteral("Another editor has stored form ") + formName() + afterAnotherEditorsStore(),
            platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, kTitle);
        return false;
    }
    if (isNumber && value == kHulmFormStampAtLimit) {
        gEXT_ShowStampAtLimit();
        return false;
    }
    if (const auto failure = isNumber ? gEXT_DatabaseFailureOfAnswer(value) : std::nullopt) {
        showStoreFailure(*failure, named);
        return false;
    }
    // The answer, and in words the one a user can meet; the others are faults of the batch itself.
    const QString cause = isNumber && value == kHulmRowRefused
                              ? QStringLiteral(
                                    "\r\nA rule of a table of the server's database refused a row "
                                    "(the server's messages name the rule); nothing was stored.")
                              : QString();
    platform::dialogs().messageBox(QStringLiteral("HUlm error occurred : ") + answer + cause,
                                   platform::BoxStyle::OkOnly, kTitle);
    return false;
}

void gEXT_ShowStampAtLimit() {
    const QString startedAgain = gEXT_RunEndsWithTheSave()
                                     ? QStringLiteral("the run, started again")
                                     : QStringLiteral("the editor, started again from the server");
    platform::dialogs().messageBox(
        QStringLiteral("Form ") + formName() +
            QStringLiteral(" was not saved: its stamp on the server has reached %1, the highest a form can "
                           "have, and every save moves it on by one. ")
                .arg(kMaxFormStamp) +
            changesLeft() +
            QStringLiteral("\r\nWhoever keeps the server's database can set the form's stamp in table "
                           "zzstm001 back to 1; ") +
            startedAgain + QStringLiteral(", then saves the form."),
        platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, kTitle);
}

FormStampAnswer gEXT_GetFormStamp() {
    const std::optional<bool> kept = knownCapability();
    if (kept == false) return {FormStampKind::NotKept, 0};
    QStringList arguments;
    for (const QString& value : {fixedtext::padded(gsPackage, 2), fixedtext::padded(gsModule, 3), gsFormCode,
                                 fixedtext::padded(gsFormLanguage, 1), fixedtext::padded(gsVersion, 4),
                                 fixedtext::padded(gsRelease, 2), fixedtext::padded(gsCustomization, 4)})
        arguments << ext::text(value);
    gsLastExtCall = ext::callText(QStringLiteral("get.form.stamp"), arguments);
    // The form's stamp, 0 and above; one past what 64 bits hold is past kMaxFormStamp too.
    constexpr AnswerShape kShape{.low = 0, .high = std::numeric_limits<qint64>::max()};
    if (kept) return ext::run(ext::kLibExtInt, kShape) ? stampOfReturnValue() : FormStampAnswer{};
    // The first call of the session is also the question whether the server keeps stamps at all.
    const qint32 zarnError = gZINT_CallServerQuietly(ext::kLibExtInt, gsLastExtCall, kShape, gvExtCallResult);
    if (zarnError == platform::server_error::kUnknownFunction) {
        rememberCapability(false);
        return {FormStampKind::NotKept, 0};
    }
    if (zarnError != 0) {
        gZINT_ShowServerError(gsLastExtCall, zarnError);
        return {};
    }
    rememberCapability(true);
    return stampOfReturnValue();
}

bool gEXT_ServerKeepsFormStamps() {
    return knownCapability().value_or(true);
}

QString gEXT_NoStampsNotice() {
    return QStringLiteral(
        "The server keeps no form stamps: a store of this form by a second editor is not guarded against.");
}
