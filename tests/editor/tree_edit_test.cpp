// Deleting, moving and dragging nodes of the design tree, as tables of tree before and after.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/pointers_fixture.h"
#include "editor/DesignTreeModel.h"
#include "window_fixture.h"

namespace {

using fixture::F;
using fixture::G;
using fixture::Node;
using fixture::P;

// Runs the tree commands and drag handlers of the main window against small trees and compares the
// result as text, such as g_0(g_1(f_1,f_2)), where parentheses hold the children in display order.
// A test builds a tree with its records, selects a node by key, calls the command and then reads
// the shape, the selection, the drop highlight and the global record arrays. Messages never reach
// a user: the handler set in SetUp logs them in asked and takes its replies from answers, so a
// test queues its answers before the command runs.
class TreeEditTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        gbTreeRedraw = true;
        gPTR_Bindings().designTree = &window->tree();
        // The log entry is "kind/code text1|text2", so a question of kind 0 and code 5 with cmd1
        // and f_1 reads "0/5 cmd1|f_1"; the remaining two arguments are dropped. With no answer
        // queued the reply is Yes, so a test that queues nothing confirms each question.
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString& a2, const QString&) {
                asked << QString("%1/%2 %3|%4").arg(kind).arg(code).arg(a1, a2);
                return answers.isEmpty() ? platform::Yes : answers.takeFirst();
            });
    }
    void TearDown() override {
        // The handler captures this test object and the binding points at the window's tree, so
        // both are let go before the base class tears down.
        gGLOB_SetMessageHandler({});
        gPTR_Bindings().designTree = nullptr;
        WindowTest::TearDown();
    }
    // The tree and its records; group levels follow the depth, node texts are the keys.
    void build(const Node& root) {
        // The number in a key is the index of its record: g_5 belongs to gaGroups[5], f_3 to
        // gaFields[3]. The levels are written here because the tests check how a command changes
        // them; the root counts as level 0, so a group directly under it gets 1.
        fixture::build(window->tree(), root);
        gaGroups[0].Grpi = 1;
        for (const DesignNode n : window->tree().nodesInDisplayOrder())
            if (gCALV_bIsGroupKey(window->tree().key(n)))
                gaGroups[size_t(gCALV_lIndexOfKey(window->tree().key(n)))].lGroupLevel =
                    int16_t(window->miTreeLevel(n));
    }
    void select(const QString& key) {
        const DesignNode n = window->tree().find(key);
        // An ASSERT in a helper leaves only the helper, not the test. After a mistyped key the
        // test goes on with the former selection, and later failures may just follow from this
        // one.
        ASSERT_TRUE(n) << key.toStdString();
        window->tree().setSelected(n);
        window->tree().setDropHighlight(n);
    }
    // The middle of the node's line, the window shown and every node expanded.
    QPoint shownAt(const QString& key) {
        // A collapsed or not yet laid out line has no usable rectangle, so the window is shown,
        // the tree expanded and the pending events handled before the position is read. The point
        // is in viewport coordinates, which is why the mouse events of the tests go to the
        // viewport and not to the view.
        window->show();
        window->tvwGroups()->expandAll();
        QApplication::processEvents();
        const auto model = qobject_cast<DesignTreeModel*>(window->tvwGroups()->model());
        return window->tvwGroups()->visualRect(model->indexOf(window->tree().find(key))).center();
    }
    QString selectedKey() { return window->tree().key(window->tree().selected()); }
    QString highlightKey() { return window->tree().key(window->tree().dropHighlight()); }
    GroupDefinition& g(int i) { return gaGroups[size_t(i)]; }
    FieldDefinition& f(int i) { return gaFields[size_t(i)]; }
    QStringList asked;
    // Taken from the front, one for each message, so the order in the list has to match the order
    // of the questions.
    QList<int> answers;
};

// ---- Moves ---------------------------------------------------------------------------------------------

TEST_F(TreeEditTest, MovesAsTreesBeforeAndAfter) {
    struct Case {
        const char* name;
        Node tree;
        QString key;
        void (frm_Calvoro::*command)();
        // Empty stands for a tree that has to stay as it was, which saves spelling out the deeply
        // nested one. The other refused moves repeat their tree in full.
        QString after;
        std::vector<std::pair<int, int>> subGroups{};  // group index, iNrOfSubGroups after
        std::vector<std::pair<int, int>> levels{};     // group index, lGroupLevel after
    };
    const auto up = &frm_Calvoro::mnuMUp_Click;
    const auto down = &frm_Calvoro::mnuMDown_Click;
    const auto left = &frm_Calvoro::mnuMLeft_Click;
    const auto right = &frm_Calvoro::mnuMRight_Click;
    // Groups 1 to 19 nested, and two groups at level 20 in group 19.
    Node deep = G(19, {G(20), G(21)});
    // Wraps from the inside outwards, so that under the root each group stands at the level of its
    // own number: g_19 at 19, and g_20 and g_21 both at 20. Moving g_21 right would put it under
    // g_20 at level 21, one too deep.
    for (int i = 18; i >= 1; --i) deep = G(i, {deep});
    // Up and down swap with a neighbour or, at the end of a group, cross into the adjoining one:
    // down arrives as its first child, up as its last. Left puts the node right behind its former
    // parent, right makes it the last child of the sibling before it. The counts follow: in "left
    // from level 3" g_3 leaves g_2, whose count drops to 0, and joins g_2 under g_1, whose count
    // becomes 2, while its own level goes from 3 to 2.
    const Case cases[] = {
        {"swap up", G(0, {G(1, {F(1, 0), F(2, 0)})}), "f_2", up, "g_0(g_1(f_2,f_1))"},
        {"down into the next group",
         G(0, {G(1, {F(1, 0), F(2, 0)}), G(2, {F(3, 0)})}),
         "f_2",
         down,
         "g_0(g_1(f_1),g_2(f_2,f_3))",
         {{1, 0}, {2, 0}}},
        {"a group down into the next group",
         G(0, {G(1, {G(3)}), G(2, {F(1, 0)})}),
         "g_3",
         down,
         "g_0(g_1,g_2(g_3,f_1))",
         {{1, 0}, {2, 1}},
         {{3, 2}}},
        {"up into the previous group, last", G(0, {G(1, {F(1, 0), F(2, 0), F(3, 0)}), G(2, {F(4, 0)})}),
         "f_4", up, "g_0(g_1(f_1,f_2,f_3,f_4),g_2)"},
        {"up on the root", G(0, {G(1)}), "g_0", up, "g_0(g_1)"},
        {"left from level 3",
         G(0, {G(1, {G(2, {G(3)})})}),
         "g_3",
         left,
         "g_0(g_1(g_2,g_3))",
         {{1, 2}, {2, 0}},
         {{3, 2}}},
        {"left under the root refused", G(0, {G(1)}), "g_1", left, "g_0(g_1)"},
        {"left of a follow-up", G(0, {G(1, {F(1, 0, {F(2, 0)})})}), "f_2", left, "g_0(g_1(f_1,f_2))"},
        {"right into a group",
         G(0, {G(1, {F(1, 0)}), G(2)}),
         "g_2",
         right,
         "g_0(g_1(f_1,g_2))",
         {{0, 1}, {1, 1}},
         {{2, 2}}},
        {"a group never goes under a field", G(0, {G(1, {F(1, 0), G(2)})}), "g_2", right,
         "g_0(g_1(f_1,g_2))"},
        {"right onto a field", G(0, {G(1, {F(1, 0), F(2, 0)})}), "f_2", right, "g_0(g_1(f_1(f_2)))"},
        {"right after follow-ups", G(0, {G(1, {F(1, 0, {F(2, 0)}), F(3, 0)})}), "f_3", right,
         "g_0(g_1(f_1(f_2,f_3)))"},
        {"right refused by the node chain", G(0, {G(1, {F(1, 0, {F(2, 0), F(3, 0, {F(4, 0)}), F(5, 0)})})}),
         "f_5", right, "g_0(g_1(f_1(f_2,f_3(f_4),f_5)))"},
        {"right refused below level 20", G(0, {deep}), "g_21", right, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.tree);
        const QString before = shape();
        select(c.key);
        // Cleared after the tree is built, so that the check below sees the effect of the command
        // alone. A move, done or refused, is expected to leave the flag false, unlike a delete.
        gbModified = false;
        (window.get()->*c.command)();
        EXPECT_EQ(shape(), c.after.isEmpty() ? before : c.after);
        // The key stays with the node when it moves, so selection and highlight must still name it
        // at its new place.
        EXPECT_EQ(selectedKey(), c.key);
        EXPECT_EQ(highlightKey(), c.key);
        EXPECT_TRUE(window->tree().isVisible());
        EXPECT_FALSE(gbModified);
        for (const auto& [index, count] : c.subGroups) EXPECT_EQ(g(index).iNrOfSubGroups, count) << index;
        for (const auto& [index, level] : c.levels) EXPECT_EQ(g(index).lGroupLevel, level) << index;
    }
}

TEST_F(TreeEditTest, TheNodeChainRule) {
    // One tree holds each position the rule tells apart. Only f_4 fails: it is the first child of
    // f_3, and f_3 is itself not the first child of f_1.
    build(G(0, {G(1, {F(1, 0, {F(2, 0), F(3, 0, {F(4, 0)})}), F(5, 0)})}));
    const auto ok = [&](const char* key) { return window->mbNodeChainOk(window->tree().find(key)); };
    EXPECT_TRUE(ok("f_1"));  // a child of a group
    EXPECT_TRUE(ok("f_5"));
    EXPECT_TRUE(ok("f_2"));   // the first follow-up of a field directly under a group
    EXPECT_TRUE(ok("f_3"));   // a second follow-up
    EXPECT_FALSE(ok("f_4"));  // the first follow-up of a second follow-up
}

// ---- Delete --------------------------------------------------------------------------------------------

TEST_F(TreeEditTest, DeleteAsksByKindAndNoLeavesEverything) {
    // The message code depends on whether the node has children: 1 for a group with some and 6 for
    // one without, 2 for a field with follow-ups and 7 for one without.
    build(G(0, {G(1, {F(1, 0, {F(2, 0)}), F(3, 0)}), G(4)}));
    // The blanks around both descriptions must be gone in the question. The number shown for a
    // group is its index plus one, so g_4 is asked about as "5 - Address".
    g(4).sFrameDesc = "  Address  ";
    f(3).sLabelDescSO = " Street ";
    struct Case {
        QString key;
        QString question;
    };
    const Case cases[] = {{"g_1", "0/1  2 - "},
                          {"g_4", "0/6  5 - Address"},
                          {"f_1", "0/2  - "},
                          {"f_3", "0/7 Street - Street"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        asked.clear();
        // A single No, so a second question would be answered Yes by default and show up in the
        // count and in the shape.
        answers = {platform::No};
        select(c.key);
        gbModified = false;
        const QString before = shape();
        window->mnuEDelete_Click();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(c.question)) << asked[0].toStdString();
        EXPECT_EQ(shape(), before);
        EXPECT_FALSE(gbModified);
        EXPECT_EQ(highlightKey(), c.key);
    }
    // The table compares only the beginnings. This one pins the end as well: the trimmed label
    // closes the first text and the second text is empty.
    EXPECT_TRUE(asked.last().endsWith(" - Street|")) << asked.last().toStdString();
    asked.clear();
    // The root cannot be deleted, and the command does not even ask.
    select("g_0");
    window->mnuEDelete_Click();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(shape(), "g_0(g_1(f_1(f_2),f_3),g_4)");
}

TEST_F(TreeEditTest, DeleteReleasesTheSubtreeDeepestFirst) {
    build(G(0, {G(1, {G(2, {F(1, 0, {F(2, 0)})}), F(3, 0)}), G(5)}));
    // The reference crosses from a group that stays to one inside the deleted subtree, so the
    // delete has to look beyond the nodes it removes.
    g(5).lAlignmentGroupId = 2;  // aligns with group 2, which goes
    gbLogging = false;
    select("g_1");
    window->mnuEDelete_Click();
    EXPECT_EQ(shape(), "g_0(g_5)");
    // With the selected node gone, selection and highlight pass to the sibling that followed it.
    EXPECT_EQ(selectedKey(), "g_5");
    EXPECT_EQ(highlightKey(), "g_5");
    // Released records stay in their arrays and are marked by -1, in Grpi for groups and in
    // lFieldId for fields. The indices of the remaining records, and with them the keys, do not
    // shift.
    for (int i : {1, 2}) EXPECT_EQ(g(i).Grpi, -1) << i;
    for (int i : {1, 2, 3}) EXPECT_EQ(f(i).lFieldId, -1) << i;
    EXPECT_EQ(g(0).iNrOfSubGroups, 1);
    // Minus its own index means that the group aligns on its own; for g_5 that is -5.
    EXPECT_EQ(g(5).lAlignmentGroupId, -5);
    EXPECT_TRUE(gbModified);
}

TEST_F(TreeEditTest, FormCommandsOfADeletedNodeGoWithItOrBecomeCommandsOfTheSession) {
    build(G(0, {G(1, {F(1, 0), F(2, 0), F(3, 0)})}));
    // Entry 3 gives the type that a kept command must change to. The commands start with type 2,
    // so the change shows.
    gaCommandTypes.assign(4, EnumValue{});
    gaCommandTypes[3].sName = "session";
    gaCommandTypes[3].lValue = 3;
    gaSpecificCommands.assign(5, SpecificCommandDefinition{});
    // Commands 1 to 3 belong to the field of the same number and command 4 to group 1. The link 99
    // differs from both results, -1 for a removed command and 0 for a kept one, so an untouched
    // record cannot pass.
    for (int c = 1; c <= 4; ++c) {
        SpecificCommandDefinition& command = gaSpecificCommands[size_t(c)];
        command.sSpecificCommand = QString("cmd%1").arg(c);
        command.lFieldId = int16_t(c <= 3 ? c : 0);
        command.Grpi = int16_t(c == 4 ? 1 : 0);
        command.lLinkId = 99;
        command.nCommandType = 2;
    }
    // The delete question, then one per command, deepest first: f_1 (Yes), f_2 (No), f_3 (no text: 2),
    // and the group's own command (Yes).
    answers = {platform::Yes, platform::Yes, platform::No, platform::Cancel, platform::Yes};
    select("g_1");
    window->mnuEDelete_Click();
    ASSERT_EQ(asked.size(), 5);
    EXPECT_TRUE(asked[1].startsWith("0/5 cmd1|f_1"));
    EXPECT_TRUE(asked[4].startsWith("0/4 cmd4|g_1"));
    EXPECT_EQ(gaSpecificCommands[1].lLinkId, -1);
    // A kept command loses its link, field and group, since the node it belonged to no longer
    // exists, and takes the type of the session entry.
    for (int c : {2, 3}) {
        const SpecificCommandDefinition& command = gaSpecificCommands[size_t(c)];
        EXPECT_EQ(command.lLinkId, 0) << c;
        EXPECT_EQ(command.lFieldId, 0) << c;
        EXPECT_EQ(command.Grpi, 0) << c;
        EXPECT_EQ(command.nCommandType, 3) << c;
    }
    EXPECT_EQ(gaSpecificCommands[4].lLinkId, -1);
}

// ---- Drag and drop -----------------------------------------------------------------------------------

using Source = frm_Calvoro::DragSource;

TEST_F(TreeEditTest, DropsAsTreesBeforeAndAfter) {
    struct Case {
        const char* name;
        Node tree;
        QString dragged;
        QString target;
        QString after;  // empty: refused, no drop highlight
        int level = 0;  // of the dragged group after the drop
    };
    // As in the table of moves, a group's number is its level here, so g_20 under g_19 stands at
    // level 20.
    Node deep = G(18, {G(19, {G(20)})});
    for (int i = 17; i >= 1; --i) deep = G(i, {deep});
    // A dragged node becomes the last child of a group it is dropped on, and lands right behind a
    // field that sits directly in a group. A field dropped on f_4, the first follow-up of a second
    // follow-up, goes under it instead, because the chain rule leaves no place beside it.
    const Case cases[] = {
        {"field onto a group", G(0, {G(1, {F(1, 0)}), G(2, {F(2, 0)})}), "f_1", "g_2",
         "g_0(g_1,g_2(f_2,f_1))"},
        {"field onto a field of a group", G(0, {G(1, {F(1, 0), F(2, 0)}), G(2, {F(3, 0)})}), "f_1", "f_3",
         "g_0(g_1(f_2),g_2(f_3,f_1))"},
        {"field onto the first follow-up of a second follow-up",
         G(0, {G(1, {F(1, 0, {F(2, 0), F(3, 0, {F(4, 0)})}), F(5, 0)})}), "f_5", "f_4",
         "g_0(g_1(f_1(f_2,f_3(f_4(f_5)))))"},
        {"group behind a field of a group", G(0, {G(1, {F(1, 0), F(2, 0)}), G(2)}), "g_2", "f_1",
         "g_0(g_1(f_1,g_2,f_2))", 2},
        {"group over a follow-up", G(0, {G(1, {F(1, 0, {F(2, 0)})}), G(2)}), "g_2", "f_2", ""},
        {"group onto the root", G(0, {G(1, {G(2)}), G(3)}), "g_2", "g_0", "g_0(g_1,g_3,g_2)", 1},
        {"group over its own descendant", G(0, {G(1, {G(2)})}), "g_1", "g_2", ""},
        {"group onto itself", G(0, {G(1), G(2)}), "g_1", "g_1", "g_0(g_1,g_2)", 1},
        {"group over a group whose first child stands at level 20", G(0, {deep, G(30)}), "g_30", "g_19", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.tree);
        // Set after the build, which writes 0 here. The drop onto the root must still give level
        // 1, so the level cannot be derived from this record.
        gaGroups[0].lGroupLevel = -8;  // the root's record may hold minus the stored revision
        select(c.dragged);
        // The position 1000 of 5000 is clear of the scroll bands at both ends, so the hover only
        // decides about the target.
        window->tvwGroups_DragOver(Source::DesignTree, window->tree().find(c.target), 1000, 5000);
        if (c.after.isEmpty()) {
            EXPECT_FALSE(window->tree().dropHighlight());
            // The drop is delivered after a refused hover too, which runs it without a drop
            // highlight.
            window->tvwGroups_DragDrop(Source::DesignTree);
            continue;
        }
        EXPECT_EQ(highlightKey(), c.target);
        window->tvwGroups_DragDrop(Source::DesignTree);
        EXPECT_EQ(shape(), c.after);
        EXPECT_EQ(selectedKey(), c.dragged);
        EXPECT_TRUE(window->tree().isVisible());
        // Zero means that no level is compared. It cannot be a real expectation, since only the
        // root stands at level 0.
        if (c.level) {
            EXPECT_EQ(g(gCALV_lIndexOfKey(c.dragged)).lGroupLevel, c.level);
        }
    }
}

TEST_F(TreeEditTest, AFieldWithoutRoomBesideAFollowUpIsRefusedWithAMessage) {
    // The same drop as in the table, but here f_4 already has the follow-up f_6. The place under
    // it is taken and the one beside it is barred by the chain rule, so f_5 stays where it was.
    build(G(0, {G(1, {F(1, 0, {F(2, 0), F(3, 0, {F(4, 0, {F(6, 0)})})}), F(5, 0)})}));
    select("f_5");
    window->tvwGroups_DragOver(Source::DesignTree, window->tree().find("f_4"), 1000, 5000);
    window->tvwGroups_DragDrop(Source::DesignTree);
    // The whole list is compared, so hover and drop together give exactly one message, with both
    // texts empty.
    EXPECT_EQ(asked, QStringList{"2/9 |"});
    EXPECT_EQ(shape(), "g_0(g_1(f_1(f_2,f_3(f_4(f_6))),f_5))");
}

TEST_F(TreeEditTest, AGroupDroppedOnAGroupAlignsOnItsOwnWhenTheParentsTextsDiffer) {
    build(G(0, {G(1, {G(3)}), G(2, {G(4)}), G(5, {G(6)})}));
    // The comparison is between the texts of the two parents, not their keys. The build uses the
    // keys as texts, so without these lines no two parents would match.
    window->tree().setText(window->tree().find("g_2"), "same");
    window->tree().setText(window->tree().find("g_5"), "same");
    // Starting from 0 tells the two outcomes apart: differing texts give minus the own index, here
    // -3, and equal texts leave the 0.
    g(3).lAlignmentGroupId = 0;
    g(6).lAlignmentGroupId = 0;
    select("g_3");  // parent g_1 ("g_1") onto g_4, whose parent is g_2 ("same")
    window->tvwGroups_DragOver(Source::DesignTree, window->tree().find("g_4"), 1000, 5000);
    window->tvwGroups_DragDrop(Source::DesignTree);
    EXPECT_EQ(g(3).lAlignmentGroupId, -3);
    select("g_6");  // parent g_5 ("same") onto g_4, whose parent is g_2 ("same")
    window->tvwGroups_DragOver(Source::DesignTree, window->tree().find("g_4"), 1000, 5000);
    window->tvwGroups_DragDrop(Source::DesignTree);
    EXPECT_EQ(g(6).lAlignmentGroupId, 0);
    EXPECT_EQ(shape(), "g_0(g_1,g_2(g_4(g_3,g_6)),g_5)");
    EXPECT_EQ(g(4).iNrOfSubGroups, 2);
    EXPECT_EQ(g(5).iNrOfSubGroups, 0);
}

TEST_F(TreeEditTest, TheTreeScrollsOnlyInTheBandsAtItsEnds) {
    std::vector<Node> groups;
    // Sixty lines do not fit into a window 400 high, so the scroll bar has a range to move in.
    for (int i = 1; i <= 60; ++i) groups.push_back(G(i));
    build(G(0, groups));
    window->resize(300, 400);
    window->show();
    select("g_1");
    QTreeView* view = window->tvwGroups();
    // The target lies near the lower end, out of sight when the view is at the top, so bringing it
    // into view must move the scroll bar.
    const DesignNode last = window->tree().find("g_59");
    // The position and the height of 6000 are passed in directly and need not match the real place
    // of the target. Going back to the top first makes each call independent of the one before.
    const auto scrolled = [&](int y) {
        view->scrollToTop();
        QApplication::processEvents();
        window->tvwGroups_DragOver(Source::DesignTree, last, y, 6000);
        QApplication::processEvents();
        return view->verticalScrollBar()->value() > 0;
    };
    // The bands are 200 deep and include their edge: 200 scrolls, 201 does not, and 5800 is 200
    // from the end of 6000.
    EXPECT_TRUE(scrolled(200));
    EXPECT_FALSE(scrolled(201));
    EXPECT_TRUE(scrolled(5800));
}

TEST_F(TreeEditTest, APressAndMoveWithTheLeftButtonStartsADragOfTheSelection) {
    build(G(0, {G(1, {F(1, 0)}), G(2)}));
    QTreeView* view = window->tvwGroups();
    const QPoint at = shownAt("f_1");
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    // Built by hand because a move has no button of its own but must report the left one as held.
    // A single pixel is enough, so the drag does not wait for Qt's usual start distance.
    QMouseEvent move(QEvent::MouseMove, at + QPoint(1, 1), view->viewport()->mapToGlobal(at + QPoint(1, 1)),
                     Qt::NoButton, Qt::LeftButton, {});
    EXPECT_TRUE(QApplication::sendEvent(view->viewport(), &move));
    // Qt removes the drag object later; until then it tells what was dragged.
    const QDrag* drag = view->findChild<QDrag*>();
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->mimeData()->data("application/x-calvoro-design-node"), "f_1");
    EXPECT_EQ(selectedKey(), "f_1");

    // With the right button, on the root, or without the Move menu, nothing starts.
    EXPECT_FALSE(window->tvwGroups_MouseMove(Qt::RightButton, window->tree().find("f_1")));
    EXPECT_FALSE(window->tvwGroups_MouseMove(Qt::LeftButton | Qt::RightButton, window->tree().find("f_1")));
    window->mSetItemEnabled("mnuMove", false);
    EXPECT_FALSE(window->tvwGroups_MouseMove(Qt::LeftButton, window->tree().find("f_1")));
    // Enabled again so that the refusal on the root below comes from the root and not from the
    // menu.
    window->mSetItemEnabled("mnuMove", true);
    select("g_0");
    EXPECT_FALSE(window->tvwGroups_MouseMove(Qt::LeftButton, window->tree().find("g_0")));
}

}  // namespace

namespace {

// Each Edit command decides when it runs: nothing on the root, nothing that changes the design in
// read-only mode, no paste of a text that is not a copied structure.
TEST_F(TreeEditTest, EditCommandsDecideWhenTheyRun) {
    build(G(0, {G(1, {F(1, 0), F(2, 0)})}));
    // Serves as a marker: if it is still there after Copy and Cut on the root, neither wrote to
    // the clipboard. It is also the text that Paste must turn down.
    platform_.clipboard->setText("not a structure");
    select("g_0");
    window->mnuECopy_Click();
    window->mnuECut_Click();
    EXPECT_EQ(platform_.clipboard->text(), "not a structure");
    window->mnuEPaste_Click();  // not offered: no message, nothing changes
    EXPECT_EQ(shape(), "g_0(g_1(f_1,f_2))");

    gsAccessMode = "r";
    // f_2 has a sibling before it and could be cut, deleted or moved up, so only the read-only
    // mode holds these commands back.
    select("f_2");
    window->mnuECut_Click();
    window->mnuEDelete_Click();
    window->mnuMUp_Click();
    window->mnuMLeft_Click();
    EXPECT_EQ(shape(), "g_0(g_1(f_1,f_2))");
    EXPECT_TRUE(asked.isEmpty());
    window->mnuECopy_Click();  // copying stays available
    EXPECT_TRUE(platform_.clipboard->text().contains("<field>"));
    // The clipboard now holds a valid field, so the access mode alone decides: refused with "r",
    // allowed with "w".
    EXPECT_FALSE(window->mbPasteAllowed());
    gsAccessMode = "w";
    EXPECT_TRUE(window->mbPasteAllowed());
    window->mnuEPaste_Click();
    // The four nodes of the built tree and the pasted copy of f_2.
    EXPECT_EQ(window->tree().count(), 5);
}

TEST_F(TreeEditTest, TheRightButtonOpensTheEditMenuAndEnterDoesNothing) {
    build(G(0, {G(1, {F(1, 0)})}));
    QTreeView* view = window->tvwGroups();
    const QPoint at = shownAt("g_1");
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(selectedKey(), "g_1");
    EXPECT_EQ(highlightKey(), "g_1");
    QMenu* edit = window->menu("mnuEdit");
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->defaultAction(), window->item("mnuEProperties"));
    // Closed first, so that no open popup stands between the keys and the tree.
    edit->hide();
    // The tree would activate its current line on Enter; the window swallows the key first.
    int activated = 0;
    QObject::connect(view, &QAbstractItemView::activated, [&] { ++activated; });
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(activated, 0);
    EXPECT_EQ(shape(), "g_0(g_1(f_1))");
}

}  // namespace

namespace {

// A pasted group lands where a new group would for the selection; a pasted field beside the
// selected field, its follow-ups under it, and not beside a first follow-up of a second one.
TEST_F(TreeEditTest, PastedNodesLandWhereInsertedOnesWould) {
    // Holds a group with a field and a follow-up to copy, and in g_1 a chain in which f_6 is the
    // first follow-up of f_4, the second one of f_1.
    build(G(0, {G(1, {F(1, 0, {F(3, 0), F(4, 0, {F(6, 0)})}), F(2, 0)}), G(5, {F(5, 0, {F(7, 0)})})}));
    select("g_5");
    window->mnuECopy_Click();
    select("f_3");
    window->mnuEPaste_Click();
    // From f_3 the paste climbs to f_1, the field directly in the group, and puts the new group
    // behind it. The copies get new numbers after the highest in use: g_5 becomes g_6, f_5 and f_7
    // become f_8 and f_9. The selection stays on f_3.
    EXPECT_EQ(shape(), "g_0(g_1(f_1(f_3,f_4(f_6)),g_6(f_8(f_9)),f_2),g_5(f_5(f_7)))");
    EXPECT_EQ(selectedKey(), "f_3");

    select("f_5");
    window->mnuECopy_Click();
    select("f_2");
    window->mnuEPaste_Click();
    EXPECT_EQ(shape(), "g_0(g_1(f_1(f_3,f_4(f_6)),g_6(f_8(f_9)),f_2,f_10(f_11)),g_5(f_5(f_7)))");

    const int before = window->tree().count();
    // Replaces the handler from SetUp: it logs only kind and code and answers Ok, which suits a
    // notice rather than a question. TearDown removes it in the same way.
    gGLOB_SetMessageHandler([this](int kind, int code, int, const QString&, const QString&, const QString&) {
        asked << QString("%1/%2").arg(kind).arg(code);
        return int(platform::Ok);
    });
    // The clipboard still holds f_5 with its follow-up, which just went in beside f_2, so the
    // refusal is due to the place alone.
    select("f_6");
    window->mnuEPaste_Click();
    // The log has been kept since the start of the test, so this also shows that the two earlier
    // pastes raised no message.
    EXPECT_EQ(asked, QStringList{"2/17"});
    EXPECT_EQ(window->tree().count(), before);
}

}  // namespace
