#include "engine/ControlLibrary.h"

#include "engine/CallText.h"
#include "engine/Functions.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "engine/ServerState.h"

namespace devserver {

namespace {

// A value that must be a whole, non-zero number (a server error number).
std::optional<qint32> errorNumber(const QString& text) {
    const auto value = CallValue::decimal(text);
    const auto number = value ? value->toInt32() : std::nullopt;
    if (!number || *number == 0) return std::nullopt;
    return number;
}

bool valueFitsSession(SessionAnswerKind kind, const QString& value) {
    if (kind == SessionAnswerKind::Error) return errorNumber(value).has_value();
    if (kind != SessionAnswerKind::Row) return true;
    const auto row = CallValue::decimal(value);
    return row && row->toInt32().value_or(0) > 0;
}

void pushSessionAnswer(CallContext& call) {
    const auto kind = sessionAnswerKindFromName(call.text(2));
    if (!kind || !valueFitsSession(*kind, call.text(3))) return call.fail(kErrorControlArgument);
    call.server().sessions.push(SessionAnswer{call.text(1), *kind, call.text(3)});
    call.setReturnValue(0);
}

// A delay the server can sit out within a test's patience.
bool isDelay(const QString& text) {
    const auto value = CallValue::decimal(text);
    const auto ms = value ? value->toInt32() : std::nullopt;
    return ms && *ms >= 1 && *ms <= kMaxFaultDelayMs;
}

bool faultValueFits(FaultKind kind, const QString& value) {
    if (kind == FaultKind::Error) return errorNumber(value).has_value();
    if (kind == FaultKind::Delay) return isDelay(value);
    return true;
}

void addFaultRule(CallContext& call) {
    const auto kind = faultKindFromName(call.text(3));
    const bool fits =
        kind && !call.text(1).isEmpty() && call.integer(2) >= 1 && faultValueFits(*kind, call.text(4));
    if (!fits) return call.fail(kErrorControlArgument);
    call.server().faults.add(Fault{call.text(1), call.integer(2), *kind, call.text(4)});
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

void registerControlLibrary(FunctionRegistry& registry) {
    const QString& lib = library::kControl;
    registry.add(lib, QStringLiteral("session.push"), {ArgKind::Text, ArgKind::Text, ArgKind::Text},
                 pushSessionAnswer);
    registry.add(lib, QStringLiteral("fault.add"),
                 {ArgKind::Text, ArgKind::Integer, ArgKind::Text, ArgKind::Text}, addFaultRule);
    registry.add(lib, QStringLiteral("fault.clear"), {}, clearFaultRules);
    registry.add(lib, QStringLiteral("journal.read"), {}, readJournalText);
    registry.add(lib, QStringLiteral("journal.reset"), {}, resetJournalEntries);
}

namespace control {

QString pushSession(const QString& session, SessionAnswerKind kind, const QString& value) {
    return formatCallText(
        QStringLiteral("session.push"),
        {CallValue::text(session), CallValue::text(sessionAnswerKindName(kind)), CallValue::text(value)});
}

QString addFault(const QString& function, qint32 occurrence, FaultKind kind, const QString& value) {
    return formatCallText(QStringLiteral("fault.add"),
                          {CallValue::text(function), CallValue::number(occurrence),
                           CallValue::text(faultKindName(kind)), CallValue::text(value)});
}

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
