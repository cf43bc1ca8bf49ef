#pragma once
// Whether Qt can start the platform it is pointed at, for a platform whose display this program
// cannot look for itself (an untried DisplayConnection, platform/Display.h): a frame buffer, a platform
// of another name. Qt ends a program on a platform it cannot start (it aborts it), so the platform is
// started in a child process first.
#include <QString>
#include <optional>

namespace platform {

// Qt's words of why it could not start the platform (or had no screen on it) in a child process,
// or how that child ended without words; nothing when it started with a screen. Call before the
// QApplication exists.
std::optional<QString> platformStartFailure();

}  // namespace platform
