// The last phase of the alignment: the final columns into the field records, then the rows.
#include <algorithm>

#include "layout/mod_Alignment_Run.h"

namespace {

void writeMember(const AlignmentCell& cell, std::size_t m, int32_t column, int32_t previousEnd) {
    FieldDefinition* field = fieldAt(mALIGN_Member(cell.aiFieldIndex, int32_t(m)));
    if (!field || m >= cell.aiEndX.size()) return;
    if (cell.aiLabelX[m] != -1) field->nLabelXPos = mALIGN_Saturate16(cell.aiLabelX[m]);
    if (cell.aiFlags[m] & 2) field->iFieldXPos = mALIGN_Saturate16(cell.aiFieldX[m]);
    // Beyond column 1 the end is kept relative to the end of the column before.
    field->nFieldEndPos = mALIGN_Saturate16(int64_t(cell.aiEndX[m]) - previousEnd);
    field->iColumnId = mALIGN_Saturate16(column);
    if (field->iFieldXPos == 0) field->iFieldXPos = 1;
}

void writeEntry(int32_t entry) {
    const std::vector<AlignmentCell>& t = mALIGN_Template(entry);
    for (std::size_t b = 1; b < gaAlignment[std::size_t(entry)].aBlocks.size(); ++b) {
        const AlignmentBlock& block = gaAlignment[std::size_t(entry)].aBlocks[b];
        for (std::size_t l = 1; l < block.aLines.size(); ++l) {
            const AlignmentLine& line = block.aLines[l];
            for (std::size_t c = std::size_t(std::max(line.iFirstColumn, 0)); c < line.aCells.size(); ++c) {
                const int32_t previousEnd = c > 1 && c - 1 < t.size() ? t[c - 1].iNextX : 0;
                const AlignmentCell& cell = line.aCells[c];
                for (std::size_t m = 1; m < cell.aiEndX.size(); ++m)
                    writeMember(cell, m, int32_t(c), previousEnd);
            }
        }
    }
}

// A follow-up field that is the first child of its parent shares the parent's row group.
bool isFirstChildField(const AlignmentRun& run, const FieldDefinition& field) {
    if (field.lParentField == 0) return false;
    return run.parentField(field).lChildField == field.nOmod;
}

bool hasContent(const GroupDefinition& group) {
    return group.lFirstField != 0 || group.lChildGroup != 0;
}

// r: the last row used so far; q: the height of the row group in which the last field started.
void numberRows(const AlignmentRun& run, DesignNode node, int64_t& r, int64_t& q) {
    const GroupDefinition* nodeGroup =
        gCALV_bIsGroupKey(run.tree.key(node)) ? groupAt(gCALV_lIndexOfKey(run.tree.key(node))) : nullptr;
    for (DesignNode child = run.tree.firstChild(node); child; child = run.tree.next(child)) {
        const QString key = run.tree.key(child);
        const GroupDefinition* group = nullptr;
        if (gCALV_bIsFieldKey(key)) {
            FieldDefinition* field = mALIGN_FieldOfNode(run.tree, child);
            if (!field) continue;
            if (!isFirstChildField(run, *field)) q = 0;
            const int64_t h = gALIGN_FieldHeight(gCALV_lIndexOfKey(key));
            if (h > q) {
                r += h - q;
                q = h;
            }
            field->iFieldYPos = std::max<int16_t>(1, mALIGN_Saturate16(r));
        } else if (gCALV_bIsGroupKey(key)) {
            group = groupAt(gCALV_lIndexOfKey(key));
            if (!group) continue;
            if (group->bShowGroupBox && hasContent(*group)) ++r;
            // A group of the first level under a form that puts its groups on new pages.
            if (group->lGroupLevel == 1 && !group->bVirtualGroup && nodeGroup && nodeGroup->iGroupWidth > 100)
                ++r;
        } else {
            continue;
        }
        if (run.tree.childCount(child) > 0) numberRows(run, child, r, q);
        if (group && group->bShowGroupBox && hasContent(*group)) ++r;
    }
}

}  // namespace

void mALIGN_WriteBackPositions(AlignmentRun& run) {
    for (int32_t entry = 0; entry < int32_t(gaAlignment.size()); ++entry) writeEntry(entry);
    const DesignNode root = run.tree.find(QStringLiteral("g_0"));
    if (!root) return;
    int64_t row = 0;
    int64_t rowHeight = 0;
    numberRows(run, root, row, rowHeight);
}

int16_t gALIGN_FieldHeight(int32_t fieldIndex) {
    const FieldDefinition* field = fieldAt(fieldIndex);
    if (!field) return 0;
    const bool hasData = mALIGN_HasData(*field);
    const DomainDefinition* domain = domainGivingValuesAt(field->nDomainIndex);
    // A field whose domain gives no values is placed on the rows of its own height: its domain cannot say
    // whether it is a multi-line text, nor how many constants an option set shows.
    const int32_t ownRows = std::max<int32_t>(field->iFieldHeight, 1);
    const bool own = fieldKeepsItsOwnValues(*field);
    int32_t rows = 0;
    if (hasData) {
        switch (field->lControl) {
            case 0:
                rows = own ? ownRows : domain && domain->lDataType == 10 ? field->iFieldHeight : 1;
                break;
            case 1:
            case 2:
            case 4:
            case 6:
            case 7:
            case 8:
                rows = 1;
                break;
            case 3:
                rows = own ? ownRows : domain ? domain->nNrOfConstants : 0;
                break;
            default:
                rows = 0;
        }
    }
    if (!field->sLabelCode.trimmed().isEmpty())
        rows += hasData && !mALIGN_LabelAbove(*field) ? field->iLabelHeightSO - 1 : field->iLabelHeightSO;
    return mALIGN_Saturate16(rows);
}
