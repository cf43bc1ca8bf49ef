// The module of the session windows that the server executable loads from its own folder; its one
// entry is all it shows of itself.
#include <type_traits>

#include "windows/SessionDialogs.h"

extern "C" __attribute__((visibility("default"))) devserver::windows::WindowService* calvoroDevserverWindows(
    int interfaceVersion) {
    if (interfaceVersion != devserver::windows::kInterfaceVersion) return nullptr;
    return &devserver::windows::linkedWindows();
}

static_assert(std::is_same_v<decltype(&calvoroDevserverWindows), devserver::windows::ModuleEntry>);
