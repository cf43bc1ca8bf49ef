/*
 * Fills a registry with the editor's functions, library by library; the control library is not
 * registered here.
 */
#include "engine/Libraries.h"

namespace devserver {

void registerServerLibraries(FunctionRegistry& registry) {
    registerExtIntLibrary(registry);
    registerLookupsLibrary(registry);
    registerSamMainLibrary(registry);
    registerHulmSetFunction(registry);
    registerActionsLibrary(registry);
    registerTextsLibrary(registry);
}

}  // namespace devserver
