#include "engine/Libraries.h"

namespace devserver {

void registerServerLibraries(FunctionRegistry& registry) {
    registerExtIntLibrary(registry);
    registerLookupsLibrary(registry);
}

}  // namespace devserver
