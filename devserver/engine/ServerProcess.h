#pragma once
#include "platform/ExitCodes.h"

namespace devserver {

class Engine;

// Moves the real standard output aside for the frames and points file descriptor 1 at standard
// error, so that nothing but frames can ever reach the client. Returns the descriptor for frames.
int reserveStandardOutputForFrames();

// Reads request frames from inFd and writes the replies to outFd until the client quits or goes
// away; returns the exit code. A crash fault aborts the process here.
int serveFrames(Engine& engine, int inFd, int outFd);

}  // namespace devserver
