#include <benchmark/benchmark.h>

#include <QString>
#include <memory>

#include "core/DesignTree.h"
#include "editor/DesignTreeModel.h"

// A form of the size the editor meets at its largest: 100 groups of 20 fields under the root.
namespace {

constexpr int groups = 100;
constexpr int fieldsPerGroup = 20;

void buildForm(DesignTree& tree) {
    const DesignNode root = tree.add({}, TreeRelation::Child, "g_0", "form", "session").node;
    int field = 0;
    for (int g = 1; g <= groups; ++g) {
        const DesignNode group =
            tree.add(root, TreeRelation::Child, "g_" + QString::number(g), "group", "group").node;
        for (int f = 0; f < fieldsPerGroup; ++f) {
            ++field;
            tree.add(group, TreeRelation::Child, "f_" + QString::number(field), "field", "tablefield");
        }
    }
}

void BM_BuildTree(benchmark::State& state) {
    for (auto _ : state) {
        DesignTree tree;
        buildForm(tree);
        benchmark::DoNotOptimize(tree.count());
    }
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMicrosecond);

// The same with the item model listening, as in the editor's window.
void BM_BuildTreeWithModel(benchmark::State& state) {
    for (auto _ : state) {
        DesignTree tree;
        DesignTreeModel model(tree);
        buildForm(tree);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_BuildTreeWithModel)->Unit(benchmark::kMicrosecond);

void BM_LookUpByKey(benchmark::State& state) {
    DesignTree tree;
    buildForm(tree);
    QStringList keys;
    for (int f = 1; f <= groups * fieldsPerGroup; f += 7) keys << "f_" + QString::number(f);
    for (auto _ : state) {
        for (const QString& key : keys) benchmark::DoNotOptimize(tree.find(key));
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_LookUpByKey);

}  // namespace

