// The design tree keeps its selected node in view whichever key moves the selection, on the real
// window opened on the demo form and made too short to show every node.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeView>

#include "editor/DesignTreeModel.h"
#include "editor/demo_fixture.h"

namespace {

// Drives the tree view with real key presses and, after each batch, compares the view's current
// row with the expected position, the design tree's selection and the viewport's bounds. Positions
// are counted by walking the expanded rows, so they do not depend on scrolling.
class TreeScrollTest : public DemoWindowTest {
  protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        startForEditing();
        window->show();
        window->resize(480, 260);
        QApplication::setActiveWindow(window.get());
        tree()->setFocus();
        QApplication::processEvents();
    }
    QTreeView* tree() const { return window->tvwGroups(); }
    // Rows shown one below the other, from the top of the tree.
    int rowsBelowTop(const QModelIndex& index) const {
        int row = 0;
        // An invalid index matches no row, so the walk runs to the end and returns the number of
        // shown rows; shownRows() relies on this.
        for (QModelIndex i = tree()->model()->index(0, 0); i.isValid() && i != index;
             i = tree()->indexBelow(i))
            ++row;
        return row;
    }
    int shownRows() const { return rowsBelowTop(QModelIndex()); }
};

TEST_F(TreeScrollTest, TheSelectedNodeStaysInViewAsTheKeysMoveIt) {
    const int rows = shownRows();
    const int visible = tree()->viewport()->height() / tree()->sizeHintForRow(0);
    ASSERT_GT(rows, visible + 5) << "the tree must be taller than its view for the test to tell";
    struct Case {
        const char* name;
        QList<Qt::Key> keys;
        int row;  // -1: the last, -2: any
    };
    // One press more than the rows - 1 steps from first to last: with 10 rows, 9 presses arrive
    // and the tenth stays there.
    QList<Qt::Key> downToTheEnd(rows, Qt::Key_Down);
    // The cases run in order and each starts where the one before stopped: End leaves row rows -
    // 1, so two Ups give rows - 3.
    for (const Case& c : {Case{"Down to the end", downToTheEnd, -1}, Case{"Home", {Qt::Key_Home}, 0},
                          Case{"End", {Qt::Key_End}, -1}, Case{"Up", {Qt::Key_Up, Qt::Key_Up}, rows - 3},
                          Case{"Home again", {Qt::Key_Home}, 0}, Case{"Page down", {Qt::Key_PageDown}, -2}}) {
        SCOPED_TRACE(c.name);
        for (const Qt::Key key : c.keys) QTest::keyClick(tree(), key);
        QApplication::processEvents();
        const QModelIndex current = tree()->currentIndex();
        ASSERT_TRUE(current.isValid());
        if (c.row >= 0) {
            EXPECT_EQ(rowsBelowTop(current), c.row);
        }
        if (c.row == -1) {
            EXPECT_EQ(rowsBelowTop(current), rows - 1);
        }
        EXPECT_EQ(window->tree().selected(), designNodeAt(*tree(), tree()->visualRect(current).center()))
            << "the tree follows the view";
        const QRect shown = tree()->visualRect(current);
        // The whole row rectangle must fit, so a row cut off at an edge fails too.
        EXPECT_TRUE(tree()->viewport()->rect().contains(shown))
            << "row at " << shown.y() << " in a view of " << tree()->viewport()->height();
    }
}

}  // namespace
