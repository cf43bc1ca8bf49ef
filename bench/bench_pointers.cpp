#include <benchmark/benchmark.h>

#include "BenchForm.h"
#include "core/DesignTree.h"
#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Pointers.h"

// The link rebuild runs before every alignment, preview, save and paste; the structure update before
// every save. A form of 2,000 fields in 100 groups, each group holding a sub-group between its fields
// so that every rebuild makes virtual groups again. The floor: one walk over the same tree that writes
// the same links (parent, previous, next and first child of every group, group, next and first field
// of every field) into the records directly.
namespace {

constexpr int kGroups = 100;
constexpr int kFieldsPerGroup = 20;

void buildForm(DesignTree& tree) {
    gGLOB_InitGlobalArrays();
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

int16_t groupOfKey(const QString& key) {
    return int16_t(QStringView(key).mid(2).toInt() + 1);
}

// The links below one group node, written as the walk meets its children.
void linkDirectly(const DesignTree& tree, DesignNode node, int16_t grpi) {
    GroupDefinition& group = gaGroups[size_t(grpi - 1)];
    int16_t previousGroup = 0;
    FieldDefinition* previousField = nullptr;
    group.lChildGroup = 0;
    group.lFirstField = 0;
    for (int i = 0; i < tree.childCount(node); ++i) {
        const DesignNode child = tree.child(node, i);
        const QString& key = tree.key(child);
        if (key.startsWith(QLatin1Char('g'))) {
            const int16_t sub = groupOfKey(key);
            GroupDefinition& subGroup = gaGroups[size_t(sub - 1)];
            subGroup.lParentGroup = grpi;
            subGroup.lPreviousGroup = previousGroup;
            subGroup.lNextGroup = 0;
            if (previousGroup) gaGroups[size_t(previousGroup - 1)].lNextGroup = sub;
            else group.lChildGroup = sub;
            previousGroup = sub;
            linkDirectly(tree, child, sub);
            continue;
        }
        FieldDefinition& field = gaFields[size_t(QStringView(key).mid(2).toInt())];
        field.Grpi = grpi;
        field.lParentField = 0;
        field.lNextField = 0;
        field.lChildField = 0;
        if (previousField) previousField->lNextField = field.nOmod;
        else group.lFirstField = field.nOmod;
        previousField = &field;
    }
}

void BM_RebuildPointers(benchmark::State& state) {
    DesignTree tree;
    gPTR_Bindings().designTree = &tree;
    buildForm(tree);
    for (auto _ : state) gPTR_RebuildPointers();
    bench::report(state, bench::interleaved(
                             9, [] { gPTR_RebuildPointers(); },
                             [&] { linkDirectly(tree, tree.firstTopNode(), 1); }));
    gPTR_ResetState();
}
BENCHMARK(BM_RebuildPointers)->Unit(benchmark::kMillisecond);

void BM_UpdateStructure(benchmark::State& state) {
    DesignTree tree;
    gPTR_Bindings().designTree = &tree;
    buildForm(tree);
    gPTR_RebuildPointers();
    for (auto _ : state) benchmark::DoNotOptimize(gPTR_UpdateStructure());
    // Its floor: the same walk, the links of the whole structure written once more.
    bench::report(state, bench::interleaved(
                             9, [] { benchmark::DoNotOptimize(gPTR_UpdateStructure()); },
                             [&] { linkDirectly(tree, tree.firstTopNode(), 1); }));
    gPTR_ResetState();
}
BENCHMARK(BM_UpdateStructure)->Unit(benchmark::kMillisecond);

}  // namespace

