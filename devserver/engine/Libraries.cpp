#include "engine/Libraries.h"

namespace devserver {

void registerServerLibraries(FunctionRegistry& registry) {
    registerExtIntLibrary(registry);
    registerTextsLibrary(registry);
}

}  // namespace devserver
