/*
 * Builds small form designs in memory and checks which findings the structure checks list, in
 * which order, and for which node. A test fills the design tree and the global group and field
 * records, sets links and flags by hand where the check reads them, runs a check, then compares
 * its result with the list's lines and node keys. The message list is made only when a check first
 * asks for it, so a list that is still null shows that nothing was reported. Tree and records are
 * separate here, and a test that changes one must keep the other in step.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "core/mod_Global_State.h"
#include "editor/frm_ModelessErrors.h"
#include "editor/mod_StructureChecks.h"
#include "properties/placement_fixture.h"

using placementtest::Design;

namespace {

// A line of the list without the server's texts: "qx" + code, then the first text.
QString line(const QString& code, const QString& text) {
    // The two empty places are the second and third text: line("qvms0138", "Lines") gives
    // "qxqvms0138:Lines, , ".
    return "qx" + code + ":" + text + ", , ";
}

class StructureChecks : public ::testing::Test {
  protected:
    StructureChecks() { main.setGeometry(0, 0, 600, 500); }
    // QPointer does not own the list. It is deleted here, before the members go, because it was
    // built on main and d.tree; deleting it while null does nothing.
    ~StructureChecks() override { delete list; }

    bool check() { return mbCheckStructure(d.tree, d.root, access); }
    // Gives an empty list when no finding ever created the message list, so passing cases compare
    // with {}.
    QStringList lines() const {
        QStringList out;
        for (int i = 0; list && i < list->lineCount(); ++i) out << list->lineText(i);
        return out;
    }
    QStringList keys() const {
        QStringList out;
        for (int i = 0; list && i < list->lineCount(); ++i) out << list->nodeKeyOfLine(i);
        return out;
    }
    // The form's top-level groups in link order, as the structure update leaves them.
    void linkTopGroups(std::initializer_list<int> indexes) {
        // Links hold the index plus one. The first group hangs on the form's lChildGroup, each
        // later one on its predecessor's lNextGroup: {1, 2, 4} sets group 0's child to 2, group
        // 1's next to 3 and group 2's next to 5. The last group's own lNextGroup is left as it
        // was.
        GroupDefinition* previous = &gaGroups[0];
        bool first = true;
        for (int index : indexes) {
            (first ? previous->lChildGroup : previous->lNextGroup) = int16_t(index + 1);
            previous = &gaGroups[index];
            first = false;
        }
    }

    Design d;
    QWidget main;
    QPointer<frm_ModelessErrors> list;
    // Creates the list on first use and hands out the same one afterwards, so the findings of
    // several checks collect in one list. Once the list is deleted the pointer is null again and
    // the next call builds a new one.
    MessageListAccess access = [this]() -> frm_ModelessErrors& {
        if (!list) list = new frm_ModelessErrors(&main, d.tree);
        return *list;
    };
};

TEST_F(StructureChecks, EmptyFormPassesWithoutLoadingTheList) {
    gaGroups[0].bNewPage = true;
    EXPECT_TRUE(check());
    EXPECT_TRUE(list.isNull());
}

// Both g_2 and g_3 stand behind the plain group g_1, yet one line is expected, for g_2 alone.
TEST_F(StructureChecks, OnlyTheLowestMisplacedRepeatingGroupIsListed) {
    d.group(1);
    d.group(2, {}, true);
    d.group(3, {}, true);
    gaGroups[2].sFrameDesc = "Lines";
    EXPECT_FALSE(check());
    EXPECT_EQ(lines(), QStringList{line("qvms0138", "Lines")});
    EXPECT_EQ(keys(), QStringList{"g_2"});
}

TEST_F(StructureChecks, RepeatingGroupPassesFirstAndIsNamedByNumberBehindASibling) {
    const DesignNode repeating = d.group(1, {}, true);
    d.group(2);
    EXPECT_TRUE(check());
    // Moves g_1 behind g_2 in the tree only. It has no description here, so the line names it by
    // its index plus one, "2".
    d.tree.swapWithNext(repeating);
    EXPECT_FALSE(check());
    EXPECT_EQ(lines(), QStringList{line("qvms0138", "2")});
}

TEST_F(StructureChecks, RepeatingGroupInsideAnotherIsListedWithItsReason) {
    const DesignNode outer = d.group(1, {}, true);
    d.group(2, outer, true);
    gaGroups[1].sFrameDesc = "Orders";
    EXPECT_FALSE(check());
    // Stops the test before lines()[0] would index an empty list.
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0], "Repeating group Orders holds repeating group group 2.");
    EXPECT_EQ(keys(), QStringList{"g_1"});
}

// The first case meets all three conditions: parent two wide, placed beside, with a sub-group
// link. Each other case takes one of them away and must pass.
TEST_F(StructureChecks, PlaceBesideWithSubGroupsOnlyInAWideParent) {
    struct Case {
        int parentWidth;
        bool beside;
        bool subGroups;
        bool listed;
    };
    for (const Case c : {Case{2, true, true, true}, Case{1, true, true, false}, Case{2, false, true, false},
                         Case{2, true, false, false}}) {
        Design design;
        const DesignNode parent = design.group(1);
        design.group(2, parent);
        const DesignNode beside = design.group(3, parent);
        design.group(4, beside);
        gaGroups[1].iGroupWidth = int16_t(c.parentWidth);
        gaGroups[3].bPlaceBeside = c.beside;
        // The link 5 means group 4, the one placed below it in the tree above.
        gaGroups[3].lChildGroup = c.subGroups ? 5 : 0;
        gaGroups[3].sFrameDesc = "Beside";
        // Drops the list of the case before, which was built on that case's tree; otherwise its
        // line would still be there when a passing case expects none.
        delete list;
        // The check gets its own accessor because the fixture's one builds the list on d.tree, not
        // on this case's design.
        const bool ok = mbCheckTreeNodes(design.tree, design.root, [&]() -> frm_ModelessErrors& {
            if (!list) list = new frm_ModelessErrors(&main, design.tree);
            return *list;
        });
        EXPECT_EQ(ok, !c.listed) << c.parentWidth << c.beside << c.subGroups;
        EXPECT_EQ(lines(), c.listed ? QStringList{line("qvms0145", "Beside")} : QStringList{});
        if (c.listed) {
            EXPECT_EQ(keys(), QStringList{"g_3"});
        }
    }
}

// An option set f_1 "qxab.kind" in group g_1 with options f_2, f_3 (values given per case).
struct OptionCase {
    const char* name;
    std::vector<int> values;              // one option per value
    std::function<void(Design&)> change;  // applied after the option set is built
    QStringList codes;                    // the findings, in order
};

class OptionSets : public StructureChecks, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionSets, ValuesUniqueAndChainsSimple) {
    const DesignNode group = d.group(1);
    const DesignNode set = d.field(1, group, "qxab.kind");
    std::vector<std::pair<int, int>> options;
    for (size_t i = 0; i < GetParam().values.size(); ++i) {
        d.field(int(i) + 2, set);
        options.emplace_back(int(i) + 2, GetParam().values[i]);
    }
    FieldDefinition& setField = gaFields[1];
    setField.lControl = 3;
    // The tree nodes exist already; this links the records to match, by nOmod and not by index.
    // With values {1, 2}, f_1's lChildField points to f_2, f_2's lNextField to f_3, and f_3's
    // lNextField is not set.
    for (size_t i = 0; i < options.size(); ++i) {
        FieldDefinition& option = gaFields[options[i].first];
        option.iLinkedConst = int16_t(options[i].second);
        option.lParentField = setField.nOmod;
        if (i == 0) setField.lChildField = option.nOmod;
        if (i + 1 < options.size()) option.lNextField = gaFields[options[i + 1].first].nOmod;
    }
    if (GetParam().change) GetParam().change(d);
    EXPECT_EQ(check(), GetParam().codes.isEmpty());
    QStringList expected;
    for (const QString& code : GetParam().codes) expected << line(code, "qxab.kind");
    EXPECT_EQ(lines(), expected);
    // A finding is keyed to the option set even when an option or a follow-up further down causes
    // it.
    for (const QString& key : keys()) EXPECT_EQ(key, "f_1");
}

// Values and chains are judged separately: qvms0136 covers shared values and also -1 and 128,
// which no other option shares, while qvms0137 covers the chains. A set with both faults lists
// qvms0136 first.
const OptionCase kOptionCases[] = {
    {"DistinctValuesPass", {1, 2}, nullptr, {}},
    {"SharedValue", {0, 0}, nullptr, {"qvms0136"}},
    {"SingleOptionIsNotCheckedForUniqueness", {300}, nullptr, {}},
    {"ValueAbove127IsAFinding", {1, 128}, nullptr, {"qvms0136"}},
    {"NegativeValueIsAFinding", {-1, 2}, nullptr, {"qvms0136"}},
    {"LabelAbove", {1, 2}, [](Design&) { gaFields[3].lLabelPosition = 2; }, {"qvms0137"}},
    {"SingleOptionStillNeedsASimpleChain",
     {1},
     [](Design&) { gaFields[2].lLabelPosition = 2; },
     {"qvms0137"}},
    {"TwoLines", {1, 2}, [](Design&) { gaFields[2].iFieldHeight = 2; }, {"qvms0137"}},
    {"Picture", {1, 2}, [](Design&) { gaFields[3].lControl = 4; }, {"qvms0137"}},
    {"TwoFollowUps",
     {1, 2},
     [](Design& d) {
         // Numbers 10 and 11 keep the follow-ups clear of the options' own f_2 and f_3.
         const DesignNode option = d.tree.find("f_2");
         d.field(10, option);
         d.field(11, option);
     },
     {"qvms0137"}},
    {"PictureDeepInTheChain",
     {1, 2},
     [](Design& d) {
         // Each node has a single follow-up, f_3 then f_10 then f_11, so only the control of f_11
         // can cause the finding.
         const DesignNode follow = d.field(10, d.tree.find("f_3"));
         d.field(11, follow);
         gaFields[11].lControl = 4;
     },
     {"qvms0137"}},
    {"BothFindings", {4, 4}, [](Design&) { gaFields[2].iFieldHeight = 3; }, {"qvms0136", "qvms0137"}},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OptionSets, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StructureChecks, OptionLinksThatComeRoundAgainEndTheWalk) {
    const DesignNode set = d.field(1, d.root);
    d.field(2, set);
    d.field(3, set);
    d.optionSet(1, {{2, 1}, {3, 2}});
    // f_3 now leads back to f_2. The values 1 and 2 differ, so the false result comes from the
    // loop, and the walk must still end.
    gaFields[3].lNextField = gaFields[2].nOmod;
    EXPECT_FALSE(mbOptionValuesUnique(1, d.tree, set));
}

class TopGroups : public StructureChecks {
  protected:
    // g_1 labelled, virtual v_2 (fields 1, 2), g_3 without label, virtual v_4 (field 3), in this order.
    void build() {
        gaGroups[0].bNewPage = true;
        d.group(1);
        gaGroups[1].sLabelCode = "qxab.page";
        d.field(1, d.root, "first.run");
        d.field(2, d.root);
        d.group(2);
        d.group(3);
        d.field(3, d.root);
        // A virtual group has a record but no node in the tree: g_2 loses its node here and group
        // 4 never gets one. Their fields stay directly under the form.
        d.tree.remove(d.tree.find("g_2"));
        gGLOB_AddFreeGroupSlots(2);
        gaGroups[2].Grpi = 3;
        gaGroups[2].bVirtualGroup = true;
        gaGroups[2].lFirstField = gaFields[1].nOmod;
        gaGroups[4].Grpi = 5;
        gaGroups[4].bVirtualGroup = true;
        gaGroups[4].lFirstField = gaFields[3].nOmod;
        linkTopGroups({1, 2, 3, 4});
    }
};

// The virtual group has no node to select, so its finding names and points to its first field,
// f_1. The second virtual group adds no line of its own. The unlabelled g_3 is named by its index
// plus one, " 4".
TEST_F(TopGroups, PagesWithFieldsUnderTheFormAndUnlabelledGroups) {
    build();
    EXPECT_FALSE(mbCheckTopGroups(access));
    EXPECT_EQ(lines(), (QStringList{line("qvms0143", "first.run"), line("qvms0142", " 4")}));
    EXPECT_EQ(keys(), (QStringList{"f_1", "g_3"}));
}

TEST_F(TopGroups, NothingWhenTheGroupsAreNoPages) {
    build();
    gaGroups[0].bNewPage = false;
    EXPECT_TRUE(mbCheckTopGroups(access));
    EXPECT_TRUE(list.isNull());
}

TEST_F(TopGroups, RepeatingOrMultiOccurrenceOnlyGroupsNeedNoLabel) {
    build();
    // Takes the other two findings out of play, so that g_3 without a label is all that is left to
    // judge.
    gaGroups[2].bVirtualGroup = gaGroups[4].bVirtualGroup = false;
    gaGroups[2].sLabelCode = gaGroups[4].sLabelCode = "x";
    gaGroups[3].bRepeatingGroup = true;
    EXPECT_TRUE(mbCheckTopGroups(access));
    // Reset so that the second pass rests on bGroupInSingleOcc alone.
    gaGroups[3].bRepeatingGroup = false;
    gaGroups[3].bGroupInSingleOcc = false;
    EXPECT_TRUE(mbCheckTopGroups(access));
}

TEST_F(TopGroups, CircularLinksEndTheWalk) {
    build();
    // Link 2 is group 1, the first in the chain. The two lines are those of the chain without a
    // loop, so no group is reported twice.
    gaGroups[4].lNextGroup = 2;
    EXPECT_FALSE(mbCheckTopGroups(access));
    EXPECT_EQ(lines().size(), 2);
}

// One fault for each stage: g_4 repeats behind its siblings, f_1 has two options with value 7, g_2
// stands beside with a sub-group, and g_1 has no label. f_1 lies in g_3 inside g_2, so bottom up
// it comes before g_2.
TEST_F(StructureChecks, FindingsComeRepeatingThenTreeBottomUpThenTopGroups) {
    gaGroups[0].bNewPage = true;
    gaGroups[0].iGroupWidth = 2;
    d.group(1);
    const DesignNode beside = d.group(2);
    gaGroups[2].bPlaceBeside = true;
    gaGroups[2].lChildGroup = 4;
    gaGroups[2].sLabelCode = "qxab.beside";
    gaGroups[2].sFrameDesc = "Beside";
    const DesignNode inner = d.group(3, beside);
    const DesignNode set = d.field(1, inner, "qxab.kind");
    d.field(2, set);
    d.field(3, set);
    d.optionSet(1, {{2, 7}, {3, 7}});
    d.group(4, {}, true);
    gaGroups[4].sLabelCode = "qxab.rep";
    // g_3 is left out because it is nested in g_2 and not a top group.
    linkTopGroups({1, 2, 4});
    EXPECT_FALSE(check());
    EXPECT_EQ(lines(), (QStringList{line("qvms0138", "5"), line("qvms0136", "qxab.kind"),
                                    line("qvms0145", "Beside"), line("qvms0142", " 2")}));
    EXPECT_EQ(keys(), (QStringList{"g_4", "f_1", "g_2", "g_1"}));
}

TEST_F(StructureChecks, OptionValuesClearedOnlyWithoutAnOptionSetAbove) {
    const DesignNode group = d.group(1);
    const DesignNode listBox = d.field(1, group);
    const DesignNode set = d.field(2, group);
    d.field(3, listBox);
    d.field(4, set);
    d.field(5, group);
    gaFields[1].lControl = 2;
    d.optionSet(2, {{4, 5}});
    // Gives f_3 a parent field that is no option set, unlike f_5, which sits directly in the
    // group; both must lose their values.
    gaFields[3].lParentField = gaFields[1].nOmod;
    gaFields[3].iLinkedConst = 5;
    gaFields[5].iLinkedConst = 6;
    mClearOptionValues(d.tree, d.root);
    EXPECT_EQ(gaFields[3].iLinkedConst, 0);
    EXPECT_EQ(gaFields[4].iLinkedConst, 5);
    EXPECT_EQ(gaFields[5].iLinkedConst, 0);
    // The clearing must not count as an edit: neither the form nor the field is marked as changed.
    EXPECT_FALSE(gbModified);
    EXPECT_FALSE(gaFields[3].bChanged);
}

}  // namespace
