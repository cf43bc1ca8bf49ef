/*
 * Gives controls the family and size of the platform's default font, read afresh at each call. For
 * a whole window, the descendants are filtered down to standard controls that are no inner part of
 * another, and each is set in turn. Building the default font also refreshes giDefaultCharWidth,
 * which stays 0 until then.
 */
#include "platform_qt/Fonts.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "platform_qt/QtServices.h"

std::unique_ptr<Fonts> goFonts;
int32_t giDefaultCharWidth = 0;

namespace {

// A QFont sized in pixels reports -1 for its point size: one set to 12 pixels fails the first test
// and is copied as 12 pixels. With neither size above zero, `to` keeps its own.
void copySize(const QFont& from, QFont& to) {
    if (from.pointSizeF() > 0)
        to.setPointSizeF(from.pointSizeF());
    else if (from.pixelSize() > 0)
        to.setPixelSize(from.pixelSize());
}

bool isStandardControl(const QWidget* w) {
    return qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QPushButton*>(w) ||
           qobject_cast<const QGroupBox*>(w) || qobject_cast<const QListView*>(w);
}

// The inner parts of a compound control (a combo box's edit and list, a spin box's edit, an item
// view's editors) follow their owner and are not controls of the window in their own right.
bool isInnerPart(const QWidget* w, const QWidget* window) {
    // Stops at the window, so a compound control that holds the window itself does not count.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

}  // namespace

Fonts::Fonts() {
    SetLocale();
}

void Fonts::SetLocale() {
    LangDLL = this;
}

QFont Fonts::DefaultFont() {
    const QFont system = platform::defaultFont();
    QFont font;
    font.setFamily(system.family());
    copySize(system, font);
    giDefaultCharWidth = QFontMetrics(font).maxWidth();
    return font;
}

void Fonts::SetDefaultFont(QWidget& control) {
    const QFont defaultFont = DefaultFont();
    QFont font = control.font();
    font.setFamily(defaultFont.family());
    copySize(defaultFont, font);
    // The weight is replaced too, but italic and underline stay as the control had them.
    font.setWeight(defaultFont.weight());
    control.setFont(font);
}

void Fonts::SetDefaultFontOnControls(QWidget& window) {
    for (QWidget* w : window.findChildren<QWidget*>())
        if (isStandardControl(w) && !isInnerPart(w, &window)) SetDefaultFont(*w);
}
