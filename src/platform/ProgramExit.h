#pragma once
#include <functional>

namespace platform {

// "End the program": thrown where the editor must stop at once; main() and the slot guard catch
// it. It never crosses Qt's event loop.
struct ProgramExit {
    int code = 0;
};

// Runs a window slot that can end the program. On ProgramExit it quits the server session and
// leaves the event loop with the exit code; returns false in that case.
bool runGuarded(const std::function<void()>& slot);

// What runGuarded does before it leaves the event loop (the editor installs the server quit).
void setExitHook(std::function<void()> hook);

}  // namespace platform
