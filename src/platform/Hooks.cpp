#include "platform/Hooks.h"

#include <QtDebug>
#include <algorithm>
#include <set>

namespace platform {
namespace {

UnboundHookHandler& handler() {
    static UnboundHookHandler h = nullptr;
    return h;
}

// Every hook alive; the list outlives the hooks that are static, since the first of them made it.
std::vector<const HookBase*>& liveHooks() {
    static std::vector<const HookBase*> hooks;
    return hooks;
}

}  // namespace

HookBase::HookBase(const char* name) : name_(name) {
    liveHooks().push_back(this);
}

HookBase::HookBase(const HookBase& other) : name_(other.name_) {
    liveHooks().push_back(this);
}

HookBase::~HookBase() {
    std::vector<const HookBase*>& hooks = liveHooks();
    // Hooks mostly go in the reverse order of their making: look from the back.
    const auto it = std::find(hooks.rbegin(), hooks.rend(), this);
    if (it != hooks.rend()) hooks.erase(std::next(it).base());
}

std::vector<std::string> unboundHooks() {
    std::set<std::string> names;
    for (const HookBase* hook : liveHooks())
        if (!hook->isBound()) names.insert(hook->name());
    return {names.begin(), names.end()};
}

void reportUnboundHook(const char* name) {
    qCritical("calvoro: Internal Error: hook %s called before start-up bound it", name);
    if (handler()) handler()(name);
}

UnboundHookHandler setUnboundHookHandler(UnboundHookHandler h) {
    return std::exchange(handler(), h);
}

}  // namespace platform
