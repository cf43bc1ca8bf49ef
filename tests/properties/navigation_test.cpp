// Moving through the window and leaving it: previous and next, OK, Cancel, Help, the keys and the
// tab strip with what each tab loads.
#include "properties/PropertyControlIds.h"
#include "properties_fixture.h"

namespace propstest {
namespace {

// Fixture with two groups, so that walking the fields has to enter a nested follow-up, pass over a
// picture and cross a group border. The tests call the window's handlers directly, then read the
// result back from the records in gaFields, the tree selection and the messages collected in
// shown.
class PropNavigation : public PropertiesTest {
  protected:
    // g_1 > f_1 > f_2 (follow-up), p_3; g_2 > f_4.
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1);
        field(1, "g_1");
        field(2, "f_1");
        picture(3, "g_1");
        group(2);
        field(4, "g_2");
        loadDomains();
        settle({"f_1", "f_2", "f_4", "p_3", "g_1", "g_2"});
    }
    // The shift argument is a bit mask: 2 is Ctrl and 3 is Ctrl with Shift. The handler works on
    // local copies, so callers can pass constants and anything it writes back is dropped.
    void key(int code, int shift = 0) {
        int k = code;
        int s = shift;
        props().Form_KeyDown(k, s);
    }
    QString selected() { return host.tree.key(host.tree.selected()); }
};

TEST_F(PropNavigation, PageDownWalksTheFieldsInTreeOrderAndAppliesEachStep) {
    open("f_1");
    c().setText(ctl::txtMessage, "dem00001");
    // No focus change happens after setText, so the text can reach the record only through the
    // step itself.
    key(Qt::Key_PageDown);
    EXPECT_EQ(gaFields[1].sMessage, "dem00001");
    EXPECT_EQ(selected(), "f_2");  // a field's follow-ups come right after it
    EXPECT_EQ(host.tree.dropHighlight(), host.tree.selected());
    // From f_2 the walk skips the picture p_3 and the group g_2, which are no fields, and lands in
    // the next group.
    key(Qt::Key_PageDown);
    EXPECT_EQ(selected(), "f_4");
    EXPECT_FALSE(enabled(ctl::cmdNext));
    // On the last field the properties are still applied, and the window stays.
    c().setText(ctl::txtMessage, "dem00002");
    key(Qt::Key_PageDown);
    EXPECT_EQ(selected(), "f_4");
    EXPECT_EQ(gaFields[4].sMessage, "dem00002");
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    EXPECT_EQ(selected(), "f_1");
    EXPECT_FALSE(enabled(ctl::cmdPrev));
    EXPECT_EQ(host.toggles, 1);  // navigation never gives the main window its commands back
}

TEST_F(PropNavigation, PagesAreIgnoredWithModifiersAndInFormMode) {
    open("f_1");
    // Each modifier is tried alone; a single one is enough to make the page key do nothing.
    for (int shift : {1, 2, 4}) {
        key(Qt::Key_PageDown, shift);
        EXPECT_EQ(selected(), "f_1");
    }
    props().cmdCancel_Click();
    open("g_0");
    key(Qt::Key_PageDown);
    EXPECT_EQ(selected(), "g_0");
    props().cmdCancel_Click();
    // With a group open the step goes from group to group: g_1 leads to g_2, not to the field f_1
    // below it.
    open("g_1");
    key(Qt::Key_PageDown);
    EXPECT_EQ(selected(), "g_2");
}

TEST_F(PropNavigation, CtrlTabTurnsTheTabsInFieldModeOnly) {
    open("f_1");
    // Qt reports Tab with Shift held as Key_Backtab. Going back from tab 1 wraps to 7, and the
    // forward turn below wraps from 7 to 1.
    key(Qt::Key_Backtab, 3);
    EXPECT_EQ(c().selectedTab(), 7);
    EXPECT_TRUE(c().visible(ctl::fraProperties(7)));
    key(Qt::Key_Tab, 2);
    EXPECT_EQ(c().selectedTab(), 1);
    key(Qt::Key_Tab, 2);
    EXPECT_EQ(c().selectedTab(), 2);
    props().cmdCancel_Click();
    open("g_1");
    // Tab 2 is still selected from the field opened before. A turn would have shown page 3, so its
    // frame must stay hidden.
    key(Qt::Key_Tab, 2);
    EXPECT_EQ(c().selectedTab(), 2);
    EXPECT_FALSE(c().visible(ctl::fraProperties(3)));
}

TEST_F(PropNavigation, EnterChecksTheBoxThenActsAsOk) {
    open("f_1");
    type(ctl::txtMessage, "nosuch");
    int enter = 13;
    props().Form_KeyPress(enter);
    EXPECT_EQ(enter, 0);
    EXPECT_TRUE(props().isShown());
    EXPECT_EQ(c().activeControl(), ctl::txtMessage);
    EXPECT_EQ(shown, QStringList{"3/9 nosuch tc"});
    type(ctl::txtMessage, "dem00003");
    // The handler set the variable to 0 to swallow the first Enter, so it needs 13 again.
    enter = 13;
    props().Form_KeyPress(enter);
    EXPECT_FALSE(props().isShown());
    EXPECT_EQ(gaFields[1].sMessage, "dem00003");
    // Other characters pass.
    int letter = 'a';
    props().Form_KeyPress(letter);
    EXPECT_EQ(letter, 'a');
}

TEST_F(PropNavigation, ReadOnlyOkIsCancel) {
    gsAccessMode = "r";
    open("f_1");
    c().setText(ctl::txtMessage, "dem00001");
    int enter = 13;
    props().Form_KeyPress(enter);
    EXPECT_FALSE(props().isShown());
    EXPECT_EQ(gaFields[1].sMessage, "");
    EXPECT_FALSE(gbModified);
    // The buttons only navigate.
    open("f_1");
    c().setText(ctl::txtMessage, "dem00001");
    // Unlike in the writable walk, the step to f_2 drops the typed message instead of applying it.
    props().cmdNext_Click();
    EXPECT_EQ(selected(), "f_2");
    EXPECT_EQ(gaFields[1].sMessage, "");
}

TEST_F(PropNavigation, CtrlBRunsTheZoomOfTheActiveBox) {
    open("f_1");
    props().onTabChosen(6);
    c().setListIndex(ctl::cboFieldZoom, 1);  // session
    // Two presses that must start nothing come first: one with this button disabled, one in the
    // picture's label box while a field is open. The final count of 1 therefore belongs to the
    // message box alone.
    c().setEnabled(ctl::cmdZoomSessionTable, false);
    c().placeFocus(ctl::txtZoomReturnField);
    key(Qt::Key_B, 2);
    c().placeFocus(ctl::txtLabelCodePict);
    key(Qt::Key_B, 2);
    EXPECT_EQ(callsOf("start.zarn.session").size(), 0);
    c().placeFocus(ctl::txtMessage);
    key(Qt::Key_B, 2);
    ASSERT_EQ(callsOf("start.zarn.session").size(), 1);
    EXPECT_TRUE(callsOf("start.zarn.session")[0].startsWith("start.zarn.session(\"qxlmd4551m000\""));
}

TEST_F(PropNavigation, MiscTabAsksTheDocumentationOncePerNameAndLoads302OnlyForStoredFields) {
    // Both fields get the same name, so the single server call made for f_1 must also fill the
    // flags of f_2 before that field is visited.
    for (int id : {1, 2}) {
        gaFields[size_t(id)].sFieldName = "tcdem001.item";
        gaFields[size_t(id)].bDocuChecked = false;
    }
    gaFields[4].bTable302Loaded = false;
    // A field not yet stored has no row to load, so the visit to its tab must leave the loaded
    // flag false.
    gaFields[4].bInDatabase = false;
    open("f_1");
    props().onTabChosen(5);
    EXPECT_EQ(callsOf("check.tech.doc.exists").size(), 1);
    EXPECT_TRUE(ticked(ctl::chkDocu));
    EXPECT_TRUE(gaFields[2].bDocuChecked && gaFields[2].bDocuAvailable);
    props().cmdNext_Click();
    EXPECT_EQ(callsOf("check.tech.doc.exists").size(), 1);
    EXPECT_TRUE(ticked(ctl::chkDocu));
    props().cmdNext_Click();
    EXPECT_EQ(selected(), "f_4");
    EXPECT_FALSE(gaFields[4].bTable302Loaded);
    EXPECT_EQ(recorded.calls.filter("qxlmd302").size(), 0);
    // A name typed but not applied is asked for, and its answer is kept for no record.
    gaFields[4].bDocuChecked = false;
    props().onTabChosen(1);
    c().setText(ctl::txtFieldName, "tcdem001.item");
    props().onTabChosen(5);
    EXPECT_TRUE(ticked(ctl::chkDocu));
    EXPECT_FALSE(gaFields[4].bDocuChecked);
}

TEST_F(PropNavigation, ReopeningOnTheSameTabAndFieldLoadsNothing) {
    gaFields[1].sLabelCode = "tcdem001.item";
    open("f_1");
    props().onTabChosen(2);
    // The count is taken after the first visit to the label tab, so the comparison catches only
    // calls added by reopening.
    const qsizetype labels = callsOf("get.label").size();
    props().cmdCancel_Click();
    open("f_1");
    EXPECT_EQ(callsOf("get.label").size(), labels);
}

TEST_F(PropNavigation, HelpOpensTheTopicOfTheTabOrTheMode) {
    open("f_1");
    props().cmdHelp_Click();
    EXPECT_EQ(shown, QStringList{"2/16"});
    QTemporaryDir help;
    // The first Help call had no such file and gave a message. An empty file is enough from here
    // on, as only the shell call is recorded.
    gsHelpFile = help.path() + "/hlpcvr20.chm";
    QFile file(gsHelpFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    props().onTabChosen(4);
    props().cmdHelp_Click();
    props().cmdCancel_Click();
    open("g_1");
    props().cmdHelp_Click();
    // Two entries for three Help calls: the one answered by a message never reached the shell.
    ASSERT_EQ(platform_.shell->helpShown.size(), 2);
    EXPECT_EQ(platform_.shell->helpShown[0].contextId, 220);
    EXPECT_EQ(platform_.shell->helpShown[1].contextId, 420);
}

TEST_F(PropNavigation, TheCloseBoxCancelsAndKeepsTheWindow) {
    open("f_1");
    // False refuses the unload: the window is hidden as by Cancel but stays loaded. The second
    // toggle counted below comes from this closing, the first from opening.
    EXPECT_FALSE(props().Form_QueryUnload(0));
    EXPECT_FALSE(props().isShown());
    EXPECT_EQ(host.toggles, 2);
    EXPECT_TRUE(props().Form_QueryUnload(1));
}

}  // namespace
}  // namespace propstest
