#pragma once
#include <QString>
#include <cstdint>
#include <vector>

// The server's enumerations that give the editor its vocabulary for field properties. Each array is
// indexed by the constant's value (data alignments by value - 1); element 0 and every index that no
// constant fills hold an empty entry. The enumeration lists fill them once at start-up.
struct EnumValue {
    QString sName;         // the constant's name
    QString sDescription;  // its description; the name when the server gives none
    int32_t lValue = 0;    // its number
};

extern std::vector<EnumValue> gaFieldTypes;      // lmd.typf
extern std::vector<EnumValue> gaZoomTypes;       // lmd.zoom
extern std::vector<EnumValue> gaAdjustments;     // lmd.adju, index = value - 1
extern std::vector<EnumValue> gaLabelPositions;  // lmd.lpos
extern std::vector<EnumValue> gaDataTypes;       // lmd.type
extern std::vector<EnumValue> gaCommandTypes;    // lmd.btyp

// Every enumeration back to its one empty element.
void gENUM_ResetEnums();
