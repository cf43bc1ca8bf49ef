#include "core/mod_Global_Messages.h"

namespace {
MessageHandler& handler() {
    static MessageHandler h;
    return h;
}
}  // namespace

void gGLOB_SetMessageHandler(MessageHandler h) { handler() = std::move(h); }

int gGLOB_ShowMessage(int kind, int code, int buttons, const QString& arg1, const QString& arg2,
                      const QString& arg3) {
    if (!handler()) return 1;
    return handler()(kind, code, buttons, arg1, arg2, arg3);
}
