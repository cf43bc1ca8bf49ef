#include "engine/Engine.h"

#include <QThread>
#include <cstdio>
#include <stdexcept>

#include "engine/Batch.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "platform/CallQuote.h"

namespace devserver {

namespace {

// A failed call hands back the call text as it came; its outputs are not filled in.
CallOutcome failed(qint32 zarnError, const QString& callText) {
    return CallOutcome{zarnError, {}, callText};
}

// A failed call that says what is wrong with it, in its return value.
CallOutcome refused(qint32 zarnError, const QString& callText, const QString& reason) {
    return CallOutcome{zarnError, reason, callText};
}

void reportHandlerFailure(const QString& callText, const char* what) {
    std::fprintf(stderr, "calvoro-devserver: %s failed: %s\n", qUtf8Printable(platform::quotedCall(callText)),
                 what);
}

// Runs a handler inside the call's locks. What the handler wrote before a failure stays written, as
// it would have had each of its statements committed by itself.
template <class Work>
void runInCall(Store& store, Work&& work) {
    store.beginCall();
    try {
        work();
    } catch (...) {
        try {
            store.endCall();
        } catch (const StoreError&) {
            // the handler's own failure is the one to report
        }
        throw;
    }
    store.endCall();
}

}  // namespace

Engine::Engine(const QString& databaseFile, const ServerOptions& options)
    : mStore(std::make_unique<Store>(databaseFile)), mState(*mStore, options) {
    upgradeAndReport(*mStore, options.keepsStamps);
    registerServerLibraries(mRegistry);
    registerControlLibrary(mRegistry);
}

CallOutcome Engine::execute(const QString& library, const QString& callText) {
    const CallParseResult parsed = parseCallText(callText);
    if (library == library::kControl) return executeControl(callText, parsed);
    const CallOutcome outcome = parsed.call ? executeWithFaults(library, callText, parsed)
                                            : failed(server_error::kCallSyntax, callText);
    mState.journal.append(
        JournalEntry::execute(library, callText, outcome.zarnError, outcome.returnValue, outcome.returnCall));
    return outcome;
}

// Control calls stay out of the journal and out of reach of faults: they are the test's own hand on
// the server, not calls of the editor. In a test run, a refused control call says what is wrong with it,
// as its return value: the test that sent it has nothing else to tell its writer by. Outside one the
// library is not there to say anything.
CallOutcome Engine::executeControl(const QString& callText, const CallParseResult& parsed) {
    if (!mState.options.testMode) return failed(server_error::kControlRefused, callText);
    if (!parsed.call) return refused(server_error::kCallSyntax, callText, whyNoCall(parsed));
    CallOutcome outcome = dispatch(library::kControl, callText, parsed);
    if (outcome.zarnError != 0 && outcome.returnValue.isEmpty())
        throw std::logic_error("a control call was refused without saying why: " +
                               platform::quotedCall(callText).toStdString());
    return outcome;
}

CallOutcome Engine::executeWithFaults(const QString& library, const QString& callText,
                                      const CallParseResult& parsed) {
    const Call& call = *parsed.call;
    const std::optional<Fault> fault = mState.faults.take(call.name);
    if (!fault) return dispatch(library, callText, parsed);
    switch (fault->kind) {
        case FaultKind::Error:
            return failed(fault->value.toInt(), callText);
        case FaultKind::ReturnValue:
            return CallOutcome{0, fault->value, formatCallText(call)};
        case FaultKind::ReturnCall: {
            CallOutcome outcome = dispatch(library, callText, parsed);
            outcome.returnCall = fault->value;
            return outcome;
        }
        case FaultKind::Drop:
            return CallOutcome{0, {}, {}, Ending::Drop};
        case FaultKind::Crash:
            return CallOutcome{0, {}, {}, Ending::Crash};
        case FaultKind::Delay:
            // The control library let in only a whole number of milliseconds within its bound.
            if (const auto ms = CallValue::decimal(fault->value)) QThread::msleep(ms->toInt32().value_or(0));
            return dispatch(library, callText, parsed);
        case FaultKind::Garble: {
            // What the call did stands: only its answer cannot be read.
            CallOutcome outcome = dispatch(library, callText, parsed);
            outcome.ending = Ending::Garble;
            return outcome;
        }
        case FaultKind::CrashAfter: {
            CallOutcome outcome = dispatch(library, callText, parsed);
            outcome.ending = Ending::Crash;
            return outcome;
        }
    }
    return dispatch(library, callText, parsed);
}

CallOutcome Engine::dispatch(const QString& library, const QString& callText, const CallParseResult& parsed) {
    const Call& call = *parsed.call;
    // Only a control call's refusal carries its reason: the editor's calls fail as the real server's do,
    // with nothing in their return value.
    const bool tellsWhy = library == library::kControl;
    const FunctionSpec* spec = mRegistry.find(library, call.name);
    if (!spec) {
        if (!mRegistry.hasLibrary(library)) return failed(server_error::kUnknownLibrary, callText);
        if (tellsWhy)
            return refused(server_error::kUnknownFunction, callText,
                           QStringLiteral("the control library has no function %1").arg(call.name));
        return failed(server_error::kUnknownFunction, callText);
    }
    if (const std::optional<CallRefusal> misfit = FunctionRegistry::checkArguments(*spec, call))
        return tellsWhy ? refused(misfit->zarnError, callText, misfit->reason)
                        : failed(misfit->zarnError, callText);
    QList<CallValue> arguments = call.arguments;
    CallContext context(mState, arguments);
    try {
        runInCall(*mStore, [&] { spec->handler(context); });
    } catch (const StoreError& e) {
        reportHandlerFailure(callText, e.what());
        // The server's own checks of what it reads carry no SQLite code: their cause is in its report.
        // What the failure is about (a table or column the database lacks, a folder or file it cannot
        // write) is named in the failed call's return value.
        if (e.code == 0)
            return tellsWhy ? refused(server_error::kStoreFailed, callText, e.text)
                            : failed(server_error::kStoreFailed, callText);
        CallOutcome outcome = failed(serverErrorOf(storeFailureOf(e)), callText);
        outcome.returnValue = tellsWhy ? e.text : failureSubjectOf(*mStore, e);
        return outcome;
    } catch (const std::exception& e) {
        reportHandlerFailure(callText, e.what());
        return tellsWhy ? refused(server_error::kInternal, callText, QString::fromLocal8Bit(e.what()))
                        : failed(server_error::kInternal, callText);
    }
    if (context.zarnError() != 0) {
        CallOutcome outcome = failed(context.zarnError(), callText);
        outcome.returnValue = context.failedAbout();
        return outcome;
    }
    // A call whose arguments came back as they went in returns its own text, when that is canonical
    // already: a store's batch is not written out again.
    if (parsed.canonical && arguments == call.arguments)
        return CallOutcome{0, context.returnValue(), callText};
    return CallOutcome{0, context.returnValue(), formatCallText(call.name, arguments)};
}

void Engine::setNumericSetting(qint32 which, qint32 value) {
    mState.numericSettings.at(static_cast<std::size_t>(which - 1)) = value;
    mState.journal.append(JournalEntry::set(which, value));
}

void Engine::quit() {
    mState.journal.append(JournalEntry::quit());
}

Engine::Response Engine::handle(const wire::Request& request) {
    switch (request.op) {
        case wire::Request::Execute:
            return handleExecute(request);
        case wire::Request::Set:
            return handleSet(request);
        case wire::Request::Quit:
            quit();
            return {wire::Reply::accepted(), Ending::Quit};
        default:
            return {wire::Reply::refused(kRequestUnknownOperation,
                                         QStringLiteral("unknown operation %1").arg(int(request.op)))};
    }
}

// The returned call travels only when it differs from the call that came: most calls return their
// text as it was sent, and a store's batch is megabytes.
Engine::Response Engine::handleExecute(const wire::Request& request) {
    const CallOutcome outcome = execute(request.library, request.call);
    if (outcome.ending != Ending::None) return {{}, outcome.ending};
    std::optional<QString> returnCall;
    if (outcome.returnCall != request.call) returnCall = outcome.returnCall;
    return {wire::Reply::executed(outcome.zarnError, outcome.zarnError, outcome.returnValue, returnCall)};
}

Engine::Response Engine::handleSet(const wire::Request& request) {
    if (request.setting != 1 && request.setting != 2)
        return {wire::Reply::refused(kRequestInvalidArgument, QStringLiteral("set needs setting 1 or 2"))};
    setNumericSetting(request.setting, request.value);
    return {wire::Reply::accepted()};
}

}  // namespace devserver
