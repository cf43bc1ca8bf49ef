/*
 * Checks the docked error list in two layers: the plain size arithmetic on rectangles first, then
 * the real list widget beside a bare main window and a small design tree. Loading the list takes
 * height from the main window, and unloading returns it. Messages added to the list carry a node
 * key, which a click looks up in the tree to move the selection. The global field array and the
 * text sources are shared by the tests, so the fixture resets both after each one.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include "core/DesignTree.h"
#include "core/mod_Global.h"
#include "editor/frm_ModelessErrors.h"

namespace {

TEST(ErrorListDocking, MainWindowGivesUpHeightDownToItsMinimum) {
    struct Case {
        int mainHeight, listHeight, newMainHeight;
    };
    // 7000 - 945 leaves 6055, and 3945 - 945 lands exactly on the minimum of 3000. 3500 - 945
    // would be 2555, so 3000 is used; a window of 2000 even grows to 3000. The list keeps its full
    // 945 in each case and starts where the main window now ends.
    for (const Case c :
         {Case{7000, 945, 6055}, Case{3500, 945, 3000}, Case{3945, 945, 3000}, Case{2000, 945, 3000}}) {
        const ErrorListDocking d = dockErrorList(QRect(450, 1200, 9000, c.mainHeight), c.listHeight);
        EXPECT_EQ(d.mainHeight, c.newMainHeight) << c.mainHeight;
        EXPECT_EQ(d.list, QRect(450, 1200 + c.newMainHeight, 9000, c.listHeight)) << c.mainHeight;
    }
}

// Width and height are raised independently: 1999 x 886 becomes 2000 wide but keeps its 886.
TEST(ErrorListDocking, ListSnapsBackToItsSmallestSize) {
    EXPECT_EQ(errorListSnapSize({1000, 300}), QSize(2000, 885));
    EXPECT_EQ(errorListSnapSize({1999, 886}), QSize(2000, 886));
    EXPECT_EQ(errorListSnapSize({5000, 945}), QSize(5000, 945));
}

class MessageList : public ::testing::Test {
  protected:
    MessageList() {
        gGLOB_InitGlobalArrays();
        gGLOB_AddFreeFieldSlots(3);
        for (int i = 1; i <= 3; ++i) gaFields[i].lFieldId = int16_t(i);
        // Field 3 has a control and its node key is p_3, not f_3, which the click test relies on.
        gaFields[3].lControl = 4;
        root = tree.add({}, TreeRelation::Child, "g_0", "form").node;
        group = tree.add(root, TreeRelation::Child, "g_1", "group").node;
        field = tree.add(group, TreeRelation::Child, "f_1", "field").node;
        picture = tree.add(group, TreeRelation::Child, "p_3", "picture").node;
        main.setGeometry(30, 45, 600, 500);
    }
    ~MessageList() override {
        // The list was built on main and tree, so it goes before those members are destroyed.
        // Deleting is harmless when a test has already unloaded it, as the QPointer is then null.
        delete list;
        frm_ModelessErrors::setTextSources({}, {});
        gGLOB_ResetCoreState();
    }
    frm_ModelessErrors& load() {
        list = new frm_ModelessErrors(&main, tree);
        return *list;
    }

    DesignTree tree;
    DesignNode root, group, field, picture;
    QWidget main;
    QPointer<frm_ModelessErrors> list;
};

TEST_F(MessageList, DocksUnderTheMainWindowAndGivesItsHeightBack) {
    frm_ModelessErrors& l = load();
    const int listHeight = l.frameGeometry().height();
    EXPECT_EQ(main.frameGeometry().height(), 500 - listHeight);
    EXPECT_EQ(main.frameGeometry().topLeft(), QPoint(30, 45));
    EXPECT_EQ(l.frameGeometry().topLeft(), QPoint(30, 45 + 500 - listHeight));
    EXPECT_EQ(l.frameGeometry().width(), 600);
    EXPECT_FALSE(l.isVisible());
    l.close();  // the close box unloads it
    // Closing may delete the list at once or only hide it for now; the height must be back either
    // way.
    EXPECT_TRUE(list.isNull() || !list->isVisible());
    EXPECT_EQ(main.frameGeometry().height(), 500);
}

TEST_F(MessageList, MaximisedMainWindowIsRestoredOnlyWhenStillNormal) {
    main.showMaximized();
    const int maximisedHeight = main.frameGeometry().height();
    load();
    EXPECT_FALSE(main.isMaximized());
    delete list;
    EXPECT_TRUE(main.isMaximized());
    EXPECT_EQ(main.frameGeometry().height(), maximisedHeight);

    // The main window is minimised while the list is loaded, so unloading must leave its state and
    // geometry alone.
    main.showNormal();
    load();
    main.showMinimized();
    const QRect before = main.geometry();
    delete list;
    EXPECT_TRUE(main.isMinimized());
    EXPECT_EQ(main.geometry(), before);
}

TEST_F(MessageList, FirstLineShowsAndRestoresTheListLaterLinesDoNot) {
    frm_ModelessErrors& l = load();
    l.gbShowModelessMessage("qvms0136", "qxab.kind", {}, {}, "f_1");
    EXPECT_TRUE(l.isVisible());
    l.showMinimized();
    l.gbShowModelessMessage("qvms0137", "qxab.kind", {}, {}, "f_1");
    EXPECT_TRUE(l.isMinimized());
    // Emptying makes the next message a first line again, which brings the minimised list back.
    l.mClear();
    l.gbShowModelessMessage("qvms0138", "Lines", {}, {}, "g_1");
    EXPECT_FALSE(l.isMinimized());
    EXPECT_TRUE(l.isVisible());
    EXPECT_EQ(l.lineCount(), 1);
    EXPECT_EQ(l.nodeKeyOfLine(0), "g_1");
    EXPECT_EQ(l.lstErrors()->item(0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(l.lstErrors()->item(0)->flags() & Qt::ItemIsUserCheckable);
}

TEST_F(MessageList, ClickSelectsTheLinesNode) {
    frm_ModelessErrors& l = load();
    l.gbShowModelessMessage("qvms0136", "a", {}, {}, "f_1");
    l.gbShowModelessMessage("qvms0143", "b", {}, {}, "f_3");   // a picture named by its field key
    l.gbShowModelessMessage("qvms0142", " 9", {}, {}, "g_8");  // no such node
    EXPECT_FALSE(tree.selected()) << "adding a line selects nothing";
    tree.setExpanded(root, false);
    l.mLineClicked(0);
    EXPECT_EQ(tree.selected(), field);
    EXPECT_EQ(tree.dropHighlight(), field);
    EXPECT_TRUE(tree.isExpanded(group));
    l.mLineClicked(1);
    EXPECT_EQ(tree.selected(), picture);
    l.mLineClicked(2);
    EXPECT_EQ(tree.selected(), picture);
    l.mLineClicked(7);
    EXPECT_EQ(tree.selected(), picture);

    // After emptying, line 0 stands for the new key.
    l.mClear();
    l.gbShowModelessMessage("qvms0138", "g", {}, {}, "g_1");
    l.lstErrors()->setCurrentRow(0);  // the keyboard selects a line as a click does
    EXPECT_EQ(tree.selected(), group);
    tree.remove(group);
    l.mLineClicked(0);
    EXPECT_FALSE(tree.selected());
}

TEST_F(MessageList, TextsOfTheServerOrTheirCodes) {
    frm_ModelessErrors& l = load();
    EXPECT_EQ(l.windowTitle(), "qzfrm.Mess");
    l.gbShowModelessMessage("qvms0999", "a", "b", "c", "f_1");
    // With an empty first argument the line is the bare code, and the second argument "b" is
    // dropped too.
    l.gbShowModelessMessage("qvms0998", {}, "b", {}, "f_1");
    EXPECT_EQ(l.lineText(0), "qxqvms0999:a, b, c");
    EXPECT_EQ(l.lineText(1), "qxqvms0998");
    delete list;

    frm_ModelessErrors::setTextSources(
        [](const QString& code, const QString& a1, const QString&, const QString&) {
            return code + "=" + a1;
        },
        [](const QString& label) { return label == "qzfrm.Mess" ? QString("Messages") : QString(); });
    frm_ModelessErrors& again = load();
    EXPECT_EQ(again.windowTitle(), "Messages");
    again.gbShowModelessMessage("qvms0136", "qxab.kind", {}, {}, "f_1");
    EXPECT_EQ(again.lineText(0), "qvms0136=qxab.kind");
}

TEST_F(MessageList, ListSnapsBackWhenDraggedTooSmall) {
    frm_ModelessErrors& l = load();
    l.gbShowModelessMessage("qvms0136", "a", {}, {}, "f_1");
    l.resize(10, 10);
    // The limits are in twips and the frame in pixels, hence the conversion.
    EXPECT_GE(l.frameGeometry().width() * twipsPerPixel(l), kErrorListMinWidth);
    EXPECT_GE(l.frameGeometry().height() * twipsPerPixel(l), kErrorListMinHeight);
    EXPECT_EQ(l.lstErrors()->geometry(), l.rect());
}

}  // namespace
