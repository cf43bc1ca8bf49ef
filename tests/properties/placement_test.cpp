/*
 * Checks the placement rule for repeating groups, the column limit for fields and the reading of
 * indexes from node keys. Each placement case builds a small tree with matching global records,
 * then compares the verdict, code and text the check gives for one node. The column check takes no
 * arguments: it reads the global field records and reports through the message handler, which the
 * fixture replaces to collect the messages. A Design fills the global arrays when built and resets
 * them when destroyed, so tests share no records.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_Messages.h"
#include "properties/mod_Validation_Placement.h"
#include "properties/placement_fixture.h"

using placementtest::Design;

namespace {

struct RepeatingCase {
    const char* name;
    // Builds the design and returns the group node to check.
    std::function<DesignNode(Design&)> build;
    bool ok;
    // Code and text are compared only when ok is false; accepted cases fill them with 0 and "".
    int16_t code;
    QString text;
};

class RepeatingGroupRule : public ::testing::TestWithParam<RepeatingCase> {};

TEST_P(RepeatingGroupRule, GivesCodeAndTextOfTheCause) {
    Design d;
    const DesignNode node = GetParam().build(d);
    // Start values that no case expects, so an accepted node also proves that the check left both
    // outputs alone.
    QString text = "untouched";
    int16_t code = -7;
    EXPECT_EQ(gVAL_CheckRepeatingGroup(d.tree, node, text, code), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(text, "untouched");
        EXPECT_EQ(code, -7);
        return;
    }
    EXPECT_EQ(code, GetParam().code);
    EXPECT_EQ(text, GetParam().text);
}

const RepeatingCase kRepeatingCases[] = {
    {"FirstChildUnderRepeatingAncestor",
     [](Design& d) {
         // Group 3 is the first child of its parent, so the place rule passes and the search
         // upwards goes past plain group 2 to group 1.
         const DesignNode outer = d.group(1, {}, true);
         const DesignNode middle = d.group(2, outer);
         return d.group(3, middle);
     },
     false, RepeatingGroupCode::RepeatingAbove, "group 1"},
    {"SecondChildEvenWhenNothingElseIsWrong",
     [](Design& d) {
         d.group(1);
         return d.group(2);
     },
     false, RepeatingGroupCode::NotFirstChild, ""},
    {"GroupAfterAFieldIsNotFirst",
     [](Design& d) {
         // The field takes the first place under the form: siblings of any kind count, not just
         // groups.
         d.field(1, d.root);
         return d.group(1);
     },
     false, RepeatingGroupCode::NotFirstChild, ""},
    {"PlaceIsCheckedBeforeWhatLiesBelow",
     [](Design& d) {
         // Group 2 breaks two rules, being second and holding repeating group 3; the place is the
         // one reported.
         d.group(1);
         const DesignNode second = d.group(2);
         d.group(3, second, true);
         return second;
     },
     false, RepeatingGroupCode::NotFirstChild, ""},
    {"RepeatingGrandchildUnderPlainChild",
     [](Design& d) {
         const DesignNode top = d.group(1);
         const DesignNode child = d.group(2, top);
         d.field(1, child);
         d.group(3, child, true);
         return top;
     },
     false, RepeatingGroupCode::RepeatingBelow, "group 3"},
    {"FirstRepeatingFoundDepthFirst",
     [](Design& d) {
         // Group 4 is nearer to the top, yet group 3 is met first because group 2 is searched to
         // its end before its sibling.
         const DesignNode top = d.group(1);
         const DesignNode child = d.group(2, top);
         d.group(3, child, true);
         d.group(4, top, true);
         return top;
     },
     false, RepeatingGroupCode::RepeatingBelow, "group 3"},
    {"BelowIsCheckedBeforeAbove",
     [](Design& d) {
         const DesignNode outer = d.group(1, {}, true);
         const DesignNode middle = d.group(2, outer);
         d.group(3, middle, true);
         return middle;
     },
     false, RepeatingGroupCode::RepeatingBelow, "group 3"},
    {"GroupCountingNoSubGroupsIsNotSearched",
     [](Design& d) {
         // Adding group 2 raised the count of group 1 to 1. Back at 0, the count keeps the search
         // out, although the repeating node is still in the tree.
         const DesignNode top = d.group(1);
         d.group(2, top, true);
         gaGroups[1].iNrOfSubGroups = 0;
         return top;
     },
     true, 0, ""},
    {"FormAndOwnGroupMayRepeat",
     [](Design& d) {
         gaGroups[0].bRepeatingGroup = true;
         return d.group(1, {}, true);
     },
     true, 0, ""},
    {"NoNodeHasNothingToPlace", [](Design&) { return DesignNode(); }, true, 0, ""},
};

// GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RepeatingGroupRule, ::testing::ValuesIn(kRepeatingCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Shown {
    int kind, code, buttons;
    QString a1, a2;
};

class FieldPositions : public ::testing::Test {
  protected:
    void SetUp() override {
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int buttons, const QString& a1, const QString& a2, const QString&) {
                shown.push_back({kind, code, buttons, a1, a2});
                return 1;
            });
    }
    // The handler holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { gGLOB_SetMessageHandler({}); }
    Design d;
    std::vector<Shown> shown;
};

TEST_F(FieldPositions, Column255IsTheLastAllowed) {
    d.field(1, d.root);
    d.field(2, d.root);
    gaFields[1].iFieldXPos = 255;
    gaFields[2].iFieldXPos = 1;
    EXPECT_TRUE(gVAL_CheckFieldPositions());
    EXPECT_TRUE(shown.empty());
}

// Fields 2 and 3 are both too far right, but the check stops at 256 and gives one message with the
// column and the field name.
TEST_F(FieldPositions, OnlyTheLowestFieldIdBeyond255IsReported) {
    d.field(1, d.root);
    d.field(2, d.root, "qxab.second");
    d.field(3, d.root);
    gaFields[2].iFieldXPos = 256;
    gaFields[3].iFieldXPos = 300;
    EXPECT_FALSE(gVAL_CheckFieldPositions());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, 2);
    EXPECT_EQ(shown[0].code, 29);
    EXPECT_EQ(shown[0].buttons, 48);
    EXPECT_EQ(shown[0].a1, "256");
    EXPECT_EQ(shown[0].a2, "qxab.second");
}

TEST_F(FieldPositions, FreeSlotsAreSkippedAndPicturesCount) {
    d.field(1, d.root);
    d.field(2, d.root, "logo");
    // An id of -1 marks a free slot, so its column 400 is passed over and the picture at 260 is
    // reported.
    gaFields[1].lFieldId = -1;
    gaFields[1].iFieldXPos = 400;
    gaFields[2].lControl = 4;
    gaFields[2].iFieldXPos = 260;
    EXPECT_FALSE(gVAL_CheckFieldPositions());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].a1, "260");
    EXPECT_EQ(shown[0].a2, "logo");
}

TEST_F(FieldPositions, CountBeyondTheArrayStopsSafely) {
    d.field(1, d.root);
    // The count claims 50 fields though one was added, so the loop must also respect the size of
    // the array.
    giNrOfFields = 50;
    EXPECT_TRUE(gVAL_CheckFieldPositions());
}

TEST(NodeKeys, IndexOnlyFromPlainDecimalDigits) {
    // A key without a usable index gives -1, including a number too large for an int.
    const std::pair<QString, int> cases[] = {{"g_0", 0},   {"f_12", 12}, {"p_7", 7},
                                             {"g_", -1},   {"g_1x", -1}, {"g_-1", -1},
                                             {"f_ 3", -1}, {"x", -1},    {"g_99999999999", -1}};
    for (const auto& [key, index] : cases) EXPECT_EQ(gCALV_lIndexOfKey(key), index) << key.toStdString();
    EXPECT_TRUE(gCALV_bIsGroupKey("g_3"));
    EXPECT_FALSE(gCALV_bIsGroupKey("f_3"));
    EXPECT_TRUE(gCALV_bIsFieldKey("p_3"));
    EXPECT_FALSE(gCALV_bIsFieldKey("t_3"));
}

}  // namespace
