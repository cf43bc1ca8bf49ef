/*
 * Turns style numbers into Qt message boxes, asks for a line of text, passes on status-bar texts
 * and switches the application's override cursor. messageBox decodes its style through boxLayout,
 * adds one button per answer and maps the clicked button back to its answer by position. Without a
 * QApplication both boxes return at once, with the default answer or a null string. setStatusText
 * and setStatusBarSink share one StatusBar, and overriding_ links setMousePointer with the boxes,
 * which lay an arrow over the hourglass while they are open.
 */
#include "platform_qt/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMap>
#include <QPushButton>

#include "platform_qt/QtServices.h"

namespace platform {
namespace {

// The type of the instance decides, not its existence: a QCoreApplication or QGuiApplication
// cannot carry widgets.
bool haveWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// A box asks for a click: it shows the arrow even while the editor shows the hourglass.
class ArrowWhileOpen {
  public:
    // Qt keeps override cursors on a stack, so the arrow goes on top of the hourglass and the
    // destructor's pop uncovers it again. on_ is fixed here so that one push is matched by one
    // pop, even if the pointer changes meanwhile.
    explicit ArrowWhileOpen(bool hourglass) : on_(hourglass) {
        if (on_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileOpen() {
        if (on_) QGuiApplication::restoreOverrideCursor();
    }
    ArrowWhileOpen(const ArrowWhileOpen&) = delete;
    ArrowWhileOpen& operator=(const ArrowWhileOpen&) = delete;

  private:
    bool on_;
};

QList<int> buttonSet(int set) {
    switch (set) {
        case BoxStyle::OkCancel:
            return {Ok, Cancel};
        case BoxStyle::AbortRetryIgnore:
            return {Abort, Retry, Ignore};
        case BoxStyle::YesNoCancel:
            return {Yes, No, Cancel};
        case BoxStyle::YesNo:
            return {Yes, No};
        case BoxStyle::RetryCancel:
            return {Retry, Cancel};
        default:
            return {Ok};
    }
}

QMessageBox::Icon iconOf(int icon) {
    switch (icon) {
        case BoxStyle::Critical:
            return QMessageBox::Critical;
        case BoxStyle::Question:
            return QMessageBox::Question;
        case BoxStyle::Exclamation:
            return QMessageBox::Warning;
        case BoxStyle::Information:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

struct StatusBar {
    StatusBarSink sink;
    QMap<int, QString> pending;  // last text of each panel while no sink is installed
};

// Built on first use, so that texts set before the main window exists have a place to wait.
StatusBar& statusBar() {
    static StatusBar s;
    return s;
}

}  // namespace

BoxLayout boxLayout(int style) {
    BoxLayout layout;
    // The style packs three fields: the low four bits pick the buttons, the next four the icon,
    // the four above them the index of the default button. YesNoCancel plus 0x100 gives index 1,
    // so No is the default.
    layout.answers = buttonSet(style & 0x0f);
    layout.icon = iconOf(style & 0xf0);
    const qsizetype defaultIndex = (style & 0xf00) >> 8;
    layout.defaultAnswer = layout.answers.value(defaultIndex, layout.answers.front());
    if (layout.answers.contains(Cancel)) layout.escapeAnswer = Cancel;
    if (layout.answers == QList<int>{Ok}) layout.escapeAnswer = Ok;
    return layout;
}

QString buttonText(int answer) {
    switch (answer) {
        case Ok:
            return QStringLiteral("OK");
        case Cancel:
            return QStringLiteral("Cancel");
        case Abort:
            return QStringLiteral("&Abort");
        case Retry:
            return QStringLiteral("&Retry");
        case Ignore:
            return QStringLiteral("&Ignore");
        case Yes:
            return QStringLiteral("&Yes");
        case No:
            return QStringLiteral("&No");
        default:
            return {};
    }
}

QString boxTitle(const QString& title) {
    return title.isEmpty() ? QStringLiteral("Calvoro") : title;
}

// The override cursor belongs to the application and would outlast this object, so a pending
// hourglass is taken back.
QtDialogs::~QtDialogs() {
    setMousePointer(PointerDefault);
}

int QtDialogs::messageBox(const QString& prompt, int style, const QString& title) {
    const BoxLayout layout = boxLayout(style);
    if (!haveWidgets()) return layout.defaultAnswer;
    QMessageBox box(layout.icon, boxTitle(title), prompt, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Action roles keep the buttons in the order of the style, whatever the desktop's convention,
    // and keep Qt from choosing an escape button of its own.
    QList<QAbstractButton*> buttons;
    // buttons grows in step with layout.answers, so a position in one is the same position in the
    // other.
    for (int answer : layout.answers) {
        QPushButton* button = box.addButton(buttonText(answer), QMessageBox::ActionRole);
        buttons << button;
        if (answer == layout.defaultAnswer) box.setDefaultButton(button);
        if (answer == layout.escapeAnswer) box.setEscapeButton(button);
    }
    const ArrowWhileOpen arrow(overriding_);
    box.exec();
    // A box closed without one of these buttons gives -1 here. The escape answer then counts, or
    // the default answer when the set has none (0).
    const qsizetype clicked = buttons.indexOf(box.clickedButton());
    if (clicked >= 0) return layout.answers[clicked];
    return layout.escapeAnswer ? layout.escapeAnswer : layout.defaultAnswer;
}

QString QtDialogs::inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    if (!haveWidgets()) return {};
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(boxTitle(title));
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    const ArrowWhileOpen arrow(overriding_);
    // Cancelling gives the same null string as running without widgets.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void QtDialogs::setStatusText(int panel, const QString& text) {
    StatusBar& bar = statusBar();
    if (bar.sink) {
        bar.sink(panel, text);
        return;
    }
    bar.pending.insert(panel, text);
}

void QtDialogs::setMousePointer(int pointer) {
    pointer_ = pointer;
    const bool hourglass = pointer == PointerHourglass;
    // overriding_ tells whether this object has a cursor on Qt's stack: a second hourglass pushes
    // nothing and a second default pops nothing. Without a GUI application the flag stays false,
    // so a later call can still show the hourglass.
    if (hourglass == overriding_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (hourglass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    overriding_ = hourglass;
}

void setStatusBarSink(StatusBarSink sink) {
    StatusBar& bar = statusBar();
    bar.sink = std::move(sink);
    if (!bar.sink) return;
    // The map is emptied before the sink runs, so each text is handed over once; it goes out in
    // ascending panel order.
    const QMap<int, QString> pending = std::exchange(bar.pending, {});
    for (auto it = pending.begin(); it != pending.end(); ++it) bar.sink(it.key(), it.value());
}

}  // namespace platform
