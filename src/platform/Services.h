#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "platform/Automation.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"

namespace platform {

// How a file handed to the desktop's viewer fared: shown, not there to show, or there but with no
// viewer installed to show it (the user can still open it by hand, and is told where it is).
enum class OpenResult { Opened, FileMissing, NoViewer };

// Opens help files and files in the desktop's viewer. Paths only: never a command line.
class Shell {
  public:
    virtual ~Shell() = default;
    // command: 0 contents, 1 index, 2 context id.
    virtual OpenResult showHelp(const QString& helpFile, int command, int contextId) = 0;
    virtual OpenResult openFile(const QString& path) = 0;
};

// The box text for a file that could not be shown (what: "The help file", "The debug file"); empty
// for Opened.
QString openFailureText(OpenResult result, const QString& what, const QString& path);

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// The platform services of one run. Each has a Qt implementation, which the program installs at
// start (QtServices.h), and a test implementation under tests/support/. install() replaces one and
// keeps ownership.
MachineSettings& machineSettings();
UserSettings& userSettings();
Dialogs& dialogs();
AutomationFactory& automationFactory();
Shell& shell();
Clipboard& clipboard();

// Whether a dialogs service is installed: the automation layer shows a long wait through it only in
// a program that has one.
bool dialogsInstalled();

void install(std::unique_ptr<MachineSettings> s);
void install(std::unique_ptr<UserSettings> s);
void install(std::unique_ptr<Dialogs> d);
void install(std::unique_ptr<AutomationFactory> f);
void install(std::unique_ptr<Shell> s);
void install(std::unique_ptr<Clipboard> c);
// Drops every installed service and forgets the run's state (headless, pending exit status, the
// settings warning shown, the refused settings files told); tests call it in tear-down. A service used while
// none is installed is a programming error: it throws std::logic_error.
void resetServices();

// Milliseconds of a monotonic clock, for intervals only. Tests may replace the source.
qint64 tickCount();
void setTickSource(std::function<qint64()> source);  // empty: the monotonic clock

// Folder of the per-run configuration files: $CALVORO_CONFIG_DIR, else $XDG_CONFIG_HOME/calvoro.
QString configDir();
// Folder of the editor's data (the stand-in server's demo database): $CALVORO_DATA_DIR, else
// $XDG_DATA_HOME/calvoro.
QString dataDir();

}  // namespace platform
