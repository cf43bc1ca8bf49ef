#pragma once
#include <QString>

#include "core/mod_Enumerate.h"
#include "platform/ExitCodes.h"

// Loading the enumeration lists: from the per-user cache when it holds every enumeration, otherwise
// from the server, which then fills the cache for later starts. The cache is written whole, in one
// write, once every enumeration has been read.

// Fills the six arrays. A failed fetch from the server shows its message and ends the program
// (platform::ProgramExit), before anything has been written to the cache.
void gENUM_FillEnums();

// The per-user settings application of the cache of the current user language.
QString gENUM_CacheApplication();
