#include "platform_qt/CloseRequests.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <iterator>

namespace platform {
namespace {

// What a termination request from outside is: a task manager's or a plain `kill` (SIGTERM), Ctrl+C in
// the terminal that started the program (SIGINT), and that terminal closed (SIGHUP).
constexpr int kTerminateSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal handler may only write to a socket; the event loop reads it and calls the handler.
int gSignalFds[2] = {-1, -1};
// What each signal did before it was watched, given back when the watch stops (one ignored by whoever
// started the program, as `nohup` does for SIGHUP, stays ignored then).
struct sigaction gBefore[std::size(kTerminateSignals)] = {};
bool gSignalsWatched = false;
QSocketNotifier* gNotifier = nullptr;
QMetaObject::Connection gSessionConnection;
std::function<bool(CloseRequest)> gRefuses;

void onTerminateSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalFds[0], &byte, 1);
}

void readTerminateRequest() {
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(gSignalFds[1], &byte, 1);
    if (!gRefuses || !gRefuses(CloseRequest::Terminate)) QCoreApplication::quit();
}

}  // namespace

void watchCloseRequests(std::function<bool(CloseRequest)> refuses) {
    gRefuses = std::move(refuses);
    if (!gNotifier && ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFds) == 0) {
        gNotifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, qApp);
        QObject::connect(gNotifier, &QSocketNotifier::activated, qApp, [] { readTerminateRequest(); });
    }
    if (gNotifier && !gSignalsWatched) {
        struct sigaction action = {};
        action.sa_handler = onTerminateSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kTerminateSignals); ++i)
            sigaction(kTerminateSignals[i], &action, &gBefore[i]);
        gSignalsWatched = true;
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        app && !gSessionConnection) {
        gSessionConnection =
            QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager& manager) {
                if (!gRefuses) return;
                const bool mayCancel = manager.allowsInteraction();
                if (gRefuses(CloseRequest::SessionEnd) && mayCancel) manager.cancel();
                if (mayCancel) manager.release();
            });
    }
}

void stopWatchingCloseRequests() {
    if (gSignalsWatched) {
        for (std::size_t i = 0; i < std::size(kTerminateSignals); ++i)
            sigaction(kTerminateSignals[i], &gBefore[i], nullptr);
        gSignalsWatched = false;
    }
    gRefuses = {};
}

}  // namespace platform
