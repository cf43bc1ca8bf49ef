#include "platform/Display.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QtGlobal>
#include <cstring>
#include <memory>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

bool gHeadless = false;
int gPendingExitStatus = 0;

QString environment(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}

// What one of the platforms that Qt may start on needs in order to start and be seen.
enum class Needs { Nothing, NoOneSees, XServer, WaylandCompositor };

Needs needsOf(const QString& entry) {
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
    if (isInvisiblePlatform(name)) return Needs::NoOneSees;
    if (name == QLatin1String("xcb")) return Needs::XServer;
    if (name.startsWith(QLatin1String("wayland"))) return Needs::WaylandCompositor;
    // A platform that needs no display server (a frame buffer, say) is trusted to show windows.
    return Needs::Nothing;
}

// The platforms that Qt tries, in its order, until one starts: those that QT_QPA_PLATFORM lists,
// else Wayland and X, either of which Qt may choose by the session.
QStringList platformsTried() {
    const QString chosen = environment("QT_QPA_PLATFORM");
    if (chosen.isEmpty()) return {QStringLiteral("wayland"), QStringLiteral("xcb")};
    return chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// What opens gives for the first platform that Qt can start on: for each platform in Qt's order it
// says whether the display that platform needs is there (or opens it). Nothing (false, null) when
// that platform is one on which nobody sees the windows, or when none can start.
template <class PlatformOpens>
auto firstPlatformThatStarts(PlatformOpens opens) -> decltype(opens(Needs::Nothing)) {
    for (const QString& entry : platformsTried()) {
        const Needs needs = needsOf(entry);
        // An invisible platform always starts: nobody sees its windows.
        if (needs == Needs::NoOneSees) return {};
        if (auto opened = opens(needs)) return opened;
    }
    return {};
}

// The X server that DISPLAY names takes a connection from this program, through the library under
// Qt's own X11 platform (which loads it in any case) and in the same way: the socket, then the
// server's answer to the authorization that XAUTHORITY holds. The library is not linked, so that
// an editor that never meets an X server needs none; without it, Qt's X11 platform cannot start.
std::unique_ptr<DisplayConnection> connectToXServer() {
    using Connect = void* (*)(const char* displayName, int* screen);
    using HasError = int (*)(void* connection);
    // Left loaded: Qt's X11 platform loads it again at once.
    void* const xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return nullptr;
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<DisplayConnection::Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    if (!connect || !hasError || !disconnect) return nullptr;
    // DISPLAY as Qt reads it. A connection that failed is an object too, freed the same way.
    void* const connection = connect(nullptr, nullptr);
    if (!connection) return nullptr;
    auto held = std::make_unique<DisplayConnection>(connection, disconnect);
    if (hasError(connection) != 0) return nullptr;
    return held;
}

// The Wayland compositor's socket takes a connection: WAYLAND_DISPLAY is its path when absolute,
// else its name in XDG_RUNTIME_DIR, as the Wayland client library finds it.
bool waylandCompositorAnswers(const QString& name) {
    QString path = name;
    if (!path.startsWith(QLatin1Char('/'))) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) return false;
        path = runtime + QLatin1Char('/') + name;
    }
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

}  // namespace

bool isInvisiblePlatform(const QString& platformName) {
    const QString name = platformName.section(QLatin1Char(':'), 0, 0).trimmed();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

DisplayConnection::DisplayConnection(void* xConnection, Disconnect disconnect)
    : xConnection_(xConnection), disconnect_(disconnect) {}

DisplayConnection::~DisplayConnection() {
    if (xConnection_) disconnect_(xConnection_);
}

bool displayNamed() {
    return firstPlatformThatStarts([](Needs needs) {
        if (needs == Needs::Nothing) return true;
        return !environment(needs == Needs::XServer ? "DISPLAY" : "WAYLAND_DISPLAY").isEmpty();
    });
}

std::unique_ptr<DisplayConnection> openDisplay() {
    return firstPlatformThatStarts([](Needs needs) -> std::unique_ptr<DisplayConnection> {
        if (needs == Needs::Nothing) return std::make_unique<DisplayConnection>(DisplayConnection::Tried::No);
        if (needs == Needs::XServer) return environment("DISPLAY").isEmpty() ? nullptr : connectToXServer();
        const QString wayland = environment("WAYLAND_DISPLAY");
        if (wayland.isEmpty() || !waylandCompositorAnswers(wayland)) return nullptr;
        return std::make_unique<DisplayConnection>(DisplayConnection::Tried::Yes);
    });
}

bool displayAvailable() {
    return openDisplay() != nullptr;
}

void chooseOffscreen() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
