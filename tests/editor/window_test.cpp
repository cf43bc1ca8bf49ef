/*
 * Checks how the main window turns the design records into a tree, node texts, images and command
 * states. The tree tests link records by hand, call fillTree() and compare the result with
 * shape(), which writes the nodes as nested keys. Two kinds of number are in play: group links
 * hold a Grpi (array index plus one) and field links an nOmod (ten times the id unless set), while
 * the keys g_ and f_ carry the array index. So a child group 2 is g_1 and a first field 10 is f_1.
 * Records and replaced services have to be in place before the call that reads them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>

#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "core/mod_Registry.h"
#include "editor/frm_Calvoro.h"
#include "support/FakePlatform.h"
#include "window_fixture.h"

namespace {

// Two chains start at f_1: lNextField 20 leads on to f_2 in the group, and lChildField 30 leads to
// f_3 and from there by 40 to f_4. The follow-ups belong to the same group but name their field in
// lParentField, so they hang under f_1 and not beside it.
TEST_F(WindowTest, FollowUpsHangUnderTheirFieldInChainOrder) {
    group(1, 1).lFirstField = 10;  // G with f1, f2; f1 has follow-ups 3 then 4
    field(1, 2, 20).lChildField = 30;
    field(2, 2);
    field(3, 2, 40).lParentField = 10;
    field(4, 2).lParentField = 10;
    gaGroups[0].lChildGroup = 2;
    fillTree();
    EXPECT_EQ(shape(), "g_0(g_1(f_1(f_3,f_4),f_2))");
    // A fill leaves the root selected.
    EXPECT_EQ(window->tree().key(window->tree().selected()), "g_0");
    EXPECT_EQ(window->tree().image(window->tree().find("g_0")), "session");
    EXPECT_EQ(window->tree().image(window->tree().find("g_1")), "group");
}

// V is g_3 with Grpi 4. It gets no node of its own, and its field f_2 hangs directly under g_1 in
// the place V has in the chain of groups, between g_2 and g_4.
TEST_F(WindowTest, FieldsOfAVirtualGroupStandBetweenTheSubGroups) {
    gaGroups[0].lChildGroup = 2;
    group(1, 1).lChildGroup = 3;  // G: S1, V (virtual), S2
    group(2, 2, 0, 4).lFirstField = 10;
    group(3, 2, 3, 5).bVirtualGroup = true;
    // V is reached through its index again. A reference from group() or field() should not be
    // kept, since a later call may grow the array and move the records.
    gaGroups[3].lFirstField = 20;
    group(4, 2, 4).lFirstField = 30;
    field(1, 3);
    field(2, 4);
    field(3, 5);
    fillTree();
    EXPECT_EQ(shape(), "g_0(g_1(g_2(f_1),f_2,g_4(f_3)))");
    EXPECT_TRUE(window->tree().find("g_3").isNull());
}

// f_1 links to f_2, which belongs to Grpi 3, the node g_2. That group has no first field, so
// neither f_2 nor f_3 can be reached from it; both end up under the root, behind the groups.
TEST_F(WindowTest, AChainIntoAnotherGroupIsCutAndTheRestReattachedUnderTheRoot) {
    gaGroups[0].lChildGroup = 2;
    group(1, 1, 0, 3).lFirstField = 10;
    group(2, 1, 2);
    field(1, 2, 20);
    field(2, 3, 30);  // belongs to another group
    field(3, 3);
    dialogs();
    int messages = 0;
    // The handler takes the messages in place of a box and counts them. It holds a reference to
    // the local counter, so it must be removed before the test ends.
    gGLOB_SetMessageHandler([&](int kind, int code, int, const QString&, const QString&, const QString&) {
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(code, 24);
        ++messages;
        return 1;
    });
    fillTree();
    // The build reads the design and writes none of it; the rebuild writes the link the tree ends.
    EXPECT_EQ(gaFields[1].lNextField, 20);
    EXPECT_EQ(shape(), "g_0(g_1(f_1),g_2,f_2,f_3)");
    EXPECT_EQ(messages, 2);
    gGLOB_SetMessageHandler({});
    // The rebuild reads the order from the tree it is bound to. The binding is cleared right
    // after, because the window and its tree do not outlive the test.
    gPTR_Bindings().designTree = &window->tree();
    gPTR_RebuildPointers();
    gPTR_Bindings().designTree = nullptr;
    EXPECT_EQ(gaFields[1].lNextField, 0);
}

// The sub-group goes in front of the first own field whose nOmod is larger than that of its first
// field. The own fields have 10, 20 and 30: 25 lands between f_2 and f_3, 5 before f_1, and 35
// after f_3.
TEST_F(WindowTest, SubGroupsArePlacedAmongTheOwnFieldsByTheirFirstRealField) {
    const std::pair<int, QString> cases[] = {
        {25, "g_0(g_1(f_1,f_2,g_2(f_9),f_3))"},
        {5, "g_0(g_1(g_2(f_9),f_1,f_2,f_3))"},
        {35, "g_0(g_1(f_1,f_2,f_3,g_2(f_9)))"},
    };
    for (const auto& [omod, expected] : cases) {
        // Called again for each case, so that each starts with fresh arrays and a new window
        // instead of the groups and fields of the case before.
        SetUp();
        gaGroups[0].lChildGroup = 2;
        group(1, 1).lChildGroup = 3;
        gaGroups[1].lFirstField = 10;
        group(2, 2).lFirstField = int16_t(omod);
        field(1, 2, 20);
        field(2, 2, 30);
        field(3, 2);
        // Field 9 would have nOmod 90 by default. It gets the case's number, the same one the
        // group's lFirstField refers to.
        field(9, 3).nOmod = int16_t(omod);
        fillTree();
        EXPECT_EQ(shape(), expected) << omod;
    }
}

// f_5 belongs to the virtual g_2 and stands first, although its nOmod 50 is larger than that of
// each own field. The search for a place must not stop there: g_3 starts with 25 and still has to
// land between f_2 (20) and f_3 (30).
TEST_F(WindowTest, PlacementGoesOnPastAVirtualSubGroup) {
    gaGroups[0].lChildGroup = 2;
    group(1, 1).lChildGroup = 3;  // G: V (virtual), then S whose first field sorts after f_2
    gaGroups[1].lFirstField = 10;
    group(2, 2, 0, 4).bVirtualGroup = true;
    gaGroups[2].lFirstField = 50;
    group(3, 2, 3).lFirstField = 25;
    field(1, 2, 20);
    field(2, 2, 30);
    field(3, 2);
    field(5, 3);
    field(9, 4).nOmod = 25;
    fillTree();
    EXPECT_TRUE(window->tree().find("g_2").isNull());
    EXPECT_EQ(shape().toStdString(), "g_0(g_1(f_5,f_1,f_2,g_3(f_9),f_3))");
}

// Both loops are closed on purpose: g_1 names its own Grpi 2 as the next group, and f_2 links back
// to 10, which is f_1. A walk that does not notice nodes it has already placed would not end.
TEST_F(WindowTest, ASecondFillStartsOverAndCyclicLinksEnd) {
    gaGroups[0].lChildGroup = 2;
    group(1, 1, 0, 2).lFirstField = 10;  // next group is itself
    field(1, 2, 20);
    field(2, 2, 10);  // chain back to the first field
    fillTree();
    fillTree();
    EXPECT_EQ(shape(), "g_0(g_1(f_1,f_2))");
    // shape() starts at the first top node only, so it would miss a second root left by the first
    // fill. The count of g_0, g_1, f_1 and f_2 would show it.
    EXPECT_EQ(window->tree().count(), 4);
}

// The rows go from the weakest sign to the strongest: no domain makes a label, a domain alone
// ntfield, a table field tablefield or, with a reference, reffield. Control 4 makes a picture even
// for a table field.
TEST_F(WindowTest, NodeImagesFollowTheRecord) {
    struct Row {
        const char* domain;
        bool tableField;
        bool reference;
        int control;
        const char* image;
    } rows[] = {{"", false, false, 0, "label"},
                {"zz", false, false, 0, "ntfield"},
                {"zz", true, true, 0, "reffield"},
                {"zz", true, false, 0, "tablefield"},
                {"zz", true, false, 4, "picture"}};
    gaGroups[0].lFirstField = 10;
    // Field 1 does not exist yet at this fill, so its node comes from the insert calls below.
    fillTree();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.image);
        FieldDefinition& f = field(1, 1);
        // field() leaves the key as it is, so the previous row's key is cleared here. After the
        // insert the record holds the key of the new node, by which the node is found.
        f.sNodeKey.clear();
        f.sDomainPackage = row.domain;
        f.bIsTableField = row.tableField;
        f.bTableRef = row.reference;
        f.lControl = row.control;
        window->tree().setSelected(window->tree().find("g_0"));
        int index = 1;
        row.control == 4 ? window->mInsertPictureNode(index) : window->mInsertFieldNode(index);
        const DesignNode node = window->tree().find(f.sNodeKey);
        EXPECT_EQ(window->tree().image(node), row.image);
        // Removed so that the next row inserts the same field into a tree without it.
        window->tree().remove(node);
    }
}

TEST_F(WindowTest, FieldTextsInEveryView) {
    // Entry 0 stays blank, as in the other record arrays, and nDomainIndex 1 points to the entry
    // filled here.
    gaDomains.resize(2);
    gaDomains[1].lDataType = 6;
    gaDomains[1].iMaxDispLen = 40;
    gaDomains[1].bSegmented = true;
    gaDomains[1].bGivesValues = true;  // as read from the server
    FieldDefinition& f = field(1, 1);
    f.sFieldName = "name";
    f.sLabelDescSO = "Text ";
    f.sLabelCode = "C";
    f.lLabelPosition = 1;
    f.nDomainIndex = 1;
    f.iMaxDispLen = 30;
    f.iMaxInpLen = 30;
    f.nZoomField = 2;
    f.sZoomTo = "S";
    f.sZoomReturnField = "R";
    f.lControl = 2;
    f.iStartPosOfString = 1;
    f.sInpRefExpr = "1";
    gCVR_Services().enumDescription = [](const QString& e, int v) { return e + QString::number(v); };
    const std::pair<int, QString> rows[] = {
        {0, "name - Text"},
        {2, "name - C - Text"},
        {4, "name - qzlmd301.maxd1 (30) - qzlmd301.maxi1 (30)"},
        {5, "name"},
        {6, "name - ZoomType2 (S, R, 0)"},
        {7, "name - qzprop.ctrl2 - qzprop.segm"},
    };
    for (const auto& [view, expected] : rows) {
        giShowProp = int16_t(view);
        EXPECT_EQ(window->msFieldProps(1, ""), expected) << view;
    }
    // Without a domain package the field's name is left out although it is still set. View 2 keeps
    // the empty place before the separator, while view 0 shows the label text alone.
    f.sDomainPackage.clear();
    giShowProp = 2;
    EXPECT_EQ(window->msFieldProps(1, ""), " - C - Text");
    giShowProp = 0;
    EXPECT_EQ(window->msFieldProps(1, ""), "Text");
    // With control 4 the name is shown even without a domain package, followed by the icon name.
    // The empty label still leaves its separator at the end.
    f.lControl = 4;
    f.sFieldName = "picture.field";
    f.sIconName = "P";
    f.sLabelDescSO = "";
    EXPECT_EQ(window->msFieldProps(1, ""), "picture.field - P - ");
}

TEST_F(WindowTest, GroupTextInTheViewAll) {
    gsTableName.clear();  // one-view form
    // Index 4 gives Grpi 5. msGroupProps() is called with the index, and the 5 in the long text
    // below is the Grpi. The blanks around the frame text are there to be trimmed.
    GroupDefinition& g = group(4, 1);
    g.sFrameDesc = " Frame ";
    g.bRepeatingGroup = true;
    g.bShowGroupBox = true;
    g.lAlignmentGroupId = 4;
    g.iGroupWidth = 2;
    EXPECT_EQ(window->msGroupProps(4), "Frame");
    giShowGrpProp = 1;
    EXPECT_EQ(window->msGroupProps(4),
              "Frame - 5 - [qzprop.repe] - [qzprop.fram] - qzlmd315.alispec - qzprop.cols (2)");
}

// Goes from the root, selected by the fill, to a group and then to its only field. After each
// change of focus mSetCommandState() runs before the rules are asked again.
TEST_F(WindowTest, EnablingFollowsTheSelection) {
    gaGroups[0].lChildGroup = 2;
    group(1, 1).lFirstField = 10;
    field(1, 2);
    fillTree();
    gaGroups[1].lGroupLevel = 20;  // the fill gives a provisional level; the rebuild sets the real one
    EXPECT_FALSE(enabled("mnuEDelete"));
    EXPECT_FALSE(buttonEnabled("mnuMUp"));
    EXPECT_FALSE(enabled("mnuMove"));
    EXPECT_TRUE(enabled("mnuEInsertGroup"));
    QString key = "g_1";
    window->SetFocusToNode(key);
    window->mSetCommandState();
    EXPECT_FALSE(enabled("mnuEInsertGroup"));
    EXPECT_TRUE(enabled("mnuEDelete"));
    // g_1 already hangs directly under the root, so there is no level to the left for it.
    EXPECT_FALSE(enabled("mnuMLeft"));
    key = "f_1";
    window->SetFocusToNode(key);
    window->mSetCommandState();
    EXPECT_FALSE(enabled("mnuEInsertGroup"));  // its group is at the limit
    EXPECT_FALSE(enabled("mnuMRight"));
    // f_1 is the only node in its group, so it has no neighbour to change places with. Moving left
    // is still possible, out of g_1.
    EXPECT_FALSE(enabled("mnuMUp"));
    EXPECT_FALSE(enabled("mnuMDown"));
    EXPECT_TRUE(enabled("mnuMLeft"));
}

// The first call saves the states and switches the window off, the second brings them back, so the
// calls have to come in pairs.
TEST_F(WindowTest, TheToggleRestoresTheThirteenStates) {
    gaGroups[0].bGroupInSingleOcc = true;
    // These two are off before the first call. They show that the second call restores what was
    // saved instead of switching everything on.
    window->mSetItemEnabled("mnuEDelete", false);
    window->mSetItemEnabled("mnuInsertPicture", false);
    window->mToggleEnablingCVR();
    EXPECT_TRUE(window->commandsSaved());
    EXPECT_FALSE(window->tvwGroups()->isEnabled());
    EXPECT_FALSE(enabled("mnuFSave"));
    EXPECT_FALSE(enabled("mnuTools"));
    gaGroups[0].bGroupInMultiOcc = true;  // changed while the child window was open
    window->mToggleEnablingCVR();
    EXPECT_FALSE(window->commandsSaved());
    EXPECT_TRUE(enabled("mnuFSave"));
    EXPECT_FALSE(enabled("mnuEDelete"));
    EXPECT_FALSE(enabled("mnuInsertPicture"));
    EXPECT_TRUE(enabled("mnuTools"));
    // By now the root is in single and in multi occurrence, the second set between the two calls,
    // and mnuOMO is expected to be on with that.
    EXPECT_TRUE(enabled("mnuOMO"));
}

TEST_F(WindowTest, ReadOnlyKeepsTheEditingCommandsOff) {
    gsAccessMode = "r";
    fillTree();
    window->mSetReadOnlyCommands();
    window->mSetCommandState();
    EXPECT_FALSE(enabled("mnuEInsertGroup"));
    EXPECT_FALSE(enabled("mnuFSaveExit"));
    // The menu item and the toolbar button of one command have separate rules: in read-only mode
    // the item is off while the button stays on.
    EXPECT_TRUE(buttonEnabled("mnuFSaveExit"));
    EXPECT_TRUE(enabled("mnuECopy"));
}

TEST_F(WindowTest, CaptionsGetAnAcceleratorAndTipsFollowThem) {
    // An ampersand counts only if a character follows it, so the one at the end of "File&" gives
    // no accelerator.
    const std::pair<QString, bool> rows[] = {{"&File", true}, {"Fi&le", true}, {"File&", false}, {"", false}};
    for (const auto& [text, has] : rows)
        EXPECT_EQ(frm_Calvoro::mbHasAccelerator(text), has) << text.toStdString();
    // Cuts the first six characters off each label code, which leaves short captions. It has to be
    // set before mInitializeLablesCVR(), which reads the labels.
    gCVR_Services().getLabel = [](const QString& code) { return code.mid(6); };
    gsAccessMode = "r";
    window->mInitializeLablesCVR();
    EXPECT_EQ(window->caption("mnuFSave"), "&FSave");
    EXPECT_EQ(window->item("mnuFSave")->text(), "&FSave\tCtrl+S");  // the shortcut beside the caption
    // In access mode "r" the tip of this button is made from the exit label.
    EXPECT_EQ(window->button("mnuFSaveExit")->toolTip(), "&FExit");
    EXPECT_EQ(window->button("mnuEInsertGroup")->toolTip(), "&Insert &EInsGroup");
    EXPECT_EQ(window->button("mnuHContents")->toolTip(), "&Help");
}

// A key without a picture would give an icon whose pixmap is null, and the failure then names the
// key.
TEST_F(WindowTest, EveryImageKeyHasAnIcon) {
    for (const char* key :
         {"save", "delete", "help", "props", "down", "group", "session", "picture", "insert", "label", "left",
          "ntfield", "right", "saveexit", "tablefield", "reffield", "up", "session3", "lt"})
        EXPECT_FALSE(frm_Calvoro::imageOf(key).pixmap(16, 16).isNull()) << key;
}

TEST_F(WindowTest, PlacementIsClampedToTheScreen) {
    machine();
    // The stored values are far outside what a screen offers, so the window can only pass if they
    // are limited on reading. The limits are taken from the window's own screen and therefore hold
    // on displays of different sizes.
    gREG_SetString(HKEY_LOCAL_MACHINE, gsProgramKey + "\\Window", "WindowWidth", "999999");
    gREG_SetString(HKEY_LOCAL_MACHINE, gsProgramKey + "\\Window", "WindowLeft", "-5000");
    window->mReadWindowPlacement();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->geometry().width(), screen.width());
    EXPECT_GE(window->geometry().x(), screen.x());
}

// A shown window whose one field, selected, has a text longer than the window is wide.
QString showLongFieldText(frm_Calvoro& window) {
    window.resize(400, 300);
    window.show();
    DesignTree& tree = window.tree();
    // 13 characters repeated 20 times make 260, far wider than the 400 pixels of the window.
    const QString longText = QString("a long label ").repeated(20);
    tree.setText(tree.find("f_1"), longText);
    QString key = "f_1";
    // Selecting the field makes it the view's current index, through which the callers find its
    // row.
    window.SetFocusToNode(key);
    QApplication::processEvents();
    return longText;
}

TEST_F(WindowTest, ALongNodeTextScrollsSidewaysInsteadOfBeingCut) {
    gaGroups[0].lChildGroup = 2;
    group(1, 1).lFirstField = 10;
    field(1, 2);
    fillTree();
    const QString longText = showLongFieldText(*window);
    QTreeView* view = window->tvwGroups();
    const QModelIndex index = view->currentIndex();
    ASSERT_TRUE(index.isValid());
    // visualRect() counts from the visible area, so it is read before the scroll bar moves. A row
    // that ends at or beyond the width of the whole text has not been cut to the window.
    EXPECT_GE(view->visualRect(index).right(), view->fontMetrics().horizontalAdvance(longText));
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    // The scroll bar limits a value to its range, so a value above 0 shows that there really is
    // something to scroll.
    EXPECT_GT(view->horizontalScrollBar()->value(), 0);
}

// Row sizes are measured once per text: a larger font or another text is measured anew.
TEST_F(WindowTest, TheColumnFollowsANewFontAndANewText) {
    gaGroups[0].lChildGroup = 2;
    group(1, 1).lFirstField = 10;
    field(1, 2);
    fillTree();
    const QString longText = showLongFieldText(*window);
    QTreeView* view = window->tvwGroups();
    // Taken with the old font, for comparison with the width after the change.
    const int before = view->header()->sectionSize(0);
    QFont larger = view->font();
    larger.setPointSize(larger.pointSize() * 2);
    view->setFont(larger);
    QApplication::processEvents();
    EXPECT_GE(view->visualRect(view->currentIndex()).right(),
              QFontMetrics(larger).horizontalAdvance(longText));
    EXPECT_GT(view->header()->sectionSize(0), before);
    // The text is doubled while the larger font stays, so this step depends on the new text alone:
    // a width kept from the first 260 characters would be too small.
    window->tree().setText(window->tree().find("f_1"), longText + longText);
    QApplication::processEvents();
    EXPECT_GE(view->visualRect(view->currentIndex()).right(),
              QFontMetrics(larger).horizontalAdvance(longText + longText));
}

// Draws the window into an image and stores it in the build folder. It checks that an image comes
// out and can be written, but does not compare its content.
TEST_F(WindowTest, TheWindowIsGrabbedAsAnImage) {
    gaGroups[0].lChildGroup = 2;
    group(1, 1).lFirstField = 10;
    field(1, 2, 20);
    field(2, 2);
    fillTree();
    window->mRefreshNodeTexts(true, true);
    window->show();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Saving does not create folders, so the folder is made first; mkpath() also succeeds if it
    // already exists.
    QDir().mkpath(QStringLiteral(CALVORO_BINARY_DIR "/screenshots"));
    const QString path = QStringLiteral(CALVORO_BINARY_DIR "/screenshots/window_main.png");
    EXPECT_TRUE(image.save(path));
}

}  // namespace
