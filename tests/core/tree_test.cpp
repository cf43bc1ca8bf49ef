/*
 * Checks the design tree by editing small trees and comparing the result as one line of text.
 * shapeOf() writes that line, and expectConsistent() cross-checks parents, positions, keys and
 * roots, which the line alone would not prove. Most tests start from the same seven-node tree,
 * which build() can set up again after a clear(). A recording observer checks which notifications
 * are sent and in which order, and a long seeded series of random edits ends the tests.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "core/DesignTree.h"
#include "core/tree_random.h"

namespace {

// The tree as text: "key(child,child)" for each top node, top nodes separated by blanks.
QString shapeOf(const DesignTree& tree, DesignNode node) {
    QString out = tree.key(node);
    if (tree.childCount(node) == 0) return out;
    QStringList children;
    // Walks the sibling chain from the first child, so the text also depends on next() ending at
    // the last child.
    for (DesignNode c = tree.firstChild(node); c; c = tree.next(c)) children << shapeOf(tree, c);
    return out + "(" + children.join(",") + ")";
}

QString shapeOf(const DesignTree& tree) {
    QStringList tops;
    for (DesignNode n = tree.firstTopNode(); n; n = tree.next(n)) tops << shapeOf(tree, n);
    return tops.join(" ");
}

// Every link read one way agrees with the same link read the other way, and every key finds its node.
void expectConsistent(const DesignTree& tree) {
    const QList<DesignNode> all = tree.nodesInDisplayOrder();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(all.size(), tree.count());
    for (DesignNode n : all) {
        const DesignNode p = tree.parent(n);
        const int row = tree.indexInParent(n);
        // A node without a parent is looked up among the top nodes, so the same row check covers
        // both levels.
        EXPECT_EQ(p ? tree.child(p, row) : tree.topNode(row), n);
        // Nodes without a key are left out, because an empty key finds nothing.
        if (!tree.key(n).isEmpty()) {
            EXPECT_EQ(tree.find(tree.key(n)), n);
        }
        // Comparing with the parent's root is enough: as this is done for every node, the
        // agreement reaches up to the top node, which is its own root.
        EXPECT_EQ(tree.root(n), p ? tree.root(p) : n);
    }
}

// Gives the node the text "text " plus its key and the image "group", which later checks rely on.
// The check does not stop the test, so after a refused add the returned handle is whatever the
// result holds.
DesignNode add(DesignTree& tree, DesignNode relative, TreeRelation relation, const QString& key) {
    const TreeAddResult r = tree.add(relative, relation, key, "text " + key, "group");
    EXPECT_TRUE(r.ok()) << key.toStdString();
    return r.node;
}

// g_0 ( g_1 ( f_1, f_2 ( f_3 ) ), g_2, f_4 )
class TreeFixture : public ::testing::Test {
  protected:
    void SetUp() override { build(); }
    // Kept apart from SetUp() so that tests with a table of cases can rebuild the tree for each
    // row. The tree must be empty first, since the keys would otherwise be refused as duplicates.
    // The handle members are assigned anew each time.
    void build() {
        root = add(tree, {}, TreeRelation::Child, "g_0");
        g1 = add(tree, root, TreeRelation::Child, "g_1");
        f1 = add(tree, g1, TreeRelation::Child, "f_1");
        f2 = add(tree, f1, TreeRelation::Next, "f_2");
        f3 = add(tree, f2, TreeRelation::Child, "f_3");
        g2 = add(tree, g1, TreeRelation::Next, "g_2");
        // Child appends, so f_4 lands behind g_2, the last child so far.
        f4 = add(tree, root, TreeRelation::Child, "f_4");
        ASSERT_EQ(shapeOf(tree), "g_0(g_1(f_1,f_2(f_3)),g_2,f_4)");
    }
    DesignTree tree;
    DesignNode root, g1, f1, f2, f3, g2, f4;
};

TEST_F(TreeFixture, AddInEveryRelation) {
    struct Case {
        TreeRelation relation;
        const char* relative;
        const char* shape;
    };
    const Case cases[] = {
        {TreeRelation::First, "g_2", "g_0(x,g_1(f_1,f_2(f_3)),g_2,f_4)"},
        {TreeRelation::Last, "g_2", "g_0(g_1(f_1,f_2(f_3)),g_2,f_4,x)"},
        {TreeRelation::Next, "g_2", "g_0(g_1(f_1,f_2(f_3)),g_2,x,f_4)"},
        {TreeRelation::Next, "f_4", "g_0(g_1(f_1,f_2(f_3)),g_2,f_4,x)"},
        {TreeRelation::Previous, "g_2", "g_0(g_1(f_1,f_2(f_3)),x,g_2,f_4)"},
        {TreeRelation::Previous, "g_1", "g_0(x,g_1(f_1,f_2(f_3)),g_2,f_4)"},
        {TreeRelation::Child, "g_1", "g_0(g_1(f_1,f_2(f_3),x),g_2,f_4)"},
        {TreeRelation::Child, "g_2", "g_0(g_1(f_1,f_2(f_3)),g_2(x),f_4)"},
        {TreeRelation::FirstChild, "g_1", "g_0(g_1(x,f_1,f_2(f_3)),g_2,f_4)"},
        // Relative to a top node: a sibling at the top level.
        {TreeRelation::Next, "g_0", "g_0(g_1(f_1,f_2(f_3)),g_2,f_4) x"},
        {TreeRelation::First, "g_0", "x g_0(g_1(f_1,f_2(f_3)),g_2,f_4)"},
    };
    for (const Case& c : cases) {
        tree.clear();
        build();
        // The relative is looked up by key because each row works on a rebuilt tree with new
        // handles.
        const DesignNode x = add(tree, tree.find(c.relative), c.relation, "x");
        EXPECT_EQ(shapeOf(tree), c.shape) << c.relative << " " << int(c.relation);
        EXPECT_EQ(tree.find("x"), x);
        EXPECT_EQ(tree.text(x), "text x");
        EXPECT_EQ(tree.image(x), "group");
        expectConsistent(tree);
    }
}

TEST(Tree, NullRelativeAddsATopNode) {
    DesignTree tree;
    EXPECT_TRUE(tree.isEmpty());
    const DesignNode a = add(tree, {}, TreeRelation::Child, "a");
    add(tree, {}, TreeRelation::First, "b");  // the relation means nothing without a relative
    // Although First was asked for, b stands behind a: without a relative the node is appended to
    // the top nodes.
    EXPECT_EQ(shapeOf(tree), "a b");
    EXPECT_EQ(tree.root(a), a);
    EXPECT_FALSE(tree.parent(a));
}

TEST_F(TreeFixture, RefusedAddsLeaveTheTreeAsItWas) {
    // Keys are exact: another case is another key.
    EXPECT_EQ(tree.add(root, TreeRelation::Child, "g_1", "dup").error, TreeError::DuplicateKey);
    // This add succeeds, so G_1 is the one change that the shape below may show.
    EXPECT_TRUE(tree.add(root, TreeRelation::Child, "G_1", "other case").ok());
    EXPECT_EQ(tree.text(tree.find("g_1")), "text g_1");

    // A handle of another tree, whose first node sits in the same place as this tree's root.
    DesignTree other;
    // A check of the place alone would take this handle for g_0 and hang y under it.
    const DesignNode foreign = add(other, {}, TreeRelation::Child, "z");
    EXPECT_EQ(tree.add(foreign, TreeRelation::Child, "y", "").error, TreeError::NoSuchNode);
    // The number 9 is none of the relations, and the answer is an invalid place rather than a
    // missing node.
    EXPECT_EQ(tree.add(g1, TreeRelation(9), "y", "").error, TreeError::InvalidPlace);
    EXPECT_FALSE(tree.find("y"));
    EXPECT_EQ(shapeOf(tree), "g_0(g_1(f_1,f_2(f_3)),g_2,f_4,G_1)");

    // Nodes without a key are allowed and cannot be looked up.
    EXPECT_TRUE(tree.add(g2, TreeRelation::Child, "", "a").ok());
    // A second node without a key is not a duplicate of the first.
    EXPECT_TRUE(tree.add(g2, TreeRelation::Child, "", "b").ok());
    EXPECT_EQ(tree.childCount(g2), 2);
    EXPECT_FALSE(tree.find(""));
    expectConsistent(tree);
}

TEST_F(TreeFixture, Navigation) {
    EXPECT_EQ(tree.firstChild(root), g1);
    EXPECT_EQ(tree.lastChild(root), f4);
    EXPECT_EQ(tree.childCount(root), 3);
    EXPECT_EQ(tree.childCount(f3), 0);
    EXPECT_FALSE(tree.firstChild(f3));
    EXPECT_EQ(tree.firstSibling(f4), g1);
    EXPECT_EQ(tree.lastSibling(g1), f4);
    EXPECT_EQ(tree.next(g1), g2);
    EXPECT_FALSE(tree.next(f4));
    EXPECT_EQ(tree.previous(g2), g1);
    EXPECT_FALSE(tree.previous(g1));
    EXPECT_EQ(tree.parent(f3), f2);
    EXPECT_FALSE(tree.parent(root));
    EXPECT_EQ(tree.root(f3), root);
    // Positions count from zero: g_1 is 0, g_2 is 1 and f_4 is 2.
    EXPECT_EQ(tree.indexInParent(f4), 2);
    EXPECT_TRUE(tree.isAncestor(g1, f3));
    // A node does not count as its own ancestor.
    EXPECT_FALSE(tree.isAncestor(f3, f3));
    EXPECT_FALSE(tree.isAncestor(g2, f3));

    // No node answers "no node" everywhere.
    const DesignNode none;
    EXPECT_FALSE(tree.parent(none) || tree.firstChild(none) || tree.next(none) || tree.root(none));
    EXPECT_EQ(tree.childCount(none), 0);
    EXPECT_EQ(tree.indexInParent(none), -1);
    EXPECT_TRUE(tree.key(none).isEmpty());
}

TEST_F(TreeFixture, RemoveTakesTheSubtreeAndItsKeys) {
    EXPECT_EQ(tree.remove(g1), TreeError::None);
    EXPECT_EQ(shapeOf(tree), "g_0(g_2,f_4)");
    // g_1 takes f_1, f_2 and f_3 with it, so three of the seven nodes remain.
    EXPECT_EQ(tree.count(), 3);
    for (const char* key : {"g_1", "f_1", "f_2", "f_3"}) EXPECT_FALSE(tree.find(key)) << key;
    // Handles of removed nodes refer to nothing, also once their places are used again.
    for (DesignNode gone : {g1, f1, f2, f3}) EXPECT_FALSE(tree.contains(gone));
    // Uses the freed key f_1 again, this time under g_2; find() must then give the new node, while
    // the old handles stay dead.
    const DesignNode reused = add(tree, g2, TreeRelation::Child, "f_1");
    EXPECT_FALSE(tree.contains(f3));
    EXPECT_TRUE(tree.text(f3).isEmpty());
    EXPECT_FALSE(tree.parent(f3));
    EXPECT_EQ(tree.remove(f3), TreeError::NoSuchNode);
    EXPECT_EQ(tree.find("f_1"), reused);
    expectConsistent(tree);
}

TEST_F(TreeFixture, RemoveClearsSelectionAndHighlightInsideTheSubtree) {
    struct Case {
        const char* selected;
        const char* highlight;
        bool selectionKept, highlightKept;
    };
    const Case cases[] = {
        {"g_1", "g_1", false, false},  // the removed node itself
        {"f_3", "g_2", false, true},   // deep inside / outside
        {"f_4", "f_2", true, false},
        {"g_0", "f_4", true, true},
    };
    // Each row selects and highlights by key, removes g_1 and expects a mark to survive only if
    // its node lies outside that subtree. Selecting g_0 survives, as losing a descendant does not
    // touch it.
    for (const Case& c : cases) {
        tree.clear();
        build();
        const DesignNode s = tree.find(c.selected), h = tree.find(c.highlight);
        tree.setSelected(s);
        tree.setDropHighlight(h);
        tree.remove(tree.find("g_1"));
        EXPECT_EQ(tree.selected(), c.selectionKept ? s : DesignNode()) << c.selected;
        EXPECT_EQ(tree.dropHighlight(), c.highlightKept ? h : DesignNode()) << c.highlight;
    }
}

TEST_F(TreeFixture, SelectionAndHighlightRefuseDeadHandles) {
    EXPECT_TRUE(tree.setSelected(f3));
    EXPECT_TRUE(tree.setDropHighlight(g2));
    const DesignNode dead = f4;
    tree.remove(f4);
    // A refused handle leaves the earlier mark in place instead of clearing it.
    EXPECT_FALSE(tree.setSelected(dead));
    EXPECT_FALSE(tree.setDropHighlight(dead));
    EXPECT_EQ(tree.selected(), f3);
    EXPECT_EQ(tree.dropHighlight(), g2);
    // The null handle, unlike a dead one, is accepted and means "select nothing".
    EXPECT_TRUE(tree.setSelected({}));
    EXPECT_FALSE(tree.selected());
}

TEST_F(TreeFixture, ReparentPutsTheNodeFirst) {
    // f_4 leaves the root's children and goes in front of f_1, not behind f_2.
    EXPECT_EQ(tree.moveToFirstChild(f4, g1), TreeError::None);
    EXPECT_EQ(shapeOf(tree), "g_0(g_1(f_4,f_1,f_2(f_3)),g_2)");
    // Its own parent again: first there as well.
    EXPECT_EQ(tree.moveToFirstChild(f2, g1), TreeError::None);
    EXPECT_EQ(shapeOf(tree), "g_0(g_1(f_2(f_3),f_4,f_1),g_2)");
    // The subtree travels along, keys and handles stay.
    EXPECT_EQ(tree.moveToFirstChild(g1, g2), TreeError::None);
    EXPECT_EQ(shapeOf(tree), "g_0(g_2(g_1(f_2(f_3),f_4,f_1)))");
    EXPECT_EQ(tree.find("f_3"), f3);
    EXPECT_EQ(tree.root(f3), root);
    expectConsistent(tree);

    // Never into its own subtree, never under nothing.
    EXPECT_EQ(tree.moveToFirstChild(g2, g2), TreeError::InvalidPlace);
    // By now f_3 lies below g_2 through g_1 and f_2, so this move would close a loop.
    EXPECT_EQ(tree.moveToFirstChild(g2, f3), TreeError::InvalidPlace);
    // A null parent is an error here, whereas moveTo() takes it as the top level.
    EXPECT_EQ(tree.moveToFirstChild(g2, {}), TreeError::NoSuchNode);
    EXPECT_EQ(shapeOf(tree), "g_0(g_2(g_1(f_2(f_3),f_4,f_1)))");
}

TEST_F(TreeFixture, SwapsStopAtTheEnds) {
    EXPECT_FALSE(tree.swapWithPrevious(g1));
    EXPECT_FALSE(tree.swapWithNext(f4));
    EXPECT_FALSE(tree.swapWithNext(f3));  // an only child
    EXPECT_FALSE(tree.swapWithNext(root));
    EXPECT_EQ(shapeOf(tree), "g_0(g_1(f_1,f_2(f_3)),g_2,f_4)");

    // g_1 goes from position 0 to 1 and then to 2, where the third swap is refused. Its children
    // travel with it.
    EXPECT_TRUE(tree.swapWithNext(g1));
    EXPECT_EQ(shapeOf(tree), "g_0(g_2,g_1(f_1,f_2(f_3)),f_4)");
    EXPECT_TRUE(tree.swapWithNext(g1));
    EXPECT_EQ(shapeOf(tree), "g_0(g_2,f_4,g_1(f_1,f_2(f_3)))");
    EXPECT_FALSE(tree.swapWithNext(g1));
    EXPECT_TRUE(tree.swapWithPrevious(f2));
    EXPECT_EQ(shapeOf(tree), "g_0(g_2,f_4,g_1(f_2(f_3),f_1))");
    expectConsistent(tree);
}

TEST_F(TreeFixture, MoveToAnyPosition) {
    // Without g_1 the root has two children, g_2 and f_4, so 0 to 2 are valid and 2 means the end.
    // That is why 3 is refused below.
    EXPECT_EQ(tree.moveTo(g1, root, 2), TreeError::None);  // counted without the node itself
    EXPECT_EQ(shapeOf(tree), "g_0(g_2,f_4,g_1(f_1,f_2(f_3)))");
    EXPECT_EQ(tree.moveTo(g1, root, 3), TreeError::InvalidPlace);
    // g_2 has no children, so 0 is the one position it can offer.
    EXPECT_EQ(tree.moveTo(f3, g2, 1), TreeError::InvalidPlace);
    EXPECT_EQ(tree.moveTo(f3, g2, -1), TreeError::InvalidPlace);
    // Position 0 at the top level puts f_3 in front of g_0.
    EXPECT_EQ(tree.moveTo(f3, {}, 0), TreeError::None);  // out to the top level
    EXPECT_EQ(shapeOf(tree), "f_3 g_0(g_2,f_4,g_1(f_1,f_2))");
    expectConsistent(tree);
}

TEST_F(TreeFixture, ExpandedStateAndShownLines) {
    auto keys = [this](const QList<DesignNode>& nodes) {
        QStringList out;
        for (DesignNode n : nodes) out << tree.key(n);
        return out.join(",");
    };
    EXPECT_EQ(keys(tree.nodesInDisplayOrder()), "g_0,g_1,f_1,f_2,f_3,g_2,f_4");
    // New nodes start collapsed, so just the top node has a line.
    EXPECT_EQ(keys(tree.shownNodes()), "g_0");
    tree.setExpanded(root, true);
    tree.setExpanded(f2, true);  // kept, but its parent is still collapsed
    EXPECT_EQ(keys(tree.shownNodes()), "g_0,g_1,g_2,f_4");

    // Expands the ancestors that are still collapsed, here g_1, but not f_3 itself.
    EXPECT_TRUE(tree.ensureVisible(f3));
    EXPECT_TRUE(tree.isExpanded(g1));
    EXPECT_FALSE(tree.isExpanded(f3));
    EXPECT_EQ(keys(tree.shownNodes()), "g_0,g_1,f_1,f_2,f_3,g_2,f_4");

    // The state travels with the node.
    tree.moveToFirstChild(f2, g2);
    EXPECT_TRUE(tree.isExpanded(f2));
    // f_2 is still expanded but now sits under the collapsed g_2, so neither it nor f_3 has a
    // line.
    EXPECT_EQ(keys(tree.shownNodes()), "g_0,g_1,f_1,g_2,f_4");
}

// Records each notification, so the order and the positions a view is told can be checked.
class Recorder : public DesignTreeObserver {
  public:
    // Keeps a reference to the tree, so once the tree is gone only the log may be read.
    explicit Recorder(const DesignTree& t) : tree(t) {}
    // A null node is written as "-", which stands for the top level in a position and for "none"
    // in a selection.
    QString k(DesignNode n) const { return n ? tree.key(n) : QString("-"); }
    // Inserts, removals and moves log two words: the one before names the parent and row as
    // "parent@row", the one after names the node, except for a removal, whose node is gone by
    // then.
    void beforeInsert(DesignNode p, int row) override { log << QString("+%1@%2").arg(k(p)).arg(row); }
    void afterInsert(DesignNode n) override { log << "+" + k(n); }
    void beforeRemove(DesignNode p, int row) override { log << QString("-%1@%2").arg(k(p)).arg(row); }
    void afterRemove() override { log << "-"; }
    void beforeMove(DesignNode op, int row, DesignNode np, int nrow) override {
        log << QString("m%1@%2>%3@%4").arg(k(op)).arg(row).arg(k(np)).arg(nrow);
    }
    void afterMove(DesignNode n) override { log << "m" + k(n); }
    void beforeClear() override { log << "clear"; }
    void afterClear() override { log << "cleared"; }
    void nodeChanged(DesignNode n, int parts) override { log << QString("d%1:%2").arg(k(n)).arg(parts); }
    void selectionChanged(DesignNode a, DesignNode b) override { log << "s" + k(a) + ">" + k(b); }
    void dropHighlightChanged(DesignNode a, DesignNode b) override { log << "h" + k(a) + ">" + k(b); }
    void visibleChanged(bool v) override { log << QString("v%1").arg(v); }
    void scrollRequested(DesignNode n) override { log << "scroll" + k(n); }
    // Reads nothing from the tree, which is being destroyed at this moment.
    void treeDestroyed() override { log << "gone"; }
    const DesignTree& tree;
    QStringList log;
};

TEST_F(TreeFixture, ObserversAreToldEveryChangeOnce) {
    Recorder rec(tree);
    tree.addObserver(&rec);
    tree.setSelected(f3);
    tree.setSelected(f3);  // no change, no word
    tree.setDropHighlight(f3);
    // f_5 takes row 1, where f_2 stood, hence "+g_1@1 +f_5".
    tree.add(f2, TreeRelation::Previous, "f_5", "t");
    // A swap is told as a move of g_1 from row 0 to row 1 of g_0.
    tree.swapWithNext(g1);
    tree.moveToFirstChild(f4, g1);
    tree.moveTo(f4, g1, 0);  // already there: nothing moves
    tree.setText(f4, "new");
    tree.setText(f4, "new");
    tree.setImage(f4, "label");
    // Tells the expanding of g_0, g_1 and f_2, from the outside in, and then asks for the scroll.
    tree.ensureVisible(f3);
    tree.setVisible(false);
    tree.setVisible(false);
    // f_3 goes with f_2, so selection and highlight are cleared before the removal is announced,
    // while its key can still be read. The row is 3 because f_4, f_1 and f_5 now stand in front of
    // f_2.
    tree.remove(f2);
    tree.clear();
    tree.removeObserver(&rec);
    // The observer has been taken off, so this add must leave no word in the log.
    tree.add({}, TreeRelation::Child, "g_0", "");
    EXPECT_EQ(rec.log.join(" "),
              "s->f_3 h->f_3 +g_1@1 +f_5 mg_0@0>g_0@1 mg_1 mg_0@2>g_1@0 mf_4 df_4:1 df_4:2 "
              "dg_0:4 dg_1:4 df_2:4 scrollf_3 v0 sf_3>- hf_3>- -g_1@3 - clear cleared")
        << rec.log.join(" ").toStdString();
}

// Thousands of nodes keep their texts for the tree's life: a text built by appending is not kept
// in the room its building grew.
TEST_F(TreeFixture, ATextSetOnANodeIsKeptAtItsLength) {
    QString built;
    for (int i = 0; i < 20; ++i) built += QStringLiteral("part ");
    // Makes sure that the built text really has spare room; without it the checks below would
    // prove nothing.
    ASSERT_GT(built.capacity(), built.size());
    ASSERT_TRUE(tree.setText(f4, built));
    const QString kept = tree.text(f4);
    EXPECT_EQ(kept, built);
    // A copied QString shares its buffer, so the capacity seen here is that of the text the tree
    // holds.
    EXPECT_EQ(kept.capacity(), kept.size());
    // The same must hold for a text handed over when the node is added.
    const QString added = tree.text(tree.add(f4, TreeRelation::Next, "f_9", built).node);
    EXPECT_EQ(added, built);
    EXPECT_EQ(added.capacity(), added.size());
}

TEST(Tree, ObserverHearsOfTheTreesEnd) {
    // Created on the heap so that it outlives the tree in the inner block and its log can be read
    // afterwards.
    Recorder* rec = nullptr;
    {
        DesignTree tree;
        rec = new Recorder(tree);
        tree.addObserver(rec);
    }
    EXPECT_EQ(rec->log, QStringList{"gone"});
    delete rec;
}

// Many random operations keep every link, position and key in agreement.
TEST(Tree, RandomOperationsKeepTheTreeConsistent) {
    DesignTree tree;
    QRandomGenerator rng(4711);
    // Numbers the keys through the whole run, so that no add is refused as a duplicate.
    int nextKey = 0;
    for (int step = 0; step < 3000; ++step) {
        randomTreeEdit(tree, rng, nextKey);
        // The full check visits every node, so it runs on every hundredth step only; the last
        // steps are covered by the call after the loop.
        if (step % 100 == 0) expectConsistent(tree);
    }
    expectConsistent(tree);
    // Guards against a run that proves little because the tree stayed nearly empty. Two of eight
    // draws add a node, while one of eight may remove a subtree, and does so one time in three.
    EXPECT_GT(tree.count(), 50);
}

}  // namespace
