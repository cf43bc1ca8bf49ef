#pragma once
#include <QString>

// The folder for the run's sockets and other files that must not outlive the session, which desktop
// sessions name in XDG_RUNTIME_DIR. A start outside such a session (a service, a virtual display) has
// none; Qt then falls back to a folder of its own with a warning on every start. Both programs name a
// private folder of their own instead.
namespace platform {

// When XDG_RUNTIME_DIR is unset or empty: creates (or reuses) <temp>/calvoro-runtime-<uid>, which
// must be a real folder, not a link, owned by this user and open to nobody else (0700), and sets the
// variable to it. A folder found otherwise is not used and the variable stays unset. Returns the
// folder now named in the variable (empty when none). Call before the application object exists.
QString ensurePrivateRuntimeFolder();

}  // namespace platform
