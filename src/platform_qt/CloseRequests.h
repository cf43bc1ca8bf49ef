#pragma once
// The ways the desktop asks a running program to end, other than a window's close box: the end of
// the desktop session, and a termination request from outside (SIGTERM: what a task manager or a
// plain `kill` sends; SIGINT and SIGQUIT: Ctrl+C and Ctrl+\ in the terminal that started it; SIGHUP:
// that terminal closed).
// Both reach one handler in the event loop, which answers whether the program refuses to end.
#include <QString>
#include <functional>

namespace platform {

enum class CloseRequest { SessionEnd, Terminate };

// Answers true to refuse the end. The session end is cancelled where the session manager allows
// it; a refused termination request leaves the program running (SIGKILL still ends it), an accepted
// one quits the event loop. Call once the QApplication exists; a later call replaces the handler.
// The requests queued when the event loop comes to them are one request. A refused termination
// request is said on standard error with the line `refusalNote` gives (an empty one says nothing),
// once for a burst of requests: one that follows the last within two seconds says nothing again.
void watchCloseRequests(std::function<bool(CloseRequest)> refuses, std::function<QString()> refusalNote);

// Stops routing termination requests: each signal does again what it did before the first watch. A
// request the watch took but did not answer yet is refused as the watch stops: it neither asks the
// handler nor quits, and its line is said.
void stopWatchingCloseRequests();

}  // namespace platform
