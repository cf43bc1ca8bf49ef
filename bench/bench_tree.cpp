#include <benchmark/benchmark.h>

#include <QHash>
#include <QStandardItemModel>
#include <QString>
#include <memory>
#include <vector>

#include "BenchForm.h"
#include "core/DesignTree.h"
#include "editor/DesignTreeModel.h"

// A form of the size the editor meets at its largest: 100 groups of 20 fields under the root. The
// floors: the same nodes (key, text, icon, parent and children) kept directly in a vector with a hash
// of their keys; with the model, the same rows put into Qt's own item model; the look-up, the same
// keys found in such a hash.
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

struct DirectNode {
    QString key;
    QString text;
    QString icon;
    int parent = -1;
    std::vector<int> children;
};

struct DirectTree {
    std::vector<DirectNode> nodes;
    QHash<QString, int> byKey;
    int add(int parent, const QString& key, const QString& text, const QString& icon) {
        const int index = int(nodes.size());
        nodes.push_back({key, text, icon, parent, {}});
        if (parent >= 0) nodes[size_t(parent)].children.push_back(index);
        byKey.insert(key, index);
        return index;
    }
};

void buildDirect(DirectTree& tree) {
    const int root = tree.add(-1, "g_0", "form", "session");
    int field = 0;
    for (int g = 1; g <= groups; ++g) {
        const int group = tree.add(root, "g_" + QString::number(g), "group", "group");
        for (int f = 0; f < fieldsPerGroup; ++f) {
            ++field;
            tree.add(group, "f_" + QString::number(field), "field", "tablefield");
        }
    }
}

void buildStandardModel(QStandardItemModel& model) {
    auto* root = new QStandardItem(QStringLiteral("form"));
    root->setData(QStringLiteral("g_0"));
    int field = 0;
    for (int g = 1; g <= groups; ++g) {
        auto* group = new QStandardItem(QStringLiteral("group"));
        group->setData("g_" + QString::number(g));
        QList<QStandardItem*> rows;
        for (int f = 0; f < fieldsPerGroup; ++f) {
            auto* item = new QStandardItem(QStringLiteral("field"));
            item->setData("f_" + QString::number(++field));
            rows << item;
        }
        group->appendRows(rows);
        root->appendRow(group);
    }
    model.appendRow(root);
}

void buildTree() {
    DesignTree tree;
    buildForm(tree);
    benchmark::DoNotOptimize(tree.count());
}

void buildDirectTree() {
    DirectTree tree;
    buildDirect(tree);
    benchmark::DoNotOptimize(tree.nodes.size());
}

void BM_BuildTree(benchmark::State& state) {
    for (auto _ : state) buildTree();
    bench::report(state, bench::interleaved(9, buildTree, buildDirectTree));
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMicrosecond);

// The same with the item model listening, as in the editor's window.
void buildTreeWithModel() {
    DesignTree tree;
    DesignTreeModel model(tree);
    buildForm(tree);
    benchmark::DoNotOptimize(model.rowCount());
}

void BM_BuildTreeWithModel(benchmark::State& state) {
    for (auto _ : state) buildTreeWithModel();
    bench::report(state, bench::interleaved(9, buildTreeWithModel, [] {
                      QStandardItemModel model;
                      buildStandardModel(model);
                      benchmark::DoNotOptimize(model.rowCount());
                  }));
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
    DirectTree direct;
    buildDirect(direct);
    // A round of look-ups is short: each timed round looks every key up a hundred times.
    bench::report(state, bench::interleaved(
                             9,
                             [&] {
                                 for (int i = 0; i < 100; ++i)
                                     for (const QString& key : keys) benchmark::DoNotOptimize(tree.find(key));
                             },
                             [&] {
                                 for (int i = 0; i < 100; ++i)
                                     for (const QString& key : keys)
                                         benchmark::DoNotOptimize(direct.byKey.constFind(key));
                             }));
}
BENCHMARK(BM_LookUpByKey);

}  // namespace
