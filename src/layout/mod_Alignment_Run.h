#pragma once
// The state of one alignment run and the steps of its passes, shared by the mod_Alignment_*.cpp files.
#include <cstdint>
#include <vector>

#include "core/DesignTree.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "layout/mod_Alignment.h"

struct AlignmentRun {
    const DesignTree& tree;
    bool previewRunning = false;
    // field index of each order number (offset by 32768), built once per run so that every
    // parent look-up is constant time; 0 = no field has that order number
    std::vector<int32_t> fieldOfOmod;
    // the tree node of every placed field, for the passes that ask for a member's parent node
    std::vector<DesignNode> nodeOfField;
    // whether a group index already stands in the full / partial member list it belongs to
    std::vector<char> fullRegistered;
    std::vector<char> partialRegistered;

    explicit AlignmentRun(const DesignTree& t) : tree(t) {}

    int32_t fieldIndexOfOmod(int32_t omod) const;
    // The record of the parent field, or the empty sentinel record for a field without one.
    const FieldDefinition& parentField(const FieldDefinition& field) const;
    DesignNode nodeOf(int32_t fieldIndex) const;
};

// ---- Small readers of keys and records --------------------------------------------------------------

// The field record of a field node, or nullptr when the node's key names no field slot.
FieldDefinition* mALIGN_FieldOfNode(const DesignTree& tree, DesignNode node);
// A record for indexes that name no field: every reader sees a field without anything.
const FieldDefinition& mALIGN_FieldOrEmpty(int32_t index);
bool mALIGN_HasData(const FieldDefinition& field);
bool mALIGN_IsBoxOrOptionSet(const FieldDefinition& field);
bool mALIGN_LabelAbove(const FieldDefinition& field);
bool mALIGN_GroupIsCheckBoxesOnly(int32_t groupIndex);
int16_t mALIGN_Saturate16(int64_t value);

// ---- Template cells -----------------------------------------------------------------------------------

std::vector<AlignmentCell>& mALIGN_Template(int32_t entry);
AlignmentCell mALIGN_NewTemplateCell();
inline int32_t& mALIGN_TLabel(AlignmentCell& t) {
    return t.aiLabelX[1];
}
inline int32_t& mALIGN_TField(AlignmentCell& t) {
    return t.aiFieldX[1];
}
inline int32_t& mALIGN_TEnd(AlignmentCell& t) {
    return t.iNextX;
}
// A place the layout does not hold (an anchor read from inconsistent links) gives nullptr / 0.
AlignmentCell* mALIGN_CellAt(AlignmentBlock& block, int32_t line, int32_t column);
const AlignmentCell* mALIGN_CellAt(const AlignmentBlock& block, int32_t line, int32_t column);
int32_t mALIGN_Member(const std::vector<int32_t>& values, int32_t member);
// Every member moved by delta: labels and fields unless -1, ends always.
void mALIGN_ShiftCell(AlignmentCell& cell, int32_t delta);

// ---- The passes ---------------------------------------------------------------------------------------

void mALIGN_PlaceCellMember(AlignmentRun& run, int32_t fieldIndex, int32_t entry, AlignmentBlock& block,
                            int32_t line, int32_t column, int32_t member, int32_t& anchorMember,
                            int32_t anchorLine, int32_t& anchorColumn);
void mALIGN_GetLabelAndFieldLength(int32_t fieldIndex, int32_t& labelLength, int32_t& fieldLength);
void mALIGN_FetchLabelDescription(int32_t fieldIndex);
void mALIGN_CloseCell(AlignmentRun& run, int32_t entry, AlignmentBlock& block, int32_t line, int32_t column,
                      int32_t anchorMember, int32_t anchorLine, int32_t anchorColumn, DesignNode node);
void mALIGN_ApplyColumnTemplates(AlignmentRun& run);
void mALIGN_WriteBackPositions(AlignmentRun& run);
