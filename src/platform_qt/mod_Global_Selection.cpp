/*
 * Selects the whole text of a control, either at once or each time it gains the focus.
 * gGLOB_SelectAllText finds the kind of control by trying casts in turn. gGLOB_SelectAllOnFocus
 * attaches an event filter that queues the same call through a zero timer, and the filter returns
 * false throughout, so the control still handles its own events.
 */
#include "platform_qt/mod_Global_Selection.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace {

void selectAll(QLineEdit& edit) {
    if (!edit.text().isEmpty()) edit.setSelection(0, static_cast<int>(edit.text().size()));
}

class SelectAllOnFocus : public QObject {
  public:
    explicit SelectAllOnFocus(QWidget& control) : QObject(&control) { control.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control) return false;
        // The control is the timer's context: a control destroyed in between cancels the call.
        QTimer::singleShot(0, control, [control] { gGLOB_SelectAllText(*control); });
        return false;
    }
};

}  // namespace

void gGLOB_SelectAllText(QWidget& control) {
    if (!control.isEnabled()) return;
    if (auto* edit = qobject_cast<QLineEdit*>(&control)) return selectAll(*edit);
    if (auto* combo = qobject_cast<QComboBox*>(&control)) {
        // lineEdit() is null for a combo box that cannot be edited.
        if (combo->lineEdit()) selectAll(*combo->lineEdit());
        return;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(&control)) {
        if (!spin->text().isEmpty()) spin->selectAll();
        return;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(&control)) {
        if (!text->toPlainText().isEmpty()) text->selectAll();
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(&control)) {
        if (!text->toPlainText().isEmpty()) text->selectAll();
    }
}

void gGLOB_SelectAllOnFocus(QWidget& control) {
    // The filter has the control as its parent and is deleted with it, so no pointer is kept.
    new SelectAllOnFocus(control);
}
