#include <gtest/gtest.h>

#include <QStringList>

#include "layout/AlignmentFixture.h"

namespace {

using Members = std::vector<int32_t>;

TEST(AlignmentModel, MembershipFollowsAlignmentModeInPlacementOrder) {
    FormBuilder b;
    const DesignNode d1 = b.group(b.root);
    const DesignNode e = b.group(b.root, Align::Equal);
    const DesignNode d2 = b.group(b.root);
    const DesignNode s = b.group(b.root, Align::Specific);
    for (DesignNode g : {d1, e, d2, s}) b.field(g, F{});
    b.align();

    EXPECT_EQ(gaAlignment.size(), gaGroups.size());
    EXPECT_EQ(gaAlignment[0].alMembers, (Members{0, 2}));
    EXPECT_EQ(gaAlignment[0].alPartialMembers, (Members{0, 1, 2, 3}));
    EXPECT_EQ(gaAlignment[1].alMembers, (Members{1}));
    EXPECT_EQ(gaAlignment[1].alPartialMembers, (Members{-1}));
    EXPECT_EQ(gaAlignment[3].alMembers, (Members{3}));
    EXPECT_EQ(gaAlignment[4].alMembers, (Members{4}));
    EXPECT_EQ(gaAlignment[4].alPartialMembers, (Members{4}));
    // a group is registered once, however many blocks it has
    EXPECT_EQ(gaAlignment[2].aBlocks.size(), 2u);
}

TEST(AlignmentModel, EmptyFormKeepsOneEmptyTemplatePerEntry) {
    FormBuilder b;
    b.group(b.root);
    b.align();
    ASSERT_EQ(gaAlignment.size(), 2u);
    for (const AlignmentGroup& entry : gaAlignment) {
        ASSERT_EQ(entry.aBlocks.size(), 1u);
        ASSERT_EQ(entry.aBlocks[0].aLines.size(), 1u);
        EXPECT_EQ(entry.aBlocks[0].aLines[0].aCells.size(), 1u);
    }
    EXPECT_EQ(gaAlignment[1].alMembers, (Members{-1}));
}

TEST(AlignmentModel, CheckBoxesOnlyFlagOfGroups) {
    FormBuilder b;
    const DesignNode mixed = b.group(b.root);
    b.field(mixed, F{.control = 1});
    b.field(mixed, F{});
    const DesignNode boxes = b.group(b.root);
    b.field(b.field(boxes, F{.control = 1}), F{.control = 3, .domain = 2});
    b.field(boxes, F{.control = 3, .domain = 2});
    const DesignNode outer = b.group(b.root);
    b.group(outer);  // empty: keeps whatever it had
    gaGroups[4].bCheckBoxesOnly = true;
    // a box whose follow-up is an ordinary field
    const DesignNode followUp = b.group(b.root);
    b.field(b.field(followUp, F{.control = 1}), F{});
    b.align();

    EXPECT_FALSE(gaGroups[1].bCheckBoxesOnly);
    EXPECT_TRUE(gaGroups[2].bCheckBoxesOnly);
    EXPECT_FALSE(gaGroups[3].bCheckBoxesOnly) << "a group whose only children are groups";
    EXPECT_TRUE(gaGroups[4].bCheckBoxesOnly) << "a group without children keeps its value";
    EXPECT_FALSE(gaGroups[5].bCheckBoxesOnly);
    EXPECT_FALSE(gaGroups[0].bCheckBoxesOnly);
}

TEST(AlignmentModel, EqualGroupsEndWithTheSameSecondColumnAndDefaultKeepsItsOwn) {
    FormBuilder b;
    const DesignNode e1 = b.group(b.root, Align::Equal);
    const DesignNode e2 = b.group(b.root, Align::Equal);
    const DesignNode d = b.group(b.root);
    b.field(b.field(e1, F{.ll = 5, .fl = 4}), F{.ll = 3, .fl = 2});
    b.field(b.field(e2, F{.ll = 8, .fl = 6}), F{.ll = 6, .fl = 2});
    b.field(b.field(d, F{.ll = 2, .fl = 2}), F{.ll = 1, .fl = 1});
    b.align();

    const Pos e1c2 = FormBuilder::templateColumn(1, 2);
    const Pos e2c2 = FormBuilder::templateColumn(2, 2);
    EXPECT_EQ(e1c2, e2c2);
    EXPECT_EQ(FormBuilder::templateColumn(1, 1), FormBuilder::templateColumn(2, 1));
    // The second column of each starts at the greatest of theirs: labels at 17, fields at 24.
    EXPECT_EQ(e1c2, (Pos{17, 24, 26, 0, 0}));
    EXPECT_EQ(FormBuilder::pos(2).lx, 17);
    EXPECT_EQ(FormBuilder::pos(4).lx, 17);
    EXPECT_EQ(FormBuilder::pos(2).fx, FormBuilder::pos(4).fx);
    // The default group takes column 1's field start, and its column 2 moves by the same amount only.
    EXPECT_EQ(FormBuilder::templateColumn(3, 1).fx, FormBuilder::templateColumn(1, 1).fx);
    EXPECT_LT(FormBuilder::templateColumn(3, 2).lx, e1c2.lx);
}

// Fields that stand beside sub-groups belong to a virtual group, which has no node of its own.
TEST(AlignmentModel, FieldsOfAVirtualGroupAreLaidOutInItsEntry) {
    FormBuilder b;
    b.field(b.group(b.root), F{.ll = 5, .fl = 4});
    b.group(b.root);
    GroupDefinition& run = gaGroups[2];
    run.bVirtualGroup = true;
    run.lAlignmentGroupId = -2;
    b.field(b.root, F{.ll = 9, .fl = 4});
    gaFields[2].Grpi = run.Grpi;
    b.tree.remove(b.tree.find(QStringLiteral("g_2")));
    b.align();
    EXPECT_EQ(gaAlignment[2].aBlocks.size(), 2u);
    EXPECT_EQ(gaAlignment[0].aBlocks.size(), 1u);
    EXPECT_EQ(gaAlignment[0].alPartialMembers, (Members{0, 1, 2}));
    // column 1 is shared with the other default group: both fields start at 11
    EXPECT_EQ(FormBuilder::pos(1), (Pos{1, 11, 14, 1, 1}));
    EXPECT_EQ(FormBuilder::pos(2), (Pos{1, 11, 14, 1, 2}));
}

TEST(AlignmentModel, SecondRunGivesTheSameLayout) {
    FormBuilder b;
    const DesignNode e = b.group(b.root, Align::Equal, true);
    const DesignNode f = b.field(e, F{.ll = 5, .fl = 4, .ib = true});
    b.field(f, F{.ll = 7, .fl = 3, .above = true});
    b.field(f, F{.ll = 2, .fl = 9});
    b.field(b.group(b.root), F{.ll = 12, .control = 1});
    b.field(b.root, F{.fl = 6, .label = false, .control = 3, .domain = 2});
    b.align();
    const std::vector<AlignmentGroup> first = gaAlignment;
    const std::vector<FieldDefinition> fields = gaFields;
    b.align();
    EXPECT_EQ(gaAlignment, first);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        EXPECT_EQ(gaFields[i].iFieldXPos, fields[i].iFieldXPos);
        EXPECT_EQ(gaFields[i].nLabelXPos, fields[i].nLabelXPos);
        EXPECT_EQ(gaFields[i].nFieldEndPos, fields[i].nFieldEndPos);
        EXPECT_EQ(gaFields[i].iFieldYPos, fields[i].iFieldYPos);
    }
}

TEST(AlignmentModel, LabelAboveAddsExtraRowsToItsLine) {
    FormBuilder b;
    b.field(b.root, F{.ll = 20, .fl = 5, .above = true, .labelHeight = 2});
    b.field(b.root, F{.ll = 8, .data = false, .above = true, .labelHeight = 3});
    b.align();
    EXPECT_EQ(gaAlignment[0].aBlocks[1].aLines[1].iExtraRows, 2);
    EXPECT_EQ(gaAlignment[0].aBlocks[2].aLines[1].iExtraRows, 2)
        << "a label-only field adds its height less one";
    EXPECT_EQ(gALIGN_FieldHeight(1), 3);
    EXPECT_EQ(gALIGN_FieldHeight(2), 3);
    EXPECT_EQ(gALIGN_FieldHeight(99), 0);
}

// A field's rows come from its domain (an option set shows a row per constant, a multi-line text its own
// height, anything else one); a field whose domain gives no values is placed on the rows of its own height,
// whatever the domain's entry holds.
TEST(AlignmentModel, AFieldWhoseDomainGivesNoValuesKeepsItsOwnRows) {
    FormBuilder b;
    b.field(b.root, F{.label = false, .control = 3, .height = 2, .domain = 2});  // an option set of 4
    b.field(b.root, F{.label = false, .height = 5, .domain = 3});                // a multi-line text
    b.field(b.root, F{.label = false, .height = 3, .domain = 1});                // a text
    EXPECT_EQ(gALIGN_FieldHeight(1), 4);
    EXPECT_EQ(gALIGN_FieldHeight(2), 5);
    EXPECT_EQ(gALIGN_FieldHeight(3), 1);
    for (std::size_t d = 1; d <= 3; ++d) gaDomains[d].bGivesValues = false;
    EXPECT_EQ(gALIGN_FieldHeight(1), 2);
    EXPECT_EQ(gALIGN_FieldHeight(2), 5);
    EXPECT_EQ(gALIGN_FieldHeight(3), 3);
}

TEST(AlignmentModel, CellFlagsTellLabelFieldAndCaption) {
    FormBuilder b;
    b.field(b.root, F{});                                                          // label and field
    b.field(b.root, F{.data = false});                                             // label only
    b.field(b.root, F{.label = false});                                            // field only
    b.field(b.root, F{.ll = 12, .control = 1});                                    // box with caption
    b.field(b.root, F{.ll = 12, .control = 1, .labelCode = QStringLiteral(" ")});  // blank code
    b.field(b.root, F{.label = false, .data = false});                             // nothing
    b.align();
    std::vector<int32_t> flags;
    for (std::size_t block = 1; block < gaAlignment[0].aBlocks.size(); ++block)
        flags.push_back(gaAlignment[0].aBlocks[block].aLines[1].aCells[1].aiFlags[1]);
    EXPECT_EQ(flags, (std::vector<int32_t>{3, 1, 2, 6, 2, 0}));
}

// ---- Domains the placement resolves itself -------------------------------------------------------

TEST(AlignmentDomains, AnUnresolvedDomainIsFoundOrRegisteredBeforeItsSizesCount) {
    FormBuilder b;
    b.field(b.root, F{.ll = 5, .fl = 4, .height = 3, .domain = 3});
    gaFields[1].nDomainIndex = 0;
    b.align();
    EXPECT_EQ(gaFields[1].nDomainIndex, 3) << "found among the known domains";
    EXPECT_EQ(FormBuilder::pos(1).row, 3);

    gaFields[1].nDomainIndex = 0;
    gaFields[1].sDomainCode = QStringLiteral("dom.new");
    b.align();
    EXPECT_EQ(gaFields[1].nDomainIndex, 4) << "an unknown domain is registered for the next look-up";
    EXPECT_EQ(gaDomains[4].sDomain, "tsdom.new");
    EXPECT_EQ(gaDomains[4].lDataType, 0);
}

// ---- Records that do not fit the tree -------------------------------------------------------------

TEST(AlignmentRobustness, RecordsOutsideTheArraysAreSkipped) {
    FormBuilder b;
    b.field(b.root, F{.ll = 5, .fl = 4});
    const DesignNode stray = b.field(b.root, F{.ll = 5, .fl = 4});
    b.field(b.root, F{.ll = 5, .fl = 4});
    b.field(b.group(b.root), F{.ll = 5, .fl = 4});
    gaFields[2].Grpi = 300;                // names no group
    gaGroups[1].lAlignmentGroupId = 5000;  // names no entry: aligned as a default group
    gaFields[3].lParentField = 777;        // a parent that the field order does not know
    b.tree.add(stray, TreeRelation::Next, QStringLiteral("f_9999"), QStringLiteral("gone"));
    b.tree.add(stray, TreeRelation::Next, QStringLiteral("f_x1"), QStringLiteral("bad"));
    b.tree.add(b.root, TreeRelation::Child, QStringLiteral("g_4711"), QStringLiteral("gone"));
    gaFields[2].iFieldXPos = 42;

    b.align();
    EXPECT_EQ(gaFields[2].iFieldXPos, 42) << "a field without a layout entry keeps its columns";
    for (int i : {1, 3, 4}) {
        EXPECT_GE(FormBuilder::pos(i).lx, 1) << i;
        EXPECT_GT(FormBuilder::pos(i).fx, FormBuilder::pos(i).lx) << i;
        EXPECT_EQ(FormBuilder::pos(i).col, 1) << i;
    }
    EXPECT_EQ(gaAlignment[1].alMembers, (Members{1}));
    EXPECT_EQ(gaAlignment[0].alPartialMembers, (Members{0, 1}));
}

}  // namespace
