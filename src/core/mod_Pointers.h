#pragma once
#include <cstdint>

#include "core/DesignTree.h"
#include "platform/Hooks.h"

// The structure links. The design tree is the master of the form's structure; the records carry the
// same structure as links (group numbers between groups, order numbers between fields), which the
// store writes and the alignment reads. The rebuild rewrites every link from the tree, putting each
// run of fields that stands beside sub-groups into a virtual group of its own, because in the stored
// design a group holds either sub-groups or fields. The update before a save also marks every link,
// order number and position that differs from what was last stored.

// ---- What the structure links need of the main window and the design load -------------------------
struct PointerBindings {
    // The main window's design tree; until one is bound, an empty tree of this unit's own.
    platform::HookPointer<DesignTree> designTree{"PointerBindings::designTree"};
    // Reads the form commands from the server and clears gbReloadFormCommands when it could.
    platform::Hook<void()> loadSpecificCommands{"PointerBindings::loadSpecificCommands"};
};
PointerBindings& gPTR_Bindings();
DesignTree& gDesignTree();

// The deepest a group may stand: the root's children are at level 1. Inserting, moving, dropping
// and pasting refuse what would place a group below this level.
constexpr int kMaxGroupLevel = 20;

extern bool gbPreviewRunning;      // a preview is being built: the structure update does nothing
extern bool gbReloadFormCommands;  // the form commands must be read again before their next use

// Back to the state of a fresh run: flags and bindings.
void gPTR_ResetState();

// Rewrites every group and field link, the field order and the virtual groups from the design tree,
// then shows a box for every link that does not lead back to its node.
void gPTR_RebuildPointers();

// Before a save, an exit or the start of a session: brings links and order numbers up to date, logs
// and marks every difference from what was last stored, and re-attaches the form commands. Returns
// false, after telling the user, when the fields are too many to give each a 16-bit order number:
// the design cannot be stored then.
bool gPTR_UpdateStructure();

// ---- What the save rewrites, told ------------------------------------------------------------------
// What the save writes otherwise than the rows stand is told once: what the load can reckon from the
// rows in the load's box, what only the save decides (the numbers it hands out afresh because its
// placing of the fields or the values taken from domains changed most of them) by the save before it
// stores. Each line names a column as it stands and what is written ("qxlmd301 sequ 1 omod = 25
// becomes 10"). The number a field the user moved takes between its neighbours' is the user's edit.

// The load's box: the links and order numbers the next save stores mended (gPTR_RewrittenLinks), now
// told; none told before them.
void gPTR_TellMendedLinks(const QStringList& mended);
// Before the store, after the structure update: where the update handed out every order number afresh
// and so gives a field another number than was told, one box names every line of gPTR_RewrittenBySave
// not told before (on standard error unattended); it answers OK and the save goes on. What it names
// counts as told until the design is read again or a store commits. A save that hands out nothing
// afresh, or renumbers nothing new, tells nothing.
void gPTR_TellSaveRewrites();
// A store committed, or the design is read again: what was told is no longer pending.
void gPTR_ForgetToldRewrites();

// ---- Steps of the rebuild ----------------------------------------------------------------------------

// level is the lGroupLevel given to the node's child groups; the call on the root passes 0 and gets 1.
void mLinkGroupNode(const DesignTree& tree, DesignNode node, int16_t& level);
void mLinkFieldChildren(const DesignTree& tree, DesignNode node);
// The consistency check below a node; it changes nothing and only shows boxes.
void mCheckNode(const DesignTree& tree, DesignNode node);
void mCheckFieldLinks(const DesignTree& tree, int32_t index, DesignNode node);
void mCheckGroupLinks(int32_t index);
void mCheckGroupFirstField(int32_t index);

// ---- Steps of the update -----------------------------------------------------------------------------
void mLogGroupChanges();
void mLogFieldChanges();
void mRelinkFormCommands();
