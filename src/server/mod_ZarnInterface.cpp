#include "server/mod_ZarnInterface.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "platform/CallQuote.h"
#include "platform/ProcessAutomation.h"
#include "platform/ProgramExit.h"
#include "platform/Services.h"
#include "server/mod_External_Hulm.h"

std::unique_ptr<platform::AutomationObject> goZarnObject;
std::vector<qint32> galOutLong;
std::vector<QString> gasOutString;
std::vector<bool> gabOutIsNumber;

namespace {

using platform::AutomationError;

const QString kTitle = QStringLiteral("Calvoro");
// What a member of a missing object fails with on the original platform.
constexpr qint32 kErrorObjectNotSet = 91;

int16_t giOutFirst = 0;  // first position the last parse stored
quint64 giSessionNumber = 0;
quint64 giCallCount = 0;
ServerAnswer gLastAnswer;
StoreStep geStoreStep = StoreStep::None;
AfterTheStore geAfterTheStore = AfterTheStore::Dump;
// The number (giCallCount) of the call that makes the dump while the dump is under way; 0 otherwise.
quint64 giDumpCall = 0;
// The guards of a save under way (StoreUnderWay), and whether its dump has answered as made.
int giStoreGuards = 0;
bool gbDumpMade = false;
std::function<void()> gUnloadHook;

// Error numbers in boxes carry a leading blank when they are not negative.
QString mZINT_ErrorNumberText(qint32 number) {
    return number >= 0 ? QStringLiteral(" ") + QString::number(number) : QString::number(number);
}

int mZINT_Box(const QString& prompt, int style, const QString& title = kTitle) {
    return platform::dialogs().messageBox(prompt, style, title);
}

QStringView mZINT_TrimLeadingBlanks(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    return text.sliced(i);
}

// The text from position n on; nothing when n is at or past its end.
QStringView mZINT_From(QStringView text, qsizetype n) {
    return n >= text.size() ? QStringView() : text.sliced(n);
}

bool mZINT_IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Decimal digits from position i on; moves i past them.
QString mZINT_TakeDigits(const QString& text, qsizetype& i) {
    const qsizetype start = i;
    while (i < text.size() && mZINT_IsDigit(text.at(i))) ++i;
    return text.mid(start, i - start);
}

QString mZINT_TrimLeadingZeros(const QString& digits) {
    qsizetype i = 0;
    while (i < digits.size() && digits.at(i) == QLatin1Char('0')) ++i;
    return digits.mid(i);
}

// Whether the fraction digits round the whole part away from zero, halves going to the even
// neighbour. Decided on the digits themselves, so that no binary fraction blurs an exact half.
bool mZINT_RoundsUp(const QString& fraction, qint64 whole) {
    if (fraction.isEmpty() || fraction.at(0) < QLatin1Char('5')) return false;
    if (fraction.at(0) > QLatin1Char('5')) return true;
    for (qsizetype i = 1; i < fraction.size(); ++i)
        if (fraction.at(i) != QLatin1Char('0')) return true;
    return whole % 2 != 0;
}

// The end of a quoted argument whose opening quote is gone: the first single double quote that is
// followed by "," or ")". A doubled double quote belongs to the value.
std::optional<qsizetype> mZINT_QuotedEnd(QStringView s) {
    // From quote to quote: a fetched block is thousands of characters and has few of them, if any.
    for (qsizetype i = s.indexOf(QLatin1Char('"')); i >= 0 && i + 1 < s.size();
         i = s.indexOf(QLatin1Char('"'), i + 1)) {
        const QChar next = s.at(i + 1);
        if (next == QLatin1Char('"')) {
            ++i;
            continue;
        }
        if (next == QLatin1Char(',') || next == QLatin1Char(')')) return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> mZINT_BareEnd(QStringView s) {
    qsizetype end = s.indexOf(QLatin1Char(','));
    if (end < 0) end = s.indexOf(QLatin1Char(')'));
    return end < 0 ? std::nullopt : std::optional<qsizetype>(end);
}

void mZINT_ClearOutTables(int16_t first, int16_t last) {
    giOutFirst = first;
    const size_t size = last >= first ? static_cast<size_t>(last) + 1 : 0;
    galOutLong.assign(size, 0);
    gasOutString.assign(size, QString());
    gabOutIsNumber.assign(size, false);
}

bool mZINT_IsStoredPosition(int position) {
    return position >= giOutFirst && position >= 1 && static_cast<size_t>(position) < gabOutIsNumber.size();
}

// Runs one member of the automation object; its failure is remembered (the first one counts)
// and the following members still run, as the call goes on to read what it can.
template <typename Member>
void mZINT_Attempt(std::optional<AutomationError>& failure, Member&& member) {
    try {
        if (!goZarnObject)
            throw AutomationError{kErrorObjectNotSet, kTitle, QStringLiteral("Object not set")};
        member(*goZarnObject);
    } catch (const AutomationError& e) {
        if (!failure) failure = e;
    }
}

// What became of the dump that follows a store (or a save with nothing to store), when after is Dump:
// once its call had reached the server, the server may have made it before it was lost.
QString mZINT_DumpFate(AfterTheStore after, StoreStep step, bool dumpCallSent) {
    if (after == AfterTheStore::Nothing) return {};
    if (gbDumpMade) return QStringLiteral(" The server's dump of the form was made.");
    if (dumpCallSent)
        return QStringLiteral(
            " The server's dump of the form may or may not have been made; the next save makes it again.");
    if (step == StoreStep::NothingToStore)
        return QStringLiteral(" Only the server's dump of the form was not done; the next save makes it.");
    return QStringLiteral(
        " What follows the store was not done: the server's dump of the form, which the next save makes.");
}

// What became of a store that was at step when the server was lost.
QString mZINT_StoreFate(StoreStep step, AfterTheStore after, bool dumpCallSent) {
    switch (step) {
        case StoreStep::None:
            break;
        case StoreStep::Sending:
            return QStringLiteral(
                "A save was under way and had not been committed: nothing of it was stored.\r\n");
        case StoreStep::Committing:
            return QStringLiteral(
                "A save was being committed: the form may or may not have been stored. To see which, start "
                "the editor again from the server and look at the form.\r\n");
        case StoreStep::Stored:
            return QStringLiteral(
                       "The save had stored the form: the database holds it as saved, and no change needs to "
                       "be made again.") +
                   mZINT_DumpFate(after, step, dumpCallSent) + QStringLiteral("\r\n");
        case StoreStep::NothingToStore:
            return QStringLiteral(
                       "The save had nothing to store: the form stands as last stored, and no change "
                       "needs to be made again.") +
                   mZINT_DumpFate(after, step, dumpCallSent) + QStringLiteral("\r\n");
    }
    return {};
}

// The box of a server that is gone: how it ended, in the transport's words, and what became of a store.
QString mZINT_ServerLostText(const AutomationError& e) {
    QString how = e.description;
    if (how.endsWith(QLatin1Char('.'))) how.chop(1);
    const bool replyUnread = e.number == platform::kErrorMalformedReply;
    const QString lost =
        replyUnread ? how + QStringLiteral(", which the editor cannot read past: the server was stopped.")
                    : how + QStringLiteral(".");
    // The dump's own call, not one made after its answer, had reached the server: a reply came to it, or
    // its request had gone out whole.
    const bool dumpCallSent = giDumpCall != 0 && giDumpCall == giCallCount && (replyUnread || e.requestSent);
    return QStringLiteral("The connection to the server is lost. ") + lost + QStringLiteral("\r\n") +
           mZINT_StoreFate(geStoreStep, geAfterTheStore, dumpCallSent) +
           QStringLiteral(
               "The editor cannot go on without its server and ends now: changes not saved are lost. "
               "Start the editor again from the server.");
}

// A broken automation object leaves nothing sensible to do: the program ends without running any
// further handler. The object is let go first, so that no quit is tried on it on the way out. A server
// that ended or was stopped is told as such, with what became of a store under way.
[[noreturn]] void mZINT_EndAfterAutomationFailure(const AutomationError& e) {
    if (e.number == platform::kErrorServerEnded || e.number == platform::kErrorMalformedReply)
        mZINT_Box(mZINT_ServerLostText(e), platform::BoxStyle::OkOnly | platform::BoxStyle::Critical);
    else
        mZINT_Box(QStringLiteral("Ole Automation Error: ") + mZINT_ErrorNumberText(e.number),
                  platform::BoxStyle::OkCancel | platform::BoxStyle::Critical);
    goZarnObject.reset();
    throw platform::ProgramExit{kExitAutomationFailure};
}

// A server seen to end while the editor waits for the user is told then, in the box a command would
// have met, and the editor ends as it would after that command.
void mZINT_TellServerEnded(const AutomationError& e) {
    platform::runGuarded([&e] { mZINT_EndAfterAutomationFailure(e); });
}

std::unique_ptr<platform::AutomationObject> mZINT_CreateObject(const QString& className) {
    // An empty class names nothing in the class table; it takes the same path as an unknown one.
    if (className.isEmpty())
        throw AutomationError{platform::kErrorCannotCreateObject, kTitle,
                              QStringLiteral("No automation class")};
    return platform::automationFactory().create(className);
}

void mZINT_ShowConnectError(const AutomationError& e) {
    if (e.number == platform::kErrorCannotCreateObject) {
        // The box has no room for the cause; whoever started the editor finds it on standard error.
        std::fprintf(stderr, "calvoro: %s\n", qUtf8Printable(e.description));
        mZINT_Box(QStringLiteral("Unable to create OLE-object!"),
                  platform::BoxStyle::OkOnly | platform::BoxStyle::Critical);
        return;
    }
    mZINT_Box(QStringLiteral("No connection could be made (error: ") + mZINT_ErrorNumberText(e.number) +
                  QStringLiteral(": ") + e.description + QStringLiteral(")"),
              platform::BoxStyle::OkOnly);
}

void mZINT_QuitSession(bool unloadMainWindow, int exitCode) {
    if (!goZarnObject) return;
    try {
        goZarnObject->setFirstSetting(10);
        goZarnObject->quit();
    } catch (const AutomationError& e) {
        mZINT_Box(QStringLiteral("Error # ") + mZINT_ErrorNumberText(e.number) +
                      QStringLiteral(" was generated by ") + e.source + QStringLiteral("\n") + e.description,
                  platform::BoxStyle::OkOnly, QStringLiteral("Error"));
        return;
    }
    goZarnObject.reset();
    if (unloadMainWindow && gUnloadHook) gUnloadHook();
    throw platform::ProgramExit{exitCode};
}

}  // namespace

qint32 mZINT_lLeadingWhole(const QString& text, qint32 low, qint32 high) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    const QString whole = mZINT_TakeDigits(text, i);
    QString fraction;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) fraction = mZINT_TakeDigits(text, ++i);
    if (whole.isEmpty() && fraction.isEmpty()) return 0;

    const QString significant = mZINT_TrimLeadingZeros(whole);
    if (significant.size() > 12) return 0;  // far outside any range asked for
    qint64 value = significant.isEmpty() ? 0 : significant.toLongLong();
    if (mZINT_RoundsUp(fraction, value)) ++value;
    if (negative) value = -value;
    return value < low || value > high ? 0 : static_cast<qint32>(value);
}

std::optional<qint64> gZINT_WholeNumber(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+'))) i = 1;
    if (i == t.size()) return std::nullopt;
    qint64 value = 0;
    bool past = false;  // past what 64 bits hold: the largest number stands for it
    for (; i < t.size(); ++i) {
        if (!mZINT_IsDigit(t.at(i))) return std::nullopt;
        const int digit = t.at(i).unicode() - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) past = true;
        if (!past) value = value * 10 + digit;
    }
    if (past) return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return negative ? -value : value;
}

QString mZINT_ReadOutArguments(const QString& returnCall, int16_t first, std::string_view kinds) {
    if (first < 1 || kinds.empty()) return {};
    const auto last = static_cast<int16_t>(first + qsizetype(kinds.size()) - 1);
    // What came back and why it is none, completing "it returned x".
    const auto misfit = [&returnCall](const QString& why) {
        return QStringLiteral(" and handed back ") + platform::quotedCall(returnCall) + QStringLiteral(", ") +
               why;
    };
    const auto whose = [&misfit](int position, const char* what) {
        return misfit(QStringLiteral("whose out-argument %1 %2").arg(position).arg(QLatin1String(what)));
    };
    std::vector<qint32> numbers(size_t(last) + 1, 0);
    std::vector<QString> texts(size_t(last) + 1);
    std::vector<bool> isNumber(size_t(last) + 1, false);
    const qsizetype open = returnCall.indexOf(QLatin1Char('('));
    // Read in place: a fetch's returned call carries its whole block of records.
    QStringView rest = mZINT_From(returnCall, open + 1);
    for (int i = 1; i <= last; ++i) {
        const bool read = i >= first;
        // A position that cannot be told apart leaves every one behind it unread too.
        const int wanted = std::max(i, int(first));
        const char kind = read ? kinds[size_t(i - first)] : 0;
        if (rest.startsWith(QLatin1Char('"'))) {
            rest = rest.sliced(1);
            const std::optional<qsizetype> end = mZINT_QuotedEnd(rest);
            if (!end) return whose(i, "has no end");
            if (read && kind != 't') return whose(i, "is a text where a whole number is due");
            if (read) texts[size_t(i)] = rest.left(*end).toString();
            rest = mZINT_TrimLeadingBlanks(mZINT_From(rest, *end + 2));
            continue;
        }
        const std::optional<qsizetype> end = mZINT_BareEnd(rest);
        const QStringView bare = end ? rest.left(*end).trimmed() : QStringView();
        if (bare.isEmpty()) return misfit(QStringLiteral("without out-argument %1").arg(wanted));
        if (read && kind != 'n') return whose(i, "is no text between quotes");
        if (read) {
            const std::optional<qint64> n = gZINT_WholeNumber(bare);
            if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max())
                return whose(i, "is no whole number");
            numbers[size_t(i)] = static_cast<qint32>(*n);
            isNumber[size_t(i)] = true;
        }
        rest = mZINT_TrimLeadingBlanks(mZINT_From(rest, *end + 1));
    }
    giOutFirst = first;
    galOutLong = std::move(numbers);
    gasOutString = std::move(texts);
    gabOutIsNumber = std::move(isNumber);
    return {};
}

namespace {

// What a whole number of the shape is, in words.
QString mZINT_WholeNumberDue(const AnswerShape& shape) {
    constexpr qint64 kLow32 = std::numeric_limits<qint32>::min();
    constexpr qint64 kHigh32 = std::numeric_limits<qint32>::max();
    const bool noTop = shape.high >= kHigh32;
    if (shape.low <= kLow32 && noTop) return QStringLiteral("a whole number");
    if (shape.low == 1 && noTop) return QStringLiteral("a whole number above 0");
    if (shape.low == 0 && noTop) return QStringLiteral("a whole number of 0 or more");
    return QStringLiteral("a whole number from %1 to %2").arg(shape.low).arg(shape.high);
}

// Why a return value is none of its shape; empty when it is one.
QString mZINT_ReturnMisfit(const AnswerShape& shape, const QString& returnValue) {
    using Returns = AnswerShape::Returns;
    if (shape.returns == Returns::Text || shape.returns == Returns::Unread) return {};
    QStringView number = returnValue;
    if (shape.returns == Returns::WholeThenWords) {
        const QStringView trimmed = QStringView(returnValue).trimmed();
        const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
        number = blank < 0 ? trimmed : trimmed.left(blank);
    }
    const std::optional<qint64> n = gZINT_WholeNumber(number);
    if (n && *n >= shape.low && *n <= shape.high) return {};
    return QStringLiteral(", where ") + mZINT_WholeNumberDue(shape) + QStringLiteral(" is due") +
           (shape.returns == Returns::WholeThenWords ? QStringLiteral(", with what it is about behind it")
                                                     : QString());
}

}  // namespace

QString mZINT_ReadAnswer(const AnswerShape& shape, const QString& returnValue, const QString& returnCall,
                         bool* handedBack) {
    const QString misfit = mZINT_ReturnMisfit(shape, returnValue);
    if (handedBack) *handedBack = false;
    if (!misfit.isEmpty()) return misfit;
    const QString outs = mZINT_ReadOutArguments(returnCall, shape.firstOut, shape.outs);
    if (handedBack) *handedBack = !outs.isEmpty();
    return outs;
}

bool gZINT_Connect() {
    platform::Dialogs& dialogs = platform::dialogs();
    dialogs.setMousePointer(platform::PointerHourglass);
    bool result = false;
    try {
        if (!mZINT_ParseCommandLine()) {
            dialogs.setMousePointer(platform::PointerDefault);
            return false;
        }
        gGLOB_WriteLog(QStringLiteral("Creating Zarn Object "));
        ++giSessionNumber;
        goZarnObject = mZINT_CreateObject(gsAutomationClass);
        gGLOB_WriteLog(QStringLiteral("Ready creating Zarn Object"));
        result = true;
        goZarnObject->setSecondSetting(0);
        goZarnObject->setFirstSetting(0);
        goZarnObject->whenEnded(&mZINT_TellServerEnded);
    } catch (const AutomationError& e) {
        gGLOB_WriteLog(QStringLiteral("Connect Error with CreateObject"));
        dialogs.setMousePointer(platform::PointerHourglass);
        mZINT_ShowConnectError(e);
        // A server process that has already ended cannot answer anything: no connection stands.
        if (e.number == platform::kErrorCannotCreateObject || e.number == platform::kErrorServerEnded) {
            goZarnObject.reset();
            result = false;
        }
    }
    dialogs.setMousePointer(platform::PointerDefault);
    return result;
}

namespace {

// One call without its error box: the server's error number, 0 when it reported none and answered in
// its shape, kZINT_NoAnswer when it answered none of its shape. A failed call leaves result and the out
// tables as they were; what the server said with its failure (what its database lacks, for one) goes to
// failedValue.
qint32 mZINT_Call(const QString& library, const QString& callText, const AnswerShape& shape, QVariant& result,
                  QString* failedValue = nullptr) {
    // A call text can hold a whole buffer: its log line is built only when the log is written.
    if (gbLogging) gGLOB_WriteLog(QStringLiteral("Executing: ") + callText);
    ++giCallCount;
    std::optional<AutomationError> failure;
    QString returnCall;
    QString returnValue;
    qint32 zarnError = 0;
    mZINT_Attempt(failure, [&](platform::AutomationObject& o) { o.execute(library, callText); });
    mZINT_Attempt(failure, [&](platform::AutomationObject& o) { returnCall = o.returnCall(); });
    mZINT_Attempt(failure, [&](platform::AutomationObject& o) { zarnError = o.zarnError(); });
    mZINT_Attempt(failure, [&](platform::AutomationObject& o) { returnValue = o.returnValue(); });
    if (gbLogging)
        gGLOB_WriteLog(QStringLiteral("Finished: ReturnCall = ") + returnCall +
                       QStringLiteral("\r\n\tZarnError = ") + QString::number(zarnError) +
                       QStringLiteral("\tReturnValue = ") + returnValue);
    if (failure) mZINT_EndAfterAutomationFailure(*failure);
    gLastAnswer = {giCallCount, zarnError, returnValue, {}, false};

    if (zarnError != 0) {
        if (failedValue) *failedValue = returnValue;
        return zarnError;
    }
    // Nothing is read of an answer that is none: neither its return value nor its out-arguments.
    gLastAnswer.misfit = mZINT_ReadAnswer(shape, returnValue, returnCall, &gLastAnswer.misfitHandedBack);
    if (!gLastAnswer.misfit.isEmpty()) {
        gGLOB_WriteLog(QStringLiteral("No answer: ") + gZINT_AnswerText(gLastAnswer));
        return kZINT_NoAnswer;
    }
    // Only a text, or a return value nobody reads, can be empty here.
    result = returnValue.isEmpty() ? QVariant(0) : QVariant(returnValue);
    return 0;
}

// The box of an answer that is none of its call's shape: the call's function, what came back and what
// was due.
void mZINT_ShowNoAnswer(const QString& callText) {
    const ServerAnswer& answer = gZINT_LastAnswer();
    QString said = gZINT_AnswerText(answer);
    if (!answer.misfitHandedBack) said += answer.misfit;
    mZINT_Box(QStringLiteral("The server's answer to ") + gZINT_CalledFunction(callText) +
                  QStringLiteral(" is no answer: ") + said + QStringLiteral(". Nothing of it was read."),
              platform::BoxStyle::OkOnly | platform::BoxStyle::Critical);
}

}  // namespace

bool gZINT_CallServer(const QString& library, const QString& callText, const AnswerShape& shape,
                      QVariant& result) {
    return gZINT_CallServerOrError(library, callText, shape, result) == 0;
}

qint32 gZINT_CallServerOrError(const QString& library, const QString& callText, const AnswerShape& shape,
                               QVariant& result) {
    QString said;
    const qint32 zarnError = mZINT_Call(library, callText, shape, result, &said);
    if (zarnError != 0) {
        // The box takes its text from the server: the answer kept is still this call's.
        const ServerAnswer answer = gLastAnswer;
        gZINT_ShowServerError(callText, zarnError, said);
        gLastAnswer = answer;
    }
    return zarnError;
}

void gZINT_ShowServerError(const QString& callText, qint32 zarnError, const QString& said) {
    if (zarnError == kZINT_NoAnswer) {
        mZINT_ShowNoAnswer(callText);
        return;
    }
    // A database that failed under the call is told for its cause, with the call's name only.
    if (!gEXT_ShowDatabaseFailure(callText, zarnError, said))
        gGLOB_ShowMessage(3, 3, 16, platform::quotedCall(callText), mZINT_ErrorNumberText(zarnError),
                          QString());
}

qint32 gZINT_CallServerQuietly(const QString& library, const QString& callText, const AnswerShape& shape,
                               QVariant& result, QString* said) {
    return mZINT_Call(library, callText, shape, result, said);
}

void gZINT_FirstCall(const QString& library, const QString& callText, const AnswerShape& shape,
                     QVariant& result) {
    QVariant returned;
    if (mZINT_Call(library, callText, shape, returned) == 0 &&
        !shape.failsAt(gZINT_WholeNumber(returned.toString()).value_or(0))) {
        result = returned;
        return;
    }
    const QString said = gZINT_AnswerText(gLastAnswer);
    const QString call = gZINT_CalledFunction(callText);
    gGLOB_WriteLog(QStringLiteral("A first call failed: ") + call + QStringLiteral(", ") + said);
    mZINT_Box(QStringLiteral("The server cannot be used: it failed ") + call + QStringLiteral(" (") + said +
                  QStringLiteral("), one of the first calls the editor makes. Nothing was read or stored; "
                                 "start the editor again once the server answers that call."),
              platform::BoxStyle::OkOnly | platform::BoxStyle::Critical);
    mZINT_QuitSession(false, kExitServerUnavailable);
    // A quit that failed has shown its error; the server is no use all the same.
    throw platform::ProgramExit{kExitServerUnavailable};
}

void gZINT_SendAhead(const QString& library, const QString& callText) {
    if (goZarnObject) goZarnObject->sendAhead(library, callText);
}

void gZINT_DropAhead() {
    if (goZarnObject) goZarnObject->dropAhead();
}

QString gZINT_CalledFunction(const QString& callText) {
    const qsizetype open = callText.indexOf(QLatin1Char('('));
    return (open < 0 ? callText : callText.left(open)).trimmed();
}

quint64 gZINT_CallCount() {
    return giCallCount;
}

const ServerAnswer& gZINT_LastAnswer() {
    return gLastAnswer;
}

QString gZINT_AnswerText(const ServerAnswer& answer) {
    const QString said = answer.returnValue.trimmed();
    if (answer.error == 0)
        return QStringLiteral("it returned ") + (said.isEmpty() ? QStringLiteral("nothing") : said) +
               (answer.misfitHandedBack ? answer.misfit : QString());
    const QString error = QStringLiteral("server error ") + QString::number(answer.error);
    return said.isEmpty() ? error : error + QStringLiteral(": ") + said;
}

namespace {

// The steps after which only what follows the store can be left undone: what the save did.
bool mZINT_SaveHasStored(StoreStep step) {
    return step == StoreStep::Stored || step == StoreStep::NothingToStore;
}

}  // namespace

StoreUnderWay::StoreUnderWay(StoreStep step) : stepFound_(geStoreStep), afterTheStoreFound_(geAfterTheStore) {
    ++giStoreGuards;
    // A save that has stored stays stored whatever it does next.
    if (!mZINT_SaveHasStored(geStoreStep)) geStoreStep = step;
}

StoreUnderWay::StoreUnderWay(StoreStep step, AfterTheStore after) : StoreUnderWay(step) {
    geAfterTheStore = after;
}

StoreUnderWay::~StoreUnderWay() {
    const bool commandGoesOn = --giStoreGuards > 0;
    if (mZINT_SaveHasStored(geStoreStep) && commandGoesOn) return;
    geAfterTheStore = afterTheStoreFound_;
    geStoreStep = stepFound_;
    if (!commandGoesOn) gbDumpMade = false;
}

void StoreUnderWay::markSaveStored() {
    geStoreStep = StoreStep::Stored;
}

DumpUnderWay::DumpUnderWay() : dumpCallFound_(std::exchange(giDumpCall, giCallCount + 1)) {}

DumpUnderWay::~DumpUnderWay() {
    giDumpCall = dumpCallFound_;
}

void DumpUnderWay::markMade() {
    if (giStoreGuards > 0) gbDumpMade = true;
}

qint32 gZINT_GetOutLong(int16_t position) {
    if (mZINT_IsStoredPosition(position) && gabOutIsNumber[position]) return galOutLong[position];
    gGLOB_ShowMessage(2, 3, 16, QString::number(position), QString(), QString());
    return 0;
}

QString gZINT_GetOutString(int16_t position) {
    if (!mZINT_IsStoredPosition(position)) return {};
    if (!gabOutIsNumber[position]) return gasOutString[position];
    gGLOB_ShowMessage(2, 4, 16, QString::number(position), QString(), QString());
    return {};
}

void gZINT_Quit(int exitCode) {
    mZINT_QuitSession(false, exitCode);
}

void gZINT_QuitAndUnload(int exitCode) {
    mZINT_QuitSession(true, exitCode);
}

void gZINT_SetUnloadHook(std::function<void()> unload) {
    gUnloadHook = std::move(unload);
}

quint64 gZINT_SessionNumber() {
    return giSessionNumber;
}

void gZINT_ResetState() {
    ++giSessionNumber;
    goZarnObject.reset();
    gsAutomationClass = QStringLiteral("Zarn.Application");
    giInitArgument = 0;
    gZINT_SetCommandLine(QString());
    mZINT_ClearOutTables(0, -1);
    gUnloadHook = nullptr;
    gLastAnswer = {};
}
