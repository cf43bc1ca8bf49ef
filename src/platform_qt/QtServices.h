#pragma once
#include <QFont>
#include <QString>
#include <functional>

namespace platform {

// Installs the Qt implementation of every platform service: the settings stores in
// configDir() (machine.ini, user.ini), Qt's dialogs, the automation class table with its
// server processes, the desktop shell and the system clipboard. The program calls it at start.
void installQtServices();

// Where status-bar texts go (panel numbers from 1). The main window installs its status bar
// here; until then, and while no sink is installed, the last text of each panel is kept and
// handed over on install. An empty function uninstalls.
using StatusBarSink = std::function<void(int panel, const QString& text)>;
void setStatusBarSink(StatusBarSink sink);

// The user-interface font the windows use.
QFont defaultFont();

}  // namespace platform
