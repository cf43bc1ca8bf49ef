/*
 * Looks up the rules of a data type by using its number as the index into a constant table. The
 * position of a row is therefore its meaning: a row put in the middle would renumber those after
 * it. Numbers outside the table share row 0.
 */
#include "properties/DataTypeRules.h"

#include <array>
#include <cstddef>

namespace {

using F = TypeFamily;

// clang-format off
constexpr std::array<DataTypeRule, 13> kRules{{
    //  family        language unit  data alignment  input cut to the domain's
    {F::None,         false,         true,           false},  // 0: no domain
    {F::Plain,        false,         true,           true},   // 1
    {F::Plain,        false,         true,           true},   // 2
    {F::Plain,        false,         true,           true},   // 3
    {F::Decimal,      true,          true,           false},  // 4
    {F::Decimal,      true,          true,           false},  // 5
    {F::String,       false,         false,          true},   // 6
    {F::Enumeration,  false,         false,          false},  // 7
    {F::None,         false,         true,           false},  // 8
    {F::Plain,        true,          false,          false},  // 9
    {F::Text,         false,         false,          false},  // 10
    {F::String,       false,         false,          true},   // 11
    {F::Plain,        true,          false,          false},  // 12
}};
// clang-format on

}  // namespace

const DataTypeRule& gPROP_DataTypeRule(int dataType) {
    // The sign is checked before the cast, which would turn a negative number into a huge index.
    // Type 12 gets the last row; 13 and -1 get row 0.
    return dataType >= 0 && dataType < int(kRules.size()) ? kRules[std::size_t(dataType)] : kRules[0];
}
