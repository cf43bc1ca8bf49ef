/*
 * Checks how the default font reaches the controls of a window, how the width of the widest
 * character is measured, and how text is selected, either at once or when the focus arrives. The
 * font test gives the window a striking font first, so a font a control inherits can be told from
 * one it was given. The selection tests run on real widgets and read the result back, partly
 * through the helper selected(). The tested functions work with global state, so the fixture
 * resets the core state around each test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

#include "core/mod_Global.h"
#include "platform_qt/Fonts.h"
#include "platform_qt/QtServices.h"
#include "platform_qt/mod_Global_Selection.h"

namespace {

class FontsTest : public ::testing::Test {
  protected:
    void SetUp() override { gGLOB_ResetCoreState(); }
    void TearDown() override { gGLOB_ResetCoreState(); }
};

// A font that no platform uses as its default, so that a control showing the default font shows it
// because it was given it.
QFont designedFont() {
    // Family, size and weight each differ from the default, so each of the three comparisons in
    // the test fails by itself if that one attribute is not taken over.
    QFont f(QStringLiteral("Courier"));
    f.setPointSizeF(31);
    f.setBold(true);
    return f;
}

TEST_F(FontsTest, StandardControlsGetTheDefaultFontAndOthersKeepTheWindows) {
    QWidget window;
    // Qt hands a parent's font down to children without one of their own, so these controls show
    // 31 points until they are given something else.
    window.setFont(designedFont());
    auto* box = new QGroupBox("frame", &window);
    // The first three lie inside the group box and not directly in the window, so the call has to
    // reach nested controls too.
    QList<QWidget*> standard = {new QLabel("label", box),
                                new QLineEdit(box),
                                new QTextEdit(box),
                                new QPlainTextEdit(&window),
                                new QPushButton("ok", &window),
                                new QCheckBox("check", &window),
                                new QRadioButton("opt", &window),
                                new QComboBox(&window),
                                new QListWidget(&window),
                                box};
    auto* italic = new QLabel("italic", &window);
    QFont italicFont = designedFont();
    italicFont.setItalic(true);
    // This control has a font set on itself instead of an inherited one; it must be converted as
    // well.
    italic->setFont(italicFont);
    standard << italic;
    auto* combo = new QComboBox(&window);
    // Making the combo box editable creates a QLineEdit inside it, which a plain search for line
    // edits would also find.
    combo->setEditable(true);
    standard << combo;
    auto* slider = new QSlider(&window);
    auto* tree = new QTreeView(&window);

    goFonts = std::make_unique<Fonts>();
    goFonts->SetDefaultFontOnControls(window);

    const QFont system = platform::defaultFont();
    for (QWidget* w : standard) {
        const QString kind = QString::fromLatin1(w->metaObject()->className());
        EXPECT_EQ(w->font().family(), system.family()) << kind.toStdString();
        EXPECT_EQ(w->font().pointSizeF(), system.pointSizeF()) << kind.toStdString();
        // The weight is compared with that of a default-constructed QFont, so the window's bold
        // must be gone.
        EXPECT_EQ(w->font().weight(), QFont().weight()) << kind.toStdString();
    }
    EXPECT_TRUE(italic->font().italic());  // only name, size and weight are taken over
    // Neither kind is standard: they go on showing the window's own font.
    EXPECT_EQ(slider->font().pointSizeF(), 31);
    EXPECT_EQ(tree->font().pointSizeF(), 31);
    // The inner edit of a combo box follows its owner rather than being set on its own.
    EXPECT_FALSE(combo->lineEdit()->testAttribute(Qt::WA_SetFont));

    // Asked for one control directly, the kind does not matter: the tree passed over above now
    // leaves its 31 points.
    goFonts->SetDefaultFont(*tree);
    EXPECT_EQ(tree->font().pointSizeF(), system.pointSizeF());
}

TEST_F(FontsTest, MeasuringSetsTheWidestCharacter) {
    // A local object is enough to fill the global giDefaultCharWidth; goFonts plays no part here.
    Fonts fonts;
    const QFont font = fonts.DefaultFont();
    EXPECT_GT(giDefaultCharWidth, 0);
    EXPECT_EQ(giDefaultCharWidth, QFontMetrics(font).maxWidth());
    EXPECT_EQ(font.family(), platform::defaultFont().family());
}

// The text a control has selected, as each kind of text control reports it.
QString selected(QWidget& w) {
    if (auto* e = qobject_cast<QLineEdit*>(&w)) return e->selectedText();
    if (auto* c = qobject_cast<QComboBox*>(&w))
        return c->lineEdit() ? c->lineEdit()->selectedText() : QString();
    // QSpinBox does not make its line edit public, so it is looked up as a child.
    if (auto* s = qobject_cast<QSpinBox*>(&w)) return s->findChild<QLineEdit*>()->selectedText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(&w)) return p->textCursor().selectedText();
    return {};
}

TEST_F(FontsTest, SelectAllTextTakesEnabledControlsWithText) {
    QWidget window;
    auto* edit = new QLineEdit("qxlmd301", &window);
    auto* disabled = new QLineEdit("kept", &window);
    // Start 1 and length 2 select "ep" of "kept". Had the call touched the disabled control, the
    // selection would start at 0 and cover the whole word.
    disabled->setSelection(1, 2);
    disabled->setEnabled(false);
    auto* empty = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setEditText("session");
    auto* spin = new QSpinBox(&window);
    spin->setValue(42);
    auto* multi = new QPlainTextEdit("two\nlines", &window);
    auto* fixed = new QComboBox(&window);  // no text of its own to select
    fixed->addItem("item");
    // Declared after the window, the label is destroyed first and leaves the window's children. In
    // the other order the window would delete an object on the stack.
    QLabel label("no selection", &window);

    // The label and the fixed combo box have no check afterwards; they only have to pass through
    // the call unharmed.
    for (QWidget* w :
         {static_cast<QWidget*>(edit), static_cast<QWidget*>(disabled), static_cast<QWidget*>(empty),
          static_cast<QWidget*>(combo), static_cast<QWidget*>(spin), static_cast<QWidget*>(multi),
          static_cast<QWidget*>(fixed), static_cast<QWidget*>(&label)})
        gGLOB_SelectAllText(*w);

    EXPECT_EQ(selected(*edit), "qxlmd301");
    EXPECT_EQ(disabled->selectionStart(), 1);
    EXPECT_EQ(disabled->selectedText(), "ep");
    EXPECT_FALSE(empty->hasSelectedText());
    EXPECT_EQ(selected(*combo), "session");
    EXPECT_EQ(selected(*spin), "42");
    // QTextCursor reports a line break in a selection as a paragraph separator, not as "\n".
    EXPECT_EQ(selected(*multi), QString("two") + QChar(QChar::ParagraphSeparator) + "lines");
}

TEST_F(FontsTest, SelectionOnFocusOutlastsTheClickThatGaveTheFocus) {
    QLineEdit edit("qxlmd315");
    gGLOB_SelectAllOnFocus(edit);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(&edit, &focusIn);
    // Moving the cursor drops any selection, so one made straight away in the focus event would be
    // lost here.
    edit.setCursorPosition(3);  // what the press of the click does after the focus came
    EXPECT_FALSE(edit.hasSelectedText());
    // The deferred selection waits in the event loop and runs only now, after the cursor move.
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.selectedText(), "qxlmd315");

    // A control gone before the deferred selection runs is simply skipped.
    auto* gone = new QLineEdit("text");
    gGLOB_SelectAllOnFocus(*gone);
    QCoreApplication::sendEvent(gone, &focusIn);
    // The selection is still pending at this point, so its target disappears before the event loop
    // gets to it.
    delete gone;
    QCoreApplication::processEvents();
}

}  // namespace
