#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "BenchForm.h"
#include "clipboard/mod_Clipboard.h"
#include "clipboard/mod_Clipboard_Paste.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "core/DesignTree.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "editor/frm_Calvoro.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "layout/mod_Alignment.h"
#include "platform/Services.h"
#include "properties/mod_Validation_Placement.h"
#include "server/mod_ZarnInterface.h"

// Copy, delete and paste of a subtree in the main window, shown, as the Edit commands run them: a
// group of n fields is copied, deleted, and pasted back under the form root, round after round, in
// the bench form of two such groups. Each figure includes the painting of what the window shows
// afterwards. The floor beside it does the same record work with no window (the same copy, the
// same records released, the same paste with its nodes put straight into a design tree that no view
// follows) and shows the same rows in Qt's own item model and view, in one step each.
// The same with the group's fields made chains of follow-ups, each field under the one before it.
// And a copy of one field whose label description is made 60 Mi characters long, pasted into its
// group: the paste reads it whole (and takes it or refuses it); its floor is Qt's XML reader over the
// same text.
namespace {

constexpr int kRounds = 3;

// The copied group holds its fields in a row, or as chains of follow-ups, each field under the one
// before it (as deep as a chain the store accepts can be).
enum class Shape { Fields, Chains };
constexpr int kChainLength = 50;

// The bench form, with the second group's fields as they come or made chains of follow-ups.
const QString& database(int fields, Shape shape) {
    static std::map<std::pair<int, Shape>, std::unique_ptr<bench::FormDatabase>> databases;
    auto& db = databases[{fields, shape}];
    if (!db) {
        db = std::make_unique<bench::FormDatabase>(bench::FormSize{2, fields});
        if (shape == Shape::Chains) {
            devserver::Store store(db->path());
            // Order numbers are sequ * step; the second group's fields are sequ n + 1 .. 2n, and k
            // counts them from 0.
            const int step = 2 * fields * 10 <= 32000 ? 10 : 1;
            const QString k = QStringLiteral("(sequ - %1)").arg(fields + 1);
            const QString top = QStringLiteral("(%1 % %2 = 0)").arg(k).arg(kChainLength);
            const QString last =
                QStringLiteral("(%1 % %2 = %2 - 1 OR sequ = %3)").arg(k).arg(kChainLength).arg(2 * fields);
            store.execScript(
                QStringLiteral("UPDATE qxlmd308 SET "
                               "pare = CASE WHEN %1 THEN 0 ELSE (sequ - 1) * %4 END, "
                               "chld = CASE WHEN %2 THEN 0 ELSE (sequ + 1) * %4 END, "
                               "next = CASE WHEN %1 AND sequ + %5 <= %6 THEN (sequ + %5) * %4 ELSE 0 END "
                               "WHERE cfrm = '1900m0001' AND sequ > %3")
                    .arg(top, last)
                    .arg(fields)
                    .arg(step)
                    .arg(kChainLength)
                    .arg(2 * fields));
        }
    }
    return db->path();
}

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
    platform::install(std::make_unique<bench::InProcessServers>(path));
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

// The form root's last child: the group the rounds copy, delete and paste back.
DesignNode subject(const DesignTree& tree) {
    return tree.lastChild(tree.find(QStringLiteral("g_0")));
}

struct Figures {
    double copy = 0, remove = 0, paste = 0;
    int nodes = 0;
};

// Rounds of copy, delete and paste of the root's last child, which the paste puts back there: the
// node is selected for the copy and the delete, the root for the paste, as a user selects them.
template <class Copy, class Remove, class Paste>
Figures rounds(DesignTree& tree, const char* who, Copy copy, Remove remove, Paste paste) {
    Figures figures;
    std::vector<double> copies, removes, pastes;
    for (int r = 0; r <= kRounds; ++r) {
        const DesignNode node = subject(tree);
        const int before = tree.count();
        tree.setSelected(node);
        QApplication::processEvents();
        const double copyMs = timed([&] { copy(node); });
        const double removeMs = timed([&] { remove(node); });
        figures.nodes = before - tree.count();
        tree.setSelected(tree.find(QStringLiteral("g_0")));
        QApplication::processEvents();
        const double pasteMs = timed(paste);
        if (tree.count() != before) qFatal("%s ends with %d nodes of %d", who, tree.count(), before);
        if (r == 0) continue;  // the first round warms the caches
        copies.push_back(copyMs);
        removes.push_back(removeMs);
        pastes.push_back(pasteMs);
    }
    figures.copy = median(copies);
    figures.remove = median(removes);
    figures.paste = median(pastes);
    return figures;
}

// The rounds through the window's own Edit commands.
Figures windowRounds(const QString& path) {
    resetAll();
    Figures figures;
    {
        frm_Calvoro window;
        openWindow(window, path);
        figures = rounds(
            window.tree(), "the window", [&](DesignNode) { window.mnuECopy_Click(); },
            [&](DesignNode) { window.mnuEDelete_Click(); }, [&] { window.mnuEPaste_Click(); });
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
    // The same placement check as the window's: one alignment over the tree.
    bool mbPastedPlacementFits(QString&) override {
        gALIGN_AlignForm(tree_);
        return gVAL_lFieldBeyondLastColumn() == 0;
    }
    void mRemovePastedNodes(const QString& key) override { tree_.remove(tree_.find(key)); }

  private:
    static int fieldOf(int omod) { return gCALV_vFieldIndexOfOmod(omod).value_or(0); }
    void addGroup(DesignNode parent, int g) {
        const GroupDefinition& group = gaGroups[size_t(g)];
        const DesignNode node =
            tree_.add(parent, TreeRelation::Child, QStringLiteral("g_%1").arg(g), group.sFrameDesc, "group")
                .node;
        for (int c = group.lChildGroup; c > 0; c = gaGroups[size_t(c - 1)].lNextGroup) addGroup(node, c - 1);
        for (int f = fieldOf(group.lFirstField); f > 0; f = fieldOf(gaFields[size_t(f)].lNextField))
            addField(node, f);
    }
    void addField(DesignNode parent, int f) {
        // A chain walked in a loop: each follow-up under the field before it.
        for (; f > 0; f = fieldOf(gaFields[size_t(f)].lChildField)) {
            const FieldDefinition& field = gaFields[size_t(f)];
            parent = tree_
                         .add(parent, TreeRelation::Child, QStringLiteral("f_%1").arg(f),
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
        made.insert(n, to.add(made.value(from.parent(n)), TreeRelation::Child, from.key(n), from.text(n),
                              from.image(n))
                           .node);
}

// The records of a node and everything below it released, children first, the fields together.
void gatherSubtree(const DesignTree& tree, DesignNode node, std::vector<int32_t>& fields) {
    for (int c = 0; c < tree.childCount(node); ++c) gatherSubtree(tree, tree.child(node, c), fields);
    const QString key = tree.key(node);
    if (gCALV_bIsGroupKey(key))
        gCALV_ReleaseRecord(QStringLiteral("group"), gCALV_lIndexOfKey(key));
    else
        fields.push_back(gCALV_lIndexOfKey(key));
}
void releaseSubtree(const DesignTree& tree, DesignNode node) {
    std::vector<int32_t> fields;
    gatherSubtree(tree, node, fields);
    gCALV_ReleaseFieldRecords(fields);
}

// The same rounds on the records alone: the window is loaded as above, but hidden, and the rounds
// run on a copy of its tree that no view follows.
Figures recordRounds(const QString& path) {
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
        target.at = tree.find(QStringLiteral("g_0"));
        figures = rounds(
            tree, "the floor", [&](DesignNode node) { gCLIP_CopyStructure(tree.key(node), true); },
            [&](DesignNode node) {
                releaseSubtree(tree, node);
                tree.remove(node);
            },
            [&] { gCLIP_PasteStructure(target); });
        gPTR_Bindings().designTree = &window.tree();
    }
    resetAll();
    return figures;
}

// Showing and hiding the same rows in Qt's own model and view, each in one step: a view of the rest
// of the form (the other group expanded), the subtree's rows added as one row with its children
// (each chain's fields one below the other) and its nodes with children expanded, then taken away
// again.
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
        for (int i = 0; i < otherRows; ++i)
            other->appendRow(new QStandardItem(QStringLiteral("field %1").arg(i)));
        root->appendRow(other);
        model.appendRow(root);
        view.setUniformRowHeights(true);
        view.setModel(&model);
        view.expandAll();
        view.resize(640, 480);
        view.show();
        QApplication::processEvents();
        const double add = timed([&] {
            auto* top = new QStandardItem(QStringLiteral("pasted"));
            std::vector<QStandardItem*> expanded{top};
            QStandardItem* chainTop = nullptr;
            for (int i = 0; i < subtreeRows; ++i) {
                auto* item = new QStandardItem(QStringLiteral("field %1").arg(i));
                if (shape == Shape::Chains && i % kChainLength != 0) {
                    chainTop->appendRow(item);
                    expanded.push_back(chainTop);
                } else {
                    top->appendRow(item);
                }
                if (shape == Shape::Chains) chainTop = item;
            }
            root->appendRow(top);
            for (QStandardItem* item : expanded) view.setExpanded(item->index(), true);
        });
        const double remove = timed([&] { root->removeRow(root->rowCount() - 1); });
        if (r == 0) continue;
        adds.push_back(add);
        removes.push_back(remove);
    }
    return {median(adds), median(removes)};
}

// A field's copy with its label description made `length` characters long, stamped anew.
QString withLongLabel(QString text, qsizetype length) {
    const QString open = mCLIP_OpenTag(u"slabeldescso");
    const qsizetype from = text.indexOf(open) + open.size();
    text.replace(from, text.indexOf(mCLIP_CloseTag(u"slabeldescso")) - from,
                 QString(length, QLatin1Char('x')));
    const QString stamp = mCLIP_OpenTag(u"cvr_id");
    const qsizetype at = text.indexOf(stamp) + stamp.size();
    text.replace(at, text.indexOf(mCLIP_CloseTag(u"cvr_id")) - at,
                 mCLIP_NumberText(mCLIP_ExpectedCheckValue(text).value_or(0)));
    return text;
}

void BM_LongLabel(benchmark::State& state) {
    const qsizetype length = qsizetype(60) * 1024 * 1024;
    const QString& path = database(500, Shape::Fields);
    for (auto _ : state) {
        resetAll();
        std::vector<double> pastes, reads;
        bool accepted = false;
        {
            frm_Calvoro window;
            openWindow(window, path);
            DesignTree& tree = window.tree();
            const DesignNode group = subject(tree);
            tree.setSelected(tree.firstChild(group));
            window.mnuECopy_Click();
            const QString text = withLongLabel(platform::clipboard().text(), length);
            platform::clipboard().setText(text);
            const int before = tree.count();
            for (int r = 0; r < kRounds; ++r) {
                tree.setSelected(group);
                QApplication::processEvents();
                pastes.push_back(timed([&] { window.mnuEPaste_Click(); }));
                // A paste that takes it is undone, so that each round starts from the same form.
                accepted = tree.count() != before;
                if (accepted) {
                    tree.setSelected(tree.lastChild(group));
                    window.mnuEDelete_Click();
                }
                reads.push_back(timed([&] {
                    QXmlStreamReader xml(text);
                    qsizetype chars = 0;
                    while (!xml.atEnd())
                        if (xml.readNext() == QXmlStreamReader::Characters) chars += xml.text().size();
                    benchmark::DoNotOptimize(chars);
                }));
            }
        }
        resetAll();
        std::vector<double> ratios;
        for (size_t r = 0; r < pastes.size(); ++r) ratios.push_back(pastes[r] / reads[r]);
        state.SetIterationTime(median(pastes) / 1000.0);
        state.counters["figure_ms"] = median(pastes);
        state.counters["floor_ms"] = median(reads);
        state.counters["x_floor"] = median(ratios);
        state.counters["pasted"] = accepted;
    }
}
BENCHMARK(BM_LongLabel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Subtree(benchmark::State& state) {
    const int fields = int(state.range(0));
    const Shape shape = state.range(1) == 0 ? Shape::Fields : Shape::Chains;
    const QString& path = database(fields, shape);
    // The window's rounds, the records' and the view's take turns; each ratio is taken turn by turn.
    constexpr int kTurns = 3;
    for (auto _ : state) {
        std::vector<double> pastes, pasteFloors, copies, copyFloors, removes, removeFloors;
        std::vector<double> pasteRatios, copyRatios, removeRatios;
        int nodes = 0;
        for (int turn = 0; turn < kTurns; ++turn) {
            const Figures window = windowRounds(path);
            const Figures records = recordRounds(path);
            const ViewFloor view = viewRounds(fields, window.nodes - 1, shape);
            nodes = window.nodes;
            pastes.push_back(window.paste);
            pasteFloors.push_back(records.paste + view.add);
            copies.push_back(window.copy);
            copyFloors.push_back(records.copy);
            removes.push_back(window.remove);
            removeFloors.push_back(records.remove + view.remove);
            pasteRatios.push_back(pastes.back() / pasteFloors.back());
            copyRatios.push_back(copies.back() / copyFloors.back());
            removeRatios.push_back(removes.back() / removeFloors.back());
        }
        state.SetIterationTime(median(pastes) / 1000.0);
        state.counters["nodes"] = nodes;
        // The paste is the line's figure; the copy and the delete stand beside it.
        state.counters["figure_ms"] = median(pastes);
        state.counters["floor_ms"] = median(pasteFloors);
        state.counters["x_floor"] = median(pasteRatios);
        state.counters["copy_ms"] = median(copies);
        state.counters["copy_floor_ms"] = median(copyFloors);
        state.counters["x_copy_floor"] = median(copyRatios);
        state.counters["delete_ms"] = median(removes);
        state.counters["delete_floor_ms"] = median(removeFloors);
        state.counters["x_delete_floor"] = median(removeRatios);
    }
}
BENCHMARK(BM_Subtree)
    ->ArgNames({"fields", "chains"})
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
