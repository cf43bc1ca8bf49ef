#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <type_traits>

#include "BenchForm.h"
#include "core/DesignTree.h"
#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

// The link rebuild runs before every alignment, preview, save and paste; the structure update before
// every save. A form of 2,000 fields in 100 groups, each group holding a sub-group between its fields
// so that every rebuild makes virtual groups again. The floors do the same parts of the work, each
// written out plainly beside the figure: see DirectRebuild and updateDirectly.
namespace {

constexpr int kGroups = 100;
constexpr int kFieldsPerGroup = 20;

void buildForm(DesignTree& tree) {
    gGLOB_InitGlobalArrays();
    // As start-up binds it: a new group's views follow the form's header.
    gCALV_Bindings().isOneViewForm = gZGLOB_IsOneViewForm;
    tree.clear();
    gGLOB_AddFreeGroupSlots(2 * kGroups + 3 * kGroups + 100);
    gGLOB_AddFreeFieldSlots(kGroups * kFieldsPerGroup);
    giNrOfFields = kGroups * kFieldsPerGroup;
    gaGroups[0].Grpi = 1;
    gaGroups[0].iNrOfSubGroups = kGroups;
    const DesignNode root = tree.add({}, TreeRelation::Last, QStringLiteral("g_0"), {}).node;
    int field = 0;
    for (int g = 1; g <= kGroups; ++g) {
        const int sub = kGroups + g;
        for (const int index : {g, sub}) {
            gaGroups[size_t(index)].Grpi = int16_t(index + 1);
            gaGroups[size_t(index)].lAlignmentGroupId = int16_t(-index);
        }
        gaGroups[size_t(g)].iNrOfSubGroups = 1;
        const DesignNode group = tree.add(root, TreeRelation::Child, QStringLiteral("g_%1").arg(g), {}).node;
        for (int n = 0; n < kFieldsPerGroup; ++n) {
            if (n == kFieldsPerGroup / 2)
                tree.add(group, TreeRelation::Child, QStringLiteral("g_%1").arg(sub), {});
            ++field;
            gaFields[size_t(field)].lFieldId = int16_t(field);
            gaFields[size_t(field)].nOmod =
                int16_t(10 * (kGroups * kFieldsPerGroup - field + 1));  // reversed
            tree.add(group, TreeRelation::Child, QStringLiteral("f_%1").arg(field), {});
        }
    }
}

// ---- The floor: the rebuild and the update written out directly, one plain pass for each part ----

int fieldIndexOfKey(const QString& key) {
    return QStringView(key).mid(2).toInt();
}

struct DirectRebuild {
    explicit DirectRebuild(const DesignTree& t) : tree(t) {}
    const DesignTree& tree;
    std::vector<int> omodToField;  // the order number's field, for the check walk's look-ups
    size_t freeCursor = 1;

    // Part 1, the release: every virtual group made by the last rebuild gives its slot back.
    void releaseVirtualGroups() {
        for (size_t i = 1; i < gaGroups.size(); ++i) {
            GroupDefinition& g = gaGroups[i];
            if (g.Grpi == -1 || !g.bVirtualGroup) continue;
            g.Grpi = -1;
            g.lAlignmentGroupId = int16_t(-int(i));
            g.bChanged = false;
        }
        freeCursor = 1;
    }

    // Part 2, the field order: the fields listed in tree order with their numbers, each number checked
    // to stand below the next, and written back to the field. The bench form's numbers are in order
    // after the first rebuild, so no run is repaired here either.
    void orderFields() {
        gaFieldOrder.assign(1, FieldOrderEntry{});
        int maxOmod = 0;
        const auto walk = [&](auto&& self, DesignNode node) -> void {
            for (DesignNode child = tree.firstChild(node); child; child = tree.next(child)) {
                const QString& key = tree.key(child);
                if (key.startsWith(QLatin1Char('f'))) {
                    const int index = fieldIndexOfKey(key);
                    FieldDefinition& f = gaFields[size_t(index)];
                    maxOmod = std::max<int>(maxOmod, f.nOmod);
                    if (f.nOmod == 0) f.nOmod = int16_t(maxOmod += 10);  // a field without one gets the next
                    gaFieldOrder.push_back(FieldOrderEntry{f.nOmod, index, 0});
                }
                if (tree.childCount(child) > 0) self(self, child);
            }
        };
        walk(walk, tree.firstTopNode());
        omodToField.resize(size_t(std::numeric_limits<int16_t>::max()) + 1);
        for (size_t i = 1; i < gaFieldOrder.size(); ++i) {
            FieldOrderEntry& entry = gaFieldOrder[i];
            const bool last = i + 1 == gaFieldOrder.size();
            entry.bOutOfOrder = !last && !(entry.nOmod < gaFieldOrder[i + 1].nOmod) ? -1 : 0;
            gaFields[size_t(entry.lFieldId)].nOmod = entry.nOmod;
            omodToField[size_t(entry.nOmod)] = entry.lFieldId;
        }
    }

    // Part 3, the virtual group: a free slot taken and made the group of a run of fields beside
    // sub-groups, chained after the group's last child group.
    int newVirtualGroup(int parent, int16_t level, FieldDefinition& first) {
        while (freeCursor < gaGroups.size() && gaGroups[freeCursor].Grpi != -1) ++freeCursor;
        if (freeCursor == gaGroups.size()) gaGroups.emplace_back().Grpi = -1;
        const int v = int(freeCursor++);
        GroupDefinition& run = gaGroups[size_t(v)];
        run.Grpi = int16_t(v + 1);
        run.bRepeatingGroup = run.bShowGroupBox = run.bPlaceBeside = run.bCheckOnGroupBox = run.bRichView =
            false;
        run.bGroupInSingleOcc = true;
        run.bGroupInMultiOcc = !gCALV_Bindings().isOneViewForm();
        run.iNrOfSubGroups = 0;
        run.lPreviousGroup = run.lNextGroup = run.lChildGroup = 0;
        run.sLabelCode.clear();
        run.sFrameDesc.clear();
        run.sTabDesc.clear();
        run.sNodeKey.clear();
        run.bChanged = true;
        run.bVirtualGroup = true;
        run.iGroupWidth = 1;
        run.lParentGroup = gaGroups[size_t(parent)].Grpi;
        const int16_t alignment = gaGroups[size_t(parent)].lAlignmentGroupId;
        run.lAlignmentGroupId = level == 1 || alignment < 0 ? int16_t(-v) : alignment >= 1 ? int16_t(v) : 0;
        run.lGroupLevel = level;
        run.lFirstField = first.nOmod;
        run.bCheckBoxesOnly = first.lControl == 1 || first.lControl == 3;
        first.Grpi = run.Grpi;
        return v;
    }

    // Part 4, the links: parent, previous, next and first child of every group, the group, next and
    // first field of every field, written as one walk meets the children of each group.
    void link(DesignNode node, int g, int16_t level) {
        GroupDefinition& group = gaGroups[size_t(g)];
        const int children = tree.childCount(node);
        const bool mixed = 0 < group.iNrOfSubGroups && group.iNrOfSubGroups < children;
        int lastGroup = 0;
        const auto chain = [&](int c) {
            GroupDefinition& child = gaGroups[size_t(c)];
            if (lastGroup) {
                child.lPreviousGroup = gaGroups[size_t(lastGroup)].Grpi;
                gaGroups[size_t(lastGroup)].lNextGroup = child.Grpi;
            } else {
                child.lPreviousGroup = 0;
                gaGroups[size_t(g)].lChildGroup = child.Grpi;
            }
            lastGroup = c;
        };
        FieldDefinition* previousField = nullptr;
        for (DesignNode child = tree.firstChild(node); child; child = tree.next(child)) {
            const QString& key = tree.key(child);
            const int c = fieldIndexOfKey(key);
            if (key.startsWith(QLatin1Char('g'))) {
                GroupDefinition& sub = gaGroups[size_t(c)];
                sub.lChildGroup = sub.lFirstField = sub.lNextGroup = 0;
                sub.lParentGroup = gaGroups[size_t(g)].Grpi;
                sub.lGroupLevel = level;
                chain(c);
                if (tree.childCount(child) > 0) link(child, c, int16_t(level + 1));
                previousField = nullptr;
                continue;
            }
            FieldDefinition& f = gaFields[size_t(c)];
            f.Grpi = gaGroups[size_t(g)].Grpi;
            f.lNextField = f.lChildField = f.lParentField = 0;
            f.bFollowUp = false;
            if (mixed && !previousField) {
                chain(newVirtualGroup(g, level, f));
            } else if (mixed) {
                f.Grpi = previousField->Grpi;
                previousField->lNextField = f.nOmod;
                if (f.lControl != 1 && f.lControl != 3) gaGroups[size_t(f.Grpi - 1)].bCheckBoxesOnly = false;
            } else if (!previousField) {
                gaGroups[size_t(g)].lFirstField = f.nOmod;
            } else {
                f.Grpi = previousField->Grpi;
                previousField->lNextField = f.nOmod;
            }
            previousField = &f;
        }
    }

    // Part 5, the check walk: every link read back against the tree it came from.
    int checkFailures() const {
        int failures = 0;
        const auto walk = [&](auto&& self, DesignNode node, bool underGroup) -> void {
            DesignNode previous;
            for (DesignNode child = tree.firstChild(node); child;
                 previous = child, child = tree.next(child)) {
                const QString& key = tree.key(child);
                const int index = fieldIndexOfKey(key);
                if (key.startsWith(QLatin1Char('f'))) {
                    const FieldDefinition& f = gaFields[size_t(index)];
                    if (!previous) {
                        if (underGroup &&
                            omodToField[size_t(gaGroups[size_t(f.Grpi - 1)].lFirstField)] != index)
                            ++failures;
                    } else if (tree.key(previous).startsWith(QLatin1Char('f'))) {
                        const FieldDefinition& p = gaFields[size_t(fieldIndexOfKey(tree.key(previous)))];
                        if (omodToField[size_t(p.lNextField)] != index) ++failures;
                    }
                } else {
                    const GroupDefinition& g = gaGroups[size_t(index)];
                    if (g.lPreviousGroup != 0) {
                        if (gaGroups[size_t(g.lPreviousGroup - 1)].lNextGroup - 1 != index) ++failures;
                    } else if (gaGroups[size_t(g.lParentGroup - 1)].lChildGroup - 1 != index) {
                        ++failures;
                    }
                    if (g.lFirstField != 0 &&
                        gaFields[size_t(omodToField[size_t(g.lFirstField)])].Grpi - 1 != index)
                        ++failures;
                }
                if (tree.childCount(child) > 0) self(self, child, key.startsWith(QLatin1Char('g')));
            }
        };
        walk(walk, tree.firstTopNode(), true);
        return failures;
    }

    void rebuild() {
        releaseVirtualGroups();
        orderFields();
        const DesignNode root = tree.firstTopNode();
        GroupDefinition& top = gaGroups[0];
        top.sLabelCode.clear();
        top.bShowGroupBox = false;
        top.lParentGroup = top.lPreviousGroup = top.lNextGroup = 0;
        top.lFirstField = 0;
        top.lAlignmentGroupId = 0;
        top.bVirtualGroup = true;
        link(root, 0, 1);
        benchmark::DoNotOptimize(checkFailures());
    }
};

// The update's floor, one pass over each array: every kept copy of a link or a position compared with
// its member, a log line written and the record marked for the table that stores it where they
// differ; then, with most fields changed as on the bench form, the numbers handed out afresh (the
// rebuild above) and every record marked for the store. The bench form has no form commands.
template <class Record, class Value, class Stored>
void logDirectly(Record& record, const QString& name, const char* label, Value Record::*member,
                 Stored Record::*stored, bool* table) {
    const auto text = [](auto v) {
        if constexpr (std::is_same_v<decltype(v), bool>)
            return v ? QStringLiteral("True") : QStringLiteral("False");
        else
            return QString::number(v);
    };
    if (text(record.*stored) == text(record.*member)) return;
    record.bChanged = true;
    if (table) *table = true;
    gGLOB_WriteLog(name + QStringLiteral(" : ") + QLatin1String(label) + QStringLiteral(" changed from ") +
                   text(record.*stored) + QStringLiteral(" to ") + text(record.*member));
    gbModified = true;
}

void updateDirectly(DirectRebuild& direct) {
    using G = GroupDefinition;
    using F = FieldDefinition;
    for (G& g : gaGroups) {
        if (g.Grpi < 0) continue;
        const QString name = QStringLiteral("Group '") + g.sFrameDesc.trimmed() + QLatin1Char('\'');
        logDirectly(g, name, "New Page/Groups beside eachother", &G::iGroupWidth, &G::iStoredGroupWidth,
                    nullptr);
        logDirectly(g, name, "GroupId", &G::Grpi, &G::iStoredGrpi, nullptr);
        logDirectly(g, name, "ParentGroup", &G::lParentGroup, &G::iStoredParentGroup, nullptr);
        logDirectly(g, name, "NextGroup", &G::lNextGroup, &G::iStoredNextGroup, nullptr);
        logDirectly(g, name, "ChildGroup", &G::lChildGroup, &G::iStoredChildGroup, nullptr);
        logDirectly(g, name, "PreviousGroup", &G::lPreviousGroup, &G::iStoredPreviousGroup, nullptr);
        logDirectly(g, name, "FirstField", &G::lFirstField, &G::iStoredFirstField, nullptr);
        logDirectly(g, name, "GroupLevel", &G::lGroupLevel, &G::iStoredGroupLevel, nullptr);
        logDirectly(g, name, "Checkboxes only", &G::bCheckBoxesOnly, &G::bStoredCheckBoxesOnly, nullptr);
    }
    int used = 0;
    int changed = 0;
    for (int i = 1; i <= giNrOfFields; ++i) {
        F& f = gaFields[size_t(i)];
        if (f.lFieldId < 0) continue;
        const QString name = QStringLiteral("Field '") + f.sFieldName + QLatin1Char('\'');
        logDirectly(f, name, "ParentField", &F::lParentField, &F::iStoredParentField, &f.bChanged308);
        logDirectly(f, name, "NextField", &F::lNextField, &F::iStoredNextField, &f.bChanged308);
        logDirectly(f, name, "ChildField", &F::lChildField, &F::iStoredChildField, &f.bChanged308);
        logDirectly(f, name, "GroupId", &F::Grpi, &F::iStoredGrpi, &f.bChanged308);
        logDirectly(f, name, "FollowUp", &F::bFollowUp, &F::bStoredFollowUp, &f.bChanged308);
        logDirectly(f, name, "omod", &F::nOmod, &F::iStoredOmod, &f.bChanged301);
        logDirectly(f, name, "FieldXPosition", &F::iFieldXPos, &F::iStoredFieldXPos, &f.bChanged301);
        logDirectly(f, name, "FieldYPosition", &F::iFieldYPos, &F::iStoredFieldYPos, &f.bChanged301);
        logDirectly(f, name, "LabelXPosition", &F::nLabelXPos, &F::iStoredLabelXPos, &f.bChanged308);
        logDirectly(f, name, "FieldEndPosition", &F::nFieldEndPos, &F::iStoredFieldEndPos, &f.bChanged308);
        logDirectly(f, name, "ColumnId", &F::iColumnId, &F::iStoredColumnId, &f.bChanged308);
        if (f.lFieldId == 0) continue;
        ++used;
        if (f.bChanged301 || f.bChanged308) ++changed;
    }
    if (changed * 5 <= used * 4) return;
    for (int i = 1; i <= giNrOfFields; ++i) gaFields[size_t(i)].nOmod = 0;
    direct.rebuild();
    for (int i = 1; i <= giNrOfFields; ++i) {
        F& f = gaFields[size_t(i)];
        if (f.lFieldId > 0) f.bChanged301 = f.bChanged308 = f.bChanged = true;
    }
    for (G& g : gaGroups)
        if (g.Grpi > 0 && g.lFirstField > 0) g.bChanged = true;
}

// What a rebuild leaves in the records: every link, number and mark of the groups and fields.
std::vector<int> linksOf(const std::function<void()>& rebuild) {
    rebuild();
    std::vector<int> links;
    for (const GroupDefinition& g : gaGroups)
        links.insert(links.end(),
                     {g.Grpi, g.lParentGroup, g.lPreviousGroup, g.lNextGroup, g.lChildGroup, g.lFirstField,
                      g.lAlignmentGroupId, g.lGroupLevel, g.bVirtualGroup, g.bCheckBoxesOnly});
    for (const FieldDefinition& f : gaFields)
        links.insert(links.end(),
                     {f.Grpi, f.nOmod, f.lNextField, f.lChildField, f.lParentField, f.bFollowUp});
    return links;
}

void BM_RebuildPointers(benchmark::State& state) {
    DesignTree tree;
    gPTR_Bindings().designTree = &tree;
    buildForm(tree);
    for (auto _ : state) gPTR_RebuildPointers();
    DirectRebuild direct(tree);
    if (linksOf([] { gPTR_RebuildPointers(); }) != linksOf([&] { direct.rebuild(); })) {
        state.SkipWithError("the floor's links differ from the rebuild's");
        gPTR_ResetState();
        return;
    }
    bench::report(state, bench::interleaved(
                             9, [] { gPTR_RebuildPointers(); }, [&] { direct.rebuild(); }));
    gPTR_ResetState();
}
BENCHMARK(BM_RebuildPointers)->Unit(benchmark::kMillisecond);

void BM_UpdateStructure(benchmark::State& state) {
    DesignTree tree;
    gPTR_Bindings().designTree = &tree;
    buildForm(tree);
    gPTR_RebuildPointers();
    for (auto _ : state) benchmark::DoNotOptimize(gPTR_UpdateStructure());
    DirectRebuild direct(tree);
    bench::report(state, bench::interleaved(
                             9, [] { benchmark::DoNotOptimize(gPTR_UpdateStructure()); },
                             [&] { updateDirectly(direct); }));
    gPTR_ResetState();
}
BENCHMARK(BM_UpdateStructure)->Unit(benchmark::kMillisecond);

}  // namespace
