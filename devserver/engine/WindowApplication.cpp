#include "engine/WindowApplication.h"

#include <QApplication>

#include "platform/Hooks.h"

namespace devserver {

namespace {

platform::Hook<void()>& makeWidgetApplicationHook() {
    static platform::Hook<void()> hook("devserver.makeWidgetApplication");
    return hook;
}

}  // namespace

void bindWindowApplication(std::function<void()> makeWidgetApplication) {
    makeWidgetApplicationHook() = std::move(makeWidgetApplication);
}

void ensureWindowApplication() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    makeWidgetApplicationHook()();
}

}  // namespace devserver
