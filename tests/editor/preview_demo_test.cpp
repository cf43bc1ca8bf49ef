// Both previews of the demo form, opened from the real main window on the stand-in server, looked at
// as images under the build folder, clicked and closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <stdexcept>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Pointers.h"
#include "editor/demo_fixture.h"
#include "layout/frm_Preview.h"

namespace {

class PreviewOnDemo : public DemoWindowTest {
  protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        startForEditing();
    }
    void TearDown() override {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        DemoWindowTest::TearDown();
    }
    static CommandId itemOf(bool singleOcc) { return singleOcc ? cmd::mnuOPreview : cmd::mnuOPreviewMO; }
    frm_Preview* preview() const { return window->findChild<frm_Preview*>(QStringLiteral("frm_Preview")); }
    // Picks the preview item of the File menu with the mouse, as the user does.
    void pickFromMenu(bool singleOcc) {
        QMenu* file = window->menu("mnuFile");
        file->popup(window->mapToGlobal(QPoint(20, 20)));
        QTest::mouseClick(file, Qt::LeftButton, {},
                          file->actionGeometry(window->item(itemOf(singleOcc))).center());
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    // Presses the preview's shortcut in the design tree: Ctrl+F1 or Ctrl+F2.
    void pressShortcut(bool singleOcc) {
        window->tvwGroups()->setFocus();
        QTest::keyClick(window->tvwGroups(), singleOcc ? Qt::Key_F1 : Qt::Key_F2, Qt::ControlModifier);
    }
    frm_Preview& open(bool singleOcc) {
        pickFromMenu(singleOcc);
        frm_Preview* p = preview();
        EXPECT_NE(p, nullptr);
        if (!p) throw std::runtime_error("no preview opened");
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p));
        EXPECT_EQ(p->layout().singleOcc, singleOcc);
        return *p;
    }
    void close(frm_Preview& p) {
        QTest::keyClick(&p, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The widget of the first control of a kind that shows a field.
    static QWidget* controlOfField(const frm_Preview& p, PreviewKind kind, int field) {
        for (const PreviewControl& c : p.layout().controls)
            if (c.kind == kind && c.tag == QString::number(field)) return p.control(kind, c.number);
        return nullptr;
    }
    QString selectedKey() const { return window->tree().key(window->tree().selected()); }
};

TEST_F(PreviewOnDemo, BothPreviewsOpenFromTheMainWindowAndGiveItBackOnEscape) {
    const QString shots = QStringLiteral(CALVORO_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    for (const bool singleOcc : {true, false}) {
        SCOPED_TRACE(singleOcc ? "single occurrence" : "multi occurrence");
        frm_Preview& p = open(singleOcc);
        EXPECT_TRUE(p.layout().skipped.isEmpty()) << p.layout().skipped.join("; ").toStdString();
        EXPECT_EQ(p.windowTitle(), "Demo items");
        EXPECT_TRUE(gbPreviewOpen);
        EXPECT_FALSE(gbPreviewRunning);
        EXPECT_FALSE(window->tvwGroups()->isEnabled());
        EXPECT_FALSE(enabled("mnuFile"));
        ASSERT_FALSE(dialogs().statusTexts.isEmpty());
        EXPECT_EQ(dialogs().statusTexts.last(), "Ready");
        // The item code's label as the server has it, beside its box.
        auto* label = qobject_cast<QLabel*>(controlOfField(p, PreviewKind::Label, 1));
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->text().isEmpty());
        EXPECT_FALSE(label->text().startsWith("tcdem")) << "a label text, not its code";
        ASSERT_NE(controlOfField(p, PreviewKind::Text, 1), nullptr);
        if (singleOcc) {
            EXPECT_TRUE(p.Frame1(1)->isVisible()) << "the Item group's frame";
            EXPECT_EQ(p.gridFrame(), nullptr);
        } else {
            EXPECT_FALSE(p.Frame1(1)->isVisible()) << "no group frame in multi occurrence";
            ASSERT_NE(p.gridFrame(), nullptr);
            EXPECT_TRUE(p.gridFrame()->isVisible());
            EXPECT_EQ(controlOfField(p, PreviewKind::Text, 1)->parentWidget(), p.gridFrame());
        }
        // The main window, switched off, hands the focus on to the preview when it gets it.
        window->activateWindow();
        QTest::qWait(50);  // the activation is delivered by the event loop
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &p; }, 1000));
        EXPECT_TRUE(p.grab().save(
            shots + (singleOcc ? "/preview_single_occurrence.png" : "/preview_multi_occurrence.png")));
        close(p);
        EXPECT_EQ(preview(), nullptr) << "the preview is unloaded, never kept";
        EXPECT_FALSE(gbPreviewOpen);
        EXPECT_TRUE(window->tvwGroups()->isEnabled());
        EXPECT_TRUE(enabled("mnuFile"));
        EXPECT_TRUE(enabled("mnuOPreview"));
        EXPECT_TRUE(enabled("mnuOPreviewMO"));
    }
}

TEST_F(PreviewOnDemo, AClickOnAPreviewedControlSelectsItsNode) {
    frm_Preview& p = open(true);
    QWidget* quantity = controlOfField(p, PreviewKind::Text, 6);
    ASSERT_NE(quantity, nullptr);
    QTest::mouseClick(quantity, Qt::LeftButton);
    EXPECT_EQ(selectedKey(), "f_6");
    EXPECT_EQ(window->tree().dropHighlight(), window->tree().selected());
    QWidget* logo = controlOfField(p, PreviewKind::Picture, 20);
    ASSERT_NE(logo, nullptr);
    QTest::mouseClick(logo, Qt::LeftButton);
    EXPECT_EQ(selectedKey(), "p_20");
    QTest::mouseClick(p.Frame1(2), Qt::LeftButton, {}, QPoint(p.Frame1(2)->width() - 3, 3));
    EXPECT_EQ(selectedKey(), "g_2");
    close(p);
}

TEST_F(PreviewOnDemo, FieldsBesideThePagesAreWarnedOfOnceInSingleOccurrenceOnly) {
    // Two runs of fields directly under the form, before and after its groups, on a paged form.
    DesignTree& tree = window->tree();
    const DesignNode root = tree.find("g_0");
    for (const TreeRelation place : {TreeRelation::FirstChild, TreeRelation::Child}) {
        QString key;
        const int32_t f = gCALV_lNewRecord("field", key);
        ASSERT_GT(f, 0);
        gaFields[std::size_t(f)].bFieldInSingleOcc = gaFields[std::size_t(f)].bFieldInMultiOcc = true;
        ASSERT_TRUE(tree.add(root, place, key, key).ok());
    }
    gaGroups[0].bNewPage = true;
    dialogs().expectBoxContaining("fields directly under the form are not shown", platform::Ok);
    close(open(true));
    dialogs().verifyAllShown();
    close(open(false));  // no box expected: a second one would fail the test
}

TEST_F(PreviewOnDemo, ABuildThatBreaksOffGivesTheMainWindowBack) {
    // The server fails while the preview is being built: the fault is reported as any command's is.
    gGLOB_SetMessageHandler(
        [](int kind, int code, int, const QString&, const QString&, const QString&) -> int {
            if (kind == 4 && code == 1) throw std::runtime_error("the server went away");
            return 0;
        });
    dialogs().expectBoxContaining("the server went away", platform::Ok);
    pickFromMenu(true);
    gGLOB_SetMessageHandler({});
    dialogs().verifyAllShown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(preview(), nullptr);
    EXPECT_FALSE(gbPreviewOpen);
    EXPECT_TRUE(window->tvwGroups()->isEnabled());
    EXPECT_TRUE(enabled("mnuFile"));
    close(open(true));  // and the next opening works
}

TEST_F(PreviewOnDemo, TheShortcutsOpenTheirViewOnceAndFollowTheFormsOccurrenceFlags) {
    for (const bool singleOcc : {true, false}) {
        SCOPED_TRACE(commandName(itemOf(singleOcc)));
        pressShortcut(singleOcc);
        frm_Preview* p = preview();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
        EXPECT_EQ(p->layout().singleOcc, singleOcc);
        // The main window is off while the preview is open: neither key opens a second one.
        pressShortcut(true);
        pressShortcut(false);
        EXPECT_EQ(window->findChildren<frm_Preview*>().size(), 1);
        close(*p);
        EXPECT_EQ(preview(), nullptr);
    }

    // A form that is not shown in one view offers no preview of it, by menu or by key.
    gaGroups[0].bGroupInMultiOcc = false;
    window->mSetFormDataCommands();
    EXPECT_TRUE(enabled("mnuOPreview"));
    EXPECT_FALSE(enabled("mnuOPreviewMO"));
    pressShortcut(false);
    pickFromMenu(false);
    EXPECT_EQ(preview(), nullptr);
    gaGroups[0].bGroupInMultiOcc = true;
    gaGroups[0].bGroupInSingleOcc = false;
    window->mSetFormDataCommands();
    EXPECT_FALSE(enabled("mnuOPreview"));
    EXPECT_TRUE(enabled("mnuOPreviewMO"));
    pressShortcut(true);
    pickFromMenu(true);
    EXPECT_EQ(preview(), nullptr);
    close(open(false));
}

}  // namespace
