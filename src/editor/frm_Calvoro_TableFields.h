#pragma once
// Table fields becoming fields of the form, and the form generated from the main table's fields.
//
// mbInsertTableField is the one way a table field becomes a field: the picker's Add (through
// mMoveTableField), a drag from the picker dropped on the design tree (mDropFromTableFields) and the
// form generation all end there. A two-view form (main table, form type 1 or 5) keeps the field a
// table field named "table.field"; a one-view form turns it into a range selection of a "from" and
// a "to" field named after the field alone, with optional label-only fields and a yes/no variant.
//
// The generation replaces the whole design by one made from the picker's top-level fields: a
// maintenance layout on a two-view form, a selection layout (asked for in frm_Type4 first) on every
// other form.
#include <QString>

#include "core/DesignTree.h"

class frm_Calvoro;

// Where a new field goes relative to its target node.
inline constexpr int kInsertAsNextSibling = 2;
inline constexpr int kInsertAsChild = 4;

// State of the generate-form dialog kept for the main window across runs of the dialog.
struct GenerateFormState {
    // OK asked for each "to" field as the child of its "from" field, with two column headers first
    // (the separate-lines box unticked); otherwise every pair gets a row label of its own.
    bool mbType4A = false;
    // The dialog was closed with OK and a table code of eight characters.
    bool mbOkPressed = false;
};
GenerateFormState& gCVR_GenerateState();

// Creates a field from the picker entry of sTableFieldKey ("" for a label-only field) and inserts its
// node relative to sTargetKey: as its next sibling (2) or its last child (4). sText is the picker
// node's text (only logged; "" asks a one-view form for a label-only field), sImage the new node's
// image, bFrom the "from" field (or label) of a one-view pair. True when the field was made; its node
// is then the design tree's selected and drop-highlighted node. False, changing nothing, after the
// record slots ran out and for a domain of data type 8 or 14 (shown when bShowError is set).
bool mbInsertTableField(frm_Calvoro& window, int& iRelationship, const QString& sTargetKey,
                        const QString& sTableFieldKey, const QString& sText, const QString& sImage,
                        bool bFrom, bool& bYesNo, bool& bShowError);

// The drop of the picker's selected table field on the design tree's node targetKey.
void mDropFromTableFields(frm_Calvoro& window, const QString& targetKey);

// The drop of a table field from the picker on the tree: at the drop-highlight node, with the
// hourglass while it runs; nothing without a drop highlight.
void mDropTableFieldOnTree(frm_Calvoro& window);

// The picker's Add: the drop of its selected table field at the design tree's drop highlight.
void mMoveTableField(frm_Calvoro& window, const QString& sKey);

// The table-field command (mnuOOneTableField): loads the picker the first time and shows it.
void mnuOOneTableField_Click(frm_Calvoro& window);

// --- form generation ------------------------------------------------------------------------------

// The generate-form command (mnuOGenerateForm).
void mnuOGenerateForm_Click(frm_Calvoro& window);
// Builds the generated design; the command's own questions and the dialog have been answered.
void mGenerateForm(frm_Calvoro& window);
// Moves the children of group 1 up to their places in the index (slots of 18 characters).
void mOrderGeneratedFields(frm_Calvoro& window, DesignNode groupNode, const QString& indexFields,
                           int32_t count);
// The number of siblings before the node.
int32_t mlNodePosition(const DesignTree& tree, DesignNode node);

// Back to a fresh run (tests).
void gCVR_ResetGenerateState();
