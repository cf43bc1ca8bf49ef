#pragma once
#include <cstdint>
#include <vector>

#include "core/DesignTree.h"

// The field order: every field and picture carries an order number (nOmod) that is both its identity
// in the links and its place in the stored design. The developer moves fields freely, so before the
// links are rebuilt the fields are listed in tree order (gaFieldOrder) and their numbers repaired so
// that they ascend along it.
//
// Order numbers are 16-bit. They are worked out in 32 bits; when one would not fit, all fields are
// numbered afresh (10, 20, 30, ...), and when even that cannot hold them, gbOmodsOverflow tells the
// save to refuse.

extern bool gbRenumberOmods;  // a full renumbering of all fields is pending (a number passed 32000)
extern bool gbOmodsOverflow;  // the last repair could not give every field a 16-bit order number

// Back to the state of a fresh run.
void gCALV_ResetFieldOrderState();

// The node has a previous sibling, and that sibling is a field or picture node.
bool gCALV_bPreviousIsField(const DesignTree& tree, DesignNode node);

// The order numbers of fields listed in tree order, worked out from the numbers they hold: a field
// without one (0) takes 10 above the highest met before it, and the numbers are repaired so that they
// ascend; where one would not fit in 16 bits, all are handed out afresh (10, 20, 30, ...). The save's
// renumbering and the load's reckoning of what the save will write both take their numbers from here.
struct FieldNumbering {
    std::vector<int32_t> numbers;     // entry 0 is 0, then one per field in tree order; 0 where none fits
    std::vector<int16_t> outOfOrder;  // -1 for an entry the repair found out of order, else 0
    bool renumberPending = false;     // a number passed 32000: every number is to be handed out afresh
    bool overflow = false;            // even numbered afresh, a field got no 16-bit number
};
// own: entry 0 (ignored), then each field's number in tree order.
FieldNumbering gCALV_NumberFields(std::vector<int32_t> own);

// The save hands out every order number afresh when most of the fields changed anyway: more than 80 %.
bool gCALV_bMostFieldsChanged(int32_t changed, int32_t used);

// Lists the fields below the root node ("g_0") afresh and repairs their order numbers, writing each new
// number into the entry and into nOmod of its field.
void mRenumberFieldOrder(const DesignTree& tree);
