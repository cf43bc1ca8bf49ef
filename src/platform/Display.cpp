#include "platform/Display.h"

#include <QtGlobal>

namespace platform {
namespace {

bool gHeadless = false;
int gPendingExitStatus = 0;

QString environment(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}

}  // namespace

bool isInvisiblePlatform(const QString& platformName) {
    const QString name = platformName.section(QLatin1Char(':'), 0, 0).trimmed();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

bool displayAvailable() {
    const QString chosen = environment("QT_QPA_PLATFORM");
    if (!chosen.isEmpty() && isInvisiblePlatform(chosen)) return false;
    const QString platform = chosen.section(QLatin1Char(':'), 0, 0);
    // A platform that needs no display server (a frame buffer, say) is trusted to show windows.
    if (!chosen.isEmpty() && platform != QLatin1String("xcb") &&
        !platform.startsWith(QLatin1String("wayland")))
        return true;
    return !environment("DISPLAY").isEmpty() || !environment("WAYLAND_DISPLAY").isEmpty();
}

bool chooseOffscreenWithoutDisplay() {
    if (displayAvailable()) return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

void setHeadless(bool headless) {
    gHeadless = headless;
}

bool headless() {
    return gHeadless;
}

void setPendingExitStatus(int status) {
    gPendingExitStatus = status;
}

int pendingExitStatus() {
    return gPendingExitStatus;
}

}  // namespace platform
