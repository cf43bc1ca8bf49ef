#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "BenchForm.h"
#include "core/DesignTree.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Preview.h"
#include "engine/InProcessAutomation.h"
#include "layout/frm_Preview.h"
#include "layout/mod_Alignment.h"
#include "platform/Services.h"
#include "platform_qt/QtDialogs.h"
#include "server/mod_ZarnInterface.h"

// The preview of a form of 2,000 fields: 100 boxed groups of 20 fields under the root, every fifth
// group nested in the one before, with text boxes, check boxes, lists, option sets of three
// constants, multi-line texts and zoom buttons. Its model is built without widgets, then the window
// from it on the offscreen platform. The aim is the whole opening under 300 ms. The floor beside
// the window is the same number of widgets made and placed directly, without a model.
namespace {

constexpr int kGroups = 100;
constexpr int kFieldsPerGroup = 20;

class PreviewForm : public PreviewHost {
  public:
    PreviewForm() {
        gGLOB_ResetCoreState();
        gALIGN_ResetState();
        gaGroups.resize(1);
        gaGroups[0] = group(0, 0);
        gaFields.resize(1);
        gaFieldOrder.resize(1);
        gaDomains.resize(4);
        gaDomains[1].sDomain = "tsdom.text";
        gaDomains[1].lDataType = 6;
        gaDomains[2].sDomain = "tsdom.opts";
        gaDomains[2].lDataType = 7;
        gaDomains[2].nNrOfConstants = 3;
        gaDomains[2].asConstantDesc[1] = "Open";
        gaDomains[2].asConstantDesc[2] = "Closed";
        gaDomains[2].asConstantDesc[3] = "Blocked";
        gaDomains[3].sDomain = "tsdom.memo";
        gaDomains[3].lDataType = 10;
        giNrOfDomains = 3;
        const DesignNode root = tree.add({}, TreeRelation::Child, "g_0", "form").node;
        DesignNode parent = root;
        for (int g = 1; g <= kGroups; ++g) {
            const bool nested = g % 5 == 0;
            const int parentIndex = nested ? g - 1 : 0;
            gaGroups.push_back(group(g, parentIndex));
            ++gaGroups[std::size_t(parentIndex)].iNrOfSubGroups;
            parent =
                tree.add(nested ? parent : root, TreeRelation::Child, gaGroups.back().sNodeKey, "group").node;
            for (int f = 0; f < kFieldsPerGroup; ++f) addField(parent, g, f);
        }
        giNrOfFields = int16_t(gaFields.size() - 1);
        mALIGN_PlaceFields(tree);
    }

    const DesignTree& designTree() const override { return tree; }
    bool gbFieldIsPresent(int32_t lIndex, DesignNode, bool bSingleOcc) const override {
        const FieldDefinition& f = gaFields[std::size_t(lIndex)];
        return bSingleOcc ? f.bFieldInSingleOcc : f.bFieldInMultiOcc;
    }
    bool gbIsViewField(int32_t, DesignNode) const override { return false; }
    void SetFocusToNode(QString&) override {}
    void previewClosed() override {}

    DesignTree tree;

  private:
    static GroupDefinition group(int index, int parentIndex) {
        GroupDefinition g;
        g.Grpi = int16_t(index + 1);
        g.iGroupWidth = 1;
        g.lGroupLevel = int16_t(index == 0 ? 0 : gaGroups[std::size_t(parentIndex)].lGroupLevel + 1);
        g.lParentGroup = int16_t(index == 0 ? 0 : parentIndex + 1);
        g.lAlignmentGroupId = int16_t(-index);
        g.bShowGroupBox = index > 0;
        g.bGroupInSingleOcc = g.bGroupInMultiOcc = true;
        g.sFrameDesc = "Group " + QString::number(index);
        g.sNodeKey = "g_" + QString::number(index);
        return g;
    }

    void addField(DesignNode groupNode, int g, int n) {
        const int index = int(gaFields.size());
        FieldDefinition& f = gaFields.emplace_back();
        f.lFieldId = int16_t(index);
        f.nOmod = int16_t(index);
        f.Grpi = int16_t(g + 1);
        f.bFieldInSingleOcc = f.bFieldInMultiOcc = true;
        f.sLabelCode = "qzlab" + QString::number(index);
        f.sLabelDescSO = "Label of field " + QString::number(index);
        f.sLabelDescMO = "Field " + QString::number(index);
        f.iLabelLengthSO = 16;
        f.iLabelHeightSO = 1;
        f.iFieldLength = int16_t(4 + n % 20);
        f.sDomainPackage = "ts";
        static const int kControls[] = {0, 0, 1, 2, 3, 0, 6, 7, 0, 0};
        f.lControl = kControls[n % 10];
        const bool memo = n == 19;
        f.nDomainIndex = int16_t(memo ? 3 : (f.lControl == 2 || f.lControl == 3) ? 2 : 1);
        f.sDomainCode = gaDomains[std::size_t(f.nDomainIndex)].sDomain.mid(2);
        f.iFieldHeight = int16_t(memo ? 3 : 1);
        f.nZoomField = int16_t(n % 7 == 0 ? 2 : 0);
        f.sNodeKey = "f_" + QString::number(index);
        if (gaGroups[std::size_t(g)].lFirstField == 0) gaGroups[std::size_t(g)].lFirstField = f.nOmod;
        gaFieldOrder.push_back(FieldOrderEntry{f.nOmod, index, 0});
        tree.add(groupNode, TreeRelation::Child, f.sNodeKey, f.sNodeKey);
    }
};

PreviewForm& form() {
    static PreviewForm instance;
    return instance;
}

// Dialogs that show nothing, and one window opened and closed before the clock runs: the first
// window of a process also loads fonts and styles, which no later opening pays for.
void prepareWindows(PreviewForm& f) {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    platform::install(std::make_unique<platform::QtDialogs>());
    gGLOB_SetMessageHandler([](int, int, int, const QString&, const QString&, const QString&) { return 0; });
    auto* window = new frm_Preview(f);
    window->Form_Load();
    window->show();
    QCoreApplication::processEvents();
    delete window;
}

PreviewMetrics metrics() {
    return {15.0, 12, 1920 * 15, 1200 * 15};
}

QString deepCopy(const QString& text) {
    return QString(text.constData(), text.size());
}

// The model's floor: the same controls and frames, of the same kinds, texts, items and places, made
// directly into a layout of their own, every text made afresh.
void makeControlsDirectly(const PreviewLayout& built) {
    PreviewLayout layout;
    layout.frames.reserve(built.frames.size());
    for (const PreviewFrame& frame : built.frames) layout.frames.push_back(frame);
    layout.controls.reserve(built.controls.size());
    for (const PreviewControl& c : built.controls) {
        PreviewControl& made = layout.controls.emplace_back();
        made.kind = c.kind;
        made.number = c.number;
        made.container = c.container;
        made.rect = {c.rect.left, c.rect.top, c.rect.width, c.rect.height};
        made.text = deepCopy(c.text);
        for (const QString& item : c.items) made.items << deepCopy(item);
        made.itemData = QList<int32_t>(c.itemData.cbegin(), c.itemData.cend());
        made.visible = c.visible;
        made.tag = c.tag.isEmpty() ? QString() : QString::number(c.tag.toInt());
    }
    benchmark::DoNotOptimize(layout.controls.data());
}

void BM_PreviewModel(benchmark::State& state) {
    PreviewForm& f = form();
    const bool singleOcc = state.range(0) == 1;
    std::size_t controls = 0;
    const auto build = [&] {
        const PreviewLayout layout = PreviewBuilder(f, singleOcc, metrics()).mBuildPreview();
        controls = layout.controls.size();
        benchmark::DoNotOptimize(controls);
    };
    for (auto _ : state) build();
    state.counters["fields"] = double(gaFields.size() - 1);
    state.counters["controls"] = double(controls);
    const PreviewLayout built = PreviewBuilder(f, singleOcc, metrics()).mBuildPreview();
    bench::report(state, bench::interleaved(9, build, [&] { makeControlsDirectly(built); }));
}
BENCHMARK(BM_PreviewModel)->ArgName("singleOcc")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The floor: the same frames and controls of the view, of the same kinds, in the same containers and
// at the same places, made and placed directly and shown once; the milliseconds of the opening (the
// closing is not part of it).
double openDirectly(const PreviewLayout& layout) {
    const auto px = [](const PreviewRect& r) {
        return QRect(r.left / 15, r.top / 15, r.width / 15, r.height / 15);
    };
    const qint64 start = bench::nowNs();
    auto* window = new QWidget;
    auto* content = new QWidget(window);
    content->setGeometry(px(layout.content));
    std::vector<QWidget*> frames(layout.frames.size(), content);
    for (std::size_t g = 1; g < layout.frames.size(); ++g) {
        const PreviewFrame& frame = layout.frames[g];
        QWidget* parent = frame.container.kind == PreviewContainer::Frame
                              ? frames[std::size_t(frame.container.frame)]
                              : content;
        frames[g] = new QGroupBox(frame.caption, parent);
        frames[g]->setGeometry(px(frame.rect));
    }
    for (const PreviewControl& c : layout.controls) {
        QWidget* parent =
            c.container.kind == PreviewContainer::Frame ? frames[std::size_t(c.container.frame)] : content;
        QWidget* w = nullptr;
        switch (c.kind) {
            case PreviewKind::Label:
                w = new QLabel(c.text, parent);
                break;
            case PreviewKind::Line:
                w = new QFrame(parent);
                break;
            case PreviewKind::Check:
                w = new QCheckBox(parent);
                break;
            case PreviewKind::Combo: {
                auto* combo = new QComboBox(parent);
                combo->addItems(c.items);
                w = combo;
                break;
            }
            case PreviewKind::Option:
                w = new QRadioButton(c.text, parent);
                break;
            case PreviewKind::Picture:
                w = new QLabel(parent);
                break;
            case PreviewKind::Zoom:
                w = new QPushButton(c.text, parent);
                break;
            case PreviewKind::Text:
                w = new QLineEdit(parent);
                break;
        }
        w->setGeometry(px(c.rect));
    }
    window->resize(px(layout.window).size());
    window->show();
    QCoreApplication::processEvents();
    const double ms = double(bench::nowNs() - start) / 1e6;
    delete window;
    return ms;
}

// The whole window: the model, every widget, and the window shown once on the offscreen platform.
void BM_PreviewWindow(benchmark::State& state) {
    PreviewForm& f = form();
    prepareWindows(f);
    gbPreviewSingleOcc = state.range(0) == 1;
    const PreviewLayout layout = PreviewBuilder(f, gbPreviewSingleOcc, metrics()).mBuildPreview();
    const auto open = [&] {
        const qint64 start = bench::nowNs();
        auto* window = new frm_Preview(f);
        window->Form_Load();
        window->show();
        QCoreApplication::processEvents();
        const double ms = double(bench::nowNs() - start) / 1e6;
        delete window;  // the closing is not part of the opening
        return ms;
    };
    for (auto _ : state)
        bench::report(state, bench::interleavedMs(9, open, [&] { return openDirectly(layout); }));
    state.counters["fields"] = double(gaFields.size() - 1);
    state.counters["controls"] = double(layout.controls.size());
}
BENCHMARK(BM_PreviewWindow)
    ->ArgName("singleOcc")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The whole opening as the developer meets it: the editor started on the bench form of 2,000 fields
// with the stand-in server in this process, then the preview command, which aligns the form, builds
// the model and the widgets and shows the window. Its floor: the same alignment, run by the editor's
// own code (the alignment's floor, a placement written out directly, stands in bench_alignment and
// fits only the forms generated there), then the model's and the window's floors above on the
// preview of this form.
void BM_PreviewOpening(benchmark::State& state) {
    static bench::FormDatabase database(bench::FormSize{});
    QTemporaryDir config;
    gGLOB_ResetCoreState();
    gALIGN_ResetState();
    gZINT_ResetState();
    bench::installSilentPlatform(config.path());
    platform::install(std::make_unique<bench::InProcessServers>(database.path()));
    gZINT_SetCommandLine(bench::kFormLine);
    frm_Calvoro window;
    window.Form_Load();
    const bool singleOcc = state.range(0) == 1;
    const auto open = [&] {
        const qint64 start = bench::nowNs();
        singleOcc ? mnuOPreview_Click(window) : mnuOPreviewMO_Click(window);
        QCoreApplication::processEvents();
        return double(bench::nowNs() - start) / 1e6;
    };
    const auto close = [&] {
        window.findChild<frm_Preview*>()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The first opening also fetches the label texts that the form lacks; they stay for later ones.
    // Its model is the one the floor makes directly.
    open();
    const PreviewLayout built = window.findChild<frm_Preview*>()->layout();
    close();
    if (built.controls.empty()) return state.SkipWithError("the preview of the form holds no controls");
    std::vector<double> alignments;
    const auto floor = [&] {
        const qint64 start = bench::nowNs();
        gALIGN_AlignForm(window.tree());
        alignments.push_back(double(bench::nowNs() - start) / 1e6);
        return alignments.back() + bench::medianMs(1, [&] { makeControlsDirectly(built); }) +
               openDirectly(built);
    };
    for (auto _ : state) {
        const bench::Pair pair = bench::interleavedMs(
            9,
            [&] {
                const double ms = open();
                close();
                return ms;
            },
            floor);
        state.SetIterationTime(pair.figureMs / 1000.0);
        bench::report(state, pair);
    }
    std::sort(alignments.begin(), alignments.end());
    state.counters["align_ms"] = alignments[alignments.size() / 2];
    state.counters["fields"] = double(giNrOfFields);
    state.counters["controls"] = double(built.controls.size());
    state.SetLabel(
        "floor: the editor's own alignment (its floor is bench_alignment's) + model and widgets made "
        "directly");
    gZINT_ResetState();
}
BENCHMARK(BM_PreviewOpening)
    ->ArgName("singleOcc")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
