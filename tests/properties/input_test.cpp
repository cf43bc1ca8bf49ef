// The leave-control check with its skip-once flag and the focus, the leave, entry and key handlers
// of the boxes, and the click rules.
#include <functional>

#include "properties_fixture.h"

namespace propstest {
namespace {

class PropInput : public PropertiesTest {
  protected:
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1);
        field(1, "g_1", "perc");  // a whole number
        field(2, "g_1");          // a string
        loadDomains();
        settle({"f_1", "f_2"});
    }
    // The field name can never pass: it holds a character beyond 7 bits (a silent refusal).
    void badName() { type("txtFieldName", QString::fromUtf8("f\xc3\xa9")); }
};

TEST_F(PropInput, CancelRunsNoCheckAndCancelsAnInvalidWindow) {
    open("f_1");
    badName();
    leaveTo("cmdCancel");
    EXPECT_EQ(c().activeControl(), "cmdCancel");
    props().cmdCancel_Click();
    EXPECT_FALSE(props().isShown());
    EXPECT_EQ(gaFields[1].sFieldName, "fld1");
}

TEST_F(PropInput, SkipOnceFlagAfterARefusedFieldName) {
    open("f_1");
    // The domain code box's check would refuse this unknown domain.
    c().setText("txtDomainCode", "nosuch");
    // Into the domain code box: its check is the one skipped as the focus comes back.
    badName();
    leaveTo("txtDomainCode");
    EXPECT_EQ(c().activeControl(), "txtFieldName");
    EXPECT_FALSE(props().mbSkipValidation);
    EXPECT_EQ(shown, QStringList());
    // Into a control whose leave handler clears the flag: the next leave checks the name again.
    leaveTo("chkMandatoryInput");
    EXPECT_EQ(c().activeControl(), "txtFieldName");
    EXPECT_FALSE(props().mbSkipValidation);
    leaveTo("txtDomainCode");
    EXPECT_EQ(c().activeControl(), "txtFieldName");
    // Into a control without a leave handler: the flag stays set, and the next check of any box
    // passes without running.
    leaveTo("cmdHelp");
    EXPECT_EQ(c().activeControl(), "txtFieldName");
    EXPECT_TRUE(props().mbSkipValidation);
    leaveTo("txtDomainCode");
    EXPECT_EQ(c().activeControl(), "txtDomainCode");
    leaveTo("txtElement");
    EXPECT_EQ(shown, QStringList{"3/6"});
    EXPECT_EQ(c().activeControl(), "txtDomainCode");
}

TEST_F(PropInput, TheWindowIsNeverAppliedWhileACheckRefuses) {
    open("f_1");
    badName();
    leaveTo("cmdHelp");  // the check refused and its flag leaked
    ASSERT_TRUE(props().mbSkipValidation);
    c().placeFocus("txtElement");
    int key = 13;
    props().Form_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(props().isShown());
    EXPECT_EQ(gaFields[1].sFieldName, "fld1");
    EXPECT_EQ(c().activeControl(), "txtFieldName");
    int pageDown = Qt::Key_PageDown, none = 0;
    props().Form_KeyDown(pageDown, none);
    props().cmdOk_Click();
    EXPECT_TRUE(props().isShown());
    EXPECT_EQ(gaFields[1].sFieldName, "fld1");
    EXPECT_EQ(host.tree.selected(), host.tree.find("f_1"));
    EXPECT_EQ(shown, (QStringList{"2/11", "2/11"}));
}

TEST_F(PropInput, ARefusedControlOnAHiddenPageOrInnerFrameGetsItsPageShown) {
    gaFields[1].bLinkMaxDisplLenToDomain = false;
    open("f_1");
    props().onTabChosen(4);
    c().setText("txtDomainCode", "");
    props().cmdOk_Click();
    EXPECT_EQ(shown, (QStringList{"2/10", "2/11"}));
    EXPECT_EQ(c().selectedTab(), 1);
    EXPECT_TRUE(c().visible("fraProperties(1)"));
    EXPECT_EQ(c().activeControl(), "txtDomainCode");
    // The maximum display length sits in a frame on page 4.
    c().setText("txtDomainCode", "perc");
    c().setText("txtMaxDispLen", "");
    shown.clear();
    props().cmdOk_Click();
    EXPECT_EQ(shown, (QStringList{"2/10", "2/11"}));
    EXPECT_EQ(c().selectedTab(), 4);
    EXPECT_TRUE(c().visible("fraProperties(4)"));
    EXPECT_FALSE(c().visible("fraProperties(1)"));
    EXPECT_EQ(c().activeControl(), "txtMaxDispLen");
}

TEST_F(PropInput, NumbersAreNormalisedAndClampedOnLeaving) {
    const struct {
        const char* box;
        const char* typed;
        const char* left;
    } rows[] = {
        {"txtLabelLengthSO", "250", "70"}, {"txtLabelLengthSO", "", "0"}, {"txtLabelLengthMO", "007", "7"},
        {"txtLabelHeightSO", "0", "1"},    {"txtLabelHeightSO", "", "1"}, {"txtLabelHeightMO", "9", "3"},
        {"txtMinInpLength", "", "0"},      {"txtElement", "007", "7"},    {"txtStartPosOfString", "01", "1"},
    };
    open("f_2");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        type(row.box, row.typed);
        leaveTo("chkEchoField");
        EXPECT_EQ(c().text(row.box), row.left);
    }
    EXPECT_EQ(text("lblElementText(3)"), "7");
    c().setValue("chkMultiCurrency", 1);
    EXPECT_EQ(text("txtElement"), "-1");
    EXPECT_EQ(text("lblElementText(6)"), "-1");
    EXPECT_FALSE(enabled("txtElement"));
}

TEST_F(PropInput, GroupColumns) {
    group(2).iGroupWidth = 4;
    open("g_2");
    type("txtGroupCols", "");
    leaveTo("chkGrpBeside");
    EXPECT_EQ(text("txtGroupCols"), "1");
    // Zero is judged by its rule: the group's own shown width comes back, without a message.
    type("txtGroupCols", "0");
    leaveTo("chkGrpBeside");
    EXPECT_EQ(text("txtGroupCols"), "1");
    EXPECT_EQ(c().activeControl(), "txtGroupCols");
    EXPECT_EQ(shown, QStringList());
}

TEST_F(PropInput, KeyFilters) {
    const struct {
        const char* box;
        const char* before;
        int key;
        bool passes;
    } rows[] = {
        {"txtElement", "1", 'a', false},     {"txtElement", "1", '5', true},
        {"txtElement", "123", '5', false},   {"txtElement", "123", 8, true},
        {"txtGroupCols", "", '2', true},     {"txtGroupCols", "2", '3', false},
        {"txtDispHeight", "1", '2', true},   {"txtDispHeight", "12", '3', false},
        {"txtDispHeight", "12", 8, true},    {"txtLangUnitExpr", "a", '"', false},
        {"txtLangUnitExpr", "a", 'b', true}, {"txtIcon", "1234567890123456", 'x', true},
        {"txtFieldName", "abc", 'D', true},
    };
    open("f_2");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.box) + " " + row.before + " " + char(row.key));
        c().setText(row.box, row.before);
        EXPECT_EQ(props().onKeyPress(row.box, row.key) != 0, row.passes);
    }
    // The length tests look at the text before the key, whatever is selected.
    c().setText("txtDispHeight", "12");
    EXPECT_EQ(props().onKeyPress("txtDispHeight", '3', 2), 0);
    const QString seventy(70, 'a');
    c().setText("txtLabelSearchString", seventy);
    EXPECT_EQ(props().onKeyPress("txtLabelSearchString", 'b'), 0);
    EXPECT_EQ(props().onKeyPress("txtLabelSearchString", 8), 8);
    // A key press in the field name asks for its check again.
    props().mbFieldNameValidated = true;
    props().onKeyPress("txtFieldName", 'x');
    EXPECT_FALSE(props().mbFieldNameValidated);
    // Code may put any text in a box; a longer icon name is cut to 16 at once.
    c().setText("txtIcon", QString(20, 'i'));
    EXPECT_EQ(text("txtIcon"), QString(16, 'i'));
}

TEST_F(PropInput, NeighboursThatSuppressTheCheck) {
    const struct {
        const char* box;
        const char* value;
        const char* to;
        bool checked;  // the refusing check ran: its message shows
    } rows[] = {
        {"txtDomainCode", "nosuch", "txtDomainPackage", false},
        {"txtDomainCode", "nosuch", "cmdDomainZoom", false},
        {"txtDomainCode", "nosuch", "chkNoControl", false},
        {"txtDomainPackage", "zz", "txtDomainCode", false},
        {"txtDomainCode", "nosuch", "txtElement", true},
        {"txtMessage", "nosuch", "cmdMessageZoom", false},
        {"txtMessage", "nosuch", "txtElement", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.box) + " to " + row.to);
        open("f_2");
        type(row.box, row.value);
        leaveTo(row.to);
        EXPECT_EQ(!shown.isEmpty(), row.checked);
        props().cmdCancel_Click();
    }
}

TEST_F(PropInput, LabelSearchBoxesKeepTheirTextOnlyOnTheWayToTheirButton) {
    group(2);
    open("g_2");
    type("txtLabelSearchGroups", "nothing like it");
    leaveTo("cmdLabelSearchGroups");
    EXPECT_EQ(text("txtLabelSearchGroups"), "nothing like it");
    leaveTo("chkGrpBeside");  // no search ran
    EXPECT_EQ(text("txtLabelSearchGroups"), "");
    // An empty search box makes the button do nothing.
    props().onButton("cmdLabelSearchGroups");
    EXPECT_EQ(callsOf("search.existing.labels").size(), 0);
    // The group label code left for its own search box: no check, the search box emptied all the same.
    type("txtLabelSearchGroups", "x");
    type("txtGroupLabelCode", "nosuch");
    c().setText("txtLabelSearchGroups", "x");
    leaveTo("txtLabelSearchGroups");
    EXPECT_EQ(text("txtLabelSearchGroups"), "");
    EXPECT_EQ(callsOf("get.group.labels").size(), 0);
}

TEST_F(PropInput, LinkedMultiOccurrenceLabelLengthFollowsTheDisplayLength) {
    gaFields[2].iLabelLengthMO = 999;
    gaFields[2].bLinkMaxDisplLenToDomain = false;
    open("f_2");
    ASSERT_TRUE(ticked("chkLinkLabLenToDispLen"));
    type("txtMaxDispLen", "12");
    leaveTo("chkEchoField");
    EXPECT_EQ(text("txtLabelLengthMO"), "12");
}

TEST_F(PropInput, ClickRules) {
    struct Row {
        const char* key;
        const char* box;
        int value;
        const char* follower;
        bool enabled;
    };
    const Row rows[] = {
        {"g_0", "chkSingleOcc", 0, "chkNewPage", false},
        {"g_0", "chkSingleOcc", 1, "chkNewPage", true},
        {"g_0", "chkMultiOcc", 0, "chkNewPageMO", false},
        {"g_0", "chkMultiOcc", 1, "chkRichView", true},
        {"g_1", "chkShowGroupBox", 1, "chkCheckOnBox", true},
        {"g_1", "chkShowGroupBox", 0, "chkCheckOnBox", false},
        {"f_2", "chkFieldInMultiOcc", 0, "chkGrid", false},
        {"f_2", "chkFieldInMultiOcc", 1, "chkGrid", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.box) + "=" + std::to_string(row.value));
        open(row.key);
        c().setValue(row.box, 1 - row.value);
        c().setValue(row.box, row.value);
        EXPECT_EQ(enabled(row.follower), row.enabled);
        props().cmdCancel_Click();
    }
}

TEST_F(PropInput, DependentFieldAfterAViewField) {
    field(3, "g_1");
    gaFields[2].bIsViewField = true;
    loadDomains();
    gsViewFieldList = QString(576, ' ');  // the server lists none
    open("f_3");
    EXPECT_TRUE(enabled("chkViewField"));
    c().setValue("chkDependent", 1);
    EXPECT_TRUE(ticked("chkViewField"));
    EXPECT_FALSE(enabled("chkViewField"));
    c().setValue("chkDependent", 0);
    EXPECT_FALSE(ticked("chkViewField"));
    EXPECT_TRUE(enabled("chkViewField"));
    props().cmdCancel_Click();
    // On a one-view form the rule changes nothing.
    giFormType = 2;
    open("f_3");
    c().setValue("chkDependent", 1);
    EXPECT_FALSE(ticked("chkViewField"));
}

}  // namespace
}  // namespace propstest
