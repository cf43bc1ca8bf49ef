/*
 * Shows a form design as a window of live widgets and tells its host which design node the user
 * clicked. Form_Load does the main work: it measures the window borders, has PreviewBuilder
 * compute a layout model in twips and turns that model into widgets. From then on layout_ is the
 * shared state: tab changes write its current page, resizing and scrolling read its content size,
 * and clicks look up a tag in it. Clicks arrive through Qt signals, the drop-down's popup or an
 * event filter, and end in one call on the host.
 */
#include "layout/frm_Preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"
#include "platform_qt/Fonts.h"

namespace {

constexpr double kTwipsPerInch = 1440.0;
// The design size of the window; the build replaces it before the window is shown.
constexpr int32_t kDesignWidth = 6390;
constexpr int32_t kDesignHeight = 5265;
constexpr char kKindProperty[] = "previewKind";
constexpr char kNumberProperty[] = "previewNumber";
constexpr int32_t kGridFrameNumber = -1;  // Frame1_Click's number of the grid frame
constexpr int kFrameKind = -1;            // the kind property of a frame, beside the controls' kinds

// Packs both values into one map key: the kind in the upper 32 bits, the number in the lower. The
// cast through uint32_t keeps a negative number from spreading its sign bits over the kind. Kind
// value 2 with number 5 gives 0x200000005.
int64_t numberKey(PreviewKind kind, int32_t number) {
    return (int64_t(kind) << 32) | int64_t(uint32_t(number));
}

QString templateName(PreviewKind kind) {
    switch (kind) {
        case PreviewKind::Label:
            return QStringLiteral("Label1");
        case PreviewKind::Line:
            return QStringLiteral("Line1");
        case PreviewKind::Text:
            return QStringLiteral("Text1");
        case PreviewKind::Combo:
            return QStringLiteral("Combo1");
        case PreviewKind::Check:
            return QStringLiteral("chk1");
        case PreviewKind::Option:
            return QStringLiteral("opt1");
        case PreviewKind::Picture:
            return QStringLiteral("Pict1");
        case PreviewKind::Zoom:
            return QStringLiteral("cmd1");
    }
    return {};
}

// The picture every picture field shows: a framed landscape, drawn once.
const QPixmap& placeholderPicture() {
    static const QPixmap picture = [] {
        QPixmap p(16, 16);
        p.fill(QColor(0xf4, 0xf4, 0xf4));
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe8, 0xb0, 0x30));
        painter.drawEllipse(QPointF(11.5, 4.5), 2.2, 2.2);
        painter.setBrush(QColor(0x4a, 0x8a, 0x4a));
        painter.drawPolygon(QPolygonF{{1, 14}, {6, 7}, {10, 12}, {12, 10}, {15, 14}});
        return p;
    }();
    return picture;
}

// A drop-down list that says when it drops down, before it does.
class PreviewCombo : public QComboBox {
  public:
    PreviewCombo(frm_Preview& owner, int32_t number, QWidget* parent)
        : QComboBox(parent), owner_(owner), number_(number) {}
    void showPopup() override {
        owner_.Combo1_DropDown(number_);
        QComboBox::showPopup();
    }

  private:
    frm_Preview& owner_;
    const int32_t number_;
};

}  // namespace

// Sees every key pressed in the window before the control with the focus does. A key that the
// control leaves unused travels on to its parents and reaches the window a second time; it is acted
// on at its first delivery only.
class frm_Preview::KeyPreview : public QObject {
  public:
    explicit KeyPreview(frm_Preview& window) : QObject(&window), window_(window) {}

  protected:
    // Returns true, which swallows the event, for Escape only. Other keys go on to the focused
    // control after the window has acted, so Left in a text box can both scroll the preview and
    // move the cursor.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) seen_ = nullptr;  // the press has gone its whole way
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* receiver = static_cast<const QWidget*>(watched);
        const QWidget* focus = QApplication::focusWidget();
        const bool focusInside = focus && (focus == &window_ || window_.isAncestorOf(focus));
        // The focused control gets the press first. The window gets either the same press again
        // or, with no focus inside it, a press of its own. Other receivers, such as a parent on
        // the way up or a widget of another window, are passed by.
        if (focusInside && receiver == focus) {
            seen_ = event;
        } else if (receiver == &window_) {
            if (event == seen_) {
                seen_ = nullptr;
                return false;
            }
        } else {
            return false;
        }
        const auto* key = static_cast<const QKeyEvent*>(event);
        window_.Form_KeyDown(key->key(), int(key->modifiers()));
        // Escape closed the window: the control does not see it any more.
        return key->key() == Qt::Key_Escape;
    }

  private:
    frm_Preview& window_;
    // Compared by address only, never read through. A later event may reuse the address, so it is
    // dropped at the second delivery or at a key's release.
    const QEvent* seen_ = nullptr;
};

// Builds only the empty shell; the design's widgets come in Form_Load. The window deletes itself
// when closed, so it must live on the heap, and a plain pointer to it is no longer valid after
// that.
frm_Preview::frm_Preview(PreviewHost& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      host_(host) {
    setObjectName(QStringLiteral("frm_Preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // At 96 dots per inch one pixel is 15 twips; without a screen that density is assumed.
    // toPixels divides by this value, so it is set before the first size.
    twipsPerPixel_ = kTwipsPerInch / (screen ? screen->logicalDotsPerInchX() : 96.0);

    fraFrame1_ = new QWidget(this);
    fraFrame1_->setObjectName(QStringLiteral("fraFrame1"));
    fraFrame2_ = new QFrame(this);
    fraFrame2_->setObjectName(QStringLiteral("fraFrame2"));
    fraFrame2_->setAutoFillBackground(true);
    hScroll_ = new QScrollBar(Qt::Horizontal, this);
    hScroll_->setObjectName(QStringLiteral("HScroll1"));
    vScroll_ = new QScrollBar(Qt::Vertical, this);
    vScroll_->setObjectName(QStringLiteral("VScroll1"));
    for (QScrollBar* bar : {hScroll_, vScroll_}) {
        // The keys reach the bars through the window's own key handling only.
        bar->setFocusPolicy(Qt::NoFocus);
    }
    connect(hScroll_, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(vScroll_, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    // A fixed border: only the window itself sets its size, the user cannot drag or maximise it.
    setFixedSize(toPixels(kDesignWidth), toPixels(kDesignHeight));

    keyPreview_ = new KeyPreview(*this);
    // Installed on the application, so it meets the events of other windows too and has to pick
    // out its own. The destructor takes it off again before the child object is deleted.
    qApp->installEventFilter(keyPreview_);
}

frm_Preview::~frm_Preview() {
    qApp->removeEventFilter(keyPreview_);
}

// Rounds to the nearest pixel: at 15 twips per pixel the design width of 6390 becomes 426.
int frm_Preview::toPixels(int32_t twips) const {
    return int(std::lround(twips / twipsPerPixel_));
}

// Qt's width() leaves the window borders out, while the model's window size includes them. The
// border is added here and taken off again in setOuterSize.
int32_t frm_Preview::outerWidth() const {
    return int32_t(std::lround(width() * twipsPerPixel_)) + mlBorderWidth_;
}

int32_t frm_Preview::outerHeight() const {
    return int32_t(std::lround(height() * twipsPerPixel_)) + mlBorderHeight_;
}

void frm_Preview::setOuterSize(int32_t width, int32_t height) {
    setFixedSize(toPixels(width - mlBorderWidth_), toPixels(height - mlBorderHeight_));
}

QWidget* frm_Preview::Frame1(int index) const {
    return index >= 0 && std::size_t(index) < frames_.size() ? frames_[std::size_t(index)] : nullptr;
}

QWidget* frm_Preview::control(PreviewKind kind, int number) const {
    const auto it = controls_.find(numberKey(kind, number));
    return it == controls_.end() ? nullptr : it->second;
}

// ---- Load and unload ------------------------------------------------------------------------------

void frm_Preview::Form_Load() {
    Fonts fallback;  // the main window makes the one Fonts object; a preview on its own measures its own
    (goFonts ? *goFonts : fallback).SetDefaultFont(*this);
    create();  // the platform's window knows its borders before it is shown
    // Frame size less client size is the border of both sides together: 6 pixels more at 15 twips
    // give 90. It must be known before setOuterSize is called below, which subtracts it.
    mlBorderWidth_ = int32_t(std::lround((frameGeometry().width() - width()) * twipsPerPixel_));
    mlBorderHeight_ = int32_t(std::lround((frameGeometry().height() - height()) * twipsPerPixel_));
    for (QScrollBar* bar : {hScroll_, vScroll_}) {
        // The value is a percentage of the scroll range.
        bar->setRange(0, 100);
        bar->setSingleStep(5);
        bar->setPageStep(20);
        bar->setValue(0);
        // Shown by the first resize layout when needed: a bar taken as shown would make the other
        // one look needed before either was decided.
        bar->hide();
    }
    fraFrame2_->hide();
    fraFrame1_->move(0, 0);
    setWindowTitle(gsFormDescription);

    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    PreviewMetrics metrics;
    metrics.twipsPerPixel = twipsPerPixel_;
    metrics.charWidth = giDefaultCharWidth;
    metrics.screenWidth = int32_t(std::lround(available.width() * twipsPerPixel_));
    metrics.screenHeight = int32_t(std::lround(available.height() * twipsPerPixel_));
    layout_ = PreviewBuilder(host_, gbPreviewSingleOcc, metrics).mBuildPreview();
    createWidgets();
    const PreviewRect& w = layout_.window;
    setOuterSize(w.width, w.height);
    move(available.x() + toPixels(w.left), available.y() + toPixels(w.top));
    gGLOB_ShowMessage(4, 1, -1);
    platform::dialogs().setMousePointer(0);
}

void frm_Preview::Form_Unload() {
    // Both a direct call and closeEvent can lead here; the flag lets the host hear of the closing
    // only once.
    if (unloaded_) return;
    unloaded_ = true;
    host_.previewClosed();
}

void frm_Preview::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

// ---- Widgets from the model -----------------------------------------------------------------------

void frm_Preview::place(QWidget* widget, const PreviewRect& rect) const {
    widget->setGeometry(toPixels(rect.left), toPixels(rect.top), toPixels(rect.width), toPixels(rect.height));
}

// Finds the parent widget for a frame or control. A grid or group frame that does not exist is
// replaced by the content frame, so the result is never null. A wrong creation order would
// therefore misplace widgets without any error, which is why createWidgets makes the frames in
// order.
QWidget* frm_Preview::containerOf(const PreviewContainer& container) const {
    switch (container.kind) {
        case PreviewContainer::Window:
            return const_cast<frm_Preview*>(this);
        case PreviewContainer::Content:
            return fraFrame1_;
        case PreviewContainer::Grid:
            return gridFrame_ ? gridFrame_ : fraFrame1_;
        case PreviewContainer::Frame:
            return Frame1(container.frame) ? Frame1(container.frame) : fraFrame1_;
    }
    return fraFrame1_;
}

void frm_Preview::makeClickable(QWidget* widget, int kind, int32_t number) {
    widget->setProperty(kKindProperty, kind);
    widget->setProperty(kNumberProperty, number);
    widget->setCursor(Qt::PointingHandCursor);
    widget->installEventFilter(this);
}

void frm_Preview::createWidgets() {
    place(fraFrame1_, layout_.content);
    if (layout_.tabStripVisible) {
        tabStrip_ = new QTabWidget(fraFrame1_);
        tabStrip_->setObjectName(QStringLiteral("TabStrip1"));
        // The tab pages stay empty: containerOf never returns one, so the groups' frames are
        // children of other widgets and the strip supplies the captions only.
        for (const QString& caption : layout_.tabCaptions) tabStrip_->addTab(new QWidget, caption);
        place(tabStrip_, layout_.tabStrip);
        // Connected after the tabs are added, because adding the first one emits currentChanged.
        // This signal also comes for the page already shown, and with -1 for a click beside the
        // tabs. Tab 0 is page 1.
        connect(tabStrip_, &QTabWidget::tabBarClicked, this, [this](int index) {
            if (index >= 0) TabStrip1_Click(index + 1);
        });
        // A tab chosen by key switches the page as a click does; a click has switched it already.
        connect(tabStrip_, &QTabWidget::currentChanged, this, [this](int index) {
            if (index >= 0 && index + 1 != layout_.mlCurrentPage) TabStrip1_Click(index + 1);
        });
    }
    // Frames first, in the order they were made, so that each exists before what it holds.
    std::vector<int32_t> order;
    for (std::size_t g = 0; g < layout_.frames.size(); ++g)
        if (layout_.frames[g].created) order.push_back(int32_t(g));
    std::sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
        return layout_.frames[std::size_t(a)].order < layout_.frames[std::size_t(b)].order;
    });
    // Filled with null first, since containerOf looks into it while the frames are being made. The
    // slot is the group's index, not the creation order: groups 2 and 0, made in that order, still
    // land in slots 2 and 0.
    frames_.assign(layout_.frames.size(), nullptr);
    if (layout_.grid.created) gridFrame_ = createFrame(layout_.grid, kGridFrameNumber);
    for (int32_t g : order) frames_[std::size_t(g)] = createFrame(layout_.frames[std::size_t(g)], g);
    for (const PreviewControl& c : layout_.controls)
        controls_[numberKey(c.kind, c.number)] = createControl(c);
    // Pages count from 1, so slot 0 is not used. The page shown is raised, as overlapping siblings
    // made later would otherwise cover it.
    if (layout_.mlCurrentPage >= 1 && std::size_t(layout_.mlCurrentPage) < layout_.malPageGroup.size())
        if (QWidget* page = Frame1(layout_.malPageGroup[std::size_t(layout_.mlCurrentPage)])) page->raise();
}

QWidget* frm_Preview::createFrame(const PreviewFrame& frame, int32_t index) {
    QWidget* parent = containerOf(frame.container);
    QWidget* widget = nullptr;
    if (frame.bordered) {
        widget = new QGroupBox(frame.caption, parent);
    } else {
        auto* plain = new QFrame(parent);
        plain->setFrameShape(QFrame::NoFrame);
        widget = plain;
    }
    widget->setObjectName(index == kGridFrameNumber ? QStringLiteral("Frame1_grid")
                                                    : QStringLiteral("Frame1_%1").arg(index));
    place(widget, frame.rect);
    makeClickable(widget, kFrameKind, index);
    widget->setVisible(frame.visible);
    return widget;
}

// Makes one widget by its kind. Each branch sets its own geometry and, where clicks are reported,
// its own way of doing so; name and visibility follow at the end for all. The handlers keep only
// the number and look the tag up in the model at the click.
QWidget* frm_Preview::createControl(const PreviewControl& c) {
    QWidget* parent = containerOf(c.container);
    QWidget* widget = nullptr;
    switch (c.kind) {
        case PreviewKind::Label: {
            QString text = c.text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            auto* label = new QLabel(text, parent);
            // By default QLabel guesses the format, and a label text that looks like HTML would be
            // shown as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (c.bold) {
                QFont bold = label->font();
                bold.setBold(true);
                label->setFont(bold);
            }
            widget = label;
            place(widget, c.rect);
            makeClickable(widget, int(c.kind), c.number);
            break;
        }
        case PreviewKind::Line: {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setLineWidth(1);
            widget = line;
            // The width may be negative when a line runs to the left; the smaller end is then the
            // start and the absolute width the length. The height is one pixel whatever the rect
            // says.
            const int32_t left = std::min(c.rect.left, c.rect.right());
            line->setGeometry(toPixels(left), toPixels(c.rect.top), toPixels(std::abs(c.rect.width)), 1);
            break;
        }
        case PreviewKind::Text: {
            auto* box = new QLineEdit(parent);
            if (c.windowBackColour) {
                QPalette palette = box->palette();
                palette.setColor(QPalette::Base, palette.color(QPalette::Window));
                box->setPalette(palette);
            }
            widget = box;
            place(widget, c.rect);
            makeClickable(widget, int(c.kind), c.number);
            break;
        }
        case PreviewKind::Combo: {
            auto* combo = new PreviewCombo(*this, c.number, parent);
            // value(i) gives a default value when itemData is shorter than items, where a plain
            // index would be out of range.
            for (qsizetype i = 0; i < c.items.size(); ++i) combo->addItem(c.items[i], c.itemData.value(i));
            combo->setCurrentIndex(c.items.isEmpty() ? -1 : 0);
            widget = combo;
            combo->setGeometry(toPixels(c.rect.left), toPixels(c.rect.top), toPixels(c.rect.width),
                               combo->sizeHint().height());
            // No event filter is installed here: showPopup reports the drop-down itself, and a
            // swallowed press would keep the list from opening.
            widget->setProperty(kKindProperty, int(c.kind));
            widget->setProperty(kNumberProperty, c.number);
            widget->setCursor(Qt::PointingHandCursor);
            break;
        }
        case PreviewKind::Check: {
            auto* box = new QCheckBox(parent);
            const int32_t number = c.number;
            connect(box, &QCheckBox::clicked, this, [this, number] { chk1_Click(number); });
            widget = box;
            place(widget, c.rect);
            widget->setCursor(Qt::PointingHandCursor);
            break;
        }
        case PreviewKind::Option: {
            // Radio buttons with the same parent exclude one another, so the container also
            // decides which options form one set.
            auto* button = new QRadioButton(c.text, parent);
            const int32_t number = c.number;
            connect(button, &QRadioButton::clicked, this, [this, number] { opt1_Click(number); });
            widget = button;
            place(widget, c.rect);
            widget->setCursor(Qt::PointingHandCursor);
            break;
        }
        case PreviewKind::Picture: {
            auto* picture = new QLabel(parent);
            picture->setPixmap(placeholderPicture());
            picture->setFrameShape(QFrame::Box);
            picture->setAlignment(Qt::AlignCenter);
            widget = picture;
            place(widget, c.rect);
            makeClickable(widget, int(c.kind), c.number);
            break;
        }
        case PreviewKind::Zoom: {
            widget = new QPushButton(c.text, parent);
            place(widget, c.rect);
            break;
        }
    }
    widget->setObjectName(templateName(c.kind) + QLatin1Char('_') + QString::number(c.number));
    widget->setVisible(c.visible);
    return widget;
}

// ---- Keys, bars and resizing ---------------------------------------------------------------------

void frm_Preview::scrollBy(QScrollBar* bar, int amount) {
    // Clamped to the bar's range: with the range 0 to 100, PageDown at 95 asks for 115 and ends at
    // 100, and Home at 30 asks for -70 and ends at 0.
    bar->setValue(std::clamp(bar->value() + amount, 0, bar->maximum()));
}

void frm_Preview::Form_KeyDown(int keyCode, int /*shift*/) {
    if (keyCode == Qt::Key_Escape) {
        // Leads to Form_Unload through closeEvent. Qt deletes the window later from the event
        // loop, so the key filter that called this can still finish.
        close();
        return;
    }
    QScrollBar* const v = vScroll_;
    QScrollBar* const h = hScroll_;
    const struct {
        int key;
        QScrollBar* bar;
        int amount;
    } moves[] = {
        {Qt::Key_Home, v, -v->maximum()},    {Qt::Key_End, v, v->maximum()},
        {Qt::Key_PageUp, v, -v->pageStep()}, {Qt::Key_PageDown, v, v->pageStep()},
        {Qt::Key_Up, v, -v->singleStep()},   {Qt::Key_Down, v, v->singleStep()},
        {Qt::Key_Left, h, -h->singleStep()}, {Qt::Key_Right, h, h->singleStep()},
    };
    // The values change whether or not the bars are shown.
    for (const auto& move : moves)
        if (move.key == keyCode) scrollBy(move.bar, move.amount);
}

// The content's offset along one bar: the value's share of the range. The keys change a bar's value
// even while the bar is hidden; content that needs no bar stays at the edge instead of moving by a
// share of a range that has nothing to scroll.
int32_t frm_Preview::contentOffset(const QScrollBar* bar, int32_t range) const {
    // A bar at 25 of 100 over a range of 4000 twips gives -1000, which moves the content left or
    // up. A negative range, where the content is smaller than the view, counts as 0.
    range = bar->isHidden() ? 0 : std::max(range, 0);
    return -int32_t(std::lround(double(bar->value()) / bar->maximum() * range));
}

void frm_Preview::moveContent(const QPoint& to) {
    fraFrame1_->setUpdatesEnabled(false);
    fraFrame1_->move(to);
    fraFrame1_->setUpdatesEnabled(true);
    hScroll_->raise();
    vScroll_->raise();
}

void frm_Preview::HScroll1_Change() {
    // The range is the part the view cannot show: content 9000, a bar length of 5000 and a hidden
    // vertical bar's width of 250 leave 3750. While the vertical bar is shown, its strip hides
    // content too, so its width is not subtracted.
    const int32_t range = layout_.content.width - hBar_.width - (vScroll_->isHidden() ? vBar_.width : 0);
    moveContent(QPoint(toPixels(contentOffset(hScroll_, range)), fraFrame1_->y()));
}

void frm_Preview::VScroll1_Change() {
    const int32_t range = layout_.content.height - vBar_.height - (hScroll_->isHidden() ? hBar_.height : 0);
    moveContent(QPoint(fraFrame1_->x(), toPixels(contentOffset(vScroll_, range))));
}

void frm_Preview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frm_Preview::Form_Resize() {
    // The width set below changes the size again; that change is laid out here, not by a nested run.
    if (inResize_) return;
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    inResize_ = true;
    layScrollBars();
    if (!vScroll_->isHidden()) {
        // The content fits beside the bar, but the window never grows past the screen.
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const int32_t screenWidth =
            screen ? int32_t(std::lround(screen->availableGeometry().width() * twipsPerPixel_)) : INT32_MAX;
        // Content 6000, bar 250 and border 90 ask for 6340. At that width vBar_.left is 6000, so
        // the vertical bar stands right beside the content and no horizontal bar is needed.
        const int32_t wanted = std::min(layout_.content.width + vBar_.width + mlBorderWidth_, screenWidth);
        if (wanted != outerWidth()) {
            setOuterSize(wanted, outerHeight());
            // The new width shifts the vertical bar and can end the need for the horizontal one. A
            // resize event nested in the call above was turned away by inResize_, so the layout is
            // repeated here.
            layScrollBars();
        }
    }
    inResize_ = false;
}

// Works in twips: first the places of the bars, then the corner, then the bar lengths that the
// corner leaves. With width 6390, thickness 250 and border 90, the vertical bar starts at 6050,
// the corner is 640 wide and the horizontal bar is 5750 long.
void frm_Preview::layScrollBars() {
    const int32_t width = outerWidth();
    const int32_t height = outerHeight();
    vBar_ = {width - kBarThickness - mlBorderWidth_, 0, kBarThickness, 0};
    hBar_ = {0, height - kBarThickness - mlBorderHeight_, 0, kBarThickness};
    corner_.height = hBar_.height + mlBorderHeight_ + 300;
    corner_.width = vBar_.width + mlBorderWidth_ + 300;
    hBar_.width = std::max(width - corner_.width, 0);
    vBar_.height = std::max(height - corner_.height, 0);
    corner_.left = vBar_.left;
    corner_.top = hBar_.top;

    const PreviewRect& content = layout_.content;
    // The vertical bar's state is still that of the last run here, while needV below sees the
    // horizontal bar as just decided. The order therefore counts. isHidden is the bar's own flag;
    // isVisible would also be false while the window is not shown yet.
    const bool needH =
        width < content.width || (!vScroll_->isHidden() && content.width - vBar_.width > vBar_.left);
    hScroll_->setEnabled(needH);
    hScroll_->setVisible(needH);
    // A changed value moves the content back to the edge through valueChanged. The bar is hidden
    // before that, so contentOffset already answers 0.
    if (!needH) hScroll_->setValue(0);
    fraFrame2_->setVisible(needH);
    const bool needV =
        height < content.height || (!hScroll_->isHidden() && content.height - hBar_.height > hBar_.top);
    vScroll_->setEnabled(needV);
    vScroll_->setVisible(needV);
    if (!needV) vScroll_->setValue(0);
    fraFrame2_->setVisible(needV);
    applyBarGeometry();
}

void frm_Preview::applyBarGeometry() {
    place(hScroll_, hBar_);
    place(vScroll_, vBar_);
    place(fraFrame2_, corner_);
    fraFrame2_->raise();
    hScroll_->raise();
    vScroll_->raise();
}

// ---- Pages and clicks ----------------------------------------------------------------------------

void frm_Preview::TabStrip1_Click(int selectedPage) {
    // Gives -1 for a page outside the list; Frame1 turns that into null, so no frame is hidden or
    // shown for it.
    auto groupOfPage = [this](int page) {
        return page >= 1 && std::size_t(page) < layout_.malPageGroup.size()
                   ? layout_.malPageGroup[std::size_t(page)]
                   : -1;
    };
    if (selectedPage != layout_.mlCurrentPage) {
        if (QWidget* old = Frame1(groupOfPage(layout_.mlCurrentPage))) old->hide();
        // Set before the strip's currentChanged arrives for the same click; that handler compares
        // with this value and so does not run the switch a second time.
        layout_.mlCurrentPage = selectedPage;
        if (QWidget* current = Frame1(groupOfPage(selectedPage))) {
            current->show();
            current->raise();
        }
    }
    // Clicking the page already shown still selects its group.
    const PreviewFrame* frame = layout_.frame(groupOfPage(layout_.mlCurrentPage));
    selectNode(QStringLiteral("g_"), frame ? frame->tag : QString());
}

QString frm_Preview::tagOf(PreviewKind kind, int32_t number) const {
    const PreviewControl* c = layout_.control(kind, number);
    return c ? c->tag : QString();
}

// The host gets prefix plus tag, for example f_12 for tag 12: f_ from fields, g_ from frames and
// tabs, p_ from pictures. An entry that is not found or has no tag sends the bare prefix.
void frm_Preview::selectNode(const QString& prefix, const QString& tag) {
    QString key = prefix + tag;
    host_.SetFocusToNode(key);
}

void frm_Preview::Text1_Click(int index) {
    selectNode(QStringLiteral("f_"), tagOf(PreviewKind::Text, index));
}

void frm_Preview::Label1_Click(int index) {
    selectNode(QStringLiteral("f_"), tagOf(PreviewKind::Label, index));
}

void frm_Preview::Combo1_DropDown(int index) {
    selectNode(QStringLiteral("f_"), tagOf(PreviewKind::Combo, index));
}

void frm_Preview::chk1_Click(int index) {
    selectNode(QStringLiteral("f_"), tagOf(PreviewKind::Check, index));
}

void frm_Preview::opt1_Click(int index) {
    selectNode(QStringLiteral("f_"), tagOf(PreviewKind::Option, index));
}

void frm_Preview::Pict1_Click(int index) {
    selectNode(QStringLiteral("p_"), tagOf(PreviewKind::Picture, index));
}

void frm_Preview::Frame1_Click(int index) {
    // The grid frame carries no tag: its click selects nothing.
    const PreviewFrame* frame = index == kGridFrameNumber ? &layout_.grid : layout_.frame(index);
    selectNode(QStringLiteral("g_"), frame ? frame->tag : QString());
}

// Recognises a click as a left press and release on one widget. Returning true swallows the event;
// otherwise a label would pass its press up to the frame around it, which is clickable too, and
// the label's own click would be lost.
bool frm_Preview::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (!widget || mouse->button() != Qt::LeftButton) return false;
    // Labels, pictures and frames take the click themselves; a text box also keeps its own handling.
    const bool textBox = qobject_cast<QLineEdit*>(widget) != nullptr;
    if (type == QEvent::MouseButtonPress) {
        pressed_ = watched;
        return !textBox;
    }
    // The release reaches the pressed widget even when the mouse has left it, so the position is
    // tested: dragging off the widget cancels the click.
    const bool clicked = pressed_ == watched && widget->rect().contains(mouse->position().toPoint());
    pressed_ = nullptr;
    if (!clicked) return !textBox;
    const int kind = widget->property(kKindProperty).toInt();
    const int number = widget->property(kNumberProperty).toInt();
    if (kind == kFrameKind)
        Frame1_Click(number);
    else if (kind == int(PreviewKind::Label))
        Label1_Click(number);
    else if (kind == int(PreviewKind::Text))
        Text1_Click(number);
    else if (kind == int(PreviewKind::Picture))
        Pict1_Click(number);
    // A text box still gets the release, so that its cursor and selection keep working.
    return !textBox;
}
