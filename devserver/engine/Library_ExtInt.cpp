// Library "oqxdllextint": the transaction commit, the dictionary look-ups and the server actions.
#include "engine/Functions.h"
#include "engine/Libraries.h"
#include "engine/ServerSettings.h"
#include "engine/ServerState.h"

namespace devserver {

namespace {

// init.dllextint(initArgument, factor, version): the interface handshake of the editor's start-up.
// The factor and the version are by-reference outputs; the first argument goes back as it came.
void initDllExtInt(CallContext& call) {
    const ServerSettings settings = readServerSettings(call.server().store);
    call.setNumber(2, settings.lengthFactor);
    call.setText(3, settings.interfaceVersion);
    call.setReturnValue(0);
}

}  // namespace

void registerExtIntLibrary(FunctionRegistry& registry) {
    registry.add(library::kExtInt, QStringLiteral("init.dllextint"),
                 {ArgKind::Integer, ArgKind::Integer, ArgKind::Text}, initDllExtInt);
}

}  // namespace devserver
