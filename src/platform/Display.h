#pragma once
#include <QString>
#include <memory>

// Whether this run has a display on which a person sees its windows, decided before the
// QApplication exists; and what the run must do when nobody does.
namespace platform {

// The Qt platforms on which windows exist but nobody sees them.
bool isInvisiblePlatform(const QString& platformName);

// From the environment alone: true when the first platform that Qt can start on shows windows and
// the display it needs is named. QT_QPA_PLATFORM lists the platforms, in Qt's order (when it names
// none: Wayland, then X); X needs DISPLAY, Wayland WAYLAND_DISPLAY, a frame buffer nothing.
bool displayNamed();

// This program's connection to the display's server, held while the object lives. It is kept until
// Qt has made its own: an X server whose last client leaves starts anew, and drops a client that
// connects meanwhile, which would make Qt abort the program.
class DisplayConnection {
  public:
    using Disconnect = void (*)(void* connection);
    // A display that needs no connection held: a Wayland compositor that answered (tried), or a
    // platform that needs no display server (a frame buffer, a platform of another name), which this
    // program cannot look for (untried: only Qt, starting on it, finds out whether it starts).
    enum class Tried { Yes, No };
    explicit DisplayConnection(Tried tried) : untried_(tried == Tried::No) {}
    DisplayConnection(void* xConnection, Disconnect disconnect);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
    bool untried() const { return untried_; }

  private:
    void* xConnection_ = nullptr;
    Disconnect disconnect_ = nullptr;
    bool untried_ = false;
};

// The display named and there, opened as Qt opens it: the X server that DISPLAY names takes this
// program (its socket answers and it accepts the authorization that XAUTHORITY gives), or the
// Wayland compositor's socket that WAYLAND_DISPLAY names takes a connection; or a platform that needs
// no display server, untried. Null when none does: a display that cannot be opened is no display, and
// Qt would abort the program on it.
std::unique_ptr<DisplayConnection> openDisplay();

// Whether openDisplay() finds a display; its connection is closed at once.
bool displayAvailable();

// Points Qt at its offscreen platform, for a run without a display, so that making the
// QApplication cannot abort the program. Call before the QApplication exists.
void chooseOffscreen();

// Set once by main(): nobody sees this run's windows, so no step may open one and wait.
void setHeadless(bool headless);
bool headless();

// A failure that the run's exit status reports unless a later step mends it (an unattended save
// that was not done, until a save succeeds). 0 when there is none.
void setPendingExitStatus(int status);
int pendingExitStatus();

}  // namespace platform
