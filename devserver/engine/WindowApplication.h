#pragma once
#include <QString>
#include <functional>

#include "windows/WindowService.h"

// Where the engine finds its session windows. The server answers calls on a plain QCoreApplication
// without the widget libraries: they cost every start their loading, and only a session window
// needs them. Its start-up binds this hook to load the windows' module the first time a window must
// be shown (and to make the widget application then); the test programs bind it to the windows they
// link.
namespace devserver {

// The bound function answers the windows, or nullptr when there are none to be had.
void bindSessionWindows(std::function<windows::WindowService*()> windows);
// The windows before one is shown; nullptr: none, and the session answers as cancelled. An unbound
// hook is an error.
windows::WindowService* sessionWindows();

// Loads the windows' module from the folder of the running executable, and from nowhere else: the
// module runs inside the server, so no path from outside (environment, command line, current
// folder) may choose it. nullptr with the reason in error when it is missing, cannot be loaded or
// is of another build. Never unloaded.
windows::WindowService* loadWindowModule(QString& error);

}  // namespace devserver
