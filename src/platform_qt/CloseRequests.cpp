#include "platform_qt/CloseRequests.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace platform {
namespace {

// What a termination request from outside is: a task manager's or a plain `kill` (SIGTERM), Ctrl+C and
// Ctrl+\ in the terminal that started the program (SIGINT, SIGQUIT), and that terminal closed (SIGHUP).
constexpr int kTerminateSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};

// Requests that follow one another closer than this are one burst, and their refusal is said once:
// Ctrl+C held or pressed again and again, or a request sent both to the program and to its job.
constexpr qint64 kBurstGapMs = 2000;

// The signal handler may only write to a socket; the event loop reads it and calls the handler. Once
// made, the pair stays open for the rest of the program: a handler already running on another thread
// as the watch stops may still write to it, and a closed pair's number may by then be another file's.
// Both ends are non-blocking (a burst that fills the pair drops bytes instead of hanging the handler)
// and close-on-exec (no program the editor starts holds them).
int gSignalFds[2] = {-1, -1};
// What each signal did before it was watched, given back when the watch stops (one ignored by whoever
// started the program, as `nohup` does for SIGHUP, stays ignored then).
struct sigaction gBefore[std::size(kTerminateSignals)] = {};
bool gSignalsWatched = false;
QSocketNotifier* gNotifier = nullptr;
QMetaObject::Connection gSessionConnection;
std::function<bool(CloseRequest)> gRefuses;
std::function<QString()> gRefusalNote;
QElapsedTimer gLastRefused;

void onTerminateSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalFds[0], &byte, 1);
    errno = savedErrno;
}

// Empties the pair: every request queued so far is one request.
bool drainRequests() {
    bool any = false;
    char bytes[64];
    ssize_t got = 0;
    while ((got = ::read(gSignalFds[1], bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR))
        any = any || got > 0;
    return any;
}

// Standard error may be a pipe whose reader has gone: the write fails and the line is lost. The
// editor ignores SIGPIPE from the start of its server on, before it watches for requests.
void writeToStandardError(const QByteArray& line) {
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t wrote =
            ::write(STDERR_FILENO, line.constData() + done, std::size_t(line.size() - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += wrote;
    }
}

void sayRefused() {
    const bool sameBurst = gLastRefused.isValid() && gLastRefused.elapsed() < kBurstGapMs;
    gLastRefused.start();
    if (sameBurst) return;
    const QString note = gRefusalNote();
    if (!note.isEmpty()) writeToStandardError((note + QLatin1Char('\n')).toLocal8Bit());
}

void readTerminateRequest() {
    // A byte written after the watch stopped (by a handler already running on another thread then) is
    // no request: nothing answers it any more, and a quit here would end a program that no longer asked
    // to hear of requests.
    if (!drainRequests() || !gSignalsWatched) return;
    // The handler may stop or replace the watch while it runs.
    const std::function<bool(CloseRequest)> refuses = gRefuses;
    if (refuses && refuses(CloseRequest::Terminate))
        sayRefused();
    else
        QCoreApplication::quit();
}

}  // namespace

void watchCloseRequests(std::function<bool(CloseRequest)> refuses, std::function<QString()> refusalNote) {
    gRefuses = std::move(refuses);
    gRefusalNote = std::move(refusalNote);
    if (!gNotifier && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gSignalFds) == 0) {
        gNotifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, qApp);
        QObject::connect(gNotifier, &QSocketNotifier::activated, qApp, [] { readTerminateRequest(); });
    }
    if (gNotifier && !gSignalsWatched) {
        // A byte a handler wrote after the last watch stopped is no request to this one.
        drainRequests();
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
        // A run that never came back to the event loop (an unattended one) meets its requests only
        // here: they did not end it, and the terminal is told so.
        if (drainRequests()) sayRefused();
    }
    gRefuses = {};
    gRefusalNote = {};
    gLastRefused.invalidate();
}

}  // namespace platform
