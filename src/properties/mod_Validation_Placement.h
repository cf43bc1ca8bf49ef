#pragma once
// The rules of the validation module that look at where groups and fields stand in the whole
// design rather than at one input: where a group may repeat, and how far right a field may start.
#include <QString>
#include <cstdint>

#include "core/DesignTree.h"

// Why gVAL_CheckRepeatingGroup refused a group.
namespace RepeatingGroupCode {
constexpr int16_t RepeatingAbove = 1;  // a group above it, below the form, repeats
constexpr int16_t NotFirstChild = 2;   // something else comes first under its parent
constexpr int16_t RepeatingBelow = 3;  // a group below it repeats
}  // namespace RepeatingGroupCode

// The right-most column a field or picture may start in.
constexpr int kMaxFieldStartColumn = 255;

// Whether the group of oNode (a group node other than the form's) may repeat. On False, iCode holds
// the RepeatingGroupCode and sText the text of the node that caused it (empty for NotFirstChild);
// on True both keep what the caller put in them. A null node has nothing to place and passes.
bool gVAL_CheckRepeatingGroup(const DesignTree& tree, DesignNode oNode, QString& sText, int16_t& iCode);

// Whether some group below oNode repeats; the first found, depth first in tree order, gives sText.
// A group that counts no sub-groups is not searched.
bool mVAL_SubtreeHasRepeatingGroup(const DesignTree& tree, DesignNode oNode, QString& sText);

// The lowest field id whose field or picture starts beyond column 255; 0 when there is none.
int32_t gVAL_lFieldBeyondLastColumn();

// False, with message "qvms0128" for the lowest field id, when a field or picture starts beyond
// column 255.
bool gVAL_CheckFieldPositions();
