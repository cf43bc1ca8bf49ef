#include "platform/Hooks.h"

#include <QtDebug>

namespace platform {
namespace {

UnboundHookHandler& handler() {
    static UnboundHookHandler h = nullptr;
    return h;
}

}  // namespace

void reportUnboundHook(const char* name) {
    qCritical("calvoro: Internal Error: hook %s called before start-up bound it", name);
    if (handler()) handler()(name);
}

UnboundHookHandler setUnboundHookHandler(UnboundHookHandler h) {
    return std::exchange(handler(), h);
}

}  // namespace platform
