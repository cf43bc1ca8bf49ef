#pragma once
#include <QString>

#include "core/mod_Enumerate.h"
#include "platform/ExitCodes.h"

// Loading the enumeration lists: from the per-user cache when it was written whole, otherwise from
// the server, which then fills the cache for later starts. The cache is written in one write once
// every enumeration has been read, and ends with a mark (the number of values and a check value over
// them): a cache whose mark is missing or does not match its values is fetched again.

// Fills the six arrays. A fetch from the server that leaves an enumeration without a constant (a call
// that failed, or an answer that did not fill in its record) shows one message naming each such
// enumeration, with the call and what the server said, and ends the program (platform::ProgramExit with
// kExitEnumerationsMissing) before anything has been written to the cache.
void gENUM_FillEnums();

// The per-user settings application of the cache of the current user language.
QString gENUM_CacheApplication();
