/*
 * Checks how the links between group and field records are rebuilt from the design tree, how
 * broken links are reported, and how the structure update logs changes and relinks form commands.
 * The tests describe a small tree with the fixture builders, run gPTR_RebuildPointers or
 * gPTR_UpdateStructure, and read the results from the global arrays gaGroups and gaFields. Links
 * to groups hold Grpi values and links to fields hold order numbers, with 0 for no link, so the
 * expected numbers follow from the tree order. DesignTest resets the shared global state around
 * each test; LoggedUpdateTest adds a log file in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/pointers_fixture.h"

namespace {

using fixture::C;
using fixture::F;
using fixture::G;
using fixture::P;

const QString kTitle = QStringLiteral("Calvoro");

// The helpers take the number from the tree key, which is the array slot: f(3) is the record of
// f_3. That is not the value a link holds. With fresh numbering f_3 may be linked as 30, and g_1
// is linked as its Grpi, 2.
class PointersTest : public DesignTest {
  protected:
    GroupDefinition& g(int index) { return gaGroups[size_t(index)]; }
    FieldDefinition& f(int index) { return gaFields[size_t(index)]; }
    void expectBox(const QString& text) { dialogs().expectBox(text, 0, kTitle, platform::Ok); }
    // Lists the slots in ascending order. Slot 0 is left out because the root carries the virtual
    // mark too, and a slot with Grpi -1 is free, so its mark does not count.
    std::vector<int> virtualGroups() {
        std::vector<int> out;
        for (size_t i = 1; i < gaGroups.size(); ++i)
            if (gaGroups[i].Grpi != -1 && gaGroups[i].bVirtualGroup) out.push_back(int(i));
        return out;
    }
};

// The root holds no sub-group here, so its fields need no virtual group and hang on it directly.
// They start without numbers and get 10, 20 and 30 in tree order; those numbers, not the slots 1
// to 3, are what the links hold.
TEST_F(PointersTest, ARootWithOnlyFieldsChainsThemFromItsFirstField) {
    fixture::build(tree, G(0, {F(1, 0), P(2, 0), F(3, 0)}));
    gPTR_RebuildPointers();
    EXPECT_EQ(g(0).lFirstField, 10);
    EXPECT_EQ(g(0).lChildGroup, 0);
    EXPECT_EQ(f(1).lNextField, 20);
    EXPECT_EQ(f(2).lNextField, 30);
    EXPECT_EQ(f(3).lNextField, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(f(i).Grpi, 1);
    EXPECT_TRUE(virtualGroups().empty());
    EXPECT_TRUE(g(0).bVirtualGroup);  // the root is marked virtual, and never released
    EXPECT_EQ(g(0).Grpi, 1);
}

// A group that holds sub-groups cannot keep fields of its own: each unbroken run of fields moves
// into a virtual group that takes the place of the run among the sub-groups. Here f1 and f2 form
// one run and f3 another, with group 2 between them. Slots 0 to 2 are in use, so the runs get
// slots 3 and 4.
TEST_F(PointersTest, FieldsBesideSubGroupsGetVirtualGroupsOfTheirOwn) {
    // Group 1 holds field, field, group, field.
    fixture::build(tree, G(0, {G(1, {F(1, 0), F(2, 0), G(2, {F(4, 0)}), F(3, 0)})}));
    gPTR_RebuildPointers();
    ASSERT_EQ(virtualGroups(), (std::vector<int>{3, 4}));  // the lowest free slots, in order
    const GroupDefinition& v1 = g(3);
    const GroupDefinition& v2 = g(4);

    // Group 1 no longer has a first field, since its fields now hang on the virtual groups. Its
    // child chain starts at the first virtual group because that run comes before group 2 in the
    // tree.
    EXPECT_EQ(g(1).lFirstField, 0);
    EXPECT_EQ(g(1).lChildGroup, v1.Grpi);
    EXPECT_EQ(g(1).lGroupLevel, 1);
    // v1, group 2, v2 chained in tree order under group 1.
    EXPECT_EQ(v1.lPreviousGroup, 0);
    EXPECT_EQ(v1.lNextGroup, g(2).Grpi);
    EXPECT_EQ(g(2).lPreviousGroup, v1.Grpi);
    EXPECT_EQ(g(2).lNextGroup, v2.Grpi);
    EXPECT_EQ(v2.lPreviousGroup, g(2).Grpi);
    EXPECT_EQ(v2.lNextGroup, 0);
    for (const GroupDefinition* v : {&v1, &v2}) {
        EXPECT_EQ(v->lParentGroup, g(1).Grpi);
        EXPECT_EQ(v->lGroupLevel, 2);
        EXPECT_EQ(v->iGroupWidth, 1);
        EXPECT_TRUE(v->bChanged);
        // An empty key marks the group as one without a tree node.
        EXPECT_TRUE(v->sNodeKey.isEmpty());
    }
    // Tree order numbers the fields 10 (f1), 20 (f2), 30 (f4), 40 (f3).
    EXPECT_EQ(v1.lFirstField, 10);
    EXPECT_EQ(f(1).Grpi, v1.Grpi);
    EXPECT_EQ(f(1).lNextField, 20);
    EXPECT_EQ(f(2).Grpi, v1.Grpi);
    // The chain ends with its run. f3 is a sibling in the tree but belongs to the other virtual
    // group, so f2 must not link to 40.
    EXPECT_EQ(f(2).lNextField, 0);
    EXPECT_EQ(v2.lFirstField, 40);
    EXPECT_EQ(f(3).Grpi, v2.Grpi);
    EXPECT_EQ(g(2).lFirstField, 30);
    EXPECT_EQ(f(4).Grpi, g(2).Grpi);

    // The next rebuild releases them and takes the same slots back.
    gPTR_RebuildPointers();
    EXPECT_EQ(virtualGroups(), (std::vector<int>{3, 4}));
    // 5 is the Grpi of slot 4. Getting it again shows that repeated rebuilds neither use up
    // further slots nor shift the groups.
    EXPECT_EQ(f(3).Grpi, 5);
}

// The virtual group uses its own slot as the number and takes only the sign from the parent:
// parent -1 gives -3, parents 1 and 5 both give 3, and 0 stays 0.
TEST_F(PointersTest, AVirtualGroupAlignsAsItsParentGroupDoes) {
    struct Case {
        int parentAlignment;  // of group 1, whose children are level 2
        int expected;         // for the virtual group in slot 3
    };
    for (const Case c : {Case{-1, -3}, Case{0, 0}, Case{1, 3}, Case{5, 3}}) {
        fixture::build(tree, G(0, {G(1, {F(1, 0), G(2)})}));
        // Must come after the build, which gives group 1 the alignment -1, and before the rebuild,
        // which reads it.
        g(1).lAlignmentGroupId = int16_t(c.parentAlignment);
        gPTR_RebuildPointers();
        ASSERT_EQ(virtualGroups(), std::vector<int>{3});
        EXPECT_EQ(g(3).lAlignmentGroupId, c.expected) << c.parentAlignment;
    }
    // Directly under the root: minus its own index, whatever the root holds.
    fixture::build(tree, G(0, {F(1, 0), G(1)}));
    gPTR_RebuildPointers();
    ASSERT_EQ(virtualGroups(), std::vector<int>{2});
    EXPECT_EQ(g(2).lAlignmentGroupId, -2);
    EXPECT_EQ(g(0).lChildGroup, g(2).Grpi);
}

// The three runs are split by groups 1 and 2 and land in slots 3, 4 and 5. The first holds a check
// box and an option set and is marked; the second mixes a check box with a label; the third holds
// only a picture.
TEST_F(PointersTest, ARunOfCheckBoxesAndOptionSetsOnlyIsMarked) {
    fixture::build(tree, G(0, {C(1, 0), C(2, 0, 3), G(1), C(3, 0), F(4, 0), G(2), P(5, 0)}));
    gPTR_RebuildPointers();
    ASSERT_EQ(virtualGroups(), (std::vector<int>{3, 4, 5}));
    EXPECT_TRUE(g(3).bCheckBoxesOnly);
    EXPECT_FALSE(g(4).bCheckBoxesOnly);  // one other field in the run
    EXPECT_FALSE(g(5).bCheckBoxesOnly);
}

// Follow-ups form a chain of their own below their field: the parent's lChildField gives the
// first, lNextField the others, and lParentField leads back up. They share the Grpi of the group
// that holds the topmost field.
TEST_F(PointersTest, FollowUpsHangOnTheirField) {
    fixture::build(tree, G(0, {F(1, 0, {F(2, 0), F(3, 0, {P(4, 0)})}), F(5, 0)}));
    f(5).bFollowUp = true;  // was a follow-up before it was moved out
    gPTR_RebuildPointers();
    // Numbers: f1 10, f2 20, f3 30, p4 40, f5 50.
    EXPECT_EQ(f(1).lChildField, 20);
    // The next field on the same level is f5, numbered 50, because the three follow-ups below f1
    // take 20 to 40 first.
    EXPECT_EQ(f(1).lNextField, 50);
    for (int i : {2, 3}) {
        EXPECT_EQ(f(i).lParentField, 10);
        EXPECT_TRUE(f(i).bFollowUp);
        EXPECT_EQ(f(i).Grpi, 1);
    }
    EXPECT_EQ(f(2).lNextField, 30);
    // f3 is the last follow-up of f1, so its chain stops here and does not run on to f5 one level
    // up.
    EXPECT_EQ(f(3).lNextField, 0);
    EXPECT_EQ(f(3).lChildField, 40);
    EXPECT_EQ(f(4).lParentField, 30);
    EXPECT_TRUE(f(4).bFollowUp);
    EXPECT_FALSE(f(1).bFollowUp);
    EXPECT_FALSE(f(5).bFollowUp);
    EXPECT_EQ(f(5).lParentField, 0);
}

// Stale links are planted in the root before each rebuild. A root that now holds only fields must
// lose its old child group, and one that now holds only groups must lose its old first field;
// either switch marks it as changed.
TEST_F(PointersTest, TheRootIsClearedAndMarkedWhereItsContentChangedKind) {
    fixture::build(tree, G(0, {F(1, 0)}));
    g(0).lChildGroup = 4;
    g(0).sLabelCode = QStringLiteral("qz.form");
    g(0).bShowGroupBox = true;
    g(0).lParentGroup = 3;
    gPTR_RebuildPointers();
    EXPECT_TRUE(g(0).bChanged);
    EXPECT_EQ(g(0).lChildGroup, 0);
    EXPECT_TRUE(g(0).sLabelCode.isEmpty());
    EXPECT_FALSE(g(0).bShowGroupBox);
    EXPECT_EQ(g(0).lParentGroup, 0);
    EXPECT_EQ(g(0).lAlignmentGroupId, 0);

    fixture::build(tree, G(0, {G(1)}));
    g(0).lFirstField = 10;
    gPTR_RebuildPointers();
    EXPECT_TRUE(g(0).bChanged);
    EXPECT_EQ(g(0).lFirstField, 0);
    // The Grpi of group 1, which sits in slot 1.
    EXPECT_EQ(g(0).lChildGroup, 2);
    EXPECT_EQ(g(1).lParentGroup, 1);
    EXPECT_FALSE(g(1).bChanged);  // only the root and new virtual groups are marked here
}

// The stored count decides whether fields need virtual groups. With 0 the run f1 is chained
// directly to group 1 although group 2 follows it, so the contradiction shows up only while
// walking the children.
TEST_F(PointersTest, AWrongSubGroupCountShowsInternalErrorAndGoesOn) {
    fixture::build(tree, G(0, {G(1, {F(1, 0), G(2), F(3, 0)})}));
    g(1).iNrOfSubGroups = 0;
    expectBox(QStringLiteral("Internal Error"));
    gPTR_RebuildPointers();
    EXPECT_TRUE(virtualGroups().empty());
    EXPECT_EQ(g(1).lFirstField, 10);
    EXPECT_EQ(f(1).lNextField, 0);  // no link to the stray field
    // The stray field still gets its group, even though no chain reaches it.
    EXPECT_EQ(f(3).Grpi, g(1).Grpi);
    EXPECT_EQ(g(1).lChildGroup, g(2).Grpi);
}

TEST_F(PointersTest, PendingFormCommandsAreReadFirst) {
    fixture::build(tree, G(0, {F(1, 0)}));
    int loads = 0;
    // Stands in for the real loader. It clears the flag itself, and it leaves the hourglass on so
    // that the last check can show that the rebuild puts the default pointer back.
    gPTR_Bindings().loadSpecificCommands = [&] {
        ++loads;
        gbReloadFormCommands = false;
        dialogs().setMousePointer(platform::PointerHourglass);
    };
    gPTR_RebuildPointers();
    EXPECT_EQ(loads, 0);
    gbReloadFormCommands = true;
    gPTR_RebuildPointers();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(dialogs().mousePointer(), platform::PointerDefault);
}

// Each case builds a tree, links it properly, breaks one link and lets the check walk from the
// root.
TEST_F(PointersTest, TheCheckReportsEveryLinkThatDoesNotLeadBack) {
    struct Case {
        const char* what;
        fixture::Node tree;
        // Works on the global arrays because a lambda without captures cannot call the g and f
        // helpers of the fixture.
        std::function<void()> breakLinks;
        // Fields are named by sFieldName, whose trailing blank gives the two spaces after fld1.
        // Groups are named by Grpi, so "group 2" is the node g_1. One broken link can raise two
        // boxes: a field that claims Grpi 1 is also missing as the first field of the root.
        QStringList boxes;
    };
    const Case cases[] = {
        {"child field",
         G(0, {F(1, 0, {F(2, 0)})}),
         [] { gaFields[1].lChildField = 0; },
         {"Childfield of field  fld1  not set correct!"}},
        {"first field of a group",
         G(0, {G(1, {F(1, 0)})}),
         [] { gaGroups[1].lFirstField = 0; },
         {"Childfield of group  2 not set correct!"}},
        {"next field",
         G(0, {F(1, 0), F(2, 0)}),
         [] { gaFields[1].lNextField = 99; },
         {"Next of field  fld1  not set correct!"}},
        {"next group",
         G(0, {G(1), G(2)}),
         [] { gaGroups[1].lNextGroup = 0; },
         {"Next of group  2 not set correct!"}},
        {"child group",
         G(0, {G(1)}),
         [] { gaGroups[0].lChildGroup = 0; },
         {"Childgroup of group  1 not set correct!"}},
        {"group of a first field",
         G(0, {G(1, {F(1, 0)})}),
         [] { gaFields[1].Grpi = 1; },
         {"Parentgroup of field  fld1  not set correct!", "Childfield of group  1 not set correct!"}},
        {"a field after a group is not tested",
         G(0, {G(1, {G(2), F(1, 0)})}),
         [] { gaFields[1].Grpi = 2; },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::build(tree, c.tree);
        gPTR_RebuildPointers();  // right links: no box
        // The order matters: a rebuild after this would restore the link, and the boxes have to be
        // announced before the check shows them.
        c.breakLinks();
        for (const QString& box : c.boxes) expectBox(box);
        mCheckNode(tree, tree.find(QStringLiteral("g_0")));
        dialogs().verifyAllShown();
    }
}

// ---- Structure update ----------------------------------------------------------------------------------

// The log of the run as its texts, without the time prefix.
class LoggedUpdateTest : public PointersTest {
  protected:
    // The log folder is created before logging is switched on, and gsBaseDir points the log into
    // the temporary directory of this test.
    void SetUp() override {
        PointersTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("log")));
        gsBaseDir = dir.path();
        gbLogging = true;
    }
    QStringList logged() const {
        QFile file(dir.path() + QStringLiteral("/log/OmbrelEd.txt"));
        // An absent log reads as no lines, which is what the tests for silent updates expect.
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        // Cuts each line at the first ") - " and keeps everything after it, so the texts compare
        // equal whatever the time of the run.
        for (const QString& line :
             QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.section(QStringLiteral(") - "), 1);
        return lines;
    }
    // Stored copies as a load leaves them: equal to the records.
    static void markStored() {
        // Each structure value that the update compares needs its copy here; one left out would
        // show up as a logged change in the tests that expect few lines or none.
        for (GroupDefinition& gr : gaGroups) {
            gr.iStoredGroupWidth = gr.iGroupWidth;
            gr.iStoredGrpi = gr.Grpi;
            gr.iStoredParentGroup = gr.lParentGroup;
            gr.iStoredNextGroup = gr.lNextGroup;
            gr.iStoredChildGroup = gr.lChildGroup;
            gr.iStoredPreviousGroup = gr.lPreviousGroup;
            gr.iStoredFirstField = gr.lFirstField;
            gr.iStoredGroupLevel = gr.lGroupLevel;
            gr.bStoredCheckBoxesOnly = gr.bCheckBoxesOnly;
            gr.bChanged = false;
        }
        for (FieldDefinition& fd : gaFields) {
            fd.iStoredParentField = fd.lParentField;
            fd.iStoredNextField = fd.lNextField;
            fd.iStoredChildField = fd.lChildField;
            fd.iStoredGrpi = fd.Grpi;
            fd.bStoredFollowUp = fd.bFollowUp;
            fd.iStoredOmod = fd.nOmod;
            fd.iStoredFieldXPos = fd.iFieldXPos;
            fd.iStoredFieldYPos = fd.iFieldYPos;
            fd.iStoredLabelXPos = fd.nLabelXPos;
            fd.iStoredFieldEndPos = fd.nFieldEndPos;
            fd.iStoredColumnId = fd.iColumnId;
            fd.bChanged = fd.bChanged301 = fd.bChanged308 = false;
        }
        gbModified = false;
    }
    QTemporaryDir dir;
};

// The stored copies of group 1 and the field are still 0 or False, so each value that differs from
// that gives one line. Values that are 0 on both sides, such as NextField, give none. Group names
// are logged without the blanks around sFrameDesc, while field names keep their trailing blank.
TEST_F(LoggedUpdateTest, ANewFieldLogsItsLinksAndPositionsAgainstAFreshSlot) {
    fixture::build(tree, G(0, {G(1, {F(1, 0)})}));
    gaGroups[0].iStoredGrpi = 1;  // the form was stored before; group 1 and the field are new
    gaGroups[0].iStoredChildGroup = 2;
    gaGroups[0].bStoredCheckBoxesOnly = true;
    f(1).iFieldXPos = 5;
    f(1).nLabelXPos = 2;
    f(1).bFollowUp = true;  // a follow-up moved to group level: no longer one
    f(1).bStoredFollowUp = true;
    gPTR_RebuildPointers();
    EXPECT_TRUE(gPTR_UpdateStructure());
    EXPECT_TRUE(gPTR_UpdateStructure());
    EXPECT_TRUE(gbModified);
    EXPECT_TRUE(f(1).bChanged && f(1).bChanged301 && f(1).bChanged308);
    EXPECT_TRUE(g(1).bChanged);
    const QStringList lines = logged();
    // Each update logs the same differences again until a store refreshes the stored copies.
    const QStringList expected = {
        "Group 'group 0' : Checkboxes only changed from True to False",
        "Group 'group 1' : GroupId changed from 0 to 2",
        "Group 'group 1' : ParentGroup changed from 0 to 1",
        "Group 'group 1' : FirstField changed from 0 to 10",
        "Group 'group 1' : GroupLevel changed from 0 to 1",
        "Field 'fld1 ' : GroupId changed from 0 to 2",
        "Field 'fld1 ' : FollowUp changed from True to False",
        "Field 'fld1 ' : omod changed from 0 to 10",
        "Field 'fld1 ' : FieldXPosition changed from 0 to 5",
        "Field 'fld1 ' : LabelXPosition changed from 0 to 2",
    };
    ASSERT_EQ(lines.size(), 2 * expected.size()) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_EQ(lines.mid(expected.size()), expected);
}

// Three things are left pending that an update would act on: a renumbering, which would turn 15
// into 10, descending order numbers, and a command for a field that does not exist. The call still
// reports success.
TEST_F(LoggedUpdateTest, WhileAPreviewIsBuiltNothingChanges) {
    fixture::build(tree, G(0, {F(1, 15), F(2, 5)}));
    gaCommandTypes = {{}, {"field", {}, 2}, {"session", {}, 4}};
    gaSpecificCommands.resize(2);
    gaSpecificCommands[1].nCommandType = 1;
    gaSpecificCommands[1].lFieldId = 9;  // beyond the fields: would become a command of the session
    gbRenumberOmods = true;
    gbPreviewRunning = true;
    EXPECT_TRUE(gPTR_UpdateStructure());
    EXPECT_EQ(f(1).nOmod, 15);
    EXPECT_EQ(gaSpecificCommands[1].lFieldId, 9);
    EXPECT_FALSE(gaSpecificCommands[1].bChanged);
    EXPECT_TRUE(gbRenumberOmods);
    EXPECT_FALSE(gbModified);
    EXPECT_TRUE(logged().isEmpty());
}

// 15 and 25 already ascend, so the first rebuild keeps them and they become the stored state. The
// full renumbering then gives 10 and 20, and the log shows the links that follow the numbers as
// well as the numbers themselves.
TEST_F(LoggedUpdateTest, APendingRenumberingRunsBeforeTheLogging) {
    fixture::build(tree, G(0, {F(1, 15), F(2, 25)}));
    gPTR_RebuildPointers();
    markStored();
    gbRenumberOmods = true;
    EXPECT_TRUE(gPTR_UpdateStructure());
    EXPECT_FALSE(gbRenumberOmods);
    EXPECT_EQ(f(1).nOmod, 10);
    EXPECT_EQ(f(2).nOmod, 20);
    EXPECT_TRUE(f(1).bChanged301 && f(2).bChanged301);
    EXPECT_EQ(logged(), (QStringList{"Group 'group 0' : FirstField changed from 15 to 10",
                                     "Field 'fld1 ' : NextField changed from 25 to 20",
                                     "Field 'fld1 ' : omod changed from 15 to 10",
                                     "Field 'fld2 ' : omod changed from 25 to 20"}));
}

TEST_F(LoggedUpdateTest, WhenMostFieldsChangedEverythingIsNumberedAndMarkedAfresh) {
    // None, exactly at the limit, and just above it: with 10 fields the limit is 0.8 * 10 = 8, so
    // 9 changed fields are the first to set off the renumbering.
    for (const int changed : {0, 8, 9}) {
        SCOPED_TRACE(changed);
        std::vector<fixture::Node> fields;
        // The numbers 5, 15, up to 95 ascend, so an ordinary rebuild leaves them alone. Only a
        // full renumbering moves the last one to 100.
        for (int i = 1; i <= 10; ++i) fields.push_back(F(i, 10 * i - 5));
        fixture::build(tree, G(0, {G(1, fields), G(2)}));
        gPTR_RebuildPointers();
        markStored();
        for (int i = 1; i <= changed; ++i) f(i).bChanged308 = true;
        EXPECT_TRUE(gPTR_UpdateStructure());
        const bool renumbered = changed == 9;  // 8 is not more than 0.8 times 10
        EXPECT_EQ(f(10).nOmod, renumbered ? 100 : 95);
        EXPECT_EQ(f(10).bChanged301, renumbered);
        EXPECT_EQ(f(10).bChanged, renumbered);
        EXPECT_EQ(g(1).bChanged, renumbered);  // a group with a first field
        EXPECT_FALSE(g(2).bChanged);
        EXPECT_TRUE(logged().isEmpty());  // renumbered after the logging: marked, not logged
    }
}

// A command whose group or field is gone becomes a command of the session with link 0; one whose
// field merely has another number gets the new link. After the two releases only group 2, with
// Grpi 3, and the fields numbered 10 and 30 remain as targets.
TEST_F(PointersTest, FormCommandsFollowTheirGroupsAndFields) {
    fixture::build(tree, G(0, {G(1), G(2, {F(1, 0), F(2, 0), F(3, 0)})}));
    gPTR_RebuildPointers();
    gaCommandTypes = {{}, {"group", {}, 1}, {"field", {}, 2}, {}, {"session", {}, 4}};
    gCALV_ReleaseRecord(QStringLiteral("group"), 1);
    gCALV_ReleaseRecord(QStringLiteral("field"), 2);
    f(3).iStoredOmod = 25;          // stored under an older number
    f(1).iStoredOmod = f(1).nOmod;  // stored under the number it has

    struct Cmd {
        const char* what;
        uint8_t type;
        int16_t lFieldId;
        int16_t lLinkId;
        // expected afterwards
        uint8_t typeAfter;
        int16_t linkAfter;
        bool changed;
    };
    // The field is found by lFieldId, not by the number in the link: the command without a field
    // becomes a session command although its link 10 is the number of f1. A link of -1 marks a
    // deleted command, which stays as it is even though its field is deleted too.
    const Cmd cmds[] = {
        {"group command of a live group", 1, 0, 3, 1, 3, false},
        {"group command of a deleted group", 1, 0, 2, 4, 0, true},
        {"group command naming no group", 1, 0, 300, 4, 0, true},
        {"field command of a deleted field", 2, 2, 20, 4, 0, true},
        {"field command without its field", 2, 0, 10, 4, 0, true},
        {"field command beyond the fields", 2, 500, 10, 4, 0, true},
        {"field command of a renumbered field", 2, 3, 25, 2, 30, true},
        {"field command of a field as stored", 2, 1, 10, 2, 10, false},
        // A number the field was given since the store and has lost again: the link is its own.
        {"field command left on a number its field gave up", 2, 1, 20, 2, 10, true},
        {"deleted command", 2, 2, -1, 2, -1, false},
        {"command of a kind the enumeration lacks", 9, 2, 20, 9, 20, false},
        {"session command", 4, 0, 0, 4, 0, false},
    };
    // Element 0 stays unused, so the command of row i ends up at i + 1.
    gaSpecificCommands.resize(1);
    for (const Cmd& c : cmds) {
        SpecificCommandDefinition s;
        s.nCommandType = s.nStoredCommandType = c.type;
        s.lFieldId = c.lFieldId;
        // For a group command this holds the slot of the group, one below the Grpi in the link:
        // link 3 means slot 2. Link 300 gives slot 299, beyond the groups.
        s.Grpi = c.type == 1 ? int16_t(c.lLinkId - 1) : int16_t(0);
        s.lLinkId = c.lLinkId;
        s.lStoredLinkId = c.lLinkId;
        gaSpecificCommands.push_back(s);
    }
    gbModified = false;
    mRelinkFormCommands();
    for (size_t i = 0; i < std::size(cmds); ++i) {
        const Cmd& c = cmds[i];
        const SpecificCommandDefinition& s = gaSpecificCommands[i + 1];
        EXPECT_EQ(s.nCommandType, c.typeAfter) << c.what;
        EXPECT_EQ(s.lLinkId, c.linkAfter) << c.what;
        EXPECT_EQ(s.bChanged, c.changed) << c.what;
        // A converted command must also drop its old group and field, or it would still point at
        // the deleted record.
        if (c.typeAfter == 4 && c.type != 4) {
            EXPECT_EQ(s.Grpi, 0) << c.what;
            EXPECT_EQ(s.lFieldId, 0) << c.what;
        }
    }
    EXPECT_TRUE(gbModified);
    // The deleted field is marked so that the store removes it; element 0 is no field and stays clean.
    EXPECT_TRUE(f(2).bChanged && f(2).bChanged308);
    // The command without a field has lFieldId 0, so marking by that index alone would touch this
    // element.
    EXPECT_FALSE(gaFields[0].bChanged);
}

// At a step of 10 the last number that fits is 32760, for field 3276; the next would be 32770,
// above the 16-bit limit of 32767. With 3300 fields even a fresh numbering cannot succeed.
TEST_F(PointersTest, TooManyFieldsForSixteenBitsRefuseTheSave) {
    std::vector<fixture::Node> fields;
    for (int i = 1; i <= 3300; ++i) fields.push_back(F(i, 0));
    fixture::build(tree, G(0, {G(1, fields)}));
    gPTR_RebuildPointers();  // links that cannot be right are not reported box by box
    EXPECT_TRUE(gbOmodsOverflow);
    dialogs().expectBox(
        QStringLiteral("The form has too many fields to give each an order number; it cannot be saved."),
        platform::BoxStyle::Exclamation, kTitle, platform::Ok);
    // The update returns false after showing the box, and the overflow flag stays set.
    EXPECT_FALSE(gPTR_UpdateStructure());
    EXPECT_TRUE(gbOmodsOverflow);
}

}  // namespace
