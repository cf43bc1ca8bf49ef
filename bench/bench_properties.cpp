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
// check of the whole window before OK with the server calls it makes. Beside each figure its floor,
// in turns with it: for the opening and the walk, the window's own rules run on its control model
// alone (the record copied in and out, the model's updates, the reactions and the checks: the same
// work, without widgets that follow the model), plus the same widgets made directly from the
// controls that left and each step's changes put on them directly; for the check, its server calls
// sent directly. The rules are not written a second time for the floor: a second copy would not do
// the same work, and the model's own share is reported beside the ratio (model_ms), so that a slow
// rule shows there.
namespace {

// The stand-in server behind a counter of the calls it carries out.
class CountingServer : public platform::AutomationObject {
  public:
    // Takes ownership of the wrapped server; the other overrides pass straight through, and only
    // execute does work of its own.
    explicit CountingServer(std::unique_ptr<platform::AutomationObject> server)
        : server_(std::move(server)) {}
    void setFirstSetting(qint32 value) override { server_->setFirstSetting(value); }
    void setSecondSetting(qint32 value) override { server_->setSecondSetting(value); }
    qint32 zarnError() override { return server_->zarnError(); }
    QString returnValue() override { return server_->returnValue(); }
    QString returnCall() override { return server_->returnCall(); }
    void quit() override { server_->quit(); }
    // Counts before forwarding, so a call is counted whatever result the server returns. The texts
    // are kept only while recording is on, which spares the timed runs the cost of copying them.
    qint32 execute(const QString& library, const QString& callText) override {
        ++calls;
        if (recording) recorded.push_back({library, callText});
        return server_->execute(library, callText);
    }
    // Runs on for the life of the process and is not reset, so a reader takes the difference of
    // two readings.
    int64_t calls = 0;
    bool recording = false;
    // Library and call text in the order sent, ready to be passed to execute again; whoever starts
    // a recording clears the old one first.
    std::vector<std::pair<QString, QString>> recorded;

  private:
    std::unique_ptr<platform::AutomationObject> server_;
};

// The field counts given to buildForm must be multiples of this: with 50 fields, 50 / 20 gives 2
// groups, and fields 41 to 50 would get neither a set-up record nor a tree node.
constexpr int kFieldsPerGroup = 20;

// Stands in for the main window around the property window. The tree is a real one, since PageDown
// moves its selection, while the notifications do nothing and there is no owner widget.
class Host : public PropertyWindowHost {
  public:
    DesignTree tree;
    DesignTree& designTree() override { return tree; }
    // The index goes straight into the global array, so it must lie within the form built last.
    QString fieldNodeText(int i, const QString&) override { return gaFields[size_t(i)].sFieldName; }
    QString groupNodeText(int i) override { return gaGroups[size_t(i)].sLabelCode; }
    void toggleEnabling() override {}
    void focusTree() override {}
    bool treeRedraw() const override { return true; }
    QWidget* ownerWindow() override { return nullptr; }
    bool loadTableFields() override { return false; }
    bool richViewAvailable() const override { return true; }
};

// Everything the benchmarks have in common: the temporary directory with the database and settings
// files, the host, and access to the server's counter.
struct Bench {
    QTemporaryDir dir;
    Host host;
    // Does not own the server: goZarnObject does, so this pointer is good only while that global
    // still holds the object made in the constructor.
    CountingServer* server = nullptr;
    int fields = 0;

    // The database file is created before the server is opened on its path, and the services and
    // globals are in place before the first window is made.
    Bench() {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        devserver::createDatabase(path);
        platform::install(std::make_unique<bench::SilentDialogs>());
        platform::install(
            std::make_unique<platform::IniMachineSettings>(dir.filePath(QStringLiteral("machine.ini"))));
        platform::install(
            std::make_unique<platform::IniUserSettings>(dir.filePath(QStringLiteral("user.ini"))));
        // Answers each message at once with 1, so that no message can stop a timed run to wait for
        // a person.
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
        // The raw pointer has to be taken before the move, which leaves the unique pointer empty.
        server = counting.get();
        goZarnObject = std::move(counting);
        gENUM_FillEnums();
    }

    // A root with groups of 20 string fields that agree with their domain, as a stored form does.
    void buildForm(int count) {
        // Replaces the form of the benchmark before: tree and global arrays are emptied first, so
        // neither nodes nor records of a larger form remain. The count is kept because the walk
        // needs it to know the last field.
        fields = count;
        host.tree.clear();
        gGLOB_InitGlobalArrays();
        const int groups = count / kFieldsPerGroup;
        // One entry more than the number of groups and fields, because both count from 1; entry 0
        // of the groups is the root. For 2,000 fields that makes 101 groups and 2,001 field
        // entries.
        gaGroups.assign(size_t(groups) + 1, GroupDefinition{});
        gaFields.assign(size_t(count) + 1, FieldDefinition{});
        host.tree.add({}, TreeRelation::Last, QStringLiteral("g_0"), QStringLiteral("form"),
                      QStringLiteral("session"));
        for (int g = 0; g <= groups; ++g) gCALV_InitGroupRecord(g);
        // Looked up once, after the arrays were emptied, and shared by all fields as their domain
        // index.
        const int16_t domain = gCALV_lFindOrAddDomain(QStringLiteral("tcdsca"));
        for (int g = 1; g <= groups; ++g) {
            const QString key = QStringLiteral("g_%1").arg(g);
            host.tree.add(host.tree.find(QStringLiteral("g_0")), TreeRelation::Child, key, key,
                          QStringLiteral("group"));
            for (int k = 1; k <= kFieldsPerGroup; ++k) {
                // Numbers the fields through the whole form: the fifth field of group 3 is (3 - 1)
                // * 20 + 5 = 45.
                const int i = (g - 1) * kFieldsPerGroup + k;
                gCALV_InitFieldRecord(i);
                FieldDefinition& f = gaFields[size_t(i)];
                // Steps of ten must fit 16 bits: field 2,000 gets 20,000, and beyond field 3,276
                // the value would pass 32,767.
                f.nOmod = int16_t(10 * i);
                f.sFieldName = QStringLiteral("fld%1").arg(i);
                f.sDomainPackage = QStringLiteral("tc");
                f.sDomainCode = QStringLiteral("dsca");
                f.nDomainIndex = domain;
                f.lControl = 6;
                f.iDataAli = 0;
                // The three lengths are set alike, so the field brings no difference between what
                // it shows and what it accepts.
                f.iMaxDispLen = f.iMaxInpLen = f.iFieldLength = 30;
                f.bLinkDisplFormatToDomain = false;
                f.iLabelLengthMO = 0;
                f.iFieldHeight = 1;
                f.bTableFieldChecked = f.bTable302Loaded = f.bDocuChecked = true;
                // Must be the key that gCALV_sFieldKey gives, because select and the end test of
                // the walk find the node by calling that same function.
                f.sNodeKey = gCALV_sFieldKey(i);
                host.tree.add(host.tree.find(key), TreeRelation::Child, f.sNodeKey, f.sNodeKey,
                              QStringLiteral("ntfield"));
            }
        }
        // The fill calls below come last, when the records they could look at are complete.
        giNrOfFields = int16_t(count);
        (void)gCALV_FillDomains();
        (void)gCALV_FillEnumSets();
    }
    // The field must be in the form built last. Selection and drop highlight are set to the same
    // node, so the window finds one answer whichever of the two it asks.
    void select(int field) {
        const DesignNode node = host.tree.find(gCALV_sFieldKey(field));
        host.tree.setSelected(node);
        host.tree.setDropHighlight(node);
    }
};

// Built at the first call and then reused, so the cost of the database and the services falls
// outside the timed parts, and the benchmarks run on the same globals one after another.
Bench& bench() {
    static Bench b;
    return b;
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: of 1, 2, 3 and 4 it returns index 2, which is 3. No values give 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The window's widgets made straight from its controls as a load leaves them: the same widget for
// each control, in the same frame or page, with the same geometry, texts, items, values and states,
// and the pages raised over the tab strip: the widget side of the floor.
class DirectWindow : public QDialog {
  public:
    // Goes through the list once, so a container must stand before the controls inside it; a
    // control whose container is not found yet is placed on the dialog itself.
    explicit DirectWindow(const std::vector<props::Control>& controls, int widthTwips, int heightTwips) {
        const QScreen* s = QGuiApplication::primaryScreen();
        // Without a screen the usual 96 dots per inch are taken. This must come before the first
        // call of pixels.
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
            // Set for hidden and visible controls alike, since a child widget otherwise simply
            // follows its parent when that is shown.
            w->setVisible(c.visible);
        }
        // Siblings made later lie on top, so the pages are raised once all widgets exist. The list
        // must hold all seven pages, as the lookup result is used directly.
        for (int n = 1; n <= 7; ++n) made.value(ctl::fraProperties(n))->raise();
        // The size is reduced in twips before the conversion: at 96 dots per inch 30 twips are 2
        // pixels and 400 twips are about 27.
        setFixedSize(pixels(widthTwips - 30), pixels(heightTwips - 400));
    }

    // What changed of one control from the field before, put on its widget.
    void apply(const props::Control& was, const props::Control& c) {
        // The control must be one the constructor was given, because the widget found by its name
        // is used without a test.
        QWidget* w = made_.value(c.name);
        if (c.left != was.left || c.top != was.top || c.width != was.width || c.height != was.height)
            w->setGeometry(pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height));
        // Null for anything but a list or combo box, which lets the item and index steps below
        // pass over other widgets.
        auto* combo = qobject_cast<QComboBox*>(w);
        if (combo && !sameItems(was.items, c.items)) {
            combo->clear();
            for (const props::ListItem& item : c.items) combo->addItem(item.text, item.data);
        }
        // Refilling a combo box loses its current index, so the index is set again after new items
        // even when its number stayed the same. Both steps come before the text, because a change
        // of index also rewrites the edit line.
        if (combo && (c.listIndex != was.listIndex || !sameItems(was.items, c.items)))
            combo->setCurrentIndex(c.listIndex);
        // An image is a QLabel too, and setting text on it would drop its pixmap, so it is left
        // out by kind. A list that cannot be edited takes no text here, since its text follows
        // from its index.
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
        // The test of the kind is what makes the static cast valid: only these two kinds are made
        // as checkable buttons whose value is a state.
        if (c.value != was.value && (c.kind == props::Kind::CheckBox || c.kind == props::Kind::Option))
            static_cast<QAbstractButton*>(w)->setChecked(c.value != 0);
        if (c.enabled != was.enabled) w->setEnabled(c.enabled);
        if (c.visible != was.visible) w->setVisible(c.visible);
    }

    // Comparing up to both ends makes lists of different length unequal without reading past the
    // shorter one.
    static bool sameItems(const QList<props::ListItem>& a, const QList<props::ListItem>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const props::ListItem& x, const props::ListItem& y) {
                              return x.text == y.text && x.data == y.data;
                          });
    }
    // Compares just the properties that apply can carry over. The two belong together: a property
    // added to apply alone would not trigger an update, and one added here alone would count as a
    // change that reaches no widget.
    static bool same(const props::Control& a, const props::Control& b) {
        return a.text == b.text && a.value == b.value && a.enabled == b.enabled && a.visible == b.visible &&
               a.listIndex == b.listIndex && a.left == b.left && a.top == b.top && a.width == b.width &&
               a.height == b.height && sameItems(a.items, b.items);
    }

  private:
    // There are 1,440 twips to the inch, and the added half rounds sizes from zero up to the
    // nearest pixel: at 96 dots per inch, 100 twips are 6.67 and become 7.
    int pixels(int twips) const { return int(twips * dpi_ / 1440.0 + 0.5); }
    // Finds widgets by control name without owning them; each belongs to its Qt parent and goes
    // with the dialog.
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
                    // Tab moves on to the next control instead of writing a tab character into the
                    // text.
                    edit->setTabChangesFocus(true);
                    return edit;
                } else {
                    auto* edit = new QLineEdit(c.text, parent);
                    edit->setReadOnly(c.locked);
                    // A box that is no tab stop can still be reached with the mouse.
                    edit->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
                    return edit;
                }
            case Kind::CheckBox:
            case Kind::Option: {
                // The cast gives both branches a common type, which the conditional operator needs
                // for two unrelated button classes.
                QAbstractButton* button = c.kind == Kind::CheckBox
                                              ? static_cast<QAbstractButton*>(new QCheckBox(c.text, parent))
                                              : new QRadioButton(c.text, parent);
                // Radio buttons under one parent otherwise switch each other off, and the checked
                // one cannot be unchecked by setChecked(false). The values come from the model one
                // by one, so each button has to accept its own.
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
                // The index is set before the edit text, because choosing an item writes that
                // item's text into the edit line and would replace the control's own.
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
                // Push buttons in a QDialog are auto-default unless told otherwise, and would then
                // take part in what Enter presses.
                button->setAutoDefault(false);
                button->setFocusPolicy(Qt::StrongFocus);
                if (c.kind == Kind::ZoomButton) button->setIcon(zoom());
                return button;
            }
            case Kind::Frame:
                // Only the bordered frame can show a caption, which is why apply sets a title on
                // group boxes alone.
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
                // Follows the adding of the tabs, since the height the bar asks for depends on
                // them. The bar fills the width of the strip, and the strip is the widget that
                // gets the control's name and place.
                bar->setGeometry(0, 0, pixels(c.width), bar->sizeHint().height());
                return strip;
            }
            case Kind::Image: {
                auto* image = new QLabel(parent);
                if (c.bordered) image->setFrameStyle(QFrame::Box | QFrame::Plain);
                QPixmap pixmap;
                // Without a picture the pixmap stays null and the label shows nothing.
                if (!c.picture.isEmpty()) pixmap.load(c.picture);
                image->setScaledContents(c.stretch);
                image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                image->setPixmap(pixmap);
                image->setCursor(c.stretch ? Qt::ArrowCursor : Qt::PointingHandCursor);
                return image;
            }
        }
        // Reached only by a kind without a case above; the constructor uses the result at once, so
        // it must not be null.
        return new QWidget(parent);
    }

    // The zoom buttons' three dots, drawn as the window draws them.
    static QIcon zoom() {
        QPixmap pixmap(12, 12);
        // A new pixmap holds undefined pixels, so it is cleared before the dots are drawn: squares
        // of 2 by 2 pixels starting at columns 1, 5 and 9. The icon is drawn anew for each button,
        // and that cost counts towards the floor.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int x : {1, 5, 9}) painter.drawRect(x, 8, 2, 2);
        return QIcon(pixmap);
    }

    double dpi_ = 96.0;
};

// Milliseconds since a point of bench::nowNs().
double msFrom(qint64 start) {
    return double(bench::nowNs() - start) / 1e6;
}

// The window opened on the first field, with its widgets.
void BM_PropertiesOpen(benchmark::State& state) {
    Bench& b = bench();
    b.buildForm(2000);
    std::vector<double> models;
    std::vector<double> widgets;
    for (auto _ : state) {
        const bench::Pair pair = bench::interleavedMs(
            20,
            [&] {
                // Selected before the clock starts, so that each round opens on the first field
                // again.
                b.select(1);
                const qint64 start = bench::nowNs();
                {
                    // The window lives in a block of its own, so its destruction falls inside the
                    // measured time. The floor matches this by timing the end of the model and of
                    // the direct widgets as well.
                    frm_Properties window(b.host, true);
                    window.mLoad(false);
                    benchmark::DoNotOptimize(window.isShown());
                }
                return msFrom(start);
            },
            [&] {
                // The window's rules on its model alone, then the same widgets made directly.
                b.select(1);
                qint64 start = bench::nowNs();
                auto model = std::make_unique<frm_Properties>(b.host, false);
                model->mLoad(false);
                benchmark::DoNotOptimize(model->isShown());
                double modelMs = msFrom(start);
                // Copied between the two timed stretches, because the copy is work of the
                // benchmark and not of the window.
                const std::vector<props::Control> loaded = model->controls().all();
                start = bench::nowNs();
                {
                    DirectWindow window(loaded, model->windowWidth(), model->windowHeight());
                    benchmark::DoNotOptimize(window.isVisible());
                }
                widgets.push_back(msFrom(start));
                start = bench::nowNs();
                // The model is kept until here because the direct window asks it for its size; the
                // time to destroy it is added to the model's share.
                model.reset();
                modelMs += msFrom(start);
                models.push_back(modelMs);
                return modelMs + widgets.back();
            });
        bench::report(state, pair);
    }
    state.counters["model_ms"] = median(models);
    state.counters["widgets_ms"] = median(widgets);
}
// One iteration is enough for the library, since the interleaving inside the loop does the
// repeating.
BENCHMARK(BM_PropertiesOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The walk with the window's widgets: each PageDown applies the field shown and loads the next.
void BM_PropertiesPageDownEveryField(benchmark::State& state) {
    Bench& b = bench();
    b.buildForm(int(state.range(0)));
    std::vector<double> modelSteps;
    size_t changedControls = 0;
    size_t floorSteps = 0;
    bool walked = true;
    // Tells whether a walk did its whole work: the selection stands on the last field and nothing
    // is left marked as modified. Without it, a walk that stopped early would give steps that look
    // fast.
    const auto reachedTheEnd = [&] {
        return b.host.tree.key(b.host.tree.selected()) == gCALV_sFieldKey(b.fields) && !gbModified;
    };
    for (auto _ : state) {
        const bench::Pair pair = bench::interleavedMs(
            3,
            [&] {
                b.select(1);
                frm_Properties window(b.host, true);
                window.mLoad(false);
                std::vector<double> steps;
                // Starts at 1 because the first field is already loaded: 500 fields take 499
                // presses.
                for (int i = 1; i < b.fields; ++i) {
                    // Fresh variables for each press, so whatever the handler leaves in them
                    // cannot reach the next one.
                    int key = Qt::Key_PageDown;
                    int shift = 0;
                    const qint64 start = bench::nowNs();
                    window.Form_KeyDown(key, shift);
                    steps.push_back(msFrom(start));
                }
                // Keeps an earlier failure, so one bad walk in any round is enough to reject the
                // result.
                walked = walked && reachedTheEnd();
                return median(steps);
            },
            [&] {
                // Each step of the rules on the model alone, then what it changed of the controls
                // put on the same widgets made directly (what changed is found outside the clock).
                b.select(1);
                frm_Properties model(b.host, false);
                model.mLoad(false);
                // A copy, since the model changes its controls in place and the old state is
                // needed for the comparison.
                std::vector<props::Control> before = model.controls().all();
                DirectWindow direct(before, model.windowWidth(), model.windowHeight());
                std::vector<double> steps;
                for (int i = 1; i < b.fields; ++i) {
                    int key = Qt::Key_PageDown;
                    int shift = 0;
                    qint64 start = bench::nowNs();
                    model.Form_KeyDown(key, shift);
                    const double modelMs = msFrom(start);
                    const std::vector<props::Control>& now = model.controls().all();
                    // Pairs of old and new control at the same index, which relies on the model
                    // keeping the number and order of its controls. The pointers lead into before
                    // and into the model, so they hold only until before is overwritten at the end
                    // of the step.
                    std::vector<std::pair<const props::Control*, const props::Control*>> step;
                    for (size_t c = 0; c < now.size(); ++c)
                        if (!DirectWindow::same(before[c], now[c])) step.emplace_back(&before[c], &now[c]);
                    changedControls += step.size();
                    ++floorSteps;
                    start = bench::nowNs();
                    for (const auto& [was, is] : step) direct.apply(*was, *is);
                    // Adds the two timed stretches; the search for differences between them is
                    // left out.
                    steps.push_back(modelMs + msFrom(start));
                    modelSteps.push_back(modelMs);
                    before = now;
                }
                walked = walked && reachedTheEnd();
                return median(steps);
            });
        if (!walked)
            return state.SkipWithError(
                "a walk did not reach the last field, or applying unchanged fields changed them");
        bench::report(state, pair);  // a step's median, in milliseconds
    }
    state.counters["model_step_ms"] = median(modelSteps);
    // The lower limit of 1 avoids a division by zero if no step was taken.
    state.counters["controls_changed_per_step"] =
        double(changedControls) / double(std::max<size_t>(floorSteps, 1));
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
    // Refers into the global array, so these values must be written before the window loads the
    // field and copies them into its controls.
    FieldDefinition& f = gaFields[1];
    f.sLabelCode = QStringLiteral("tcdem001.dsca");
    f.iLabelLengthSO = 20;
    f.iLabelLengthMO = 30;
    f.sMessage = QStringLiteral("dem00001");
    constexpr int kChecksPerRound = 100;
    constexpr int kRounds = 10;
    b.select(1);
    frm_Properties window(b.host, false);
    window.mLoad(false);
    window.controls().placeFocus(ctl::cmdOk);
    // The server calls of one check, kept for the floor.
    if (typed) msPrevDomainCode = msPrevLabelCode = msPrevMessage = QString();
    // Recording covers this one check only. The list is cleared first because the server is shared
    // with the run of the other argument.
    b.server->recording = true;
    b.server->recorded.clear();
    if (!gVAL_ValidateFieldForm(window)) return state.SkipWithError("the shown field did not pass its check");
    b.server->recording = false;
    // A copy of its own for the replay. If the check made no calls the list is empty, and the
    // floor then times a loop with nothing to send.
    const std::vector<std::pair<QString, QString>> sent = b.server->recorded;
    int64_t calls = 0;
    int64_t checks = 0;
    bool passed = true;
    for (auto _ : state) {
        const bench::Pair pair = bench::interleavedMs(
            kRounds,
            [&] {
                std::vector<double> times;
                for (int i = 0; i < kChecksPerRound; ++i) {
                    // Emptied before the clock starts, so that only the check itself is timed.
                    if (typed) msPrevDomainCode = msPrevLabelCode = msPrevMessage = QString();
                    // Read around each single check, because the replay of the floor goes through
                    // the same counter and would otherwise be added in.
                    const int64_t before = b.server->calls;
                    const qint64 start = bench::nowNs();
                    // The check stands left of the operator, so it still runs after an earlier
                    // failure; the other way round, the remaining timings would measure nothing.
                    passed = gVAL_ValidateFieldForm(window) && passed;
                    times.push_back(msFrom(start));
                    calls += b.server->calls - before;
                    ++checks;
                }
                return median(times);
            },
            [&] {
                std::vector<double> times;
                for (int i = 0; i < kChecksPerRound; ++i) {
                    const qint64 start = bench::nowNs();
                    for (const auto& [library, callText] : sent) b.server->execute(library, callText);
                    times.push_back(msFrom(start));
                }
                return median(times);
            });
        if (!passed) return state.SkipWithError("the shown field did not pass its check");
        bench::report(state, pair);  // a check's median, in milliseconds
    }
    // Averaged over the checks of all rounds, with at least 1 as divisor. The check made for the
    // recording is not included.
    state.counters["server_calls_per_check"] = double(calls) / double(std::max<int64_t>(checks, 1));
}
BENCHMARK(BM_PropertiesWholeWindowCheck)
    ->ArgName("typed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
