#include <gtest/gtest.h>

#include "core/pointers_fixture.h"

namespace {

using fixture::F;
using fixture::G;
using fixture::P;

class FieldOrderTest : public DesignTest {
  protected:
    // A root holding one field per number, in this order; returns the numbers after the repair.
    std::vector<int> repair(const std::vector<int>& before) {
        std::vector<fixture::Node> fields;
        for (size_t i = 0; i < before.size(); ++i) fields.push_back(F(int(i) + 1, before[i]));
        fixture::build(tree, G(0, fields));
        mRenumberFieldOrder(tree);
        return fixture::omodsInTreeOrder(tree);
    }
};

TEST_F(FieldOrderTest, RepairMakesNumbersAscendInTreeOrder) {
    struct Case {
        std::vector<int> before;
        std::vector<int> after;
    };
    const Case cases[] = {
        // The worked rows.
        {{10, 20, 30}, {10, 20, 30}},
        {{10, 30, 20, 40, 50}, {10, 15, 20, 40, 50}},
        {{30, 20, 40, 50}, {10, 20, 40, 50}},
        {{30, 1, 40, 50}, {1, 2, 3, 50}},
        {{10, 20, 15}, {10, 11, 15}},
        {{10, 20, 30, 5}, {10, 20, 21, 22}},
        {{10, 50, 40, 30, 16, 60}, {10, 11, 12, 13, 14, 60}},
        // The step is the gap over the entries out of order plus one, rounded to the nearest with
        // halves to the even neighbour: 7 / 2 gives 4, 9 / 2 gives 4, 11 / 2 gives 6, 11 / 3 gives 4.
        {{10, 30, 17, 40, 50}, {10, 14, 17, 40, 50}},
        {{10, 30, 19, 40, 50}, {10, 14, 19, 40, 50}},
        {{10, 30, 21, 40, 50}, {10, 16, 21, 40, 50}},
        {{10, 40, 30, 21, 50, 60}, {10, 14, 18, 21, 50, 60}},
        // Fields without numbers are numbered on from the highest met so far.
        {{0, 0, 0}, {10, 20, 30}},
        {{0}, {10}},
        {{7}, {7}},
        {{30, 0, 20}, {30, 31, 32}},
        // Two fields with one number: the second is spread into the gap.
        {{10, 20, 20, 30, 40}, {10, 15, 20, 30, 40}},
        {{10, 20, 20, 30}, {10, 11, 12, 30}},  // near the end the run is packed instead
        // The rounded step 2 would reach the next number (16, 16): the safe step, 6 / 4 rounded down.
        {{10, 40, 30, 20, 16, 50, 60}, {10, 11, 12, 13, 16, 50, 60}},
        // A run that begins at the entry a spread stopped before: the step 10 over a run of two would
        // reach 35, so the safe step 20 / 3 rounded down is taken.
        {{10, 30, 20, 40, 35, 50, 60}, {10, 15, 21, 27, 35, 50, 60}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repair(c.before), c.after) << ::testing::PrintToString(c.before);
        for (size_t i = 1; i < gaFieldOrder.size(); ++i) {
            EXPECT_EQ(gaFieldOrder[i].nOmod, c.after[i - 1]);
            EXPECT_EQ(gaFieldOrder[i].lFieldId, int(i));
        }
        EXPECT_FALSE(gbOmodsOverflow);
    }
}

TEST_F(FieldOrderTest, ListingFollowsTheTreeAndSkipsFreeRecords) {
    // A design without fields leaves only entry 0.
    fixture::build(tree, G(0, {G(1)}));
    mRenumberFieldOrder(tree);
    EXPECT_EQ(gaFieldOrder.size(), 1u);

    // Follow-ups come right after their field, pictures count, groups only lead to their children,
    // and a node whose record is free or not a field is left out.
    fixture::build(tree, G(0, {F(1, 0, {F(2, 0, {F(3, 0)}), P(4, 0)}), G(1, {F(5, 0), F(6, 0)}), F(7, 0)}));
    gaFields[6].lFieldId = -1;
    gaFields[6].nOmod = 5;
    mRenumberFieldOrder(tree);
    std::vector<int> ids;
    for (size_t i = 1; i < gaFieldOrder.size(); ++i) ids.push_back(gaFieldOrder[i].lFieldId);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(fixture::omodsInTreeOrder(tree), (std::vector<int>{10, 20, 30, 40, 50, 5, 60}));
    EXPECT_EQ(gaFields[6].nOmod, 5);  // untouched
}

TEST_F(FieldOrderTest, HighNumbersAskForAFullRenumbering) {
    // The test against 32000 comes before the 10 is added: only a later field sets the flag.
    repair({31995, 0});
    EXPECT_FALSE(gbRenumberOmods);
    repair({31995, 0, 0});
    EXPECT_TRUE(gbRenumberOmods);
}

TEST_F(FieldOrderTest, NumbersThatWouldPass32767AreHandedOutAfresh) {
    gbRenumberOmods = false;
    EXPECT_EQ(repair({32760, 0}), (std::vector<int>{10, 20}));
    EXPECT_FALSE(gbOmodsOverflow);
    // Packing after the top number would pass it too.
    EXPECT_EQ(repair({32765, 32766, 32767, 1, 2}), (std::vector<int>{10, 20, 30, 40, 50}));
    EXPECT_FALSE(gbOmodsOverflow);

    // More fields than 16-bit numbers at a step of 10: the save must refuse; nothing wraps.
    const std::vector<int> after = repair(std::vector<int>(3300, 0));
    EXPECT_TRUE(gbOmodsOverflow);
    EXPECT_EQ(after[3275], 32760);
    EXPECT_EQ(after[3276], 0);
    EXPECT_EQ(after.back(), 0);
}

TEST_F(FieldOrderTest, PreviousIsField) {
    fixture::build(tree, G(0, {G(1, {F(1, 10), P(2, 20), G(2)}), F(3, 30)}));
    auto node = [&](const char* key) { return tree.find(QString::fromLatin1(key)); };
    EXPECT_FALSE(gCALV_bPreviousIsField(tree, node("f_1")));  // first child
    EXPECT_TRUE(gCALV_bPreviousIsField(tree, node("p_2")));
    EXPECT_TRUE(gCALV_bPreviousIsField(tree, node("g_2")));
    EXPECT_FALSE(gCALV_bPreviousIsField(tree, node("f_3")));  // after a group
    EXPECT_FALSE(gCALV_bPreviousIsField(tree, DesignNode{}));
}

}  // namespace
