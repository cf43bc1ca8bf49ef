#pragma once
#include <QString>
#include <variant>

#include "engine/Faults.h"
#include "engine/Functions.h"
#include "engine/Sessions.h"

// The call texts of the test-only control library "calvoro.control", for tests that drive the server
// through the automation object. Every control call answers ReturnValue "0" when it is done; a refused
// one answers a server error (server_error::kControlArgument for a value it cannot use,
// kArgumentCount or kArgumentKind for arguments that do not fit, kControlRefused outside a test run)
// with what is wrong as its return value. Control calls are never journaled and never hit by a fault,
// and a fault on a function the server does not have (a control call, a misspelt name) is refused.
//
//   session.push("session","kind","value")  queue an answer for a session (see SessionAnswerKind)
//   fault.add("function",n,"kind","value")  a fault on the n-th call of function from now (see FaultKind)
//   fault.clear()                           drop every fault not yet spent
//   journal.read()                          ReturnValue = the journal as a JSON array (Journal::fromText)
//   journal.reset()                         empty the journal
namespace devserver {

// The fault of the call text of a fault.add call, checked as the control library checks that call, or
// why it is refused: every refusal says what is wrong. Needs no server, only its functions, so that a
// fault of the server's command line is checked before any database is opened.
std::variant<Fault, CallRefusal> faultOfCall(const FunctionRegistry& registry, const QString& callText);

}  // namespace devserver

namespace devserver::control {

QString pushSession(const QString& session, SessionAnswerKind kind, const QString& value = {});
QString addFault(const QString& function, qint32 occurrence, FaultKind kind, const QString& value = {});
QString clearFaults();
QString readJournal();
QString resetJournal();

}  // namespace devserver::control
