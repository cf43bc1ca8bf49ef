/*
 * Implements the control calls that let a test queue session answers, set faults and read the
 * journal, and builds the texts of those calls. Handlers registered by registerControlLibrary
 * check their arguments first and touch the server's state only when everything fits, so a refused
 * call changes nothing. A fault reaches checkedFault by two routes: from a running server through
 * addFaultRule, or from a bare call text through faultOfCall. Both therefore refuse the same
 * faults with the same words.
 */
#include "engine/ControlLibrary.h"

#include <stdexcept>

#include "engine/CallText.h"
#include "engine/Functions.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "engine/ServerState.h"

namespace devserver {

namespace {

// A value that must be a whole, non-zero number (a server error number).
std::optional<qint32> errorNumber(const QString& text) {
    // Canonical form comes first, so "12.0" counts as 12 and "-0" as 0, which is refused. Negative
    // numbers pass.
    const auto value = CallValue::decimal(text);
    const auto number = value ? value->toInt32() : std::nullopt;
    if (!number || *number == 0) return std::nullopt;
    return number;
}

// Only the Error and Row kinds restrict their value; for other kinds it is accepted unchecked. A
// row must be a whole number above 0: "3.0" passes as 3, while "3.5" has no 32-bit form, falls
// back to 0 and is refused.
bool valueFitsSession(SessionAnswerKind kind, const QString& value) {
    if (kind == SessionAnswerKind::Error) return errorNumber(value).has_value();
    if (kind != SessionAnswerKind::Row) return true;
    const auto row = CallValue::decimal(value);
    return row && row->toInt32().value_or(0) > 0;
}

// call.text counts arguments from 1: session, kind, value. The fault code below indexes
// call.arguments() from 0 instead.
void pushSessionAnswer(CallContext& call) {
    const auto kind = sessionAnswerKindFromName(call.text(2));
    if (!kind)
        return call.fail(server_error::kControlArgument,
                         QStringLiteral("the answer \"%1\" is no kind of session answer").arg(call.text(2)));
    if (!valueFitsSession(*kind, call.text(3)))
        return call.fail(server_error::kControlArgument,
                         QStringLiteral("the value \"%1\" does not fit an answer of kind %2")
                             .arg(call.text(3), call.text(2)));
    call.server().sessions.push(SessionAnswer{call.text(1), *kind, call.text(3)});
    call.setReturnValue(0);
}

// A delay the server can sit out within a test's patience.
bool isDelay(const QString& text) {
    const auto value = CallValue::decimal(text);
    const auto ms = value ? value->toInt32() : std::nullopt;
    return ms && *ms >= 1 && *ms <= kMaxFaultDelayMs;
}

// What is wrong with the value of a fault of kind; empty when it fits.
QString faultValueMisfit(FaultKind kind, const QString& value) {
    // Kinds other than Error and Delay take any value, so a new kind that needs a particular value
    // needs its own test here.
    if (kind == FaultKind::Error && !errorNumber(value))
        return QStringLiteral("the error \"%1\" is no server error number (a whole number other than 0)")
            .arg(value);
    if (kind == FaultKind::Delay && !isDelay(value))
        return QStringLiteral("the delay \"%1\" is no whole number of milliseconds from 1 to %2")
            .arg(value, QString::number(kMaxFaultDelayMs));
    return {};
}

// What is wrong with a fault, named for the test that gave it; empty when the fault can fall. A fault
// on a call the server does not have would never fall, and the test that gave it would pass without it.
// The arguments fit fault.add's already.
QString faultMisfit(const FunctionRegistry& registry, const QList<CallValue>& arguments) {
    // The checks run in argument order and the first misfit is the one reported. The value comes
    // last because what fits depends on the kind.
    const QString function = arguments[0].value();
    if (function.isEmpty()) return QStringLiteral("it names no function");
    // Functions of the control library do not count as existing here, so a fault on "fault.clear"
    // is refused like one on a misspelt name.
    if (!registry.hasFunctionOutside(library::kControl, function))
        return QStringLiteral("the server has no function \"%1\", so no call of it is made").arg(function);
    // Dereferenced without a test: the argument kinds must have been checked before, or this
    // optional could be empty.
    const qint32 count = *arguments[1].toInt32();
    if (count < 1)
        return QStringLiteral("the count %1 is below 1 (the fault falls on the n-th call, counted from 1)")
            .arg(count);
    const auto kind = faultKindFromName(arguments[2].value());
    if (!kind)
        return QStringLiteral("the kind \"%1\" is none of the kinds there are: %2")
            .arg(arguments[2].value(), faultKindNames());
    return faultValueMisfit(*kind, arguments[3].value());
}

// Registration, the lookup in faultOfCall and its name comparison share this one string.
// control::addFault spells the name out itself, so a rename has to reach both.
const QString& faultAddName() {
    static const QString name = QStringLiteral("fault.add");
    return name;
}

// The fault of arguments that fit fault.add's, or why it is refused.
std::variant<Fault, CallRefusal> checkedFault(const FunctionRegistry& registry,
                                              const QList<CallValue>& arguments) {
    if (const QString misfit = faultMisfit(registry, arguments); !misfit.isEmpty())
        return CallRefusal{server_error::kControlArgument, misfit};
    // faultMisfit has already made these same conversions with success, so both optionals hold a
    // value.
    return Fault{arguments[0].value(), *arguments[1].toInt32(), *faultKindFromName(arguments[2].value()),
                 arguments[3].value()};
}

// A refused fault answers with what is wrong as the failed call's return value.
void addFaultRule(const FunctionRegistry& registry, CallContext& call) {
    const std::variant<Fault, CallRefusal> checked = checkedFault(registry, call.arguments());
    if (const auto* misfit = std::get_if<CallRefusal>(&checked))
        return call.fail(misfit->zarnError, misfit->reason);
    call.server().faults.add(std::get<Fault>(checked));
    call.setReturnValue(0);
}

void clearFaultRules(CallContext& call) {
    call.server().faults.clear();
    call.setReturnValue(0);
}

void readJournalText(CallContext& call) {
    call.setReturnValue(call.server().journal.toText());
}

void resetJournalEntries(CallContext& call) {
    call.server().journal.reset();
    call.setReturnValue(0);
}

}  // namespace

// Narrows step by step: the text must parse, must call fault.add, must fit its argument list, and
// must then describe a fault that can fall. The first step that fails gives the refusal.
std::variant<Fault, CallRefusal> faultOfCall(const FunctionRegistry& registry, const QString& callText) {
    const CallParseResult parsed = parseCallText(callText);
    if (!parsed.call) return CallRefusal{server_error::kCallSyntax, whyNoCall(parsed)};
    if (parsed.call->name != faultAddName())
        return CallRefusal{server_error::kControlArgument,
                           QStringLiteral("it calls %1, not fault.add").arg(parsed.call->name)};
    const FunctionSpec* spec = registry.find(library::kControl, faultAddName());
    // Thrown rather than returned as a refusal, since the caller's text is not at fault:
    // registerControlLibrary has to run on this registry first.
    if (!spec) throw std::logic_error("the control library is not registered");
    // Must come before checkedFault, which indexes four arguments and dereferences the count as an
    // integer.
    if (std::optional<CallRefusal> misfit = FunctionRegistry::checkArguments(*spec, *parsed.call))
        return *misfit;
    return checkedFault(registry, parsed.call->arguments);
}

void registerControlLibrary(FunctionRegistry& registry) {
    const QString& lib = library::kControl;
    // The kinds listed here are the contract the handlers rely on when they read arguments by
    // position; change a list and its handler together.
    registry.add(lib, QStringLiteral("session.push"), {ArgKind::Text, ArgKind::Text, ArgKind::Text},
                 pushSessionAnswer);
    // The registry outlives its handlers: both belong to the engine.
    registry.add(lib, faultAddName(), {ArgKind::Text, ArgKind::Integer, ArgKind::Text, ArgKind::Text},
                 [&registry](CallContext& call) { addFaultRule(registry, call); });
    registry.add(lib, QStringLiteral("fault.clear"), {}, clearFaultRules);
    registry.add(lib, QStringLiteral("journal.read"), {}, readJournalText);
    registry.add(lib, QStringLiteral("journal.reset"), {}, resetJournalEntries);
}

namespace control {

// Each argument goes through CallValue, so quotes inside a session name or value are doubled and
// the text parses back to the same strings.
QString pushSession(const QString& session, SessionAnswerKind kind, const QString& value) {
    return formatCallText(
        QStringLiteral("session.push"),
        {CallValue::text(session), CallValue::text(sessionAnswerKindName(kind)), CallValue::text(value)});
}

// The occurrence is written as a bare number, the others in quotes, matching the kinds registered
// for fault.add. A value left at its default still goes out as "", so the call keeps its four
// arguments.
QString addFault(const QString& function, qint32 occurrence, FaultKind kind, const QString& value) {
    return formatCallText(QStringLiteral("fault.add"),
                          {CallValue::text(function), CallValue::number(occurrence),
                           CallValue::text(faultKindName(kind)), CallValue::text(value)});
}

// No blank between the parentheses: the parser would refuse it.
QString clearFaults() {
    return QStringLiteral("fault.clear()");
}
QString readJournal() {
    return QStringLiteral("journal.read()");
}
QString resetJournal() {
    return QStringLiteral("journal.reset()");
}

}  // namespace control

}  // namespace devserver
