#pragma once
// What a domain's data type decides in the property window, one row per data type: the family whose
// controls the field uses, and the inputs that only some types of a family take. The window's rules
// and checks ask this table instead of listing data type numbers.
#include <cstdint>

enum class TypeFamily : uint8_t {
    None,         // no domain, or a type without a field of its own
    Plain,        // numbers, dates and times: a display format, the display length linked to it
    Decimal,      // lengths counted in digits before and after the separator
    String,       // a start position, segments and the string control options
    Enumeration,  // check box, list box or option set, a yes value and a default list
    Text,         // several lines: the display height
};

struct DataTypeRule {
    TypeFamily family = TypeFamily::None;
    bool languageUnit = false;         // a language unit expression can be given
    bool dataAlignment = true;         // the data alignment can be chosen
    bool inputCappedByDomain = false;  // a typed maximum input length is cut to the domain's
    bool inputLinkable() const { return family == TypeFamily::Decimal || family == TypeFamily::String; }
    bool hasFormat() const { return family == TypeFamily::Plain || family == TypeFamily::Decimal; }
};

// The row of a data type; a type the table does not know has the row of no domain.
const DataTypeRule& gPROP_DataTypeRule(int dataType);
