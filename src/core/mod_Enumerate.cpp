/*
 * Holds the shared enumeration arrays; index 0 exists before loading and after a reset.
 */
#include "core/mod_Enumerate.h"

std::vector<EnumValue> gaFieldTypes(1);
std::vector<EnumValue> gaZoomTypes(1);
std::vector<EnumValue> gaAdjustments(1);
std::vector<EnumValue> gaLabelPositions(1);
std::vector<EnumValue> gaDataTypes(1);
std::vector<EnumValue> gaCommandTypes(1);

void gENUM_ResetEnums() {
    // An array missing from this list would keep its old values through a reset.
    for (std::vector<EnumValue>* values :
         {&gaFieldTypes, &gaZoomTypes, &gaAdjustments, &gaLabelPositions, &gaDataTypes, &gaCommandTypes})
        values->assign(1, EnumValue{});
}
