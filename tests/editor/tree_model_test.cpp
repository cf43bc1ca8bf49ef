#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTreeView>

#include "core/DesignTree.h"
#include "core/tree_random.h"
#include "editor/DesignTreeModel.h"

namespace {

// Qt's model tester reports a fault as a warning; any warning while it watches fails the test.
QStringList gWarnings;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) gWarnings << text;
}

class ModelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        gWarnings.clear();
        previousHandler = qInstallMessageHandler(collectWarnings);
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override {
        tester.reset();
        qInstallMessageHandler(previousHandler);
        EXPECT_TRUE(gWarnings.isEmpty()) << gWarnings.join("\n").toStdString();
    }
    DesignNode add(DesignNode relative, TreeRelation relation, const QString& key) {
        return tree.add(relative, relation, key, "text " + key, key.left(1)).node;
    }
    // g_0 ( g_1 ( f_1, f_2 ( f_3 ) ), g_2 )
    void build() {
        root = add({}, TreeRelation::Child, "g_0");
        g1 = add(root, TreeRelation::Child, "g_1");
        f1 = add(g1, TreeRelation::Child, "f_1");
        f2 = add(g1, TreeRelation::Child, "f_2");
        f3 = add(f2, TreeRelation::Child, "f_3");
        g2 = add(root, TreeRelation::Child, "g_2");
    }
    // The model read back through QModelIndex, in the same notation as the tree itself.
    QString modelShape(const QModelIndex& parent = {}) const {
        QStringList parts;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex i = model.index(row, 0, parent);
            EXPECT_EQ(model.parent(i), parent);
            const QString below = modelShape(i);
            parts << i.data(DesignTreeModel::KeyRole).toString() + (below.isEmpty() ? "" : "(" + below + ")");
        }
        return parts.join(",");
    }
    QString treeShape(DesignNode parent) const {
        QStringList parts;
        const int n = parent ? tree.childCount(parent) : tree.topNodeCount();
        for (int row = 0; row < n; ++row) {
            const DesignNode c = parent ? tree.child(parent, row) : tree.topNode(row);
            const QString below = treeShape(c);
            parts << tree.key(c) + (below.isEmpty() ? "" : "(" + below + ")");
        }
        return parts.join(",");
    }

    QtMessageHandler previousHandler = nullptr;
    DesignTree tree;
    DesignTreeModel model{tree};
    std::unique_ptr<QAbstractItemModelTester> tester;
    DesignNode root, g1, f1, f2, f3, g2;
};

TEST_F(ModelFixture, ScriptedOperationsKeepTheModelSound) {
    build();
    QPersistentModelIndex watched(model.indexOf(f3));
    add(f2, TreeRelation::Previous, "f_4");
    add(g1, TreeRelation::First, "g_3");
    tree.moveToFirstChild(f2, g2);
    EXPECT_EQ(modelShape(), "g_0(g_3,g_1(f_1,f_4),g_2(f_2(f_3)))");
    tree.swapWithNext(g1);
    tree.swapWithPrevious(g1);
    tree.swapWithNext(f1);
    tree.moveTo(tree.find("f_4"), g1, 1);
    tree.setText(f1, "renamed");
    tree.setImage(f1, "label");
    tree.setDropHighlight(f1);
    tree.setDropHighlight(g2);
    EXPECT_EQ(modelShape(), "g_0(g_3,g_1(f_1,f_4),g_2(f_2(f_3)))");
    EXPECT_EQ(model.indexOf(f1).data().toString(), "renamed");
    // A persistent index follows its node through the moves and dies with it.
    EXPECT_EQ(model.nodeOf(watched), f3);
    tree.remove(g2);
    EXPECT_FALSE(watched.isValid());
    EXPECT_EQ(modelShape(), "g_0(g_3,g_1(f_1,f_4))");
    tree.clear();
    EXPECT_EQ(model.rowCount(), 0);
    build();
    EXPECT_EQ(modelShape(), treeShape({}));
}

TEST_F(ModelFixture, RandomOperationsAreMirroredExactly) {
    QRandomGenerator rng(1234);
    int nextKey = 0;
    for (int step = 0; step < 1000; ++step) randomTreeEdit(tree, rng, nextKey);
    EXPECT_GT(tree.count(), 20);
    EXPECT_EQ(modelShape(), treeShape({}));
}

TEST_F(ModelFixture, RolesAndImages) {
    build();
    model.setImageProvider([](const QString& image) {
        if (image != "g") return QIcon();
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::blue);
        return QIcon(pixmap);
    });
    const QModelIndex group = model.indexOf(g1);
    EXPECT_EQ(group.data().toString(), "text g_1");
    EXPECT_EQ(group.data(DesignTreeModel::KeyRole).toString(), "g_1");
    EXPECT_EQ(group.data(DesignTreeModel::ImageKeyRole).toString(), "g");
    EXPECT_FALSE(group.data(Qt::DecorationRole).value<QIcon>().isNull());
    // An image the provider does not know shows no icon.
    EXPECT_FALSE(model.indexOf(f1).data(Qt::DecorationRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    tree.setDropHighlight(f1);
    tree.setDropHighlight(f2);
    EXPECT_EQ(changed.count(), 3);  // f_1 on, f_1 off, f_2 on
    EXPECT_FALSE(model.indexOf(f1).data(DesignTreeModel::DropHighlightRole).toBool());
    EXPECT_TRUE(model.indexOf(f2).data(DesignTreeModel::DropHighlightRole).toBool());
}

TEST_F(ModelFixture, OutlivesItsTree) {
    auto shortLived = std::make_unique<DesignTree>();
    DesignTreeModel orphan(*shortLived);
    shortLived->add({}, TreeRelation::Child, "g_0", "root");
    const QModelIndex index = orphan.index(0, 0);
    EXPECT_EQ(orphan.rowCount(), 1);
    shortLived.reset();
    EXPECT_EQ(orphan.tree(), nullptr);
    EXPECT_EQ(orphan.rowCount(), 0);
    EXPECT_FALSE(orphan.data(index).isValid());
}

// --- the model in a real view ----------------------------------------------------------------------

class ViewFixture : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        window.resize(300, 200);
        view = new QTreeView(&window);
        view->resize(300, 200);
        build();
        attachDesignTreeView(*view, model);
        window.show();
    }
    // The lines the view shows, top to bottom, as it walks its own expanded rows.
    QStringList shownLines() const {
        QStringList lines;
        for (QModelIndex i = model.index(0, 0); i.isValid(); i = view->indexBelow(i))
            lines << i.data(DesignTreeModel::KeyRole).toString();
        return lines;
    }
    QStringList treeLines() const {
        QStringList lines;
        for (DesignNode n : tree.shownNodes()) lines << tree.key(n);
        return lines;
    }
    QWidget window;
    QTreeView* view = nullptr;
};

TEST_F(ViewFixture, ShowsTheExpectedRows) {
    EXPECT_EQ(shownLines(), QStringList{"g_0"});
    tree.setExpanded(root, true);
    EXPECT_EQ(shownLines(), (QStringList{"g_0", "g_1", "g_2"}));
    tree.ensureVisible(f3);
    EXPECT_EQ(shownLines(), (QStringList{"g_0", "g_1", "f_1", "f_2", "f_3", "g_2"}));
    // Moves keep the expanded state of the moved subtree in the view too.
    tree.moveToFirstChild(f2, g2);
    tree.setExpanded(g2, true);
    EXPECT_EQ(shownLines(), (QStringList{"g_0", "g_1", "f_1", "g_2", "f_2", "f_3"}));
    tree.swapWithPrevious(g2);
    EXPECT_EQ(shownLines(), (QStringList{"g_0", "g_2", "f_2", "f_3", "g_1", "f_1"}));
    add(f1, TreeRelation::Next, "f_5");
    tree.remove(f2);
    EXPECT_EQ(shownLines(), (QStringList{"g_0", "g_2", "g_1", "f_1", "f_5"}));
    EXPECT_EQ(shownLines(), treeLines());
    tree.clear();
    EXPECT_TRUE(shownLines().isEmpty());
}

TEST_F(ViewFixture, ExpandedStateBothWays) {
    QSignalSpy byView(&model, &DesignTreeModel::expandedByView);
    tree.setExpanded(root, true);
    EXPECT_TRUE(view->isExpanded(model.indexOf(root)));
    EXPECT_EQ(byView.count(), 0);  // the tree's own change is not the user's

    view->expand(model.indexOf(g1));
    EXPECT_TRUE(tree.isExpanded(g1));
    view->collapse(model.indexOf(root));
    EXPECT_FALSE(tree.isExpanded(root));
    ASSERT_EQ(byView.count(), 2);
    EXPECT_EQ(byView.at(1).at(0).value<DesignNode>(), root);
    EXPECT_FALSE(byView.at(1).at(1).toBool());
    EXPECT_EQ(shownLines(), treeLines());

    // Taking the view's state silently, and giving the tree's state back after the view lost it.
    view->expandAll();
    syncTreeFromView(*view, model);
    EXPECT_TRUE(tree.isExpanded(f2));
    {
        const QSignalBlocker quiet(view);
        view->collapseAll();
    }
    EXPECT_EQ(shownLines().size(), 1);
    syncViewFromTree(*view, model);
    EXPECT_EQ(shownLines(), treeLines());
    EXPECT_EQ(shownLines().size(), 6);
}

TEST_F(ViewFixture, SelectionBothWays) {
    QSignalSpy byView(&model, &DesignTreeModel::selectedByView);
    tree.setSelected(f3);
    EXPECT_EQ(view->currentIndex(), model.indexOf(f3));
    EXPECT_EQ(byView.count(), 0);

    view->setCurrentIndex(model.indexOf(g2));
    EXPECT_EQ(tree.selected(), g2);
    ASSERT_EQ(byView.count(), 1);
    EXPECT_EQ(byView.at(0).at(0).value<DesignNode>(), g2);
    // The drop highlight is the tree's own: the view never moves it.
    EXPECT_FALSE(tree.dropHighlight());

    // The view does not pick a neighbour behind the tree's back when the selected node goes.
    tree.remove(g2);
    EXPECT_FALSE(tree.selected());
    EXPECT_FALSE(view->currentIndex().isValid());
    EXPECT_EQ(byView.count(), 1);
}

TEST_F(ViewFixture, EnsureVisibleScrollsAndVisibilityFollowsTheTree) {
    for (int i = 0; i < 60; ++i) add(g2, TreeRelation::Child, QString("f_%1").arg(100 + i));
    const DesignNode last = tree.find("f_159");
    // A node is selected, as in the editor: a view without one makes its first row current when it
    // gets the focus, and keeps that selection in view.
    tree.setSelected(root);
    QApplication::processEvents();
    tree.ensureVisible(last);
    QApplication::processEvents();
    EXPECT_TRUE(tree.isExpanded(g2));
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(model.indexOf(last)).center()));

    tree.setVisible(false);
    EXPECT_FALSE(view->isVisible());
    tree.setVisible(true);
    EXPECT_TRUE(view->isVisible());
}

// Inside a bulk change the view hears none of the single steps, not even from a change nested in
// it; when it closes, the view shows the finished tree with its expanded nodes, its selection and
// its visibility, and follows single steps again.
TEST_F(ViewFixture, ABulkChangeReachesTheViewOnceAtItsEnd) {
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy current(&model, &DesignTreeModel::currentNodeChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    {
        const DesignTreeModel::BulkChange bulk(model);
        for (int i = 0; i < 50; ++i)
            tree.setSelected(add(g2, TreeRelation::Child, QString("f_%1").arg(100 + i)));
        {
            const DesignTreeModel::BulkChange nested(model);
            tree.moveToFirstChild(f2, g2);
            tree.setExpanded(root, true);
            tree.setExpanded(g2, true);
        }
        tree.setVisible(false);
        tree.setSelected(f3);
        EXPECT_EQ(reset.count(), 0);
    }
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(current.count(), 0);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(modelShape(), treeShape({}));
    EXPECT_EQ(view->currentIndex(), model.indexOf(f3));
    EXPECT_FALSE(view->isVisible());
    tree.setVisible(true);
    EXPECT_EQ(shownLines(), treeLines());
    add(g1, TreeRelation::Child, "f_9");
    EXPECT_EQ(inserted.count(), 1);
}

TEST_F(ViewFixture, HitTestFindsTheNodeUnderThePoint) {
    tree.setExpanded(root, true);
    QApplication::processEvents();
    EXPECT_EQ(designNodeAt(*view, view->visualRect(model.indexOf(g2)).center()), g2);
    EXPECT_FALSE(designNodeAt(*view, QPoint(5, view->viewport()->height() - 2)));
}

TEST_F(ViewFixture, DropHighlightIsPaintedApartFromTheSelection) {
    tree.setExpanded(root, true);
    tree.setSelected(g1);
    tree.setDropHighlight(g2);
    QApplication::processEvents();

    QStyleOptionViewItem option;
    option.initFrom(view);
    auto* delegate = qobject_cast<DesignTreeDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    delegate->initStyleOption(&option, model.indexOf(g2));
    EXPECT_EQ(option.backgroundBrush.color(), view->palette().color(QPalette::Active, QPalette::Highlight));
    QStyleOptionViewItem plain;
    plain.initFrom(view);
    delegate->initStyleOption(&plain, model.indexOf(root));
    EXPECT_EQ(plain.backgroundBrush.style(), Qt::NoBrush);

    // And on screen: the highlighted row's background, right of its text, has the highlight colour.
    const QRect row = view->visualRect(model.indexOf(g2));
    const QImage image = view->viewport()->grab().toImage();
    const QPoint probe(view->viewport()->width() - 4, row.center().y());
    EXPECT_EQ(image.pixelColor(probe * image.devicePixelRatio()),
              view->palette().color(QPalette::Active, QPalette::Highlight));
}

}  // namespace
