// Column templates: closing a cell against its group's template, merging the templates of groups
// that align with each other, and moving every cell onto the final template.
#include <algorithm>

#include "layout/mod_Alignment_Run.h"

namespace {

// A member the cell does not hold gives index 0 from mALIGN_Member, and mALIGN_FieldOrEmpty
// returns a reference, so callers need no null test.
const FieldDefinition& memberField(const AlignmentCell& cell, int32_t member) {
    return mALIGN_FieldOrEmpty(mALIGN_Member(cell.aiFieldIndex, member));
}

// Member lists are counted from 1 and slot 0 is not a member: four entries in aiEndX mean three
// members. An empty list also gives 0 rather than -1.
int32_t memberCount(const AlignmentCell& cell) {
    return std::max<int32_t>(0, int32_t(cell.aiEndX.size()) - 1);
}

// A cell opened by a second or later child of an immediately-behind field keeps the columns its
// placement gave it: they are relative to its parent, not to the group's columns.
bool cellIsAligned(const DesignTree& tree, DesignNode node) {
    // Climbs through the immediately-behind parents. One position other than first child anywhere
    // on that chain settles the answer as false; reaching a parent that is no field, or is not
    // immediately behind, settles it as true.
    for (;;) {
        const DesignNode parent = tree.parent(node);
        const FieldDefinition* parentField = mALIGN_FieldOfNode(tree, parent);
        if (!parentField || !parentField->bImmediateBehind) return true;
        if (tree.indexInParent(node) != 0) return false;
        node = parent;
    }
}

// Label, field and end move by the same delta, so each column keeps its inner widths. A first
// index past the template's end changes nothing, which lets callers pass c + 1 for the last
// column.
void shiftTemplateFrom(std::vector<AlignmentCell>& t, std::size_t first, int32_t delta) {
    for (std::size_t i = first; i < t.size(); ++i) {
        mALIGN_TLabel(t[i]) += delta;
        mALIGN_TField(t[i]) += delta;
        mALIGN_TEnd(t[i]) += delta;
    }
}

// Brings the cell's label and the template's label column together by moving whichever stands
// further left. Returns -1 when there is no label to align, otherwise the label position from
// before any move; alignFieldStart tests just for the -1. Column must be at least 1, since t[c -
// 1] is read.
int32_t alignLabelStart(AlignmentBlock& block, std::vector<AlignmentCell>& t, int32_t line, int32_t column,
                        int32_t anchorMember, int32_t anchorLine, int32_t anchorColumn) {
    AlignmentCell& cell = block.aLines[std::size_t(line)].aCells[std::size_t(column)];
    if (mALIGN_LabelAbove(memberField(cell, 1)) || cell.aiLabelX[1] == -1) return -1;
    const std::size_t c = std::size_t(column);
    const int32_t x = cell.aiLabelX[1];
    const AlignmentCell* anchor = mALIGN_CellAt(block, anchorLine, anchorColumn);
    int32_t d = 0;
    // The reference is the end of an immediately-behind anchor plus 2 when that anchor is on an
    // earlier line, else the previous column's end if the label would run into it, else the
    // template's label. With a label at 10 and a previous end of 12, d is 10 - 12 - 1 = -3, and
    // the cell moves to 13.
    if (anchorLine < line && anchor && memberField(*anchor, anchorMember).bImmediateBehind)
        d = x - (mALIGN_Member(anchor->aiEndX, anchorMember) + 2);
    else if (c > 1 && x < mALIGN_TEnd(t[c - 1]))
        d = x - mALIGN_TEnd(t[c - 1]) - 1;
    else
        d = x - mALIGN_TLabel(t[c]);

    // The cell reaches further right, so the template gives way from this column on. A field start
    // left of the previous column's end is not moved: an unset 0 there must stay 0 for
    // alignFieldStart to recognise it. This column's own end is left to the later steps of closing
    // the cell.
    if (d > 0) {
        const int32_t previousEnd = mALIGN_TEnd(t[c - 1]);
        for (std::size_t i = c; i < t.size(); ++i) {
            mALIGN_TLabel(t[i]) += d;
            if (mALIGN_TField(t[i]) >= previousEnd) mALIGN_TField(t[i]) += d;
            if (i > c && mALIGN_TEnd(t[i]) > 0) mALIGN_TEnd(t[i]) += d;
        }
    } else if (d < 0) {
        // The template reaches further right, so the whole cell moves, fields and ends included.
        // With the anchor on the same line the template label then takes the cell's new position,
        // which can differ from the old one when d came from the previous column's end.
        mALIGN_ShiftCell(cell, -d);
        if (anchorLine == line) mALIGN_TLabel(t[c]) = cell.aiLabelX[1];
    }
    return x;
}

// Does for field starts what alignLabelStart does for labels, and must run after it because a
// label move also changes the cell's field positions and the template's. labelResult -1 means that
// no label has set this column yet.
void alignFieldStart(AlignmentBlock& block, std::vector<AlignmentCell>& t, int32_t entry, int32_t line,
                     int32_t column, int32_t labelResult, int32_t anchorMember, int32_t anchorLine) {
    AlignmentCell& cell = block.aLines[std::size_t(line)].aCells[std::size_t(column)];
    const std::size_t c = std::size_t(column);
    const FieldDefinition& first = memberField(cell, 1);
    // A field with no label of its own keeps its column even when its label position says "above".
    if (mALIGN_LabelAbove(first) && cell.aiLabelX[1] != -1) cell.aiFieldX[1] = cell.aiLabelX[1];
    const int32_t f = cell.aiFieldX[1];
    int32_t d = f - mALIGN_TField(t[c]);

    // Without a label, template positions that are still 0 are filled from the anchor's field when
    // the anchor is on an earlier line, or else from this cell's field. In the second case d
    // becomes 0 unless the field would run into the previous column.
    if (labelResult == -1) {
        const bool below = anchorLine < line;
        const AlignmentCell* anchorCell = mALIGN_CellAt(block, anchorLine, column);
        const int32_t anchorField = anchorCell ? mALIGN_Member(anchorCell->aiFieldX, anchorMember) : 0;
        if (!mALIGN_IsBoxOrOptionSet(first) && mALIGN_TField(t[c]) == 0) {
            mALIGN_TField(t[c]) = below ? anchorField : f;
            d = f - mALIGN_TField(t[c]);
        }
        if (mALIGN_TLabel(t[c]) == 0) {
            if (below) {
                mALIGN_TLabel(t[c]) = anchorField;
            } else {
                mALIGN_TLabel(t[c]) = f;
                // One blank is kept after the previous column: a field at 10 with a previous end
                // of 12 gives d = -3, and the code below moves the field to 13.
                if (f < mALIGN_TEnd(t[c - 1])) d = f - mALIGN_TEnd(t[c - 1]) - 1;
            }
        }
    }

    if (d > 0) {
        mALIGN_TField(t[c]) += d;
        // A field start that was still unset gives the column no width yet.
        if (d != f) mALIGN_TEnd(t[c]) += d;
        shiftTemplateFrom(t, c + 1, d);
        return;
    }
    if (d == 0) return;
    // The cell gives way by -d. Member 1's label stays, as the label step has dealt with it; the
    // later members move with their labels, except where the label is -1, which marks a missing
    // label and must not turn into a position.
    cell.aiFieldX[1] -= d;
    for (int32_t k = 2; k <= memberCount(cell); ++k) {
        const std::size_t m = std::size_t(k);
        if (!mALIGN_IsBoxOrOptionSet(memberField(cell, k)) && cell.aiLabelX[m] != -1) cell.aiLabelX[m] -= d;
        cell.aiFieldX[m] -= d;
        cell.aiEndX[m] -= d;
    }
    if (mALIGN_TField(t[c]) == mALIGN_TLabel(t[c])) mALIGN_TLabel(t[c]) = cell.aiFieldX[1];
    // After a plain comparison this stores the value the template already had. It matters when d
    // was measured from the previous column's end, because the cell then lands on a new position
    // that the template has to take over.
    mALIGN_TField(t[c]) = cell.aiFieldX[1];
    if (mALIGN_GroupIsCheckBoxesOnly(entry)) mALIGN_TLabel(t[c]) = cell.aiFieldX[1];
    cell.iNextX -= d;
    cell.aiEndX[1] -= d;
}

}  // namespace

// Fits one finished cell into its group's template. The template is first grown to hold the
// column, then label, field and end are settled in that order, as each step uses positions the one
// before may have moved. Columns are expected from 1 up.
void mALIGN_CloseCell(AlignmentRun& run, int32_t entry, AlignmentBlock& block, int32_t line, int32_t column,
                      int32_t anchorMember, int32_t anchorLine, int32_t anchorColumn, DesignNode node) {
    std::vector<AlignmentCell>& t = mALIGN_Template(entry);
    const std::size_t c = std::size_t(column);
    if (c >= t.size()) t.resize(c + 1, mALIGN_NewTemplateCell());
    // Column 0 is the left border. Its end of 0 is what the alignment steps read as the previous
    // end for column 1.
    if (c == 1) {
        t[0].iNextX = 0;
        t[0].aiEndX = {0, 0};
    }
    if (cellIsAligned(run.tree, node)) {
        const int32_t x = alignLabelStart(block, t, line, column, anchorMember, anchorLine, anchorColumn);
        alignFieldStart(block, t, entry, line, column, x, anchorMember, anchorLine);
    }
    const AlignmentLine& current = block.aLines[std::size_t(line)];
    const AlignmentCell& cell = current.aCells[c];
    // The end just grows, so the template keeps the widest cell closed so far, including cells
    // that skipped the alignment above.
    if (cell.iNextX > mALIGN_TEnd(t[c])) mALIGN_TEnd(t[c]) = cell.iNextX;
    // A line that ends here while the template goes on: the next template column must begin after
    // this column's end, which the end column itself leaves blank.
    if (current.aCells.size() < t.size()) {
        // With an end of 20 and the next label at 20 the overlap is 1, and the later columns move
        // so that the next label stands at 21. The index c + 1 is in range because c is below the
        // line's cell count, which is below the template's size.
        const int32_t overlap = mALIGN_TEnd(t[c]) - mALIGN_TLabel(t[c + 1]) + 1;
        if (overlap > 0) shiftTemplateFrom(t, c + 1, overlap);
    }
}

// ---- Merging the templates of one entry ------------------------------------------------------------------

namespace {

// One column of the working copy in which mergeEntry gathers the members' templates before
// anything is written back to them.
struct MergedColumn {
    int32_t label = 0;
    int32_t field = 0;
    int32_t end = 0;
};

// The number of columns without border column 0; a template that holds nothing gives -1.
int32_t widthOf(int32_t group) {
    return int32_t(mALIGN_Template(group).size()) - 1;
}

// A check-box-only group has no labels of its own: its boxes stand where labels start and its box
// ends where fields start.
MergedColumn templateColumn(int32_t group, int32_t column) {
    AlignmentCell& t = mALIGN_Template(group)[std::size_t(column)];
    if (mALIGN_GroupIsCheckBoxesOnly(group)) return {mALIGN_TField(t), mALIGN_TEnd(t), mALIGN_TEnd(t)};
    return {mALIGN_TLabel(t), mALIGN_TField(t), mALIGN_TEnd(t)};
}

// The first of the widest members; a later one wins only when strictly wider.
int32_t widestMember(const std::vector<int32_t>& members) {
    // Negative entries name no group and are skipped. The result stays -1 when nothing else is in
    // the list, so a caller has to test it before asking for a width.
    int32_t seed = -1;
    for (int32_t g : members) {
        if (g < 0) continue;
        if (seed < 0 || widthOf(g) > widthOf(seed)) seed = g;
    }
    return seed;
}

void addFrom(std::vector<MergedColumn>& merged, std::size_t first, std::size_t last, int32_t delta) {
    for (std::size_t k = first; k <= last && k < merged.size(); ++k) {
        merged[k].label += delta;
        merged[k].field += delta;
        merged[k].end += delta;
    }
}

// Widens column j until member g fits, pushing the columns up to w along. A member whose label is
// further left is compared as if already moved right, with o holding that offset. Merged 5/15/25
// and g 3/14/30 give o = -2, d2 = 14 - 15 + 2 = 1 and d3 = 30 - 26 + 2 = 6, so the column becomes
// 5/16/32.
void mergeMember(std::vector<MergedColumn>& merged, std::size_t j, std::size_t w, const MergedColumn& g,
                 bool widensEnd) {
    const int32_t d1 = g.label - merged[j].label;
    if (d1 > 0) addFrom(merged, j, w, d1);
    int32_t o = d1 < 0 ? d1 : 0;
    const int32_t d2 = g.field - merged[j].field - o;
    if (d2 > 0) {
        merged[j].field += d2;
        merged[j].end += d2;
        addFrom(merged, j + 1, w, d2);
    } else if (d2 < 0) {
        o = d2;
    }
    // A group that shares no more than column 1 keeps its own end, so its width must not push the
    // shared columns apart.
    if (!widensEnd) return;
    const int32_t d3 = g.end - merged[j].end - o;
    if (d3 > 0) {
        merged[j].end += d3;
        addFrom(merged, j + 1, w, d3);
    }
}

void copyBack(const std::vector<MergedColumn>& merged, int32_t group, bool fullMember) {
    std::vector<AlignmentCell>& t = mALIGN_Template(group);
    const int32_t width = widthOf(group);
    if (fullMember) {
        for (int32_t k = 1; k <= width && k < int32_t(merged.size()); ++k) {
            mALIGN_TLabel(t[std::size_t(k)]) = merged[std::size_t(k)].label;
            mALIGN_TField(t[std::size_t(k)]) = merged[std::size_t(k)].field;
            mALIGN_TEnd(t[std::size_t(k)]) = merged[std::size_t(k)].end;
        }
        return;
    }
    // A group aligned in column 1 only is moved right, never left, and keeps its own later columns.
    if (width < 1 || mALIGN_GroupIsCheckBoxesOnly(group)) return;
    // With its own field at 12 and the merged one at 15, o is 3: the end and the columns from 2 on
    // move by 3, which keeps the group's own widths.
    const int32_t o = merged[1].field - mALIGN_TField(t[1]);
    if (o <= 0) return;
    mALIGN_TLabel(t[1]) = merged[1].label;
    mALIGN_TField(t[1]) = merged[1].field;
    mALIGN_TEnd(t[1]) += o;
    shiftTemplateFrom(t, 2, o);
}

void mergeEntry(int32_t entry) {
    const AlignmentGroup& e = gaAlignment[std::size_t(entry)];
    const std::vector<int32_t>& full = e.alMembers;
    const std::vector<int32_t>& partial = e.alPartialMembers;
    // An empty list or a leading -1 means this entry has no members to merge.
    if (full.empty() || full[0] == -1) return;
    if (!((entry == 0 && partial.size() > 1) || full.size() > 1)) return;

    const int32_t partialSeed = widestMember(partial);
    const int32_t fullSeed = widestMember(full);
    // Sized for the wider of the two lists, while w is the seed's width. At least column 1 is
    // allocated below, because copyBack reads merged[1].
    const int32_t n = std::max(partialSeed < 0 ? 0 : widthOf(partialSeed), widthOf(fullSeed));
    // Without any group of equal alignment only column 1 is shared, by the root and the default groups.
    const bool firstColumnOnly = entry == 0 && full.size() == 1;
    const int32_t seed = firstColumnOnly && partialSeed >= 0 ? partialSeed : fullSeed;
    const std::size_t w = std::size_t(widthOf(seed));
    const std::size_t lastMerged = firstColumnOnly ? 1 : w;

    std::vector<MergedColumn> merged(std::size_t(std::max<int32_t>(n, 1)) + 1);
    for (std::size_t j = 1; j <= w; ++j) merged[j] = templateColumn(seed, int32_t(j));

    std::vector<char> isFull(gaAlignment.size(), 0);
    for (int32_t g : full)
        if (g >= 0) isFull[std::size_t(g)] = 1;

    // Columns go from left to right, since widening one shifts those after it before they are
    // compared. Column 1 is shared by the partial list, later columns by the full list, and
    // members too narrow to have column j are passed over.
    for (std::size_t j = 1; j <= lastMerged; ++j) {
        for (int32_t g : j == 1 ? partial : full) {
            if (g < 0 || widthOf(g) < int32_t(j)) continue;
            mergeMember(merged, j, w, templateColumn(g, int32_t(j)), isFull[std::size_t(g)] || j > 1);
        }
    }
    // Written back after the last column, because templateColumn reads the members' templates
    // throughout the loop above.
    for (int32_t g : partial)
        if (g >= 0) copyBack(merged, g, isFull[std::size_t(g)]);
}

// ---- Moving the cells onto their template --------------------------------------------------------------

// The cells below a line-1 cell whose chain runs on immediately behind it follow that cell's moves.
void shiftLaterLines(AlignmentBlock& block, int32_t line, std::size_t column, int32_t delta) {
    for (std::size_t l = std::size_t(line) + 1; l < block.aLines.size(); ++l) {
        std::vector<AlignmentCell>& cells = block.aLines[l].aCells;
        if (column < cells.size()) mALIGN_ShiftCell(cells[column], delta);
    }
}

// The first member that stands in its own right: its parent is a group or a field that is not
// immediately behind. 0 when every member hangs behind another.
int32_t firstAlignedMember(const AlignmentRun& run, const AlignmentCell& cell) {
    // Members whose node has no parent are passed over, as are those whose parent is neither a
    // group nor a field.
    for (int32_t k = 1; k <= memberCount(cell); ++k) {
        const DesignNode parent = run.tree.parent(run.nodeOf(mALIGN_Member(cell.aiFieldIndex, k)));
        if (!parent) continue;
        if (gCALV_bIsGroupKey(run.tree.key(parent))) return k;
        const FieldDefinition* parentField = mALIGN_FieldOfNode(run.tree, parent);
        if (parentField && !parentField->bImmediateBehind) return k;
    }
    return 0;
}

// Moves the members from first on and leaves those before it. The label of first keeps its place,
// so that the gap to its field absorbs the shift, unless member 1 has its label above; then the
// label travels too.
void moveFields(AlignmentCell& cell, int32_t first, int32_t shift) {
    const bool firstLabelAbove = mALIGN_LabelAbove(memberField(cell, 1));
    for (int32_t k = first; k <= memberCount(cell); ++k) {
        const std::size_t m = std::size_t(k);
        if (cell.aiLabelX[m] != -1 && (k > first || firstLabelAbove)) cell.aiLabelX[m] += shift;
        if (cell.aiFieldX[m] != -1) cell.aiFieldX[m] += shift;
        cell.aiEndX[m] += shift;
    }
    cell.iNextX += shift;
}

// Captions of check boxes and option sets stand two columns right of the box; a label above its
// field starts in the field's column.
void placeCaptions(AlignmentCell& cell, const AlignmentCell& t) {
    // Taken before the loop, which changes member 1's field. In a group of check boxes alone, a
    // box at 4 with the template label at 7 gives -3: the boxes move right by 3, the first to 7,
    // and its caption goes to 9.
    const int32_t boxShift = cell.aiFieldX[1] - t.aiLabelX[1];
    for (int32_t k = 1; k <= memberCount(cell); ++k) {
        const std::size_t m = std::size_t(k);
        const FieldDefinition& field = memberField(cell, k);
        if (cell.aiLabelX[m] == -1 && cell.aiFieldX[m] != -1 && mALIGN_IsBoxOrOptionSet(field)) {
            // Grpi counts groups from 1, the group index from 0.
            if (mALIGN_GroupIsCheckBoxesOnly(int32_t(field.Grpi) - 1)) {
                cell.aiFieldX[m] -= boxShift;
                cell.aiEndX[m] -= boxShift;
            }
            cell.aiLabelX[m] = cell.aiFieldX[m] + 2;
        }
        if (cell.aiFieldX[m] != -1 && mALIGN_LabelAbove(field)) cell.aiLabelX[m] = cell.aiFieldX[m];
    }
}

// Moves one cell onto its column in two steps: first the whole cell until its label fits, then the
// fields. Label 3 and field 12 against a template of 5 and 16 become 5 and 14, then 5 and 16. The
// field shift must be measured after the label shift.
void applyCell(const AlignmentRun& run, int32_t entry, AlignmentBlock& block, int32_t line, std::size_t c) {
    AlignmentCell& cell = block.aLines[std::size_t(line)].aCells[c];
    const AlignmentCell& t = mALIGN_Template(entry)[c];
    if (memberCount(cell) < 1) return;
    const int32_t first = firstAlignedMember(run, cell);
    // When every member hangs behind another, the last one decides whether the lines below follow.
    const int32_t pIndex = mALIGN_Member(cell.aiFieldIndex, first > 0 ? first : memberCount(cell));
    const bool carriesLaterLines = line == 1 && run.tree.childCount(run.nodeOf(pIndex)) > 0 &&
                                   mALIGN_FieldOrEmpty(pIndex).bImmediateBehind;

    // Labels are moved right here and not left; the field step below works in both directions.
    if (cell.aiLabelX[1] != -1 && cell.aiLabelX[1] < t.aiLabelX[1]) {
        const int32_t shift = t.aiLabelX[1] - cell.aiLabelX[1];
        mALIGN_ShiftCell(cell, shift);
        if (carriesLaterLines) shiftLaterLines(block, line, c, shift);
    }
    if (!mALIGN_GroupIsCheckBoxesOnly(entry) && cell.aiFieldX[1] != -1 && first > 0 &&
        cell.aiFieldX[1] != t.aiFieldX[1]) {
        const int32_t shift = t.aiFieldX[1] - cell.aiFieldX[1];
        moveFields(cell, first, shift);
        if (carriesLaterLines) shiftLaterLines(block, line, c, shift);
    }
    placeCaptions(cell, t);
}

}  // namespace

// All entries are merged before the first cell moves, because merging one entry rewrites the
// templates of its member groups, which can be entries earlier in the list.
void mALIGN_ApplyColumnTemplates(AlignmentRun& run) {
    for (int32_t entry = 0; entry < int32_t(gaAlignment.size()); ++entry) mergeEntry(entry);
    for (int32_t entry = 0; entry < int32_t(gaAlignment.size()); ++entry) {
        std::vector<AlignmentBlock>& blocks = gaAlignment[std::size_t(entry)].aBlocks;
        const std::size_t templateWidth = mALIGN_Template(entry).size();
        for (std::size_t b = 1; b < blocks.size(); ++b) {
            AlignmentBlock& block = blocks[b];
            for (std::size_t l = 1; l < block.aLines.size(); ++l) {
                const AlignmentLine& line = block.aLines[l];
                // A negative first column is read as 0, and cells beyond the template's width keep
                // their positions.
                for (std::size_t c = std::size_t(std::max(line.iFirstColumn, 0));
                     c < line.aCells.size() && c < templateWidth; ++c)
                    applyCell(run, entry, block, int32_t(l), c);
            }
        }
    }
}
