#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>

#include "BenchForm.h"
#include "core/DesignTree.h"
#include "core/mod_Global.h"
#include "layout/mod_Alignment.h"
#include "layout/mod_Alignment_Run.h"
#include "server/mod_Calvoro_Lookups.h"

// The alignment over generated forms of 1,000, 10,000 and 30,000 fields: groups of 10 to 50 fields
// (one in five aligned equally, the rest by default, some with a box), each top field with up to
// five follow-ups, one field in ten immediately behind, a mix of check boxes, option sets, labels
// above and label-only fields. The aim is 10,000 fields under 100 ms, growing in proportion. The
// floor is DirectAlignment below.
namespace {

// ---- The floor: the same placement written out directly ------------------------------------------
//
// One plain pass for each part of the alignment, writing into the same table and the same records:
// the entries and member lists, the walk that opens a block for every chain and places every member of
// every cell (label and field columns from the label and field lengths, behind the anchor of a
// follow-up), the columns written back into the records and the rows numbered. Two steps whose rules
// are too intricate to write out again here are the real ones: closing a cell against its group's
// column template (mALIGN_CloseCell) and merging the templates of aligned groups and moving every cell
// onto them (mALIGN_ApplyColumnTemplates). checkSameResult proves the whole gives the same positions.
struct DirectAlignment {
    explicit DirectAlignment(const DesignTree& t) : tree(t) {}

    const DesignTree& tree;
    AlignmentRun run{tree};  // only the node of each placed field, which the two real steps read
    std::vector<int> fieldOfOmod;
    std::vector<char> full;
    std::vector<char> partial;

    static int indexOf(const QString& key) { return QStringView(key).mid(2).toInt(); }
    bool isField(DesignNode node) const { return tree.key(node).startsWith(QLatin1Char('f')); }
    static bool boxOrOptionSet(const FieldDefinition& f) { return f.lControl == 1 || f.lControl == 3; }
    static bool hasData(const FieldDefinition& f) {
        return !f.sDomainPackage.trimmed().isEmpty() || f.lControl == 4;
    }
    static bool labelAbove(const FieldDefinition& f) { return f.lLabelPosition == 2; }
    static int16_t saturate(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

    void prepare() {
        fieldOfOmod.assign(65536, 0);
        for (size_t i = gaFieldOrder.size() - 1; i >= 1; --i)  // backwards, so that the first entry wins
            fieldOfOmod[size_t(gaFieldOrder[i].nOmod + 32768)] = gaFieldOrder[i].lFieldId;
        AlignmentGroup fresh;
        fresh.alMembers = fresh.alPartialMembers = {-1};
        fresh.aBlocks.resize(1);
        fresh.aBlocks[0].aLines.resize(1);
        AlignmentCell cell;
        for (auto* v : {&cell.aiFlags, &cell.aiFieldIndex, &cell.aiLabelX, &cell.aiFieldX, &cell.aiEndX})
            v->assign(2, 0);
        fresh.aBlocks[0].aLines[0].aCells = {cell};
        gaAlignment.assign(gaGroups.size(), fresh);
        gaAlignment[0].alMembers = gaAlignment[0].alPartialMembers = {0};
        full.assign(gaAlignment.size(), 0);
        partial.assign(gaAlignment.size(), 0);
        full[0] = partial[0] = 1;
        run.nodeOfField.assign(gaFields.size(), DesignNode());
    }

    static void append(std::vector<int32_t>& list, int group) {
        if (list.back() == -1)
            list.back() = group;
        else
            list.push_back(group);
    }

    // The group joins the entry it aligns with in every column, and the root's (or its own) in column 1.
    void registerGroup(int group) {
        const int id = gaGroups[size_t(group)].lAlignmentGroupId;
        if (!full[size_t(group)]) append(gaAlignment[size_t(std::abs(id))].alMembers, group);
        if (!partial[size_t(group)]) append(gaAlignment[size_t(id >= 0 ? id : 0)].alPartialMembers, group);
        full[size_t(group)] = partial[size_t(group)] = 1;
    }

    // One member of a cell: where its label and field start and where it ends, after the group's
    // edge or behind the member it follows.
    void place(int index, int entry, AlignmentBlock& block, int line, int column, int member,
               int& anchorMember, int anchorLine, int& anchorColumn) {
        FieldDefinition& f = gaFields[size_t(index)];
        if (!boxOrOptionSet(f)) gaGroups[size_t(entry)].bCheckBoxesOnly = false;
        if (f.nDomainIndex == 0 && !f.sDomainPackage.isEmpty())
            f.nDomainIndex = gCALV_lFindOrAddDomain(f.sDomainPackage + f.sDomainCode);
        int labelLength = f.iLabelLengthSO;
        int fieldLength = f.iFieldLength;
        if (f.lControl == 1) fieldLength = f.sLabelCode.isEmpty() ? 2 : f.iLabelLengthSO + 2;
        if (f.lControl == 3) fieldLength = f.iFieldLength + 2;
        if (boxOrOptionSet(f)) labelLength = 0;
        const bool data = hasData(f);
        if (labelAbove(f) && data) fieldLength = std::max<int>(fieldLength, f.iLabelLengthSO);
        int base = member == 1 && column == 1 ? -1 : 0;
        if (f.lParentField != 0) {
            const FieldDefinition& parent = gaFields[size_t(fieldOfOmod[size_t(f.lParentField + 32768)])];
            int correction = 0;
            if (parent.bImmediateBehind) {
                anchorColumn = column;
                anchorMember = anchorLine == line || member != 1 ? member - 1 : member;
                correction = hasData(parent) ? 0 : 1;
            } else {
                anchorColumn = column - 1;
                anchorMember = 1;
            }
            anchorColumn = std::max(anchorColumn, 1);
            const auto& cells = block.aLines[size_t(anchorLine)].aCells;
            base = size_t(anchorColumn) < cells.size() &&
                           size_t(anchorMember) < cells[size_t(anchorColumn)].aiEndX.size()
                       ? cells[size_t(anchorColumn)].aiEndX[size_t(anchorMember)] - correction
                       : -correction;
        }
        AlignmentLine& current = block.aLines[size_t(line)];
        AlignmentCell& cell = current.aCells[size_t(column)];
        const size_t m = size_t(member);
        const bool captioned = !f.sLabelCode.trimmed().isEmpty() && f.iLabelLengthSO != 0;
        cell.aiFieldIndex[m] = index;
        int next;
        if (!boxOrOptionSet(f) && captioned) {  // a label of its own
            cell.aiLabelX[m] = base + 2;
            next = base + 2 + labelLength;
            if (labelAbove(f))
                current.iExtraRows = std::max<int>(current.iExtraRows, f.iLabelHeightSO - (data ? 0 : 1));
            if (!data) {
                cell.aiFlags[m] = 1;
                cell.aiFieldX[m] = next;
            } else if (labelAbove(f)) {
                cell.aiFlags[m] = 3;
                cell.aiFieldX[m] = cell.aiLabelX[m];
                next = std::max(next, cell.aiFieldX[m] + fieldLength);
            } else {
                cell.aiFlags[m] = 3;
                cell.aiFieldX[m] = next + 1;
                next += 1 + fieldLength;
            }
        } else {
            cell.aiLabelX[m] = -1;
            cell.aiFieldX[m] = next = base + 2;
            if (data) {
                cell.aiFlags[m] = captioned ? 6 : 2;
                next += fieldLength;
            }
        }
        cell.aiEndX[m] = next - 1;
        cell.iNextX = next;
    }

    // A field and, through its first child, the chain behind it; the later children of a field each
    // open a line of their own in the column of the first.
    void chain(DesignNode node, int entry, int line, int column, int member, int anchorMember, int anchorLine,
               int anchorColumn) {
        const bool underField = isField(tree.parent(node));
        for (; node && isField(node); node = tree.next(node)) {
            const int index = indexOf(tree.key(node));
            AlignmentBlock& block = gaAlignment[size_t(entry)].aBlocks.back();
            if (size_t(line) >= block.aLines.size()) {
                block.aLines.resize(size_t(line) + 1);
                block.aLines[size_t(line)].iFirstColumn = column;
            }
            block.aLines[size_t(line)].aCells.resize(size_t(column) + 1);
            AlignmentCell& cell = block.aLines[size_t(line)].aCells[size_t(column)];
            for (auto* v : {&cell.aiFlags, &cell.aiFieldIndex, &cell.aiLabelX, &cell.aiFieldX, &cell.aiEndX})
                v->resize(size_t(member) + 1);
            run.nodeOfField[size_t(index)] = node;
            place(index, entry, block, line, column, member, anchorMember, anchorLine, anchorColumn);
            const bool children = tree.childCount(node) > 0;
            int childColumn = column;
            int childMember = member;
            if (!children || !gaFields[size_t(index)].bImmediateBehind) {
                mALIGN_CloseCell(run, entry, block, line, column, anchorMember, anchorLine, anchorColumn,
                                 node);
                if (children) {
                    ++childColumn;
                    childMember = 0;
                }
            }
            if (const DesignNode first = tree.firstChild(node); first && isField(first))
                chain(first, entry, line, childColumn, childMember + 1, childMember, line, anchorColumn);
            if (!underField) return;
            line = int(gaAlignment[size_t(entry)].aBlocks.back().aLines.size());
            member = 1;
        }
    }

    void groups(DesignNode node) {
        const int group = indexOf(tree.key(node));
        if (tree.childCount(node) == 0) return;
        gaGroups[size_t(group)].bCheckBoxesOnly = true;
        for (DesignNode child = tree.firstChild(node); child; child = tree.next(child)) {
            if (!isField(child)) {
                gaGroups[size_t(group)].bCheckBoxesOnly = false;
                groups(child);
                continue;
            }
            const FieldDefinition& f = gaFields[size_t(indexOf(tree.key(child)))];
            const int entry = f.Grpi - 1;
            registerGroup(entry);
            gaAlignment[size_t(entry)].aBlocks.emplace_back().aLines.resize(1);
            chain(child, entry, 1, 1, 1, 1, 1, 1);
            if (!boxOrOptionSet(f)) gaGroups[size_t(group)].bCheckBoxesOnly = false;
        }
    }

    // Every member's columns into its record, the end relative to the column before.
    static void writeBack() {
        for (AlignmentGroup& entry : gaAlignment) {
            const std::vector<AlignmentCell>& t = entry.aBlocks[0].aLines[0].aCells;
            for (size_t b = 1; b < entry.aBlocks.size(); ++b)
                for (size_t l = 1; l < entry.aBlocks[b].aLines.size(); ++l) {
                    const AlignmentLine& line = entry.aBlocks[b].aLines[l];
                    for (size_t c = size_t(line.iFirstColumn); c < line.aCells.size(); ++c) {
                        const int previousEnd = c > 1 && c - 1 < t.size() ? t[c - 1].iNextX : 0;
                        const AlignmentCell& cell = line.aCells[c];
                        for (size_t m = 1; m < cell.aiEndX.size(); ++m) {
                            if (cell.aiFieldIndex[m] < 1) continue;
                            FieldDefinition& f = gaFields[size_t(cell.aiFieldIndex[m])];
                            if (cell.aiLabelX[m] != -1) f.nLabelXPos = saturate(cell.aiLabelX[m]);
                            if (cell.aiFlags[m] & 2) f.iFieldXPos = saturate(cell.aiFieldX[m]);
                            f.nFieldEndPos = saturate(int64_t(cell.aiEndX[m]) - previousEnd);
                            f.iColumnId = saturate(int64_t(c));
                            if (f.iFieldXPos == 0) f.iFieldXPos = 1;
                        }
                    }
                }
        }
    }

    static int height(const FieldDefinition& f) {
        const bool data = hasData(f);
        int rows = 0;
        if (data) {
            const DomainDefinition* domain =
                f.nDomainIndex > 0 ? &gaDomains[size_t(f.nDomainIndex)] : nullptr;
            if (f.lControl == 0)
                rows = domain && domain->lDataType == 10 ? f.iFieldHeight : 1;
            else if (f.lControl == 3)
                rows = domain ? domain->nNrOfConstants : 0;
            else if (f.lControl == 1 || f.lControl == 2 ||
                     (f.lControl >= 4 && f.lControl <= 8 && f.lControl != 5))
                rows = 1;
        }
        if (!f.sLabelCode.trimmed().isEmpty())
            rows += data && !labelAbove(f) ? f.iLabelHeightSO - 1 : f.iLabelHeightSO;
        return rows;
    }

    // The rows: a field starts a row group below the last unless it is the first follow-up of its
    // parent; a group box takes a row above and below its content.
    void rows(DesignNode node, int64_t& r, int64_t& q) {
        const GroupDefinition* nodeGroup =
            isField(node) ? nullptr : &gaGroups[size_t(indexOf(tree.key(node)))];
        for (DesignNode child = tree.firstChild(node); child; child = tree.next(child)) {
            const GroupDefinition* group = nullptr;
            if (isField(child)) {
                FieldDefinition& f = gaFields[size_t(indexOf(tree.key(child)))];
                const bool firstFollowUp =
                    f.lParentField != 0 &&
                    gaFields[size_t(fieldOfOmod[size_t(f.lParentField + 32768)])].lChildField == f.nOmod;
                if (!firstFollowUp) q = 0;
                const int64_t h = height(f);
                if (h > q) {
                    r += h - q;
                    q = h;
                }
                f.iFieldYPos = std::max<int16_t>(1, saturate(r));
            } else {
                group = &gaGroups[size_t(indexOf(tree.key(child)))];
                const bool content = group->lFirstField != 0 || group->lChildGroup != 0;
                if (group->bShowGroupBox && content) ++r;
                if (group->lGroupLevel == 1 && !group->bVirtualGroup && nodeGroup &&
                    nodeGroup->iGroupWidth > 100)
                    ++r;
            }
            if (tree.childCount(child) > 0) rows(child, r, q);
            if (group && group->bShowGroupBox && (group->lFirstField != 0 || group->lChildGroup != 0)) ++r;
        }
    }

    void align() {
        prepare();
        groups(tree.firstTopNode());
        mALIGN_ApplyColumnTemplates(run);
        writeBack();
        int64_t r = 0;
        int64_t q = 0;
        rows(tree.firstTopNode(), r, q);
    }
};

// What an alignment leaves: the table, the group marks and every field's positions, each run started
// from positions cleared.
struct AlignmentResult {
    std::vector<AlignmentGroup> table;
    std::vector<std::array<int, 6>> records;
    friend bool operator==(const AlignmentResult&, const AlignmentResult&) = default;
};

AlignmentResult resultOf(const std::function<void()>& align) {
    for (FieldDefinition& f : gaFields)
        f.nLabelXPos = f.iFieldXPos = f.nFieldEndPos = f.iColumnId = f.iFieldYPos = 0;
    align();
    AlignmentResult result{gaAlignment, {}};
    for (const FieldDefinition& f : gaFields)
        result.records.push_back({f.nLabelXPos, f.iFieldXPos, f.nFieldEndPos, f.iColumnId, f.iFieldYPos, 0});
    for (size_t g = 0; g < gaGroups.size(); ++g)
        result.records.push_back({gaGroups[g].bCheckBoxesOnly ? 1 : 0, 0, 0, 0, 0, int(g)});
    return result;
}

struct FormGenerator {
    DesignTree& tree;
    std::mt19937 random{20240611};
    int fieldCount = 0;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    DesignNode addGroup(DesignNode root) {
        const int index = int(gaGroups.size());
        GroupDefinition& g = gaGroups.emplace_back();
        g.Grpi = int16_t(index + 1);
        g.lGroupLevel = 1;
        g.lParentGroup = 1;
        g.iGroupWidth = 1;
        g.bShowGroupBox = pick(0, 2) == 0;
        g.lAlignmentGroupId = int16_t(pick(0, 4) == 0 ? 0 : -index);
        g.sNodeKey = "g_" + QString::number(index);
        return tree.add(root, TreeRelation::Child, g.sNodeKey, g.sNodeKey).node;
    }

    DesignNode addField(DesignNode parent, int16_t grpi, int16_t parentOmod) {
        const int index = int(gaFields.size());
        FieldDefinition& f = gaFields.emplace_back();
        f.lFieldId = int16_t(index);
        f.nOmod = int16_t(index);
        f.Grpi = grpi;
        f.lParentField = parentOmod;
        f.sLabelCode = "qzlab" + QString::number(index % 97);
        f.iLabelLengthSO = int16_t(pick(0, 20));
        f.iLabelHeightSO = 1;
        f.iFieldLength = int16_t(pick(1, 30));
        f.lLabelPosition = pick(0, 9) == 0 ? 2 : 1;
        f.bImmediateBehind = pick(0, 9) == 0;
        const int kind = pick(0, 19);
        f.lControl = kind == 0 ? 1 : kind == 1 ? 3 : 0;
        if (kind != 2) {
            f.sDomainPackage = "ts";
            f.sDomainCode = "dom";
            f.nDomainIndex = 1;
        }
        f.sNodeKey = "f_" + QString::number(index);
        gaFieldOrder.push_back(FieldOrderEntry{f.nOmod, index, 0});
        ++fieldCount;
        return tree.add(parent, TreeRelation::Child, f.sNodeKey, f.sNodeKey).node;
    }

    void addChain(DesignNode groupNode, int16_t grpi, int target) {
        const DesignNode top = addField(groupNode, grpi, 0);
        FieldDefinition& head = gaFields.back();
        if (gaGroups[std::size_t(grpi - 1)].lFirstField == 0)
            gaGroups[std::size_t(grpi - 1)].lFirstField = head.nOmod;
        const int16_t headOmod = head.nOmod;
        const int followUps = std::min(pick(0, 5), target - fieldCount);
        for (int i = 0; i < followUps; ++i) {
            addField(top, grpi, headOmod);
            if (i == 0) gaFields[std::size_t(headOmod)].lChildField = gaFields.back().nOmod;
        }
    }

    void build(int target) {
        gaGroups.resize(1);
        gaGroups[0].Grpi = 1;
        gaGroups[0].iGroupWidth = 1;
        gaFields.resize(1);
        gaFieldOrder.resize(1);
        gaDomains.resize(2);
        gaDomains[1].sDomain = "tsdom";
        gaDomains[1].lDataType = 6;
        gaDomains[1].nNrOfConstants = 3;
        giNrOfDomains = 1;
        const DesignNode root = tree.add({}, TreeRelation::Child, "g_0", "form").node;
        while (fieldCount < target) {
            const DesignNode group = addGroup(root);
            const int16_t grpi = gaGroups.back().Grpi;
            const int size = pick(10, 50);
            for (int i = 0; i < size && fieldCount < target;) {
                const int before = fieldCount;
                addChain(group, grpi, target);
                i += fieldCount - before;
            }
        }
        giNrOfFields = int16_t(gaFields.size() - 1);
    }
};

void BM_AlignForm(benchmark::State& state) {
    gGLOB_ResetCoreState();
    gALIGN_ResetState();
    DesignTree tree;
    FormGenerator generator{tree};
    generator.build(int(state.range(0)));
    for (auto _ : state) {
        mALIGN_PlaceFields(tree);
        benchmark::DoNotOptimize(gaAlignment.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["fields"] = double(generator.fieldCount);
    DirectAlignment direct{tree};
    if (resultOf([&] { mALIGN_PlaceFields(tree); }) != resultOf([&] { direct.align(); })) {
        state.SkipWithError("the floor's positions differ from the alignment's");
        return;
    }
    bench::report(state, bench::interleaved(
                             5, [&] { mALIGN_PlaceFields(tree); }, [&] { direct.align(); }));
}
BENCHMARK(BM_AlignForm)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
