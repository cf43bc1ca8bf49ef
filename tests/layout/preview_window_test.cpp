// The preview window on the offscreen platform: the widgets it makes from the model, its keys,
// scroll bars, resize layout, pages and clicks, pressed and clicked with QTest on the real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "layout/PreviewFixture.h"
#include "layout/frm_Preview.h"

namespace {

// Each test fills the form model through PreviewTest's helpers, calls open() to build and show the
// real window from it, then sends input and checks two things: the state of the widgets, and what
// the host recorded in closed and focused. Everything the window should show has to be in the
// model before open(), because the layout and the widgets are made there.
class PreviewWindowTest : public PreviewTest {
  protected:
    void SetUp() override {
        PreviewTest::SetUp();
        gsFormDescription = "Demo items";
        // Messages are recorded as "kind/code" and answered with 0, so a test can compare the
        // whole list and nothing waits for a user.
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString&, const QString&, const QString&) {
                messages << QString("%1/%2").arg(kind).arg(code);
                return 0;
            });
    }
    void TearDown() override {
        // The window was built on *host, so it goes before the base class tears down. If it has
        // already destroyed itself, the QPointer is null and the delete does nothing.
        delete window.data();
        // No event loop runs between tests, so objects waiting on deleteLater() are destroyed here
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PreviewTest::TearDown();
    }
    // The order matters: the form is aligned and the single-occurrence flag set before the
    // constructor runs, and Form_Load() is called before the window is shown. The exposure check
    // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    frm_Preview& open(bool singleOcc) {
        form->align();
        gbPreviewSingleOcc = singleOcc;
        window = new frm_Preview(*host);
        window->Form_Load();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }
    // Converts with the window's own scale, so it needs open() to have run first.
    int px(int twips) const { return window->toPixels(twips); }
    // A form taller and wider than the offscreen screen.
    void bigForm() {
        const DesignNode g = group(form->root, true);
        for (int i = 0; i < 40; ++i) field(g, F{.ll = 30, .fl = 70});
    }
    // Presses a key where the user's key goes: the control with the focus, else the window.
    void press(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window.data(), key);
    }

    // Turns null by itself when the window is destroyed, which the Escape test relies on.
    QPointer<frm_Preview> window;
    QStringList messages;
};

TEST_F(PreviewWindowTest, LoadMakesTheModelsWidgetsInPixels) {
    const DesignNode g = group(form->root, true);
    field(g);
    field(g, F{.control = 1});
    frm_Preview& w = open(true);

    EXPECT_EQ(w.windowTitle(), "Demo items");
    EXPECT_EQ(messages, QStringList{"4/1"});
    EXPECT_EQ(dialogs().mousePointer(), 0);
    auto* frame = qobject_cast<QGroupBox*>(w.Frame1(1));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), "Frame 1");
    EXPECT_EQ(frame->parentWidget(), w.fraFrame1());
    // Expected positions come from the model's twips instead of fixed pixel numbers, so the check
    // holds at any screen scale.
    const PreviewControl& model = *w.layout().control(PreviewKind::Text, 1);
    auto* box = qobject_cast<QLineEdit*>(w.control(PreviewKind::Text, 1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), frame);
    EXPECT_EQ(box->geometry(),
              QRect(px(model.rect.left), px(model.rect.top), px(model.rect.width), px(model.rect.height)));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(w.control(PreviewKind::Label, 1))->text(), "Label 1");
    EXPECT_NE(qobject_cast<QCheckBox*>(w.control(PreviewKind::Check, 2)), nullptr);
    EXPECT_EQ(w.fraFrame1()->size(), QSize(px(w.layout().content.width), px(w.layout().content.height)));
    EXPECT_EQ(w.TabStrip1(), nullptr);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(PreviewWindowTest, SmallContentHidesBothBarsAndTheKeysMoveNothing) {
    field(form->root);
    frm_Preview& w = open(true);
    // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also be
    // false because of a hidden parent.
    EXPECT_TRUE(w.HScroll1()->isHidden());
    EXPECT_TRUE(w.VScroll1()->isHidden());
    EXPECT_FALSE(w.HScroll1()->isEnabled());
    EXPECT_FALSE(w.VScroll1()->isEnabled());
    EXPECT_TRUE(w.fraFrame2()->isHidden());
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(w.VScroll1()->value(), 5) << "the value changes whether or not the bar is shown";
    EXPECT_EQ(w.fraFrame1()->pos(), QPoint(0, 0));
}

TEST_F(PreviewWindowTest, ABigFormOpensAtTheScreensSizeWithBothBars) {
    bigForm();
    frm_Preview& w = open(true);
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_LE(w.frameGeometry().width(), screen.width());
    EXPECT_LE(w.frameGeometry().height(), screen.height());
    EXPECT_FALSE(w.HScroll1()->isHidden());
    EXPECT_FALSE(w.VScroll1()->isHidden());
    EXPECT_FALSE(w.fraFrame2()->isHidden());
    // The vertical bar hugs the right edge; the horizontal one ends where the corner square begins.
    EXPECT_EQ(w.VScroll1()->geometry().right(), w.width() - 1);
    EXPECT_EQ(w.HScroll1()->geometry().bottom(), w.height() - 1);
    EXPECT_EQ(w.fraFrame2()->geometry().topLeft(), QPoint(w.VScroll1()->x(), w.HScroll1()->y()));

    // Scrolling moves the content by the value's share of the range.
    w.VScroll1()->setValue(50);
    // The range is the part of the content that does not fit, in twips. With content 10000 high
    // and 6000 in view it is 4000, so value 50 puts the content at -px(2000) and value 100 at
    // -px(4000). The tolerance of 2 pixels absorbs rounding.
    const int range =
        w.layout().content.height - int(std::lround(w.VScroll1()->height() * w.twipsPerPixel()));
    EXPECT_NEAR(w.fraFrame1()->y(), -px(range / 2), 2);
    w.VScroll1()->setValue(100);
    EXPECT_NEAR(w.fraFrame1()->geometry().bottom() + 1, w.VScroll1()->height(), 2)
        << "the last row comes into view";
}

// One key and the values both bars must have after it. The steps build on each other, so each row
// starts from the result of the row before.
struct KeyStep {
    Qt::Key key;
    int vertical;
    int horizontal;
};

TEST_F(PreviewWindowTest, KeysScrollByFiveAndTwentyPercentWithinTheRange) {
    bigForm();
    frm_Preview& w = open(true);
    // A widget becomes QApplication::focusWidget() only in an active window. Without this wait
    // press() could send the keys to the window and miss the text box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.control(PreviewKind::Text, 1)->setFocus();  // keys typed into a text box scroll once, not twice
    // Down gives 5, PageDown adds 20 for 25, Up takes it to 20 and PageUp to 0, where a second
    // PageUp leaves it. If a key were handled by both the text box and the window, the first Down
    // would already show 10.
    const KeyStep steps[] = {
        {Qt::Key_Down, 5, 0},   {Qt::Key_PageDown, 25, 0}, {Qt::Key_Up, 20, 0},    {Qt::Key_PageUp, 0, 0},
        {Qt::Key_PageUp, 0, 0}, {Qt::Key_End, 100, 0},     {Qt::Key_Down, 100, 0}, {Qt::Key_Home, 0, 0},
        {Qt::Key_Right, 0, 5},  {Qt::Key_Left, 0, 0},      {Qt::Key_Left, 0, 0},   {Qt::Key_F5, 0, 0},
    };
    for (const KeyStep& step : steps) {
        press(step.key);
        EXPECT_EQ(w.VScroll1()->value(), step.vertical) << QTest::toString(step.key);
        EXPECT_EQ(w.HScroll1()->value(), step.horizontal) << QTest::toString(step.key);
    }
    w.VScroll1()->setValue(10);
    press(Qt::Key_PageUp);
    EXPECT_EQ(w.VScroll1()->value(), 0);
    // 98 + 5 would be 103, so the value has to stop at 100, just as 10 - 20 stops at 0 above.
    w.VScroll1()->setValue(98);
    press(Qt::Key_Down);
    EXPECT_EQ(w.VScroll1()->value(), 100);
}

TEST_F(PreviewWindowTest, TheResizeLayoutRunsInNormalStateOnlyAndCannotRunIntoItself) {
    bigForm();
    frm_Preview& w = open(true);
    // Narrowed with the vertical bar shown, the window goes back to content and bar, within the screen.
    const int screenWidth = int(std::lround(w.screen()->availableGeometry().width() * w.twipsPerPixel()));
    w.setOuterSize(3000, 3000);
    EXPECT_EQ(w.outerWidth(), std::min(w.layout().content.width + frm_Preview::kBarThickness, screenWidth));
    EXPECT_FALSE(w.VScroll1()->isHidden());

    const QRect bar = w.VScroll1()->geometry();
    w.setWindowState(Qt::WindowMaximized);
    // Called directly, so the layout code is entered in the maximised state whether or not the
    // platform sends a resize event.
    w.Form_Resize();
    EXPECT_EQ(w.VScroll1()->geometry(), bar);
}

// The border is fixed: the window sets its own size as it builds and lays out, and the user can
// neither drag it to another size nor maximise it.
TEST_F(PreviewWindowTest, TheWindowHasAFixedBorder) {
    bigForm();
    frm_Preview& w = open(true);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum sizes are what stop the user from resizing. The window must
    // therefore move both limits along whenever it sizes itself, or its own layout would be held
    // to the old size.
    EXPECT_EQ(w.minimumSize(), w.size());
    EXPECT_EQ(w.maximumSize(), w.size());
    w.setOuterSize(3000, 3000);  // narrowed: the layout widens it again to content and bar
    EXPECT_EQ(w.minimumSize(), w.size());
    EXPECT_EQ(w.maximumSize(), w.size());
    w.resize(w.size() + QSize(50, 50));  // what a drag on the border asks for
    EXPECT_EQ(w.size(), w.maximumSize());
}

TEST_F(PreviewWindowTest, EscapeClosesTheWindowAndGivesTheMainWindowBack) {
    field(form->root);
    open(true);
    press(Qt::Key_Escape);
    EXPECT_EQ(host->closed, 1);
    // Closing leaves the deletion pending as a posted event, which is delivered here because no
    // event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the window is unloaded, not kept";
}

TEST_F(PreviewWindowTest, TheCloseBoxGivesTheMainWindowBackOnce) {
    field(form->root);
    frm_Preview& w = open(true);
    w.close();
    EXPECT_EQ(host->closed, 1);
}

// ---- Clicks ---------------------------------------------------------------------------------------

TEST_F(PreviewWindowTest, EveryClickedControlSelectsItsNode) {
    setConstants(2, 2, {"One", "Two"});
    const DesignNode g = group(form->root, true);
    field(g);  // 1: label, text box and zoom button
    gaFields[1].nZoomField = 2;
    field(g, F{.control = 1});                               // 2: check box
    field(g, F{.label = false, .control = 3, .domain = 2});  // 3: option buttons 3 and 4
    field(g, F{.data = false, .control = 4});                // 4: picture, number 6
    field(g, F{.control = 2, .domain = 2});                  // 5: list, number 7
    frm_Preview& w = open(true);
    // Clears the record first, so each expectation sees the result of one click. The point lies
    // near the left edge because check boxes and option buttons react on their indicator and text,
    // and the middle of a wide one could miss both.
    auto click = [&](QWidget* widget) {
        host->focused.clear();
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, widget->height() / 2));
    };
    click(w.control(PreviewKind::Label, 1));
    EXPECT_EQ(host->focused, QStringList{"f_1"});
    click(w.control(PreviewKind::Text, 1));
    EXPECT_EQ(host->focused, QStringList{"f_1"});
    click(w.control(PreviewKind::Check, 2));
    EXPECT_EQ(host->focused, QStringList{"f_2"});
    // Control numbers and node numbers differ from here on: option button 4 belongs to field 3,
    // and list 7 to field 5. The window has to map the control back to its node.
    click(w.control(PreviewKind::Option, 4));
    EXPECT_EQ(host->focused, QStringList{"f_3"});
    click(w.control(PreviewKind::Picture, 6));
    EXPECT_EQ(host->focused, QStringList{"p_4"});
    click(w.control(PreviewKind::Label, 6));  // the picture's label names the field; the host makes it "p_"
    EXPECT_EQ(host->focused, QStringList{"f_4"});
    click(w.Frame1(1));
    EXPECT_EQ(host->focused, QStringList{"g_1"});
    host->focused.clear();
    auto* list = qobject_cast<QComboBox*>(w.control(PreviewKind::Combo, 7));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "One");
    // The list reports its selection when it drops down, so it is opened directly, then closed
    // again so that the popup does not take the next click.
    list->showPopup();
    list->hidePopup();
    EXPECT_EQ(host->focused, QStringList{"f_5"});
    click(w.control(PreviewKind::Zoom, 1));
    EXPECT_TRUE(host->focused.isEmpty()) << "a zoom button has no action";
}

TEST_F(PreviewWindowTest, AClickOnTheGridFrameSelectsNothing) {
    field(form->root, F{.ll = 4, .fl = 6});
    frm_Preview& w = open(false);
    ASSERT_NE(w.gridFrame(), nullptr);
    EXPECT_TRUE(w.gridFrame()->isVisible());
    EXPECT_EQ(w.control(PreviewKind::Text, 1)->parentWidget(), w.gridFrame());
    EXPECT_TRUE(w.control(PreviewKind::Label, 1)->font().bold());
    // The top right corner keeps the click clear of the controls. The host then receives the group
    // prefix with no number after it.
    QTest::mouseClick(w.gridFrame(), Qt::LeftButton, {}, QPoint(w.gridFrame()->width() - 2, 2));
    EXPECT_EQ(host->focused, QStringList{"g_"});
}

TEST_F(PreviewWindowTest, TabsSwitchThePagesAndSelectTheirGroup) {
    cacheLabel("qzprop.repe", "Repeating");
    gaGroups[0].bNewPage = true;
    field(group(form->root, true));
    field(group(form->root, true));
    frm_Preview& w = open(true);
    ASSERT_NE(w.TabStrip1(), nullptr);
    EXPECT_EQ(w.TabStrip1()->count(), 2);
    EXPECT_TRUE(w.Frame1(1)->isVisible());
    EXPECT_FALSE(w.Frame1(2)->isVisible());
    QTabBar* tabs = w.TabStrip1()->tabBar();
    // Tab indexes start at 0 and pages at 1, so tab 1 is page 2.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(w.mlCurrentPage(), 2);
    EXPECT_FALSE(w.Frame1(1)->isVisible());
    EXPECT_TRUE(w.Frame1(2)->isVisible());
    EXPECT_EQ(host->focused, QStringList{"g_2"});
    // QTabBar does not signal a change when the current tab is clicked again, so this selection
    // has to come from the click itself. The list is not cleared between steps, which also shows
    // that the first click, both a click and a change, was reported once.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(host->focused, (QStringList{"g_2", "g_2"})) << "the page already shown still selects its group";
    EXPECT_TRUE(w.Frame1(2)->isVisible());
    // A tab chosen by key switches the page too.
    tabs->setFocus();
    // No click is involved here, so the page has to follow the change of the current tab.
    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(w.mlCurrentPage(), 1);
    EXPECT_TRUE(w.Frame1(1)->isVisible());
    EXPECT_FALSE(w.Frame1(2)->isVisible());
    EXPECT_EQ(host->focused, (QStringList{"g_2", "g_2", "g_1"}));
}

}  // namespace
