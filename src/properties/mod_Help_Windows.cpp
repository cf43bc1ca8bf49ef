/*
 * Ties help context ids to windows and controls, and turns F1 or a What's This event on a watched
 * control into a help topic. Attaching the property window puts one shared event filter on its
 * input controls and lists them in gaSubclassedControls. The filter picks the target and hands it
 * to gGLOB_HelpWindowProc, which has the layout's ids assigned if that is still to be done and
 * then opens the topic. Attaching has to come before tab or control ids are set, as both calls do
 * nothing without a window. Detaching ends the watching but leaves the ids-done flag to the reset.
 */
#include "properties/mod_Help_Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>
#include <optional>

#include "platform/Services.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties_Layout.h"

std::vector<QPointer<QWidget>> gaSubclassedControls;

namespace {

// The QPointer turns null by itself when the window is destroyed, so users of it test for null
// even without a detach.
QPointer<QWidget>& propertyWindow() {
    static QPointer<QWidget> window;
    return window;
}

bool& controlIdsSet() {
    static bool done = false;
    return done;
}

struct NamedId {
    const char* name;
    qint32 id;
};

// The ampersand is part of the Tag and has to match: "Form &Properties" gives 960, "Form
// Properties" gives no id.
constexpr NamedId kPropertyWindowByTag[] = {
    {"Form &Properties", 960},
    {"Group &Properties", 420},
    {"Field &Properties", 330},
    {"Picture &Properties", 850},
};

// Indexed by tab number minus one: tab 1 gives 340 and tab 7 gives 110.
constexpr qint32 kTabIds[] = {340, 610, 860, 220, 730, 1000, 110};

template <std::size_t N>
std::optional<qint32> idOf(const NamedId (&table)[N], const QString& name) {
    for (const NamedId& row : table)
        if (name == QLatin1String(row.name)) return row.id;
    return std::nullopt;
}

// The help context ids the property window's layout gives its controls.
QHash<QString, qint32> controlHelpIds() {
    QHash<QString, qint32> ids;
    // A help id of 0 counts as none declared, so that control gets no entry; a name listed twice
    // ends with its last id.
    for (const props::Control& c : props::gPROP_Layout())
        if (c.helpId != 0) ids.insert(c.name, c.helpId);
    return ids;
}

bool isTextBox(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The kinds of control that take a help request of their own.
bool isInputControl(const QWidget* w) {
    // The editor inside an editable combo box belongs to the combo box.
    if (qobject_cast<const QComboBox*>(w->parentWidget())) return false;
    return qobject_cast<const QCheckBox*>(w) || isTextBox(w) || qobject_cast<const QRadioButton*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// Labels are given an id although the filter is not installed on them, so this set is wider than
// isInputControl.
bool takesHelpId(const QWidget* w) {
    return isInputControl(w) || qobject_cast<const QLabel*>(w);
}

std::optional<qint32> windowHelpId(const QWidget* window) {
    const QString name = window->objectName();
    if (name == QLatin1String("frm_Calvoro")) return 1130;
    if (name == QLatin1String("frm_TableFields")) return 1120;
    if (name == QLatin1String("frm_Properties"))
        return idOf(kPropertyWindowByTag, window->property(kTagProperty).toString());
    return std::nullopt;
}

bool isWatched(const QWidget* control) {
    for (const QPointer<QWidget>& w : gaSubclassedControls)
        if (w == control) return true;
    return false;
}

// A disabled watched control under the pointer answers F1 in place of the focused one, as the
// pointer is where the user asks.
QWidget* disabledControlUnderPointer() {
    QWidget* w = QApplication::widgetAt(QCursor::pos());
    // An enabled control under the pointer yields null, which leaves the request with the control
    // that received the event.
    return w && !w->isEnabled() && isWatched(w) ? w : nullptr;
}

void openControlTopic(QWidget* control) {
    // The ids have to be in place before the next line reads one; once they are set, this call
    // returns at once.
    gHELP_SetControlHelpIds();
    gHELP_ShowTopic(gHELP_HelpContextId(control));
}

class HelpFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) return false;
                [[fallthrough]];
            case QEvent::WhatsThis: {
                QWidget* target = disabledControlUnderPointer();
                gGLOB_HelpWindowProc(target ? target : control, HelpRequest::HelpKey);
                return true;  // the control's own handling never sees the request
            }
            default:
                return false;
        }
    }
};

// One filter serves all watched controls and belongs to the application object, so it outlives
// each attached window.
HelpFilter& helpFilter() {
    static HelpFilter* filter = new HelpFilter(qApp);
    return *filter;
}

}  // namespace

void gHELP_SetFormHelpId(QWidget* window) {
    if (window) {
        if (const std::optional<qint32> id = windowHelpId(window)) gHELP_SetHelpContextId(window, *id);
    }
    platform::dialogs().setMousePointer(platform::PointerDefault);
}

void gHELP_SetTabHelpId(int16_t tab) {
    if (tab < 1 || tab > 7 || !propertyWindow()) return;
    gHELP_SetHelpContextId(propertyWindow()->findChild<QWidget*>(ctl::tabProperties), kTabIds[tab - 1]);
}

void gHELP_SetControlHelpIds() {
    if (controlIdsSet() || !propertyWindow()) return;
    // Set only after a window was found, so a call made before attaching does not use up the
    // single pass.
    controlIdsSet() = true;
    const QHash<QString, qint32> ids = controlHelpIds();
    for (QWidget* control : propertyWindow()->findChildren<QWidget*>()) {
        if (!takesHelpId(control)) continue;
        const auto id = ids.constFind(control->objectName());
        if (id != ids.constEnd()) gHELP_SetHelpContextId(control, *id);
    }
}

bool gGLOB_HelpWindowProc(QWidget* control, HelpRequest /*request: only the help key*/) {
    if (!control || !isInputControl(control) || !isWatched(control)) return false;
    openControlTopic(control);
    return true;
}

void gHELP_AttachPropertyWindow(QWidget* window) {
    // Detaching first keeps a control from being listed twice when the same window is attached
    // again.
    gHELP_DetachPropertyWindow();
    propertyWindow() = window;
    if (!window) return;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!isInputControl(control)) continue;
        control->installEventFilter(&helpFilter());
        gaSubclassedControls.emplace_back(control);
    }
}

void gHELP_DetachPropertyWindow() {
    // Destroyed controls have become null and are skipped. The filter comes off before the list is
    // cleared, as the list is the only record of where it sits.
    for (const QPointer<QWidget>& control : gaSubclassedControls)
        if (control) control->removeEventFilter(&helpFilter());
    gaSubclassedControls.clear();
    propertyWindow() = nullptr;
}

void gHELP_ResetHelpWindows() {
    gHELP_DetachPropertyWindow();
    controlIdsSet() = false;
}
