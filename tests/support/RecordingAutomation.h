#pragma once
// A server automation object for tests: it records every member it is asked for and answers each
// call from a script the test sets, or passes the call on to a real object and records only.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/Automation.h"

namespace fake {

// What the server answers to one call. An empty returnCall gives back the call text as sent, as a
// server does for a call without out-arguments.
struct AutomationAnswer {
    QString returnValue{};
    QString returnCall{};
    qint32 zarnError = 0;
};

// What the object was asked and what it answers. The test keeps it, so that it outlives an object
// that a quit releases.
struct AutomationScript {
    // Every Execute, in order.
    QStringList libraries;
    QStringList calls;
    // Every member in order: "first=N", "second=N", "Execute <library> <call>", "ReturnCall",
    // "ZarnError", "ReturnValue", "Quit".
    QStringList trace;

    // The answer to every call, unless answerFor is set.
    QString returnValue;
    QString returnCall;
    qint32 zarnError = 0;
    std::function<AutomationAnswer(const QString& call)> answerFor;

    // Runs inside every Execute, after the call is recorded.
    std::function<void()> onExecute;

    // Members that throw failure: "first", "second", "Execute", "ReturnCall", "ZarnError",
    // "ReturnValue", "Quit".
    QStringList failing;
    platform::AutomationError failure{-2147023174, "Zarn.Application", "The RPC server is unavailable."};

    // Forgets the calls and the trace; the answers stay.
    void clearCalls();
};

class RecordingAutomation : public platform::AutomationObject {
  public:
    explicit RecordingAutomation(AutomationScript& script) : script_(script) {}
    // Records and passes every member on to server, whose answers count.
    RecordingAutomation(AutomationScript& script, std::unique_ptr<platform::AutomationObject> server)
        : script_(script), server_(std::move(server)) {}

    void setFirstSetting(qint32 value) override;
    void setSecondSetting(qint32 value) override;
    qint32 zarnError() override;
    QString returnValue() override;
    QString returnCall() override;
    void quit() override;
    qint32 execute(const QString& library, const QString& callText) override;

  private:
    // Traces the member and throws when the script makes it fail.
    void enter(const QString& member, const QString& detail = {});

    AutomationScript& script_;
    std::unique_ptr<platform::AutomationObject> server_;
    AutomationAnswer last_;
};

// Makes a recording object on script the server object of the run (goZarnObject).
RecordingAutomation& installRecordingAutomation(AutomationScript& script);

}  // namespace fake
