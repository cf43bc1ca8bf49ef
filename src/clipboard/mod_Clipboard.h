#pragma once
// The structure clipboard: a group or field subtree of the design as XML text on the system
// clipboard, pasted back as new records with new numbers, in this form or another; and the debug
// view of one node, written with its stylesheet to the base folder's tmp folder.
//
// The unit works on the records and on the design tree model; the window that shows the tree
// puts the nodes of pasted records into it (ClipboardPasteTarget).
#include <QString>
#include <cstdint>

// The number of the last debug file written in this run (tmp/cvr<number>.xml); 0 before the first.
extern int32_t giDebugFileNr;

// The length of a text's definition times this is its check value. Writer and paste share it; a
// text stamped with another multiplier is not offered for pasting.
constexpr int32_t kClipCheckMultiplier = 7;

// The longest clipboard text the paste reads: a little more than the copy of the largest form the
// editor holds (the whole of a form of 30,000 fields copies to 79,988,279 characters). A longer text
// is no copy, and is refused before it is read.
constexpr qsizetype kClipMaxTextLength = qsizetype(84) * 1000 * 1000;

// What the paste needs of the window that holds the design tree.
class ClipboardPasteTarget {
  public:
    virtual ~ClipboardPasteTarget() = default;
    // Whether a pasted field may go at the selected node: the root, a group, or a field beside
    // which another field may stand.
    virtual bool mbFieldPasteAllowed() = 0;
    // The level a group pasted at the selected node gets.
    virtual int miPastedGroupLevel() = 0;
    // Insert the nodes of the pasted records, starting with the first pasted group or field.
    virtual void mPasteGroups(int lCurGroupIndex) = 0;
    virtual void mPasteFields(int lCurFieldIndex) = 0;
    // Whether the design, aligned with the nodes just pasted, has every field start within the
    // last column a save accepts; why names the first field beyond it.
    virtual bool mbPastedPlacementFits(QString& why) = 0;
    // Takes out the pasted node with this key and everything below it.
    virtual void mRemovePastedNodes(const QString& sNodeKey) = 0;
};

// Copies the subtree of the node with this key (not the root) to the system clipboard
// (bToClipboard), or writes the debug file of the node's record alone, with the stylesheet the
// first time in a run. The links are rebuilt from the design tree first. False when a debug file
// could not be written (the user has been told); a copy to the clipboard always succeeds.
bool gCLIP_CopyStructure(const QString& sNodeKey, bool bToClipboard);

// The base folder's tmp folder, as a clean absolute path. The debug files and their stylesheet are
// made there anew, only when it is a real folder and not a symbolic link.
QString gCLIP_TempFolder();

// The path of the debug file with this number.
QString gCLIP_DebugFilePath(int32_t number);

// Whether the system clipboard holds a text that may be pasted: its check value matches its
// definition.
bool gCLIP_IsPasteAvailable();

// Pastes the clipboard's structure at the target's selected node. The text is checked and
// validated whole before any record is created; one that does not pass, or that cannot go at the
// selection, changes nothing and is reported with one message. The records and their nodes are
// then tried in place: when a node is missing or the target finds a field placed beyond the last
// column, both are taken back whole and the paste is reported the same way. True when records
// were created.
bool gCLIP_PasteStructure(ClipboardPasteTarget& target);

// Back to the state of a fresh run (tests).
void gCLIP_ResetState();
