#pragma once
#include <QString>
#include <memory>

#include "engine/Functions.h"
#include "engine/ServerState.h"
#include "engine/Store.h"
#include "platform/AutomationWire.h"

namespace devserver {

// How the server ends after a request: it goes on, quits after answering, drops the connection
// without answering, or crashes; or it goes on after answering with a frame that is no reply (Garble).
enum class Ending { None, Quit, Drop, Crash, Garble };

struct CallOutcome {
    qint32 zarnError = 0;
    QString returnValue;
    QString returnCall;
    Ending ending = Ending::None;  // Drop, Crash or Garble when a fault falls on this call
};

// The stand-in server without its transport: it executes call texts in its libraries against one
// database, keeps the journal and the faults, and answers the requests of the automation transport
// (see platform/AutomationWire.h).
class Engine {
  public:
    // Opens the database file, which must exist; throws StoreError otherwise.
    Engine(const QString& databaseFile, const ServerOptions& options);
    // Its functions keep a hand on its registry and state: an engine stays where it was made.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    CallOutcome execute(const QString& library, const QString& callText);
    // which is 1 or 2: the automation object's first or second numeric setting.
    void setNumericSetting(qint32 which, qint32 value);
    void quit();

    struct Response {
        wire::Reply reply;  // not sent when ending is Drop, Crash or Garble
        Ending ending = Ending::None;
    };
    Response handle(const wire::Request& request);

    ServerState& state() { return mState; }
    FunctionRegistry& registry() { return mRegistry; }

  private:
    CallOutcome executeControl(const QString& callText, const CallParseResult& parsed);
    CallOutcome executeWithFaults(const QString& library, const QString& callText,
                                  const CallParseResult& parsed);
    CallOutcome dispatch(const QString& library, const QString& callText, const CallParseResult& parsed);
    Response handleExecute(const wire::Request& request);
    Response handleSet(const wire::Request& request);

    std::unique_ptr<Store> mStore;
    ServerState mState;
    FunctionRegistry mRegistry;
};

}  // namespace devserver
