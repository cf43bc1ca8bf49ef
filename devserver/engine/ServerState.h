#pragma once
#include <array>

#include "engine/Faults.h"
#include "engine/Journal.h"
#include "engine/Sessions.h"

namespace devserver {

class Store;

struct ServerOptions {
    bool testMode = false;  // the control library answers only in a test run
    bool headless = true;   // sessions answer from their script instead of showing windows
};

// Everything the handlers of the server functions reach beyond their own arguments. The query
// engine, the batch engine and the sessions keep their state here as they arrive.
struct ServerState {
    ServerState(Store& store, const ServerOptions& options) : store(store), options(options) {}
    ServerState(const ServerState&) = delete;
    ServerState& operator=(const ServerState&) = delete;

    Store& store;
    const ServerOptions options;
    Journal journal;
    FaultTable faults;
    SessionScript sessions;
    std::array<qint32, 2> numericSettings{0, 0};
};

}  // namespace devserver
