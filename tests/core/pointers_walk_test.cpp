// The link walk against the links that the rebuild writes: whatever tree the links were written from,
// the walk places every record back where it stood, and says where it cannot.
#include <QRandomGenerator>
#include <QStringList>

#include "core/mod_Pointers_Walk.h"
#include "pointers_fixture.h"

namespace {

using fixture::F;
using fixture::G;
using fixture::Node;

class PointersWalkTest : public DesignTest {
  protected:
    // The placement as text: key(children), as the tree's shape below.
    static QString placed(const DesignPlacement& p, int32_t n) {
        const int32_t r = p.recordOf(n);
        QString text = (p.isFieldNode(n) ? QStringLiteral("f_") : QStringLiteral("g_")) + QString::number(r);
        QStringList children;
        for (int32_t c = p.firstChild(n); c != DesignPlacement::kNone; c = p.next(c))
            children << placed(p, c);
        return children.isEmpty() ? text : text + "(" + children.join(",") + ")";
    }
    QString shape(DesignNode node) const {
        QStringList children;
        for (int i = 0; i < tree.childCount(node); ++i) children << shape(tree.child(node, i));
        return children.isEmpty() ? tree.key(node) : tree.key(node) + "(" + children.join(",") + ")";
    }
};

// Random designs: groups holding fields, sub-groups or both (the rebuild gives the fields beside
// sub-groups virtual groups of their own), fields with follow-ups two deep.
struct RandomDesign {
    explicit RandomDesign(quint32 seed) : rng(seed) {}
    Node field(int depth) {
        ++fields;
        Node f = F(fields, 10 * fields);
        if (depth < 2 && rng.bounded(4) == 0)
            for (int k = rng.bounded(1, 3); k > 0; --k) f.kids.push_back(field(depth + 1));
        return f;
    }
    Node group(int index, int depth) {
        Node g = G(index);
        for (int k = rng.bounded(0, 5); k > 0; --k)
            g.kids.push_back(depth < 3 && rng.bounded(3) == 0 ? group(++groups, depth + 1) : field(0));
        return g;
    }
    QRandomGenerator rng;
    int groups = 0;
    int fields = 0;
};

TEST_F(PointersWalkTest, EveryTreeTheLinksWereWrittenFromIsPlacedBackAsItStood) {
    for (quint32 seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        RandomDesign design(seed);
        fixture::build(tree, design.group(0, 0), 60);
        gPTR_RebuildPointers();
        const QString written = shape(tree.find("g_0"));
        const DesignPlacement placement = gPTR_PlaceDesign();
        ASSERT_EQ(placement.firstTop(), 0);
        EXPECT_EQ(placed(placement, 0), written);
        EXPECT_FALSE(placement.brokenLink().has_value()) << placement.brokenLink()->toStdString();
        EXPECT_FALSE(placement.firstUnanchored().has_value());
        for (int32_t n = 0; n < placement.nodeCount(); ++n) EXPECT_FALSE(placement.reattached(n)) << n;
    }
}

// A group whose previous-group link names a group the walk reaches only later is left where no link
// places it: put under the form, with the link that reached it, and no loop is named. (Under the form
// itself a group's parent link places it: the previous-group link places a sub-group.)
TEST_F(PointersWalkTest, AGroupBehindAGroupReachedLaterIsNamedWithTheLinkThatReachedIt) {
    fixture::build(tree, G(0, {G(1, {G(2, {F(1, 10)}), G(3, {F(2, 20)}), G(4, {G(5, {F(3, 30)})})})}));
    gPTR_RebuildPointers();
    gaGroups[3].lPreviousGroup = 6;  // group 4 (index 3) claims to follow group 6, under group 5
    const DesignPlacement placement = gPTR_PlaceDesign();
    EXPECT_FALSE(placement.brokenLink().has_value());
    ASSERT_EQ(placement.firstUnanchored(), std::optional<int32_t>(3));
    EXPECT_EQ(placement.reachedBy(3).named(), "qxlmd315 grpi 3 next = 4");
    EXPECT_TRUE(placement.reattached(3));
    EXPECT_TRUE(placement.reattached(5)) << "the chain behind it is not reached";
    EXPECT_EQ(placed(placement, 0), "g_0(g_1(g_2(f_1)),g_3,g_4,g_5,f_2,f_3)");
}

// A next link into another group's fields ends the chain there; the walk names it and the tree
// build mends it.
TEST_F(PointersWalkTest, AChainIntoAnotherGroupIsCutAndNamed) {
    fixture::build(tree, G(0, {G(1, {F(1, 10)}), G(2, {F(2, 20)})}));
    gPTR_RebuildPointers();
    gaFields[1].lNextField = 20;
    const DesignPlacement placement = gPTR_PlaceDesign();
    EXPECT_EQ(placed(placement, 0), "g_0(g_1(f_1),g_2(f_2))");
    ASSERT_TRUE(placement.brokenLink().has_value());
    EXPECT_EQ(*placement.brokenLink(), "qxlmd308 sequ 1 next = 20 leads to sequ 2 of another group");
    EXPECT_EQ(placement.cutChains(), std::vector<int32_t>{1});
}

}  // namespace
