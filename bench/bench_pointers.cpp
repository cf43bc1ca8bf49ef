#include <benchmark/benchmark.h>

#include "core/DesignTree.h"
#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Pointers.h"

// The link rebuild runs before every alignment, preview, save and paste; the structure update before
// every save. A form of 2,000 fields in 100 groups, each group holding a sub-group between its fields
// so that every rebuild makes virtual groups again.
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

void BM_RebuildPointers(benchmark::State& state) {
    DesignTree tree;
    gPTR_Bindings().designTree = &tree;
    buildForm(tree);
    for (auto _ : state) gPTR_RebuildPointers();
    gPTR_ResetState();
}
BENCHMARK(BM_RebuildPointers)->Unit(benchmark::kMillisecond);

void BM_UpdateStructure(benchmark::State& state) {
    DesignTree tree;
    gPTR_Bindings().designTree = &tree;
    buildForm(tree);
    gPTR_RebuildPointers();
    for (auto _ : state) benchmark::DoNotOptimize(gPTR_UpdateStructure());
    gPTR_ResetState();
}
BENCHMARK(BM_UpdateStructure)->Unit(benchmark::kMillisecond);

}  // namespace

