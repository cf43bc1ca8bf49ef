/*
 * Computes the columns of labels and fields on the form's character grid and keeps the result in
 * gaAlignment, one entry per group. A run indexes the fields by order number, empties the table,
 * then walks the design tree from "g_0": a field directly under a group opens a block, and the
 * fields hanging below it become further members, columns or lines of that block. Each cell is
 * placed relative to an anchor cell already placed, so parents must come before children. Only
 * then are the column templates applied and the positions written to the records. The small
 * helpers give lenient access to records, cells and members.
 */
#include "layout/mod_Alignment.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/mod_Enumerate.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "layout/frm_Preview_Model.h"
#include "layout/mod_Alignment_Run.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External_Texts.h"

std::vector<AlignmentGroup> gaAlignment;

namespace {

// 32768, the shift that turns a signed 16-bit order number into a table slot: -32768 lands in slot
// 0, 0 in slot 32768 and 32767 in slot 65535.
constexpr int32_t kOmodOffset = -std::numeric_limits<int16_t>::min();

// -1 in the last place means "no member yet": it is overwritten by the first one.
void appendMember(std::vector<int32_t>& list, int32_t group) {
    // Only a trailing -1 is replaced, so {-1} becomes {4} and then {4, 7}.
    if (!list.empty() && list.back() == -1) {
        list.back() = group;
        return;
    }
    list.push_back(group);
}

AlignmentGroup newEntry() {
    AlignmentGroup entry;
    entry.alMembers = {-1};
    entry.alPartialMembers = {-1};
    entry.aBlocks.resize(1);
    entry.aBlocks[0].aLines.resize(1);
    entry.aBlocks[0].aLines[0].aCells = {mALIGN_NewTemplateCell()};
    return entry;
}

void buildOmodIndex(AlignmentRun& run) {
    // One slot for each of the 65536 possible order numbers; 0 means that no field carries the
    // number.
    run.fieldOfOmod.assign(std::size_t(std::numeric_limits<uint16_t>::max()) + 1, 0);
    // The first entry with an order number wins, as the look-up scanning from entry 1 would find it.
    std::vector<char> seen(run.fieldOfOmod.size(), 0);
    for (std::size_t i = 1; i < gaFieldOrder.size(); ++i) {
        const FieldOrderEntry& entry = gaFieldOrder[i];
        const std::size_t slot = std::size_t(int32_t(entry.nOmod) + kOmodOffset);
        if (seen[slot]) continue;
        seen[slot] = 1;
        // An entry with an invalid field index still claims its slot with 0, so a later duplicate
        // of the same number cannot take it over.
        run.fieldOfOmod[slot] = gGLOB_IsFieldIndex(entry.lFieldId) ? entry.lFieldId : 0;
    }
}

void prepareTable(AlignmentRun& run) {
    gaAlignment.assign(gaGroups.size(), AlignmentGroup{});
    for (AlignmentGroup& entry : gaAlignment) entry = newEntry();
    if (!gaAlignment.empty()) {
        // The root is a member of its own lists from the start, and both its flags are set below,
        // so registerGroup never adds it a second time.
        gaAlignment[0].alMembers = {0};
        gaAlignment[0].alPartialMembers = {0};
    }
    run.fullRegistered.assign(gaAlignment.size(), 0);
    run.partialRegistered.assign(gaAlignment.size(), 0);
    if (!gaAlignment.empty()) run.fullRegistered[0] = run.partialRegistered[0] = 1;
    // Null nodes until placeChainHead records the node of each field it places; nodeOf hands the
    // null on for fields not reached.
    run.nodeOfField.assign(gaFields.size(), DesignNode());
}

// The alignment mode of a group as an entry number: minus the own index, 0 or the own index. The root
// always aligns equally; an id that names no entry counts as the group's default alignment.
int32_t alignmentIdOf(int32_t group) {
    if (group == 0) return 0;
    const int32_t id = gaGroups[std::size_t(group)].lAlignmentGroupId;
    if (std::abs(id) >= int32_t(gaAlignment.size())) return -group;
    return id;
}

// Enters a group in the member lists once, however many of its fields are met. The absolute id
// picks the entry for full alignment; the sign decides about column 1. With id 3 the group joins
// both lists of entry 3; with -3 it joins alMembers of entry 3 but alPartialMembers of entry 0, so
// it shares only its first column with the root's entry.
void registerGroup(AlignmentRun& run, int32_t group) {
    const int32_t id = alignmentIdOf(group);
    if (!run.fullRegistered[std::size_t(group)]) {
        appendMember(gaAlignment[std::size_t(std::abs(id))].alMembers, group);
        run.fullRegistered[std::size_t(group)] = 1;
    }
    if (!run.partialRegistered[std::size_t(group)]) {
        appendMember(gaAlignment[std::size_t(id >= 0 ? id : 0)].alPartialMembers, group);
        run.partialRegistered[std::size_t(group)] = 1;
    }
}

void setCheckBoxesOnly(int32_t group, bool value) {
    if (GroupDefinition* g = groupAt(group)) g->bCheckBoxesOnly = value;
}

void addFieldChain(AlignmentRun& run, DesignNode node, int32_t entry, int32_t line, int32_t column,
                   int32_t member, int32_t anchorMember, int32_t anchorLine, int32_t anchorColumn);

// Places one field and, through its first child, the chain behind it. The second and later children
// of a field are placed by the caller's loop over siblings.
void placeChainHead(AlignmentRun& run, DesignNode node, FieldDefinition& field, int32_t fieldIndex,
                    int32_t entry, int32_t line, int32_t column, int32_t member, int32_t& anchorMember,
                    int32_t anchorLine, int32_t& anchorColumn) {
    // This reference survives the recursion below, because a chain adds lines to the last block
    // but no blocks. References to a line or cell do not: a nested field may grow aLines and move
    // them.
    AlignmentBlock& block = gaAlignment[std::size_t(entry)].aBlocks.back();
    if (line >= int32_t(block.aLines.size())) {
        block.aLines.resize(std::size_t(line) + 1);
        // A line opened by a later child begins in that child's column; the cells left of it exist
        // only so that the element number stays the column number.
        block.aLines[std::size_t(line)].iFirstColumn = column;
    }
    AlignmentLine& current = block.aLines[std::size_t(line)];
    current.aCells.resize(std::size_t(column) + 1);
    AlignmentCell& cell = current.aCells[std::size_t(column)];
    // The five arrays are kept at the same length, so one member number is valid in all of them;
    // member 2 gives each a size of 3.
    for (auto* members : {&cell.aiFlags, &cell.aiFieldIndex, &cell.aiLabelX, &cell.aiFieldX, &cell.aiEndX})
        members->resize(std::size_t(member) + 1);
    run.nodeOfField[std::size_t(fieldIndex)] = node;

    if (run.previewRunning) mALIGN_FetchLabelDescription(fieldIndex);
    mALIGN_PlaceCellMember(run, fieldIndex, entry, block, line, column, member, anchorMember, anchorLine,
                           anchorColumn);

    // The cell is complete when nothing follows or when the follower does not stand immediately
    // behind. In the second case the child moves to the next column and, as member is reset to 0
    // and passed on plus 1, becomes member 1 there. With bImmediateBehind the child joins this
    // cell as the next member instead.
    const bool hasChildren = run.tree.childCount(node) > 0;
    if (!hasChildren || !field.bImmediateBehind) {
        mALIGN_CloseCell(run, entry, block, line, column, anchorMember, anchorLine, anchorColumn, node);
        if (hasChildren) {
            ++column;
            member = 0;
        }
    }
    const DesignNode first = run.tree.firstChild(node);
    if (first && gCALV_bIsFieldKey(run.tree.key(first)))
        addFieldChain(run, first, entry, line, column, member + 1, member, line, anchorColumn);
}

void addFieldChain(AlignmentRun& run, DesignNode node, int32_t entry, int32_t line, int32_t column,
                   int32_t member, int32_t anchorMember, int32_t anchorLine, int32_t anchorColumn) {
    const bool underField = gCALV_bIsFieldKey(run.tree.key(run.tree.parent(node)));
    // Every later child of a field opens a new line in the column of the first child, as member 1,
    // and inherits the anchor that its previous sibling's placement left.
    for (; node; node = run.tree.next(node)) {
        // A sibling that is not a field ends the chain, and so does a field without a record.
        if (!gCALV_bIsFieldKey(run.tree.key(node))) return;
        FieldDefinition* field = mALIGN_FieldOfNode(run.tree, node);
        if (!field) return;
        const int32_t fieldIndex = gCALV_lIndexOfKey(run.tree.key(node));
        placeChainHead(run, node, *field, fieldIndex, entry, line, column, member, anchorMember, anchorLine,
                       anchorColumn);
        // Directly under a group only the head is placed here: its siblings get blocks of their
        // own from buildGroupBlocks.
        if (!underField) return;
        line = int32_t(gaAlignment[std::size_t(entry)].aBlocks.back().aLines.size());
        member = 1;
    }
}

// Walks a group depth first and gives each field directly under it a block of its own. An invalid
// or childless group is left before its bCheckBoxesOnly is touched.
void buildGroupBlocks(AlignmentRun& run, DesignNode node) {
    const int32_t group = gCALV_lIndexOfKey(run.tree.key(node));
    if (!gGLOB_IsGroupIndex(group) || run.tree.childCount(node) == 0) return;
    // Starts as true and is withdrawn by a subgroup, by a direct field of another kind, or by
    // mALIGN_PlaceCellMember for a field deeper in a chain.
    setCheckBoxesOnly(group, true);
    for (DesignNode child = run.tree.firstChild(node); child; child = run.tree.next(child)) {
        const QString key = run.tree.key(child);
        if (gCALV_bIsGroupKey(key)) {
            setCheckBoxesOnly(group, false);
            buildGroupBlocks(run, child);
            continue;
        }
        const FieldDefinition* field = mALIGN_FieldOfNode(run.tree, child);
        if (!field) continue;
        // A field whose owning group names no entry cannot be laid out; its positions stay as they are.
        const int32_t entry = int32_t(field->Grpi) - 1;
        if (entry < 0 || entry >= int32_t(gaAlignment.size())) continue;
        // Registration has to come with the first field: groups that own none stay out of the
        // member lists, apart from the root.
        registerGroup(run, entry);
        gaAlignment[std::size_t(entry)].aBlocks.emplace_back().aLines.resize(1);
        addFieldChain(run, child, entry, 1, 1, 1, 1, 1, 1);
        if (!mALIGN_IsBoxOrOptionSet(*field)) setCheckBoxesOnly(group, false);
    }
}

}  // namespace

// ---- Run state ----------------------------------------------------------------------------------------

int32_t AlignmentRun::fieldIndexOfOmod(int32_t omod) const {
    // Guards the table access: 40000 would give slot 72768, past the last slot 65535.
    if (omod < std::numeric_limits<int16_t>::min() || omod > std::numeric_limits<int16_t>::max()) return 0;
    return fieldOfOmod[std::size_t(omod + kOmodOffset)];
}

// lParentField holds an order number, not an index into gaFields, hence the detour through the
// table. An unknown parent yields the record for index 0 or an empty one, so callers need no null
// test.
const FieldDefinition& AlignmentRun::parentField(const FieldDefinition& field) const {
    if (field.lParentField == 0) return mALIGN_FieldOrEmpty(0);
    return mALIGN_FieldOrEmpty(fieldIndexOfOmod(field.lParentField));
}

DesignNode AlignmentRun::nodeOf(int32_t fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= int32_t(nodeOfField.size())) return {};
    return nodeOfField[std::size_t(fieldIndex)];
}

// ---- Keys and records -----------------------------------------------------------------------------------

FieldDefinition* mALIGN_FieldOfNode(const DesignTree& tree, DesignNode node) {
    const QString key = tree.key(node);
    if (!gCALV_bIsFieldKey(key)) return nullptr;
    const int32_t index = gCALV_lIndexOfKey(key);
    return index >= 1 ? fieldAt(index) : nullptr;  // element 0 is the sentinel, never a field
}

const FieldDefinition& mALIGN_FieldOrEmpty(int32_t index) {
    static const FieldDefinition empty;
    const FieldDefinition* field = fieldAt(index);
    return field ? *field : empty;
}

// Control 4 counts as having data even without a domain.
bool mALIGN_HasData(const FieldDefinition& field) {
    return !field.sDomainPackage.trimmed().isEmpty() || field.lControl == 4;
}

bool mALIGN_IsBoxOrOptionSet(const FieldDefinition& field) {
    return field.lControl == 1 || field.lControl == 3;
}

bool mALIGN_LabelAbove(const FieldDefinition& field) {
    return field.lLabelPosition == 2;
}

bool mALIGN_GroupIsCheckBoxesOnly(int32_t groupIndex) {
    const GroupDefinition* group = groupAt(groupIndex);
    return group && group->bCheckBoxesOnly;
}

int16_t mALIGN_Saturate16(int64_t value) {
    return int16_t(
        std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// The entry must be a valid group index. Changing the entry's blocks or lines can invalidate the
// reference.
std::vector<AlignmentCell>& mALIGN_Template(int32_t entry) {
    return gaAlignment[std::size_t(entry)].aBlocks[0].aLines[0].aCells;
}

// Size 2 makes element 1 addressable, the only member a template column uses.
AlignmentCell mALIGN_NewTemplateCell() {
    AlignmentCell cell;
    for (auto* members : {&cell.aiFlags, &cell.aiFieldIndex, &cell.aiLabelX, &cell.aiFieldX, &cell.aiEndX})
        members->assign(2, 0);
    return cell;
}

AlignmentCell* mALIGN_CellAt(AlignmentBlock& block, int32_t line, int32_t column) {
    if (line < 0 || line >= int32_t(block.aLines.size())) return nullptr;
    std::vector<AlignmentCell>& cells = block.aLines[std::size_t(line)].aCells;
    if (column < 0 || column >= int32_t(cells.size())) return nullptr;
    return &cells[std::size_t(column)];
}

const AlignmentCell* mALIGN_CellAt(const AlignmentBlock& block, int32_t line, int32_t column) {
    // The cast only lets both overloads share the range checks; nothing is written, and the result
    // is const again.
    return mALIGN_CellAt(const_cast<AlignmentBlock&>(block), line, column);
}

// A member outside the array reads as 0, which lets a missing anchor count as the left edge.
int32_t mALIGN_Member(const std::vector<int32_t>& values, int32_t member) {
    if (member < 0 || member >= int32_t(values.size())) return 0;
    return values[std::size_t(member)];
}

void mALIGN_ShiftCell(AlignmentCell& cell, int32_t delta) {
    for (std::size_t k = 1; k < cell.aiEndX.size(); ++k) {
        // -1 marks "no label" and is not a position, so it must not move; shifted by 5 it would
        // turn into column 4.
        if (cell.aiLabelX[k] != -1) cell.aiLabelX[k] += delta;
        if (cell.aiFieldX[k] != -1) cell.aiFieldX[k] += delta;
        cell.aiEndX[k] += delta;
    }
    cell.iNextX += delta;
}

// ---- Placement -----------------------------------------------------------------------------------------

namespace {

// Resolves the domain index of a field that names a domain but has none yet.
void resolveDomain(FieldDefinition& field) {
    // An index already set is kept. A failed look-up leaves 0, so the next call tries again.
    if (field.nDomainIndex != 0 || field.sDomainPackage.isEmpty()) return;
    const int32_t index = gCALV_lFindOrAddDomain(field.sDomainPackage + field.sDomainCode);
    if (gGLOB_IsDomainIndex(index)) field.nDomainIndex = int16_t(index);
}

// The SO label text of the field's label code in the form-key language. The code goes padded to the
// label-code column (a longer one as it is); the size the server answers goes to copies, so the
// record keeps the developer's label size.
QString labelDescription(const FieldDefinition& field) {
    QString text = field.sLabelDescSO;
    int16_t length = field.iLabelLengthSO;
    int16_t height = field.iLabelHeightSO;
    gEXT_GetLabel(gsPackage, paddedLabelCode(field.sLabelCode), gsFormKeyLanguage, text, length, height, 0,
                  1);
    return text;
}

QString dataTypeDescription(int32_t dataType) {
    return dataType >= 0 && dataType < int32_t(gaDataTypes.size())
               ? gaDataTypes[std::size_t(dataType)].sDescription
               : QString();
}

// Returns the column from which the member is counted; its label or field starts at this value
// plus 2. It also rewrites the caller's anchorMember and anchorColumn, which later siblings
// inherit.
int32_t baseOf(const AlignmentRun& run, const FieldDefinition& field, const AlignmentBlock& block,
               int32_t line, int32_t column, int32_t member, int32_t& anchorMember, int32_t anchorLine,
               int32_t& anchorColumn) {
    // Without a parent the very first member gets -1 and so starts in column 1; elsewhere the
    // start is column 2.
    if (field.lParentField == 0) return member == 1 && column == 1 ? -1 : 0;
    const FieldDefinition& parent = run.parentField(field);
    int32_t correction = 0;
    if (parent.bImmediateBehind) {
        anchorColumn = column;
        // A first child stands on its parent's line and follows the member before it. A later
        // child is member 1 of a new line and is measured from member 1 of the anchor line.
        anchorMember = anchorLine == line || member != 1 ? member - 1 : member;
        // A parent that is only a label gets no gap: if it ends in column 10, the child starts in
        // 11 instead of 12.
        correction = mALIGN_HasData(parent) ? 0 : 1;
    } else {
        anchorColumn = column - 1;
        anchorMember = 1;
    }
    if (anchorColumn <= 0) anchorColumn = 1;
    const AlignmentCell* anchor = mALIGN_CellAt(block, anchorLine, anchorColumn);
    return (anchor ? mALIGN_Member(anchor->aiEndX, anchorMember) : 0) - correction;
}

bool hasSeparateLabel(const FieldDefinition& field) {
    return !mALIGN_IsBoxOrOptionSet(field) && !field.sLabelCode.trimmed().isEmpty() &&
           field.iLabelLengthSO != 0;
}

}  // namespace

// Gives the widths used for placement and may set the record's domain index on the way. The index
// must name an existing field, as the record is used unchecked. Controls 1 and 3 report no label
// width, since their caption is part of the control: control 1 with a label length of 12 is 14
// wide.
void mALIGN_GetLabelAndFieldLength(int32_t fieldIndex, int32_t& labelLength, int32_t& fieldLength) {
    FieldDefinition& field = *fieldAt(fieldIndex);
    resolveDomain(field);
    switch (field.lControl) {
        case 1:
            labelLength = 0;
            fieldLength = field.sLabelCode.isEmpty() ? 2 : int32_t(field.iLabelLengthSO) + 2;
            break;
        case 3:
            labelLength = 0;
            fieldLength = int32_t(field.iFieldLength) + 2;
            break;
        default:
            labelLength = field.iLabelLengthSO;
            fieldLength = field.iFieldLength;
    }
    // With the label above, both share one start column, so the field is made at least as wide as
    // its label.
    if (mALIGN_LabelAbove(field) && mALIGN_HasData(field))
        fieldLength = std::max<int32_t>(fieldLength, field.iLabelLengthSO);
}

// Fills one member of a cell that placeChainHead has already sized. Afterwards aiEndX is the last
// column used and iNextX the first free one. Members must arrive in ascending order, because
// iNextX is simply overwritten by the latest.
void mALIGN_PlaceCellMember(AlignmentRun& run, int32_t fieldIndex, int32_t entry, AlignmentBlock& block,
                            int32_t line, int32_t column, int32_t member, int32_t& anchorMember,
                            int32_t anchorLine, int32_t& anchorColumn) {
    const FieldDefinition& field = *fieldAt(fieldIndex);
    if (!mALIGN_IsBoxOrOptionSet(field)) setCheckBoxesOnly(entry, false);
    int32_t labelLength = 0;
    int32_t fieldLength = 0;
    mALIGN_GetLabelAndFieldLength(fieldIndex, labelLength, fieldLength);
    const int32_t base =
        baseOf(run, field, block, line, column, member, anchorMember, anchorLine, anchorColumn);

    AlignmentLine& current = block.aLines[std::size_t(line)];
    AlignmentCell& cell = current.aCells[std::size_t(column)];
    const std::size_t m = std::size_t(member);
    const bool hasData = mALIGN_HasData(field);
    cell.aiFieldIndex[m] = fieldIndex;
    int32_t next = 0;
    if (hasSeparateLabel(field)) {
        // With base -1, a label of 10 and a field of 5, the label takes columns 1 to 10, column 11
        // stays blank and the field takes 12 to 16; iNextX becomes 17.
        cell.aiLabelX[m] = base + 2;
        next = cell.aiLabelX[m] + labelLength;
        cell.aiFlags[m] = 1;
        if (mALIGN_LabelAbove(field))
            current.iExtraRows =
                std::max<int32_t>(current.iExtraRows, field.iLabelHeightSO - (hasData ? 0 : 1));
        if (!hasData) {
            cell.aiFieldX[m] = cell.aiLabelX[m] + labelLength;
        } else {
            cell.aiFlags[m] = 3;
            if (mALIGN_LabelAbove(field)) {
                cell.aiFieldX[m] = cell.aiLabelX[m];
                next = std::max(next, cell.aiFieldX[m] + fieldLength);
            } else {
                cell.aiFieldX[m] = next + 1;
                next = next + 1 + fieldLength;
            }
        }
    } else {
        // Here the field starts where a label would have. With neither label nor data the flags
        // stay 0 and the member takes no width: its end lies one before its start.
        cell.aiLabelX[m] = -1;
        cell.aiFieldX[m] = base + 2;
        next = cell.aiFieldX[m];
        if (hasData) {
            const bool caption = !field.sLabelCode.trimmed().isEmpty() && field.iLabelLengthSO != 0;
            // 6 is field (2) plus own caption (4).
            cell.aiFlags[m] = caption ? 6 : 2;
            next += fieldLength;
        }
    }
    cell.aiEndX[m] = next - 1;
    cell.iNextX = next;
}

void mALIGN_FetchLabelDescription(int32_t fieldIndex) {
    FieldDefinition& field = *fieldAt(fieldIndex);
    // The text is fetched only while it is empty, so a text once received is not requested again.
    // A label of length 0 is not shown and needs none.
    if (!field.sLabelCode.isEmpty() && field.sLabelDescSO.isEmpty() && field.iLabelLengthSO != 0)
        field.sLabelDescSO = labelDescription(field);
    if (field.sDomainPackage.isEmpty()) return;
    resolveDomain(field);
    // A domain that gives no values has no data type to describe.
    if (!domainGivingValuesAt(field.nDomainIndex)) return;
    DomainDefinition& domain = *domainAt(field.nDomainIndex);
    // Stored in the domain record, so fields sharing the domain look it up once.
    if (domain.sDataTypeDesc.isEmpty()) domain.sDataTypeDesc = dataTypeDescription(domain.lDataType);
}

// ---- Driver ----------------------------------------------------------------------------------------------

void gALIGN_AlignForm(const DesignTree& tree) {
    // What a failed read left unread is marked for the save to ask again; the fields are placed by what
    // was read.
    (void)gCALV_FillDomains();
    (void)gCALV_FillEnumSets();
    // Has to precede the placement, which finds anchors through the parent links in the records.
    gPTR_RebuildPointers();
    mALIGN_PlaceFields(tree);
}

void mALIGN_PlaceFields(const DesignTree& tree) {
    AlignmentRun run(tree);
    run.previewRunning = gbPreviewRunning;
    // The order of these steps matters: baseOf needs the order-number index, the walk needs the
    // empty table, and writing back reads the cells and template ends that the template pass
    // leaves.
    buildOmodIndex(run);
    prepareTable(run);
    const DesignNode root = tree.find(QStringLiteral("g_0"));
    // Without a root or groups nothing is placed, and the following passes find no field chains.
    if (root && !gaAlignment.empty()) buildGroupBlocks(run, root);
    mALIGN_ApplyColumnTemplates(run);
    mALIGN_WriteBackPositions(run);
}

void gALIGN_ResetState() {
    gaAlignment.clear();
    gbPreviewSingleOcc = true;
}
