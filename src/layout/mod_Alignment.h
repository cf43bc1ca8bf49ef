#pragma once
#include <QString>
#include <cstdint>
#include <vector>

class DesignTree;

// The automatic alignment: the columns and rows of every label and field on the form's character
// grid, derived from the design tree and the field records. The result is written into the position
// fields of the field records and kept in gaAlignment for the preview.
//
// Columns are computed in 32 bits throughout; a value is narrowed only when it is stored into a
// 16-bit record field, and then saturated (the position check before a save refuses anything past
// column 255 anyway).

// One cell: one column of one line of a block. The member arrays are indexed by member number from 1;
// element 0 exists and is never used. In the column template (line 0 of block 0) only element 1 of
// aiLabelX / aiFieldX and iNextX carry meaning: the column's label start, field start and end.
struct AlignmentCell {
    // per member: bit 1 label, bit 2 field, bit 4 the control shows its own caption
    std::vector<int32_t> aiFlags;
    std::vector<int32_t> aiFieldIndex;  // per member: index in gaFields
    std::vector<int32_t> aiLabelX;      // per member: label start, -1 for no separate label
    std::vector<int32_t> aiFieldX;      // per member: field start
    std::vector<int32_t> aiEndX;        // per member: last column used
    int32_t iNextX = 0;                 // first free column after the cell (template: column end)
    friend bool operator==(const AlignmentCell&, const AlignmentCell&) = default;
};

struct AlignmentLine {
    int32_t iFirstColumn = 0;           // cells left of it are placeholders that every pass skips
    int32_t iExtraRows = 0;             // rows that labels above their fields add to the line
    std::vector<AlignmentCell> aCells;  // element c is column c
    friend bool operator==(const AlignmentLine&, const AlignmentLine&) = default;
};

struct AlignmentBlock {
    std::vector<AlignmentLine> aLines;  // element 0: placeholder, or the column template in block 0
    friend bool operator==(const AlignmentBlock&, const AlignmentBlock&) = default;
};

// One entry per group index. The member lists hold group indexes; a single -1 means "none".
struct AlignmentGroup {
    std::vector<int32_t> alMembers;         // groups aligned with this entry in all columns
    std::vector<int32_t> alPartialMembers;  // groups aligned with this entry in column 1
    std::vector<AlignmentBlock> aBlocks;    // block 0 holds the template; 1.. the field chains
    friend bool operator==(const AlignmentGroup&, const AlignmentGroup&) = default;
};

// The layout of the last run, index = group index. Rebuilt by every run, never stored.
extern std::vector<AlignmentGroup> gaAlignment;

// The whole run over the tree whose root has the key "g_0": loads the domains and enumeration
// constants not loaded yet, rebuilds the structure links from the main window's design tree, then
// places every field (mALIGN_PlaceFields). While gbPreviewRunning is set the placement also fetches
// missing SO label texts and data-type texts for the preview.
void gALIGN_AlignForm(const DesignTree& tree);

// The placement alone, over the records as they stand: the alignment table, the column templates and
// the positions written back. The run's last step; the placement's tests start here.
void mALIGN_PlaceFields(const DesignTree& tree);

// Rows a field occupies on the grid (control rows plus label rows); 0 for an index outside gaFields.
int16_t gALIGN_FieldHeight(int32_t fieldIndex);

// gaAlignment emptied and the preview's view back to single occurrence (tests
// call it between cases).
void gALIGN_ResetState();
