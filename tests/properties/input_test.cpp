// The leave-control check with its skip-once flag and the focus, the leave, entry and key handlers
// of the boxes, and the click rules.
#include <functional>
#include "properties/PropertyControlIds.h"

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
    void badName() { type(ctl::txtFieldName, QString::fromUtf8("f\xc3\xa9")); }
};

TEST_F(PropInput, CancelRunsNoCheckAndCancelsAnInvalidWindow) {
    open("f_1");
    badName();
    leaveTo(ctl::cmdCancel);
    EXPECT_EQ(c().activeControl(), ctl::cmdCancel);
    props().cmdCancel_Click();
    EXPECT_FALSE(props().isShown());
    EXPECT_EQ(gaFields[1].sFieldName, "fld1");
}

TEST_F(PropInput, SkipOnceFlagAfterARefusedFieldName) {
    open("f_1");
    // The domain code box's check would refuse this unknown domain.
    c().setText(ctl::txtDomainCode, "nosuch");
    // Into the domain code box: its check is the one skipped as the focus comes back.
    badName();
    leaveTo(ctl::txtDomainCode);
    EXPECT_EQ(c().activeControl(), ctl::txtFieldName);
    EXPECT_FALSE(props().mbSkipValidation);
    EXPECT_EQ(shown, QStringList());
    // Into a control whose leave handler clears the flag: the next leave checks the name again.
    leaveTo(ctl::chkMandatoryInput);
    EXPECT_EQ(c().activeControl(), ctl::txtFieldName);
    EXPECT_FALSE(props().mbSkipValidation);
    leaveTo(ctl::txtDomainCode);
    EXPECT_EQ(c().activeControl(), ctl::txtFieldName);
    // Into a control without a leave handler: the flag stays set, and the next check of any box
    // passes without running.
    leaveTo(ctl::cmdHelp);
    EXPECT_EQ(c().activeControl(), ctl::txtFieldName);
    EXPECT_TRUE(props().mbSkipValidation);
    leaveTo(ctl::txtDomainCode);
    EXPECT_EQ(c().activeControl(), ctl::txtDomainCode);
    leaveTo(ctl::txtElement);
    EXPECT_EQ(shown, QStringList{"3/6"});
    EXPECT_EQ(c().activeControl(), ctl::txtDomainCode);
}

TEST_F(PropInput, TheWindowIsNeverAppliedWhileACheckRefuses) {
    open("f_1");
    badName();
    leaveTo(ctl::cmdHelp);  // the check refused and its flag leaked
    ASSERT_TRUE(props().mbSkipValidation);
    c().placeFocus(ctl::txtElement);
    int key = 13;
    props().Form_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(props().isShown());
    EXPECT_EQ(gaFields[1].sFieldName, "fld1");
    EXPECT_EQ(c().activeControl(), ctl::txtFieldName);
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
    c().setText(ctl::txtDomainCode, "");
    props().cmdOk_Click();
    EXPECT_EQ(shown, (QStringList{"2/10", "2/11"}));
    EXPECT_EQ(c().selectedTab(), 1);
    EXPECT_TRUE(c().visible(ctl::fraProperties(1)));
    EXPECT_EQ(c().activeControl(), ctl::txtDomainCode);
    // The maximum display length sits in a frame on page 4.
    c().setText(ctl::txtDomainCode, "perc");
    c().setText(ctl::txtMaxDispLen, "");
    shown.clear();
    props().cmdOk_Click();
    EXPECT_EQ(shown, (QStringList{"2/10", "2/11"}));
    EXPECT_EQ(c().selectedTab(), 4);
    EXPECT_TRUE(c().visible(ctl::fraProperties(4)));
    EXPECT_FALSE(c().visible(ctl::fraProperties(1)));
    EXPECT_EQ(c().activeControl(), ctl::txtMaxDispLen);
}

TEST_F(PropInput, NumbersAreNormalisedAndClampedOnLeaving) {
    const struct {
        props::ControlId box;
        const char* typed;
        const char* left;
    } rows[] = {
        {ctl::txtLabelLengthSO, "250", "70"},  {ctl::txtLabelLengthSO, "", "0"},
        {ctl::txtLabelLengthMO, "007", "7"},   {ctl::txtLabelHeightSO, "0", "1"},
        {ctl::txtLabelHeightSO, "", "1"},      {ctl::txtLabelHeightMO, "9", "3"},
        {ctl::txtMinInpLength, "", "0"},       {ctl::txtElement, "007", "7"},
        {ctl::txtStartPosOfString, "01", "1"},
    };
    open("f_2");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        type(row.box, row.typed);
        leaveTo(ctl::chkEchoField);
        EXPECT_EQ(c().text(row.box), row.left);
    }
    EXPECT_EQ(text(ctl::lblElementText(3)), "7");
    c().setValue(ctl::chkMultiCurrency, 1);
    EXPECT_EQ(text(ctl::txtElement), "-1");
    EXPECT_EQ(text(ctl::lblElementText(6)), "-1");
    EXPECT_FALSE(enabled(ctl::txtElement));
}

TEST_F(PropInput, GroupColumns) {
    group(2).iGroupWidth = 4;
    open("g_2");
    type(ctl::txtGroupCols, "");
    leaveTo(ctl::chkGrpBeside);
    EXPECT_EQ(text(ctl::txtGroupCols), "1");
    // Zero is judged by its rule: the group's own shown width comes back, without a message.
    type(ctl::txtGroupCols, "0");
    leaveTo(ctl::chkGrpBeside);
    EXPECT_EQ(text(ctl::txtGroupCols), "1");
    EXPECT_EQ(c().activeControl(), ctl::txtGroupCols);
    EXPECT_EQ(shown, QStringList());
}

TEST_F(PropInput, KeyFilters) {
    const struct {
        props::ControlId box;
        const char* before;
        int key;
        bool passes;
    } rows[] = {
        {ctl::txtElement, "1", 'a', false},     {ctl::txtElement, "1", '5', true},
        {ctl::txtElement, "123", '5', false},   {ctl::txtElement, "123", 8, true},
        {ctl::txtGroupCols, "", '2', true},     {ctl::txtGroupCols, "2", '3', false},
        {ctl::txtDispHeight, "1", '2', true},   {ctl::txtDispHeight, "12", '3', false},
        {ctl::txtDispHeight, "12", 8, true},    {ctl::txtLangUnitExpr, "a", '"', false},
        {ctl::txtLangUnitExpr, "a", 'b', true}, {ctl::txtIcon, "1234567890123456", 'x', true},
        {ctl::txtFieldName, "abc", 'D', true},
    };
    open("f_2");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box.name().toStdString() + " " + row.before + " " + char(row.key));
        c().setText(row.box, row.before);
        EXPECT_EQ(props().onKeyPress(row.box, row.key) != 0, row.passes);
    }
    // The length tests look at the text before the key, whatever is selected.
    c().setText(ctl::txtDispHeight, "12");
    EXPECT_EQ(props().onKeyPress(ctl::txtDispHeight, '3', 2), 0);
    const QString seventy(70, 'a');
    c().setText(ctl::txtLabelSearchString, seventy);
    EXPECT_EQ(props().onKeyPress(ctl::txtLabelSearchString, 'b'), 0);
    EXPECT_EQ(props().onKeyPress(ctl::txtLabelSearchString, 8), 8);
    // A key press in the field name asks for its check again.
    props().mbFieldNameValidated = true;
    props().onKeyPress(ctl::txtFieldName, 'x');
    EXPECT_FALSE(props().mbFieldNameValidated);
    // Code may put any text in a box; a longer icon name is cut to 16 at once.
    c().setText(ctl::txtIcon, QString(20, 'i'));
    EXPECT_EQ(text(ctl::txtIcon), QString(16, 'i'));
}

TEST_F(PropInput, NeighboursThatSuppressTheCheck) {
    const struct {
        props::ControlId box;
        const char* value;
        props::ControlId to;
        bool checked;  // the refusing check ran: its message shows
    } rows[] = {
        {ctl::txtDomainCode, "nosuch", ctl::txtDomainPackage, false},
        {ctl::txtDomainCode, "nosuch", ctl::cmdDomainZoom, false},
        {ctl::txtDomainCode, "nosuch", ctl::chkNoControl, false},
        {ctl::txtDomainPackage, "zz", ctl::txtDomainCode, false},
        {ctl::txtDomainCode, "nosuch", ctl::txtElement, true},
        {ctl::txtMessage, "nosuch", ctl::cmdMessageZoom, false},
        {ctl::txtMessage, "nosuch", ctl::txtElement, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box.name().toStdString() + " to " + row.to.name().toStdString());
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
    type(ctl::txtLabelSearchGroups, "nothing like it");
    leaveTo(ctl::cmdLabelSearchGroups);
    EXPECT_EQ(text(ctl::txtLabelSearchGroups), "nothing like it");
    leaveTo(ctl::chkGrpBeside);  // no search ran
    EXPECT_EQ(text(ctl::txtLabelSearchGroups), "");
    // An empty search box makes the button do nothing.
    props().onButton(ctl::cmdLabelSearchGroups);
    EXPECT_EQ(callsOf("search.existing.labels").size(), 0);
    // The group label code left for its own search box: no check, the search box emptied all the same.
    type(ctl::txtLabelSearchGroups, "x");
    type(ctl::txtGroupLabelCode, "nosuch");
    c().setText(ctl::txtLabelSearchGroups, "x");
    leaveTo(ctl::txtLabelSearchGroups);
    EXPECT_EQ(text(ctl::txtLabelSearchGroups), "");
    EXPECT_EQ(callsOf("get.group.labels").size(), 0);
}

TEST_F(PropInput, LinkedMultiOccurrenceLabelLengthFollowsTheDisplayLength) {
    gaFields[2].iLabelLengthMO = 999;
    gaFields[2].bLinkMaxDisplLenToDomain = false;
    open("f_2");
    ASSERT_TRUE(ticked(ctl::chkLinkLabLenToDispLen));
    type(ctl::txtMaxDispLen, "12");
    leaveTo(ctl::chkEchoField);
    EXPECT_EQ(text(ctl::txtLabelLengthMO), "12");
}

TEST_F(PropInput, ClickRules) {
    struct Row {
        const char* key;
        props::ControlId box;
        int value;
        props::ControlId follower;
        bool enabled;
    };
    const Row rows[] = {
        {"g_0", ctl::chkSingleOcc, 0, ctl::chkNewPage, false},
        {"g_0", ctl::chkSingleOcc, 1, ctl::chkNewPage, true},
        {"g_0", ctl::chkMultiOcc, 0, ctl::chkNewPageMO, false},
        {"g_0", ctl::chkMultiOcc, 1, ctl::chkRichView, true},
        {"g_1", ctl::chkShowGroupBox, 1, ctl::chkCheckOnBox, true},
        {"g_1", ctl::chkShowGroupBox, 0, ctl::chkCheckOnBox, false},
        {"f_2", ctl::chkFieldInMultiOcc, 0, ctl::chkGrid, false},
        {"f_2", ctl::chkFieldInMultiOcc, 1, ctl::chkGrid, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box.name().toStdString() + "=" + std::to_string(row.value));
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
    EXPECT_TRUE(enabled(ctl::chkViewField));
    c().setValue(ctl::chkDependent, 1);
    EXPECT_TRUE(ticked(ctl::chkViewField));
    EXPECT_FALSE(enabled(ctl::chkViewField));
    c().setValue(ctl::chkDependent, 0);
    EXPECT_FALSE(ticked(ctl::chkViewField));
    EXPECT_TRUE(enabled(ctl::chkViewField));
    props().cmdCancel_Click();
    // On a one-view form the rule changes nothing.
    giFormType = 2;
    open("f_3");
    c().setValue(ctl::chkDependent, 1);
    EXPECT_FALSE(ticked(ctl::chkViewField));
}

}  // namespace
}  // namespace propstest
