/*
 * Keeps one process-wide hook that hands out the session windows, and loads the module that
 * provides them. Nothing is cached here: each request calls the bound function, which must
 * remember its own result. The loader stops at the first step that fails and puts the reason in
 * error.
 */
#include "engine/WindowApplication.h"

#include <dlfcn.h>

#include <QFileInfo>

#include "platform/Hooks.h"

namespace devserver {

namespace {

platform::Hook<windows::WindowService*()>& sessionWindowsHook() {
    // Built on first use, so binding doesn't depend on the order in which static objects are
    // initialised.
    static platform::Hook<windows::WindowService*()> hook("devserver.sessionWindows");
    return hook;
}

// The running executable's own folder as the kernel names it; empty when it cannot tell.
QString ownFolder() {
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return executable.isEmpty() ? QString() : QFileInfo(executable).absolutePath();
}

}  // namespace

void bindSessionWindows(std::function<windows::WindowService*()> windows) {
    sessionWindowsHook() = std::move(windows);
}

windows::WindowService* sessionWindows() {
    return sessionWindowsHook()();
}

windows::WindowService* loadWindowModule(QString& error) {
    const QString folder = ownFolder();
    if (folder.isEmpty()) {
        error = QStringLiteral("the server cannot tell the folder it runs from (/proc/self/exe)");
        return nullptr;
    }
    const QString path = folder + QLatin1Char('/') + QLatin1String(windows::kModuleFileName);
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("%1 is missing").arg(path);
        return nullptr;
    }
    // The slash in path keeps dlopen from searching the library directories. RTLD_NOW makes an
    // unresolved symbol fail here, not in a later call.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        error = QStringLiteral("the module cannot be loaded: %1")
                    .arg(reason ? QString::fromLocal8Bit(reason) : path);
        return nullptr;
    }
    const auto entry = reinterpret_cast<windows::ModuleEntry>(dlsym(module, windows::kModuleEntry));
    // A missing entry point and an entry that answers null for this interface version end alike:
    // the module is closed again.
    windows::WindowService* service = entry ? entry(windows::kInterfaceVersion) : nullptr;
    if (!service) {
        dlclose(module);
        error = QStringLiteral("%1 is not the session windows' module of this server's build").arg(path);
        return nullptr;
    }
    return service;
}

}  // namespace devserver
