#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/ExitCodes.h"

// The six enumerations of the server's development module that name the field properties. They are
// loaded once at start-up, from the per-user cache when it is filled, otherwise from the server
// (which then fills the cache for later starts).

struct EnumValue {
    QString sName;
    QString sDescription;  // the name when the server has no description
    qint32 lValue = 0;
};

// Indexed by the constant's value (data alignments: value - 1); unfilled indexes stay empty.
extern std::vector<EnumValue> gaFieldTypes;      // lmd.typf, without "input.alone"
extern std::vector<EnumValue> gaZoomTypes;       // lmd.zoom
extern std::vector<EnumValue> gaAdjustments;     // lmd.adju
extern std::vector<EnumValue> gaLabelPositions;  // lmd.lpos
extern std::vector<EnumValue> gaDataTypes;       // lmd.type
extern std::vector<EnumValue> gaCommandTypes;    // lmd.btyp

// Fills the six arrays. A failed fetch from the server shows its message and ends the program
// (platform::ProgramExit), before anything has been written to the cache.
void gENUM_FillEnums();

// The per-user settings application of the cache of the current user language.
QString gENUM_CacheApplication();

// Each array back to one empty element (tests).
void gENUM_ResetEnums();
