#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "BenchForm.h"
#include "clipboard/mod_Clipboard.h"
#include "clipboard/mod_Clipboard_Paste.h"
#include "core/DesignTree.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "editor/frm_Calvoro.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/Services.h"
#include "server/mod_ZarnInterface.h"

// Copy, delete and paste of a subtree in the main window, shown, as the Edit commands run them: a
// group of n fields is copied, deleted, and pasted back under the form root, round after round, in
// the bench form of two such groups. Each figure includes the painting of what the window shows
// afterwards. The floor beside it does the same record work with no window (the same copy, the
// same records released, the same paste with its nodes put straight into a design tree that no view
// follows) and shows the same rows in Qt's own item model and view, in one step each.
// A follow-up chain (a field with n follow-ups, each under the one before) and a field with a long
// label description are pasted the same way.
namespace {

constexpr int kRounds = 3;

enum class Shape { Group, Chain };

// The bench form, with the two groups as they come, or with the second group's fields made one
// follow-up chain under its first field.
const QString& database(int fields, Shape shape) {
    static std::map<std::pair<int, Shape>, std::unique_ptr<bench::FormDatabase>> databases;
    auto& db = databases[{fields, shape}];
    if (!db) {
        db = std::make_unique<bench::FormDatabase>(bench::FormSize{2, fields});
        if (shape == Shape::Chain) {
            devserver::Store store(db->path());
            // Order numbers are n.s * step; the second group's fields are sequ n+1 .. 2n.
            const int step = 2 * fields * 10 <= 32000 ? 10 : 1;
            store.execScript(QStringLiteral("UPDATE qxlmd308 SET pare = CASE WHEN sequ = %1 THEN 0 ELSE (sequ - 1) * %3 END, "
                                            "chld = CASE WHEN sequ = %2 THEN 0 ELSE (sequ + 1) * %3 END, next = 0 "
                                            "WHERE cfrm = '1900m0001' AND sequ >= %1")
                                 .arg(fields + 1)
                                 .arg(2 * fields)
                                 .arg(step));
        }
    }
    return db->path();
}

class ServerFactory : public platform::AutomationFactory {
  public:
    explicit ServerFactory(QString database) : database_(std::move(database)) {}
    std::unique_ptr<platform::AutomationObject> create(const QString&) override {
        return std::make_unique<devserver::InProcessAutomation>(database_, devserver::ServerOptions{});
    }

  private:
    QString database_;
};

// Questions (the delete's) are answered Yes, boxes OK.
void answerYes() {
    gGLOB_SetMessageHandler([](int kind, int, int, const QString&, const QString&, const QString&) {
        return kind == 0 ? int(platform::Yes) : int(platform::Ok);
    });
}

void openWindow(frm_Calvoro& window, const QString& path) {
    static QTemporaryDir config;
    bench::installSilentPlatform(config.path());
    answerYes();
    platform::install(std::make_unique<ServerFactory>(path));
    gZINT_SetCommandLine(bench::kFormLine);
    window.Form_Load();
    window.show();
    QApplication::processEvents();
}

void resetAll() {
    gZINT_ResetState();
    gCVR_ResetWindowState();
    gGLOB_ResetCoreState();
    gCLIP_ResetState();
}

double timed(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();  // the painting of what is shown
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The form root's last child: the group the rounds copy, delete and paste back, or the chain's top
// field under it.
DesignNode subject(const DesignTree& tree, Shape shape) {
    const DesignNode group = tree.lastChild(tree.find(QStringLiteral("g_0")));
    return shape == Shape::Group ? group : tree.firstChild(group);
}

struct Figures {
    double copy = 0, remove = 0, paste = 0;
    int nodes = 0;
};

// Rounds of copy, delete and paste through the window's own commands: the group goes back under the
// root, the chain's top field under its group.
Figures windowRounds(const QString& path, Shape shape) {
    resetAll();
    Figures figures;
    {
        frm_Calvoro window;
        openWindow(window, path);
        DesignTree& tree = window.tree();
        std::vector<double> copies, removes, pastes;
        for (int r = 0; r <= kRounds; ++r) {
            const DesignNode node = subject(tree, shape);
            const DesignNode target = shape == Shape::Group ? tree.find(QStringLiteral("g_0")) : tree.parent(node);
            const int before = tree.count();
            tree.setSelected(node);
            QApplication::processEvents();
            const double copy = timed([&] { window.mnuECopy_Click(); });
            const double remove = timed([&] { window.mnuEDelete_Click(); });
            figures.nodes = before - tree.count();
            tree.setSelected(target);
            QApplication::processEvents();
            const double paste = timed([&] { window.mnuEPaste_Click(); });
            if (tree.count() != before) qFatal("the window ends with %d nodes of %d", tree.count(), before);
            if (r == 0) continue;  // the first round warms the caches
            copies.push_back(copy);
            removes.push_back(remove);
            pastes.push_back(paste);
        }
        figures.copy = median(copies);
        figures.remove = median(removes);
        figures.paste = median(pastes);
    }
    resetAll();
    return figures;
}

// The records' own nodes, put straight into a tree no view follows: the floor's paste target.
class DirectNodes : public ClipboardPasteTarget {
  public:
    explicit DirectNodes(DesignTree& tree) : tree_(tree) {}
    DesignNode at;  // where the pasted top node goes: as the last child of this node
    bool mbFieldPasteAllowed() override { return true; }
    int miPastedGroupLevel() override { return 1; }
    void mPasteGroups(int index) override { addGroup(at, index); }
    void mPasteFields(int index) override { addField(at, index); }

  private:
    static int fieldOf(int omod) { return gCALV_vFieldIndexOfOmod(omod).value_or(0); }
    void addGroup(DesignNode parent, int g) {
        const GroupDefinition& group = gaGroups[size_t(g)];
        const DesignNode node =
            tree_.add(parent, TreeRelation::Child, QStringLiteral("g_%1").arg(g), group.sFrameDesc, "group").node;
        for (int c = group.lChildGroup; c > 0; c = gaGroups[size_t(c - 1)].lNextGroup) addGroup(node, c - 1);
        for (int f = fieldOf(group.lFirstField); f > 0; f = fieldOf(gaFields[size_t(f)].lNextField)) addField(node, f);
    }
    void addField(DesignNode parent, int f) {
        // A chain walked in a loop: each follow-up under the field before it.
        for (; f > 0; f = fieldOf(gaFields[size_t(f)].lChildField)) {
            const FieldDefinition& field = gaFields[size_t(f)];
            parent = tree_.add(parent, TreeRelation::Child, QStringLiteral("f_%1").arg(f),
                               field.sFieldName + QLatin1Char(' ') + field.sLabelDescSO, "tablefield")
                         .node;
        }
    }
    DesignTree& tree_;
};

// A window's tree copied node for node into one that no view follows.
void copyTree(const DesignTree& from, DesignTree& to) {
    QHash<DesignNode, DesignNode> made;
    for (const DesignNode n : from.nodesInDisplayOrder())
        made.insert(n, to.add(made.value(from.parent(n)), TreeRelation::Child, from.key(n), from.text(n), from.image(n)).node);
}

// The records of a node and everything below it released, children first, as the delete does.
void releaseSubtree(const DesignTree& tree, DesignNode node) {
    for (int c = 0; c < tree.childCount(node); ++c) releaseSubtree(tree, tree.child(node, c));
    const QString key = tree.key(node);
    gCALV_ReleaseRecord(gCALV_bIsGroupKey(key) ? QStringLiteral("group") : QStringLiteral("field"),
                        gCALV_lIndexOfKey(key));
}

// The same rounds on the records alone: the window is loaded as above, but hidden, and the rounds
// run on a copy of its tree that no view follows.
Figures recordRounds(const QString& path, Shape shape) {
    resetAll();
    Figures figures;
    {
        frm_Calvoro window;
        openWindow(window, path);
        window.hide();
        QApplication::processEvents();
        DesignTree tree;
        copyTree(window.tree(), tree);
        gPTR_Bindings().designTree = &tree;
        DirectNodes target(tree);
        std::vector<double> copies, removes, pastes;
        for (int r = 0; r <= kRounds; ++r) {
            const DesignNode node = subject(tree, shape);
            target.at = shape == Shape::Group ? tree.find(QStringLiteral("g_0")) : tree.parent(node);
            const int before = tree.count();
            const double copy = timed([&] { gCLIP_CopyStructure(tree.key(node), true); });
            const double remove = timed([&] {
                releaseSubtree(tree, node);
                tree.remove(node);
            });
            const double paste = timed([&] { gCLIP_PasteStructure(target); });
            if (tree.count() != before) qFatal("the floor ends with %d nodes of %d", tree.count(), before);
            if (r == 0) continue;
            copies.push_back(copy);
            removes.push_back(remove);
            pastes.push_back(paste);
        }
        figures.copy = median(copies);
        figures.remove = median(removes);
        figures.paste = median(pastes);
        gPTR_Bindings().designTree = &window.tree();
    }
    resetAll();
    return figures;
}

// Showing and hiding the same rows in Qt's own model and view, each in one step: a view of the rest
// of the form (the other group expanded), the subtree's rows added as one row with its children and
// expanded down to its deepest row, then taken away again.
struct ViewFloor {
    double add = 0, remove = 0;
};
ViewFloor viewRounds(int otherRows, int subtreeRows, Shape shape) {
    std::vector<double> adds, removes;
    for (int r = 0; r <= kRounds; ++r) {
        QTreeView view;
        QStandardItemModel model;
        auto* root = new QStandardItem(QStringLiteral("form"));
        auto* other = new QStandardItem(QStringLiteral("group"));
        for (int i = 0; i < otherRows; ++i) other->appendRow(new QStandardItem(QStringLiteral("field %1").arg(i)));
        root->appendRow(other);
        model.appendRow(root);
        view.setUniformRowHeights(true);
        view.setModel(&model);
        view.expandAll();
        view.resize(640, 480);
        view.show();
        QApplication::processEvents();
        std::vector<QStandardItem*> expandedRows;
        const double add = timed([&] {
            auto* top = new QStandardItem(QStringLiteral("pasted"));
            if (shape == Shape::Group) {
                QList<QStandardItem*> rows;
                for (int i = 0; i < subtreeRows; ++i) rows << new QStandardItem(QStringLiteral("field %1").arg(i));
                top->appendRows(rows);
                expandedRows.push_back(top);
            } else {
                QStandardItem* at = top;
                for (int i = 0; i < subtreeRows; ++i) {
                    auto* next = new QStandardItem(QStringLiteral("field %1").arg(i));
                    at->appendRow(next);
                    expandedRows.push_back(at);
                    at = next;
                }
            }
            root->appendRow(top);
            for (QStandardItem* item : expandedRows) view.setExpanded(item->index(), true);
        });
        const double remove = timed([&] { root->removeRow(root->rowCount() - 1); });
        if (r == 0) continue;
        adds.push_back(add);
        removes.push_back(remove);
    }
    return {median(adds), median(removes)};
}

void BM_Subtree(benchmark::State& state) {
    const int fields = int(state.range(0));
    const Shape shape = state.range(1) == 0 ? Shape::Group : Shape::Chain;
    const QString& path = database(fields, shape);
    for (auto _ : state) {
        const Figures window = windowRounds(path, shape);
        const Figures records = recordRounds(path, shape);
        const ViewFloor view = viewRounds(fields, window.nodes - 1, shape);
        state.SetIterationTime(window.paste / 1000.0);
        state.counters["nodes"] = window.nodes;
        state.counters["paste_ms"] = window.paste;
        state.counters["paste_floor_ms"] = records.paste + view.add;
        state.counters["copy_ms"] = window.copy;
        state.counters["copy_floor_ms"] = records.copy;
        state.counters["delete_ms"] = window.remove;
        state.counters["delete_floor_ms"] = records.remove + view.remove;
    }
}
BENCHMARK(BM_Subtree)
    ->ArgNames({"fields", "chain"})
    ->Args({100, 0})->Args({500, 0})
    ->Args({2000, 0})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
