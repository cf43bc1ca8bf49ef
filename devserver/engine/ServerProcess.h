#pragma once

namespace devserver {

class Engine;

// Exit codes of calvoro-devserver.
constexpr int kExitOk = 0;           // quit, or the client closed the connection
constexpr int kExitStartFailed = 1;  // the database could not be opened or created
constexpr int kExitUsage = 2;        // a wrong command line
constexpr int kExitBadFrame = 3;     // the client sent something that is not a frame
constexpr int kExitBrokenPipe = 4;   // the client stopped reading
constexpr int kExitDropped = 5;      // a fault dropped the connection

// Moves the real standard output aside for the frames and points file descriptor 1 at standard
// error, so that nothing but frames can ever reach the client. Returns the descriptor for frames.
int reserveStandardOutputForFrames();

// Reads request frames from inFd and writes the replies to outFd until the client quits or goes
// away; returns the exit code. A crash fault aborts the process here.
int serveFrames(Engine& engine, int inFd, int outFd);

}  // namespace devserver
