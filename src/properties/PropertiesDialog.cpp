/*
 * Shows the property window's control model as Qt widgets and carries the user's actions back to
 * it. build makes one widget per model control, follow copies a changed part from the model to its
 * widget, and the signals set up in connectUser write edits to model_ or call window_. updating_
 * and focusing_ mark the program's own changes and focus moves, so that they are not taken for the
 * user's. An event filter on the application sees keys and clicks ahead of the controls, lets
 * window_ judge the keys, and drops a click when the box being left keeps the focus.
 */
#include "properties/PropertiesDialog.h"
#include "properties/PropertyControlIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/ProgramExit.h"
#include "platform_qt/Fonts.h"
#include "platform_qt/mod_Global_Selection.h"
#include "properties/frm_Properties.h"
#include "properties/frm_Properties_Layout.h"
#include "server/mod_External_Actions.h"

using props::Kind;

namespace {

constexpr double kTwipsPerInch = 1440.0;
// The window's title bar and borders, which the designed height includes.
constexpr int kFrameTwips = 400;

// Raises a counter for the length of a scope. A count, unlike a bool, survives nesting: when an
// inner scope ends, it falls from 2 to 1 and the outer one is still in force.
class ScopedCount {
  public:
    explicit ScopedCount(int& n) : n_(n) { ++n_; }
    ~ScopedCount() { --n_; }
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;

  private:
    int& n_;
};

// The picture of a zoom button: three dots, as the server's own look-up buttons show.
QIcon zoomIcon() {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The dots are 2 by 2 pixels, with two pixels between them and one free at each side of the
    // 12.
    for (int x : {1, 5, 9}) painter.drawRect(x, 8, 2, 2);
    return QIcon(pixmap);
}

// A whole-widget tab strip: a panel with the tabs on top, the pages standing over it.
class TabStrip : public QFrame {
  public:
    explicit TabStrip(QWidget* parent) : QFrame(parent) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        bar = new QTabBar(this);
        // A tab bar takes the focus from the Tab key alone by default; with this a click gives it
        // too, so that choosing a tab also leaves the current box.
        bar->setFocusPolicy(Qt::StrongFocus);
        bar->setDrawBase(false);
    }
    QTabBar* bar;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        // No layout manages the bar, so it is fitted to the strip's width on each resize.
        bar->setGeometry(0, 0, width(), bar->sizeHint().height());
    }
};

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Packs the modifiers into one number: Shift 1, Ctrl 2, Alt 4, so Ctrl with Shift gives 3.
int shiftState(Qt::KeyboardModifiers modifiers) {
    int shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= 1;
    if (modifiers & Qt::ControlModifier) shift |= 2;
    if (modifiers & Qt::AltModifier) shift |= 4;
    return shift;
}

}  // namespace

PropertiesDialog::PropertiesDialog(frm_Properties& window, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      window_(window),
      model_(window.controls()) {
    setObjectName(QStringLiteral("frm_Properties"));
    setModal(false);
    setSizeGripEnabled(false);
    build();
    // Set after build, so that a change in the model finds widgets_ filled.
    model_.onChanged = [this](const props::Control& c, props::Part part) { follow(c, part); };
    // Here the model's focus has moved first and Qt's follows; focusing_ keeps onFocusChanged from
    // sending the same move back to the model.
    model_.onFocusMoved = [this](const props::ControlId& name) {
        QWidget* w = widgets_.value(name);
        // The strip's own widget is a panel; the bar inside it takes the focus.
        if (name == ctl::tabProperties) w = tabBar_;
        if (!w || !isVisible()) return;
        const ScopedCount focusing(focusing_);
        w->setFocus(Qt::OtherFocusReason);
    };
    connect(qApp, &QApplication::focusChanged, this, &PropertiesDialog::onFocusChanged);
    qApp->installEventFilter(this);
    gEXT_SetPropertyWindowEnabler([this](bool enabled) { setEnabled(enabled); });
    applyWindowSize();
}

// The enabler and the model's callbacks capture this, so they are cleared before the dialog is
// gone.
PropertiesDialog::~PropertiesDialog() {
    gEXT_SetPropertyWindowEnabler({});
    qApp->removeEventFilter(this);
    model_.onChanged = nullptr;
    model_.onFocusMoved = nullptr;
}

// Rounds a positive length to the nearest pixel. At 96 dpi a pixel is 15 twips, so 100 twips are
// 6.67 pixels and give 7.
int PropertiesDialog::pixels(int twips) const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInch() : 96.0;
    return int(twips * dpi / kTwipsPerInch + 0.5);
}

void PropertiesDialog::build() {
    // A container has to come before its contents in the model's list: one that has no widget yet
    // leaves its control a direct child of the dialog.
    for (const props::Control& c : model_.all()) {
        QWidget* parent = c.container.isEmpty() ? this : widgets_.value(c.container, this);
        QWidget* w = make(c, parent);
        w->setObjectName(c.name);
        widgets_.insert(c.name, w);
        names_.insert(w, c.name);
        const ScopedCount updating(updating_);
        // Items go before ListIndex, since an index means nothing to an empty list. Picture is not
        // listed because Geometry sets it too, and visibility is set directly below.
        for (props::Part part :
             {props::Part::Geometry, props::Part::Items, props::Part::Text, props::Part::Value,
              props::Part::ListIndex, props::Part::Enabled, props::Part::TabStop, props::Part::Font})
            follow(c, part);
        w->setVisible(c.visible);
        // Connected last, so that the first fill does not arrive as the user's input.
        connectUser(c, w);
    }
    // The pages stand over the tab strip.
    for (int n = 1; n <= 7; ++n) widgets_.value(ctl::fraProperties(n))->raise();
}

QWidget* PropertiesDialog::make(const props::Control& c, QWidget* parent) {
    switch (c.kind) {
        case Kind::Label: {
            auto* label = new QLabel(parent);
            if (c.bordered) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            return label;
        }
        case Kind::TextBox:
            if (c.multiLine) {
                auto* edit = new QPlainTextEdit(parent);
                // Tab leaves the box instead of writing a tab character into it.
                edit->setTabChangesFocus(true);
                return edit;
            }
            {
                auto* edit = new QLineEdit(parent);
                if (c.locked) edit->setReadOnly(true);
                return edit;
            }
        case Kind::CheckBox:
            return new QCheckBox(parent);
        case Kind::Option: {
            auto* option = new QRadioButton(parent);
            // Qt's own exclusion would uncheck neighbouring buttons without telling the model;
            // here the checks follow the model's values.
            option->setAutoExclusive(false);
            return option;
        }
        case Kind::List:
        case Kind::Combo: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(c.kind == Kind::Combo);
            // Otherwise Enter could add the typed text to the widget's list, which would then
            // differ from the model's items.
            combo->setInsertPolicy(QComboBox::NoInsert);
            return combo;
        }
        case Kind::Button:
        case Kind::ZoomButton: {
            auto* button = new QPushButton(parent);
            // Push buttons in a QDialog are auto-default, so Enter could press one; here Enter
            // goes to the window's Form_KeyPress.
            button->setAutoDefault(false);
            button->setDefault(false);
            button->setFocusPolicy(Qt::StrongFocus);
            if (c.kind == Kind::ZoomButton) button->setIcon(zoomIcon());
            return button;
        }
        case Kind::Frame:
            if (c.bordered) return new QGroupBox(parent);
            return new QFrame(parent);
        case Kind::Page:
            return new QFrame(parent);
        case Kind::TabStrip: {
            auto* strip = new TabStrip(parent);
            tabBar_ = strip->bar;
            return strip;
        }
        case Kind::Image: {
            auto* image = new QLabel(parent);
            if (c.bordered) image->setFrameStyle(QFrame::Box | QFrame::Plain);
            // A label has no clicked signal, so eventFilter turns a press on the picture into a
            // button call.
            image->installEventFilter(this);
            return image;
        }
    }
    return new QWidget(parent);
}

void PropertiesDialog::run(const std::function<void()>& handler) {
    platform::runGuarded(handler);
}

void PropertiesDialog::connectUser(const props::Control& c, QWidget* w) {
    // The lambdas outlive this call, so they hold a copy of the name and look the control up again
    // when something happens.
    const props::ControlId name(c.name);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // textEdited comes from the user's editing alone, not from setText, so this handler needs
        // no check of updating_.
        connect(edit, &QLineEdit::textEdited, this, [this, name, edit](const QString& text) {
            // A paste may bring more than can be typed; typing is limited by the key filter.
            const int maxLength = model_[name].maxLength;
            QString t = text;
            // A maxLength of 0 means no limit. With 8, a paste that makes 11 characters is cut to
            // the first 8, and both the box and the model get the cut text.
            if (maxLength > 0 && name != ctl::txtIcon && t.size() > maxLength) {
                t = t.left(maxLength);
                const ScopedCount updating(updating_);
                edit->setText(t);
            }
            run([&] { model_.setText(name, t); });
        });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        connect(plain, &QPlainTextEdit::textChanged, this, [this, name, plain] {
            // textChanged also fires for follow's setPlainText, which must not be written back to
            // the model.
            if (updating_) return;
            run([&] { model_.setText(name, plain->toPlainText()); });
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        // clicked, unlike toggled, is not emitted by setChecked, so follow cannot set this off.
        connect(check, &QCheckBox::clicked, this,
                [this, name](bool on) { run([&] { model_.setValue(name, on ? 1 : 0); }); });
    } else if (auto* option = qobject_cast<QRadioButton*>(w)) {
        connect(option, &QRadioButton::clicked, this, [this, name, option] {
            run([&] { model_.setValue(name, 1); });
            // A click on the chosen option keeps it chosen.
            const ScopedCount updating(updating_);
            // Without auto-exclusion a second click unchecks the button. The check is taken from
            // the model instead of simply set, because the handlers may have settled on another
            // value.
            option->setChecked(model_[name].value != 0);
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // activated reports the user's choice only; setCurrentIndex in follow does not emit it.
        connect(combo, &QComboBox::activated, this,
                [this, name](int index) { run([&] { model_.setListIndex(name, index); }); });
        if (combo->isEditable())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                    [this, name](const QString& text) { run([&] { model_.setText(name, text); }); });
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        connect(button, &QPushButton::clicked, this, [this, name] { run([&] { window_.onButton(name); }); });
    } else if (c.kind == Kind::TabStrip) {
        connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
            // Refilling the tabs changes the current one as well, to -1 when the last is removed;
            // neither is a choice by the user. Qt counts tabs from 0 and the window from 1, so
            // index 2 is passed as 3.
            if (updating_ || index < 0) return;
            run([&] { window_.onTabChosen(index + 1); });
        });
    }
}

// Copies one part of a control from the model to its widget. updating_ stays raised for the whole
// call, so that signals sent by the setters are not taken for input.
void PropertiesDialog::follow(const props::Control& c, props::Part part) {
    QWidget* w = widgets_.value(c.name);
    if (!w) return;
    const ScopedCount updating(updating_);
    switch (part) {
        case props::Part::Text:
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                // An edit comes back here through the model. Setting the same text again would
                // move the cursor to the end at each keystroke, so equal text is left alone.
                if (edit->text() != c.text) edit->setText(c.text);
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
                if (plain->toPlainText() != c.text) plain->setPlainText(c.text);
            } else if (auto* label = qobject_cast<QLabel*>(w)) {
                // An image is a QLabel as well, and setting a text would remove its picture.
                if (c.kind != Kind::Image) label->setText(c.text);
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                button->setText(c.text);
            } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
                group->setTitle(c.text);
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                if (combo->isEditable() && combo->currentText() != c.text) combo->setEditText(c.text);
            }
            break;
        case props::Part::Value:
            if (c.kind == Kind::CheckBox || c.kind == Kind::Option)
                static_cast<QAbstractButton*>(w)->setChecked(c.value != 0);
            break;
        case props::Part::Enabled:
            w->setEnabled(c.enabled);
            break;
        case props::Part::Visible:
            w->setVisible(c.visible);
            break;
        case props::Part::Items:
            updateItems(c, w);
            break;
        case props::Part::ListIndex:
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                combo->setCurrentIndex(c.listIndex);
                // Choosing an index puts that item's text in the edit line; the model's own text,
                // which need not be in the list, is restored.
                if (combo->isEditable() && combo->currentText() != c.text) combo->setEditText(c.text);
            } else if (c.kind == Kind::TabStrip) {
                tabBar_->setCurrentIndex(c.listIndex);
            }
            break;
        case props::Part::TabStop:
            // A box that is no tab stop is skipped by the Tab key but can still be clicked.
            if (c.kind == Kind::TextBox || c.kind == Kind::Combo)
                w->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            break;
        case props::Part::Geometry:
            w->setGeometry(pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height));
            updatePicture(c, w);
            break;
        case props::Part::Picture:
            updatePicture(c, w);
            break;
        case props::Part::Font:
            // Changes a copy of the widget's current font, so family and size stay. Bold is only
            // ever added here.
            if (c.bold) {
                QFont font = w->font();
                font.setBold(true);
                w->setFont(font);
            }
            break;
    }
}

void PropertiesDialog::updateItems(const props::Control& c, QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->clear();
        for (const props::ListItem& item : c.items) combo->addItem(item.text, item.data);
        // The first item added to an empty list becomes current by itself, so the index is set
        // after the loop; -1 then leaves nothing chosen.
        combo->setCurrentIndex(c.listIndex);
        if (combo->isEditable()) combo->setEditText(c.text);
    } else if (c.kind == Kind::TabStrip) {
        while (tabBar_->count() > 0) tabBar_->removeTab(0);
        for (const props::ListItem& item : c.items) tabBar_->addTab(item.text);
        tabBar_->setCurrentIndex(c.listIndex);
    }
}

void PropertiesDialog::updatePicture(const props::Control& c, QWidget* w) {
    if (c.kind != Kind::Image) return;
    auto* image = static_cast<QLabel*>(w);
    // Stays null for an empty path or a file that does not load, which clears the picture shown
    // before.
    QPixmap pixmap;
    if (!c.picture.isEmpty()) pixmap.load(c.picture);
    image->setScaledContents(c.stretch);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setPixmap(pixmap);
    image->setCursor(c.stretch ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void PropertiesDialog::applyWindowSize() {
    // The deductions are made in twips, before the rounding: a height of 6000 leaves 5600 twips,
    // which are 373 pixels at 96 dpi.
    setFixedSize(pixels(window_.windowWidth() - 30), pixels(window_.windowHeight() - kFrameTwips));
}

void PropertiesDialog::centre() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    // The available area need not start at 0, as on a second screen, so its origin is added. An
    // area 1920 wide and a window 600 wide leave 660 pixels on each side.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void PropertiesDialog::applyDefaultFont() {
    if (!goFonts) return;
    goFonts->SetDefaultFontOnControls(*this);
    // A tab bar is not among the kinds that SetDefaultFontOnControls covers.
    goFonts->SetDefaultFont(*tabBar_);
    // SetDefaultFont copies the weight too, which takes bold away; it is put back here.
    for (const props::Control& c : model_.all())
        if (c.bold) follow(c, props::Part::Font);
}

void PropertiesDialog::showModeless() {
    show();
    // show does nothing for a window already on screen; these two calls bring it to the front.
    raise();
    activateWindow();
}

void PropertiesDialog::processEvents() {
    QCoreApplication::processEvents();
}

void PropertiesDialog::selectAll(const QString& name) {
    if (QWidget* w = widgets_.value(name)) gGLOB_SelectAllText(*w);
}

void PropertiesDialog::repaintLists() {
    for (const props::ControlId& name :
         {ctl::cboYesValue, ctl::cboLinkedValue, ctl::cboDataAli, ctl::cboDefaultValue})
        if (QWidget* w = widgets_.value(name)) w->repaint();
}

// Climbs from a widget to the nearest one that stands for a control: the line edit inside a combo
// box has no name of its own, but its parent has. Reaching the dialog gives an empty name.
props::ControlId PropertiesDialog::controlOf(QWidget* w) const {
    for (QWidget* p = w; p && p != this; p = p->parentWidget()) {
        if (p == tabBar_) return ctl::tabProperties;
        const auto it = names_.constFind(p);
        if (it != names_.constEnd()) return props::ControlId(*it);
    }
    return props::ControlId(QString());
}

bool PropertiesDialog::moveFocusTo(const props::ControlId& name) {
    {
        // Handlers run by the move may shift Qt's focus themselves; the raised count keeps
        // onFocusChanged from starting a second move.
        const ScopedCount focusing(focusing_);
        run([&] { model_.moveFocus(name); });
    }
    // A leave check that refused gave the focus back to its own box.
    const props::ControlId active = model_.activeControl();
    if (active == name) return true;
    // Qt's focus may already be on the new control, as when onFocusChanged calls this, so it is
    // brought back to the model's active one.
    if (!active.isEmpty() && model_.onFocusMoved) model_.onFocusMoved(active);
    return false;
}

void PropertiesDialog::onFocusChanged(QWidget*, QWidget* now) {
    // now is null when the application loses the focus, and belongs to another window when the
    // user switches. Neither counts as leaving a box, so the model's focus stays put.
    if (focusing_ || !now || now->window() != this) return;
    const props::ControlId name = controlOf(now);
    if (name.isEmpty() || name == model_.activeControl()) return;
    moveFocusTo(name);
}

namespace {

// The kinds of control that a click gives the focus and that act on the click.
bool actsOnClick(props::Kind kind) {
    return kind == Kind::Button || kind == Kind::ZoomButton || kind == Kind::CheckBox ||
           kind == Kind::Option || kind == Kind::List || kind == Kind::TabStrip;
}

}  // namespace

// Qt gives a clicked control the focus before the control sees the press, but only in a window that is
// active: in one that is not (a box that has just closed has left another window active), the focus
// change, and with it the leave check, would come after the press, once the window is active again, and
// the click would meet the focus still in the box it leaves. So the check runs here, before the press
// reaches any control, and once for each press: a click that the check lets through is carried out, and
// one whose check keeps the focus in its box is not.
bool PropertiesDialog::pressRefused(const QMouseEvent& press) {
    if (press.button() != Qt::LeftButton) return false;
    QWidget* w = childAt(press.position().toPoint());
    // Bare window, disabled controls and the icon take the ordinary way; the icon has its own
    // branch in eventFilter.
    if (!w || !w->isEnabled() || w == widgets_.value(ctl::imgIcon)) return false;
    const props::ControlId name = controlOf(w);
    const props::ControlId active = model_.activeControl();
    // With no active control there is no box to leave. Kinds that do not act on a click get their
    // check from onFocusChanged when Qt moves the focus.
    if (name.isEmpty() || active.isEmpty() || name == active || !actsOnClick(model_[name].kind)) return false;
    return !moveFocusTo(name);
}

// Offers a key to the window before the control sees it, and returns true when the control must
// not get it.
bool PropertiesDialog::handleKey(QWidget* target, QKeyEvent* event) {
    int key = event->key();
    int shift = shiftState(event->modifiers());
    bool consumed = false;
    run([&] {
        window_.Form_KeyDown(key, shift);
        // Form_KeyDown sets the key to 0 when it has used it up.
        if (key == 0) {
            consumed = true;
            return;
        }
        // Looks at the event's key, since Form_KeyDown may have changed the local one. Enter ends
        // here in any case, so Qt itself neither presses a button nor starts a new line with it.
        if (isEnter(event->key())) {
            int ascii = 13;
            window_.Form_KeyPress(ascii);
            consumed = true;
            return;
        }
        const props::ControlId name = controlOf(target);
        const QString typed = event->text();
        // Keys without text, such as the arrows, go to the control unchecked.
        if (name.isEmpty() || typed.isEmpty()) return;
        const props::Kind kind = model_[name].kind;
        if (kind != Kind::TextBox && kind != Kind::Combo) return;
        const int ascii = typed.at(0).unicode();
        // Control characters pass unchecked, such as 3 for Ctrl+C; Backspace (8) is the exception
        // because it changes the text.
        if (ascii < 32 && ascii != 8) return;
        int selected = 0;
        // A typed character replaces the selection, so the length of the selection is passed along
        // with it.
        if (auto* edit = qobject_cast<QLineEdit*>(target)) selected = int(edit->selectedText().size());
        if (auto* plain = qobject_cast<QPlainTextEdit*>(target))
            selected = int(plain->textCursor().selectedText().size());
        if (window_.onKeyPress(name, ascii, selected) == 0) consumed = true;
    });
    return consumed;
}

bool PropertiesDialog::eventFilter(QObject* watched, QEvent* event) {
    // The press as the window receives it, before Qt hands the focus to the control under it.
    if (event->type() == QEvent::MouseButtonPress && isVisible() &&
        watched == static_cast<QObject*>(windowHandle()))
        return pressRefused(*static_cast<QMouseEvent*>(event));
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter sits on the application and meets events of every object, so those of other
    // windows are let through here.
    if (!w || w->window() != this) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
            // The window sees every key before its controls do.
            if (w != QApplication::focusWidget() && w != this) return false;
            // A key that a control ignores climbs through its parents; the test above skips those
            // between the control and the window.
            return handleKey(w, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress: {
            if (w == widgets_.value(ctl::imgIcon)) {
                run([&] { window_.onButton(ctl::imgIcon); });
                return true;
            }
            // A press that reaches a control without the window's press first (one sent to the control
            // itself): when the leave check of the box the user came from kept the focus there, the click
            // is not carried out.
            const props::ControlId name = controlOf(w);
            if (name.isEmpty() || !w->isEnabled() || name == model_.activeControl()) return false;
            return actsOnClick(model_[name].kind) && !model_.activeControl().isEmpty();
        }
        default:
            return false;
    }
}

void PropertiesDialog::closeEvent(QCloseEvent* event) {
    // The close box cancels and keeps the window; the editor's exit closes it for good.
    bool goOn = true;
    // A close sent by the window system is passed as 0, one made by the program as 1.
    run([&] { goOn = window_.Form_QueryUnload(event->spontaneous() ? 0 : 1); });
    if (goOn)
        event->accept();
    else
        event->ignore();
}

// QDialog's own reject is not called, so Qt does not hide the window here; the cancel handler
// decides what happens.
void PropertiesDialog::reject() {
    run([&] { window_.cmdCancel_Click(); });
}
