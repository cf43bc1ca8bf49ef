#pragma once
// The property window's controls by name. A control's id is declared once, by its row of the layout
// (src/properties/frm_Properties_Layout.cpp, which names it ctl::txtFieldName): the build lists every
// id the layout names in properties/PropertyControlList.h. Code elsewhere names a control by its id,
// so a misspelt control does not compile.
#include "properties/PropertyControls.h"

// CALVORO_PROPERTY_CONTROLS and CALVORO_PROPERTY_CONTROL_ARRAYS: made by the build from the layout.
#include "properties/PropertyControlList.h"

namespace ctl {
#define CALVORO_CONTROL_ID(name) inline const props::ControlId name{QStringLiteral(#name)};
CALVORO_PROPERTY_CONTROLS(CALVORO_CONTROL_ID)
#undef CALVORO_CONTROL_ID
// The members of a control array: name(1), name(2), ...
#define CALVORO_CONTROL_ARRAY(name)                                   \
    inline props::ControlId name(int k) {                             \
        return props::ControlId(QStringLiteral(#name "(%1)").arg(k)); \
    }
CALVORO_PROPERTY_CONTROL_ARRAYS(CALVORO_CONTROL_ARRAY)
#undef CALVORO_CONTROL_ARRAY
}  // namespace ctl
