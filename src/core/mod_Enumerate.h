#pragma once
#include <QString>
#include <cstdint>
#include <vector>

// The six enumerations of the server's development module that name the field properties. They are
// loaded once at start-up (gENUM_FillEnums, server/mod_Enumerate_Fill.h).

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

// Each array back to one empty element (tests).
void gENUM_ResetEnums();
