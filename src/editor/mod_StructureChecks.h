#pragma once
// The checks of the design's structure that run before a save: repeating groups out of place,
// groups beside others while holding sub-groups, option sets whose options are not simple, and
// pages without labels or with fields directly under the form. They only report, as lines of the
// message list; the save then asks whether to store all the same. They run after the structure
// update, so the record links agree with the tree.
#include <QString>
#include <functional>

#include "core/DesignTree.h"

class frm_ModelessErrors;

// Gives the message list, loading it on first use: a clean design never loads (and docks) it.
using MessageListAccess = std::function<frm_ModelessErrors&()>;

// Option values are 0 to 127; anything else is a finding of the uniqueness check.
constexpr int kOptionValueCount = 128;

// Clears the option value of every field below the node whose parent field is no option set.
// Nothing is marked changed by it.
void mClearOptionValues(const DesignTree& tree, DesignNode node);

// The whole check; the save passes the form's node. True when nothing was found. Findings come in
// the order repeating groups, tree checks, top-level groups.
bool mbCheckStructure(const DesignTree& tree, DesignNode node, const MessageListAccess& list);

// The first repeating group that may not repeat where it stands; groups that do not repeat are never
// reported. Stops at its first finding.
bool gPTR_bRepeatingGroupsValid(const DesignTree& tree, const MessageListAccess& list);

// Groups beside others with sub-groups, and option sets, below the node; a subtree's findings come
// before its root's.
bool mbCheckTreeNodes(const DesignTree& tree, DesignNode node, const MessageListAccess& list);

// While the form's top-level groups are pages: fields directly under the form, and groups shown in
// single occurrence without a label.
bool mbCheckTopGroups(const MessageListAccess& list);

// No two options of the option set (field index, its node) share an option value. An option set with
// at most one option passes.
bool mbOptionValuesUnique(int32_t lFieldIndex, const DesignTree& tree, DesignNode node);

// Every option of the option set's node is a single chain of one-line fields with their labels beside
// them, and no picture.
bool mbOptionChainsSimple(const DesignTree& tree, DesignNode node);
