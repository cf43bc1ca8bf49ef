#include <benchmark/benchmark.h>
#include "properties/PropertyControlIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchForm.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/Dialogs.h"
#include "platform/IniSettings.h"
#include "platform/Services.h"
#include "properties/frm_Properties.h"
#include "properties/frm_Properties_Layout.h"
#include "properties/mod_Validation.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_Enumerate_Fill.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"

// The property window on a form of 500 to 2,000 fields (20 to a group) against the stand-in server in
// this process: its opening, a walk through every field with PageDown that applies each, and the
// check of the whole window before OK with the server calls it makes. Beside each figure its floor:
// the same widgets made directly from the controls the load left, each step's record copied in and
// out member by member with the same changes put on those widgets, and the check's server calls
// sent directly.
namespace {

// The stand-in server behind a counter of the calls it carries out.
class CountingServer : public platform::AutomationObject {
  public:
    explicit CountingServer(std::unique_ptr<platform::AutomationObject> server)
        : server_(std::move(server)) {}
    void setFirstSetting(qint32 value) override { server_->setFirstSetting(value); }
    void setSecondSetting(qint32 value) override { server_->setSecondSetting(value); }
    qint32 zarnError() override { return server_->zarnError(); }
    QString returnValue() override { return server_->returnValue(); }
    QString returnCall() override { return server_->returnCall(); }
    void quit() override { server_->quit(); }
    qint32 execute(const QString& library, const QString& callText) override {
        ++calls;
        if (recording) recorded.push_back({library, callText});
        return server_->execute(library, callText);
    }
    int64_t calls = 0;
    bool recording = false;
    std::vector<std::pair<QString, QString>> recorded;

  private:
    std::unique_ptr<platform::AutomationObject> server_;
};

constexpr int kFieldsPerGroup = 20;

class Host : public PropertyWindowHost {
  public:
    DesignTree tree;
    DesignTree& designTree() override { return tree; }
    QString fieldNodeText(int i, const QString&) override { return gaFields[size_t(i)].sFieldName; }
    QString groupNodeText(int i) override { return gaGroups[size_t(i)].sLabelCode; }
    void toggleEnabling() override {}
    void focusTree() override {}
    bool treeRedraw() const override { return true; }
    QWidget* ownerWindow() override { return nullptr; }
    bool loadTableFields() override { return false; }
    bool richViewAvailable() const override { return true; }
};

struct Bench {
    QTemporaryDir dir;
    Host host;
    CountingServer* server = nullptr;
    int fields = 0;

    Bench() {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        devserver::createDatabase(path);
        platform::install(std::make_unique<bench::SilentDialogs>());
        platform::install(
            std::make_unique<platform::IniMachineSettings>(dir.filePath(QStringLiteral("machine.ini"))));
        platform::install(
            std::make_unique<platform::IniUserSettings>(dir.filePath(QStringLiteral("user.ini"))));
        gGLOB_SetMessageHandler(
            [](int, int, int, const QString&, const QString&, const QString&) { return 1; });
        gsPackage = "tc";
        gsModule = "dem";
        gsFormCode = "1100m0001";
        gsFormKeyLanguage = gsUserLanguage = "2";
        gsVersion = "7.0 ";
        gsRelease = "b ";
        gsCustomization = "dev ";
        gsTableName = "tcdem001";
        giFormType = 1;
        gsAccessMode = "n";
        giLengthFactor = 1;
        gZGLOB_InitTableLayouts();
        // What the main window binds at start-up for the record services.
        gCALV_Bindings().isOneViewForm = gZGLOB_IsOneViewForm;
        auto counting = std::make_unique<CountingServer>(std::make_unique<devserver::InProcessAutomation>(
            path, devserver::ServerOptions{.testMode = true}));
        server = counting.get();
        goZarnObject = std::move(counting);
        gENUM_FillEnums();
    }

    // A root with groups of 20 string fields that agree with their domain, as a stored form does.
    void buildForm(int count) {
        fields = count;
        host.tree.clear();
        gGLOB_InitGlobalArrays();
        const int groups = count / kFieldsPerGroup;
        gaGroups.assign(size_t(groups) + 1, GroupDefinition{});
        gaFields.assign(size_t(count) + 1, FieldDefinition{});
        host.tree.add({}, TreeRelation::Last, QStringLiteral("g_0"), QStringLiteral("form"),
                      QStringLiteral("session"));
        for (int g = 0; g <= groups; ++g) gCALV_InitGroupRecord(g);
        const int16_t domain = gCALV_lFindOrAddDomain(QStringLiteral("tcdsca"));
        for (int g = 1; g <= groups; ++g) {
            const QString key = QStringLiteral("g_%1").arg(g);
            host.tree.add(host.tree.find(QStringLiteral("g_0")), TreeRelation::Child, key, key,
                          QStringLiteral("group"));
            for (int k = 1; k <= kFieldsPerGroup; ++k) {
                const int i = (g - 1) * kFieldsPerGroup + k;
                gCALV_InitFieldRecord(i);
                FieldDefinition& f = gaFields[size_t(i)];
                f.nOmod = int16_t(10 * i);
                f.sFieldName = QStringLiteral("fld%1").arg(i);
                f.sDomainPackage = QStringLiteral("tc");
                f.sDomainCode = QStringLiteral("dsca");
                f.nDomainIndex = domain;
                f.lControl = 6;
                f.iDataAli = 0;
                f.iMaxDispLen = f.iMaxInpLen = f.iFieldLength = 30;
                f.bLinkDisplFormatToDomain = false;
                f.iLabelLengthMO = 0;
                f.iFieldHeight = 1;
                f.bTableFieldChecked = f.bTable302Loaded = f.bDocuChecked = true;
                f.sNodeKey = gCALV_sFieldKey(i);
                host.tree.add(host.tree.find(key), TreeRelation::Child, f.sNodeKey, f.sNodeKey,
                              QStringLiteral("ntfield"));
            }
        }
        giNrOfFields = int16_t(count);
        gCALV_FillDomains();
        gCALV_FillEnumSets();
    }
    void select(int field) {
        const DesignNode node = host.tree.find(gCALV_sFieldKey(field));
        host.tree.setSelected(node);
        host.tree.setDropHighlight(node);
    }
};

Bench& bench() {
    static Bench b;
    return b;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The floor of one step: the record copied out to the controls' side and back, member by member.
void copyInAndOut(int field) {
    FieldDefinition copy;
    for (const RecordMember<FieldDefinition>& m : gCALV_Members<FieldDefinition>())
        gCALV_CopyMember(m, gaFields[size_t(field)], copy);
    for (const RecordMember<FieldDefinition>& m : gCALV_Members<FieldDefinition>())
        if (m.label && !gCALV_SameMember(m, copy, gaFields[size_t(field)]))
            gCALV_CopyMember(m, copy, gaFields[size_t(field)]);
}

// The window's widgets made straight from its controls as a load leaves them: the same widget for
// each control, in the same frame or page, with the same geometry, texts, items, values and states,
// and the pages raised over the tab strip. No model, no reactions, no checks, no records.
class DirectWindow : public QDialog {
  public:
    explicit DirectWindow(const std::vector<props::Control>& controls, int widthTwips, int heightTwips) {
        const QScreen* s = QGuiApplication::primaryScreen();
        dpi_ = s ? s->logicalDotsPerInch() : 96.0;
        QHash<QString, QWidget*>& made = made_;
        made.reserve(qsizetype(controls.size()));
        for (const props::Control& c : controls) {
            QWidget* w = make(c, made.value(c.container, this));
            w->setObjectName(c.name);
            made.insert(c.name, w);
            w->setGeometry(pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height));
            w->setEnabled(c.enabled);
            if (c.bold) {
                QFont font = w->font();
                font.setBold(true);
                w->setFont(font);
            }
            w->setVisible(c.visible);
        }
        for (int n = 1; n <= 7; ++n) made.value(ctl::fraProperties(n))->raise();
        setFixedSize(pixels(widthTwips - 30), pixels(heightTwips - 400));
    }

    // What changed of one control from the field before, put on its widget.
    void apply(const props::Control& was, const props::Control& c) {
        QWidget* w = made_.value(c.name);
        if (c.left != was.left || c.top != was.top || c.width != was.width || c.height != was.height)
            w->setGeometry(pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height));
        auto* combo = qobject_cast<QComboBox*>(w);
        if (combo && !sameItems(was.items, c.items)) {
            combo->clear();
            for (const props::ListItem& item : c.items) combo->addItem(item.text, item.data);
        }
        if (combo && (c.listIndex != was.listIndex || !sameItems(was.items, c.items)))
            combo->setCurrentIndex(c.listIndex);
        if (c.text != was.text) {
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->setText(c.text);
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
                plain->setPlainText(c.text);
            else if (auto* label = qobject_cast<QLabel*>(w); label && c.kind != props::Kind::Image)
                label->setText(c.text);
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setText(c.text);
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                group->setTitle(c.text);
            else if (combo && combo->isEditable())
                combo->setEditText(c.text);
        }
        if (c.value != was.value && (c.kind == props::Kind::CheckBox || c.kind == props::Kind::Option))
            static_cast<QAbstractButton*>(w)->setChecked(c.value != 0);
        if (c.enabled != was.enabled) w->setEnabled(c.enabled);
        if (c.visible != was.visible) w->setVisible(c.visible);
    }

    static bool sameItems(const QList<props::ListItem>& a, const QList<props::ListItem>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const props::ListItem& x, const props::ListItem& y) {
                              return x.text == y.text && x.data == y.data;
                          });
    }
    static bool same(const props::Control& a, const props::Control& b) {
        return a.text == b.text && a.value == b.value && a.enabled == b.enabled && a.visible == b.visible &&
               a.listIndex == b.listIndex && a.left == b.left && a.top == b.top && a.width == b.width &&
               a.height == b.height && sameItems(a.items, b.items);
    }

  private:
    int pixels(int twips) const { return int(twips * dpi_ / 1440.0 + 0.5); }
    QHash<QString, QWidget*> made_;

    QWidget* make(const props::Control& c, QWidget* parent) {
        using props::Kind;
        switch (c.kind) {
            case Kind::Label: {
                auto* label = new QLabel(c.text, parent);
                if (c.bordered) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                return label;
            }
            case Kind::TextBox:
                if (c.multiLine) {
                    auto* edit = new QPlainTextEdit(c.text, parent);
                    edit->setTabChangesFocus(true);
                    return edit;
                } else {
                    auto* edit = new QLineEdit(c.text, parent);
                    edit->setReadOnly(c.locked);
                    edit->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
                    return edit;
                }
            case Kind::CheckBox:
            case Kind::Option: {
                QAbstractButton* button = c.kind == Kind::CheckBox
                                              ? static_cast<QAbstractButton*>(new QCheckBox(c.text, parent))
                                              : new QRadioButton(c.text, parent);
                button->setAutoExclusive(false);
                button->setChecked(c.value != 0);
                return button;
            }
            case Kind::List:
            case Kind::Combo: {
                auto* combo = new QComboBox(parent);
                combo->setEditable(c.kind == Kind::Combo);
                combo->setInsertPolicy(QComboBox::NoInsert);
                for (const props::ListItem& item : c.items) combo->addItem(item.text, item.data);
                combo->setCurrentIndex(c.listIndex);
                if (combo->isEditable()) {
                    combo->setEditText(c.text);
                    combo->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
                }
                return combo;
            }
            case Kind::Button:
            case Kind::ZoomButton: {
                auto* button = new QPushButton(c.text, parent);
                button->setAutoDefault(false);
                button->setFocusPolicy(Qt::StrongFocus);
                if (c.kind == Kind::ZoomButton) button->setIcon(zoom());
                return button;
            }
            case Kind::Frame:
                if (c.bordered) return new QGroupBox(c.text, parent);
                return new QFrame(parent);
            case Kind::Page:
                return new QFrame(parent);
            case Kind::TabStrip: {
                auto* strip = new QFrame(parent);
                strip->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
                auto* bar = new QTabBar(strip);
                bar->setFocusPolicy(Qt::StrongFocus);
                bar->setDrawBase(false);
                for (const props::ListItem& item : c.items) bar->addTab(item.text);
                bar->setCurrentIndex(c.listIndex);
                bar->setGeometry(0, 0, pixels(c.width), bar->sizeHint().height());
                return strip;
            }
            case Kind::Image: {
                auto* image = new QLabel(parent);
                if (c.bordered) image->setFrameStyle(QFrame::Box | QFrame::Plain);
                QPixmap pixmap;
                if (!c.picture.isEmpty()) pixmap.load(c.picture);
                image->setScaledContents(c.stretch);
                image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                image->setPixmap(pixmap);
                image->setCursor(c.stretch ? Qt::ArrowCursor : Qt::PointingHandCursor);
                return image;
            }
        }
        return new QWidget(parent);
    }

    // The zoom buttons' three dots, drawn as the window draws them.
    static QIcon zoom() {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int x : {1, 5, 9}) painter.drawRect(x, 8, 2, 2);
        return QIcon(pixmap);
    }

    double dpi_ = 96.0;
};

// The window opened on the first field, with its widgets.
void BM_PropertiesOpen(benchmark::State& state) {
    Bench& b = bench();
    b.buildForm(2000);
    std::vector<props::Control> loaded;
    int width = 0, height = 0;
    for (auto _ : state) {
        b.select(1);
        frm_Properties window(b.host, true);
        window.mLoad(false);
        benchmark::DoNotOptimize(window.isShown());
        state.PauseTiming();
        loaded = window.controls().all();
        width = window.windowWidth();
        height = window.windowHeight();
        state.ResumeTiming();
    }
    // The floor: the same widgets made directly from the controls that the load left.
    std::vector<double> floor;
    for (int run = 0; run < 20; ++run) {
        const auto start = std::chrono::steady_clock::now();
        {
            DirectWindow window(loaded, width, height);
            benchmark::DoNotOptimize(window.isVisible());
        }
        floor.push_back(msSince(start));
    }
    state.counters["floor_ms"] = median(floor);
}
BENCHMARK(BM_PropertiesOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The walk with the window's widgets: each PageDown applies the field shown and loads the next.
void BM_PropertiesPageDownEveryField(benchmark::State& state) {
    Bench& b = bench();
    b.buildForm(int(state.range(0)));
    std::vector<double> steps;
    std::vector<double> floor;
    size_t changedControls = 0;
    for (auto _ : state) {
        b.select(1);
        frm_Properties window(b.host, true);
        window.mLoad(false);
        // What each step changed of the controls, kept outside the clock for the floor.
        std::vector<props::Control> first = window.controls().all();
        std::vector<props::Control> before = first;
        std::vector<std::vector<std::pair<props::Control, props::Control>>> changed;
        for (int i = 1; i < b.fields; ++i) {
            int key = Qt::Key_PageDown;
            int shift = 0;
            const auto start = std::chrono::steady_clock::now();
            window.Form_KeyDown(key, shift);
            steps.push_back(msSince(start));
            const std::vector<props::Control>& now = window.controls().all();
            auto& step = changed.emplace_back();
            for (size_t c = 0; c < now.size(); ++c)
                if (!DirectWindow::same(before[c], now[c])) step.emplace_back(before[c], now[c]);
            changedControls += step.size();
            before = now;
        }
        if (b.host.tree.key(b.host.tree.selected()) != gCALV_sFieldKey(b.fields))
            return state.SkipWithError("the walk did not reach the last field");
        if (gbModified) return state.SkipWithError("applying unchanged fields changed them");
        // The floor: each field's record copied out and back member by member, and the same
        // changes put on the same widgets made directly.
        DirectWindow direct(first, window.windowWidth(), window.windowHeight());
        for (int i = 1; i < b.fields; ++i) {
            const auto start = std::chrono::steady_clock::now();
            copyInAndOut(i);
            for (const auto& [was, now] : changed[size_t(i - 1)]) direct.apply(was, now);
            floor.push_back(msSince(start));
        }
    }
    state.counters["median_step_ms"] = median(steps);
    state.counters["floor_step_ms"] = median(floor);
    state.counters["controls_changed_per_step"] =
        double(changedControls) / double(std::max<size_t>(steps.size(), 1));
}
BENCHMARK(BM_PropertiesPageDownEveryField)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The check of the whole window in field mode, 1,000 times on a field with a domain, a label and a
// message: as shown (every text as remembered, so no check needs the server), and as if the person
// had typed the domain, the label code and the message anew before each check.
void BM_PropertiesWholeWindowCheck(benchmark::State& state) {
    const bool typed = state.range(0) != 0;
    Bench& b = bench();
    b.buildForm(kFieldsPerGroup);
    FieldDefinition& f = gaFields[1];
    f.sLabelCode = QStringLiteral("tcdem001.dsca");
    f.iLabelLengthSO = 20;
    f.iLabelLengthMO = 30;
    f.sMessage = QStringLiteral("dem00001");
    constexpr int kChecks = 1000;
    std::vector<double> times;
    int64_t calls = 0;
    for (auto _ : state) {
        b.select(1);
        frm_Properties window(b.host, false);
        window.mLoad(false);
        window.controls().placeFocus(ctl::cmdOk);
        for (int i = 0; i < kChecks; ++i) {
            if (typed) msPrevDomainCode = msPrevLabelCode = msPrevMessage = QString();
            const int64_t before = b.server->calls;
            const auto start = std::chrono::steady_clock::now();
            const bool passed = gVAL_ValidateFieldForm(window);
            times.push_back(msSince(start));
            calls += b.server->calls - before;
            if (!passed) return state.SkipWithError("the shown field did not pass its check");
        }
    }
    // The floor: the server calls of one check, sent directly, as often as the check ran.
    std::vector<double> floor;
    b.server->recording = true;
    {
        b.select(1);
        frm_Properties window(b.host, false);
        window.mLoad(false);
        window.controls().placeFocus(ctl::cmdOk);
        if (typed) msPrevDomainCode = msPrevLabelCode = msPrevMessage = QString();
        b.server->recorded.clear();
        gVAL_ValidateFieldForm(window);
    }
    b.server->recording = false;
    const std::vector<std::pair<QString, QString>> sent = b.server->recorded;
    for (int i = 0; i < kChecks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& [library, callText] : sent) b.server->execute(library, callText);
        floor.push_back(msSince(start));
    }
    state.counters["median_check_ms"] = median(times);
    state.counters["floor_check_ms"] = median(floor);
    state.counters["server_calls_per_check"] = double(calls) / double(times.size());
}
BENCHMARK(BM_PropertiesWholeWindowCheck)
    ->ArgName("typed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
