#pragma once
// What the look-ups need to know of a failed call: whether its box told a failure of the server's
// database (a lock, for one), after which what was looked up may well exist.

// True when a box of a failed database has been shown since the last call; clears the mark.
bool gEXT_TakeDatabaseFailure();
