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

// Appends the fields below the node to gaFieldOrder in tree order, from entry nextEntry on. maxOmod is
// the highest order number met so far; a field without a number gets maxOmod + 10. numbers receives the
// 32-bit order number of each entry at the entry's index (it grows as needed).
void gCALV_BuildFieldOrder(const DesignTree& tree, DesignNode node, int32_t& nextEntry, int32_t& maxOmod,
                           std::vector<int32_t>& numbers);

// Lists the fields below the root node ("g_0") afresh and repairs their order numbers, writing each new
// number into the entry and into nOmod of its field.
void mRenumberFieldOrder(const DesignTree& tree);
