#pragma once
#include <QString>
#include <cstdint>
#include <functional>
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

// What the alignment needs of the record services, the server and the preview. The editor binds
// them once at start-up; an entry left empty is skipped, which is sound for a design whose domains
// are loaded and whose links are current.
struct AlignmentServices {
    std::function<void()> fillDomains;      // load every domain not loaded yet
    std::function<void()> fillEnumSets;     // load every enumeration not loaded yet
    std::function<void()> rebuildPointers;  // rebuild links, field order and virtual groups from the tree
    // Whether a preview command is running the alignment: then missing SO label texts and data-type
    // texts are fetched for the preview.
    std::function<bool()> previewRunning;
    // Index in gaDomains of the trimmed "package + code", appending an unloaded entry when absent.
    // Unbound: the existing entries are searched and nothing is appended.
    std::function<int32_t(const QString& domain)> findOrAddDomain;
    // The SO label text of a label code in the form-key language (the server's label look-up). The
    // binder pads the code to the width of the label-code column; the record's label size is never
    // taken over from the answer.
    std::function<QString(const QString& labelCode, int16_t lengthSO, int16_t heightSO)>
        fetchLabelDescription;
    // Description of a data-type value; empty for a value outside the data-type list.
    std::function<QString(int32_t dataType)> dataTypeDescription;
};

// The bindings used by gALIGN_AlignForm(tree).
AlignmentServices& gALIGN_Services();

// The whole run over the tree whose root has the key "g_0".
void gALIGN_AlignForm(const DesignTree& tree);
void gALIGN_AlignForm(const DesignTree& tree, const AlignmentServices& services);

// Rows a field occupies on the grid (control rows plus label rows); 0 for an index outside gaFields.
int16_t gALIGN_FieldHeight(int32_t fieldIndex);

// gaAlignment emptied, the bindings cleared and the preview's view back to single occurrence (tests
// call it between cases).
void gALIGN_ResetState();
