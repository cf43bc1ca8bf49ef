// The property window's shell: the mode of a node and its enabling rules, the form mode's size,
// the read-only lock, the captions and lists of its load.
#include <QSet>

#include "properties/PropertyControlIds.h"
#include "properties_fixture.h"

namespace propstest {
namespace {

// The tree is shaped to give the rules both outcomes: g_1 holds fields, g_2 and g_3 hold only a
// group, and f_5 sits in the innermost group g_4. The width 2 of g_2 matters for g_3, whose place
// beside another group depends on the width of its parent.
class PropShell : public PropertiesTest {
  protected:
    // g_1 (fields f_1 > f_2, picture p_3), g_2 (sub-group g_3 only, width 2 > g_4), f_5 under the root.
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1);
        field(1, "g_1");
        field(2, "f_1");
        picture(3, "g_1");
        group(2).iGroupWidth = 2;
        group(3, "g_2");
        group(4, "g_3");
        field(5, "g_4");
        loadDomains();
    }
};

// The id list and the layout name the same controls: an id without a control would find a scratch
// control at run time, a control without an id could not be named by code.
TEST_F(PropShell, EveryIdNamesAControlAndEveryControlHasAnId) {
    QSet<QString> ids;
// Expands the control list once more with a macro of its own, so an id added to that list is
// tested without a change here.
#define CALVORO_ADD_ID(id) ids.insert(ctl::id.name());
    CALVORO_PROPERTY_CONTROLS(CALVORO_ADD_ID)
#undef CALVORO_ADD_ID
    QStringList arrays;
#define CALVORO_ADD_ARRAY(name) arrays << QStringLiteral(#name);
    CALVORO_PROPERTY_CONTROL_ARRAYS(CALVORO_ADD_ARRAY)
#undef CALVORO_ADD_ARRAY
    QSet<QString> laidOut;
    for (const props::Control& control : c().all()) {
        const QString name = control.name.name();
        // Elements of a control array are laid out under names such as base(1). Only the base is
        // compared with the array list, and the element is kept out of the set, since the id list
        // has no entry for single elements.
        const qsizetype open = name.indexOf(QLatin1Char('('));
        if (open > 0) {
            EXPECT_TRUE(arrays.contains(name.left(open))) << name.toStdString();
            continue;
        }
        laidOut.insert(name);
    }
    // Comparing the sets as a whole catches a missing name on either side.
    EXPECT_EQ(laidOut, ids);
}

// The mode follows from the key: g_0 is the form, any other g_ key a group, and p_ and f_ keys a
// picture and a field. Each row ends with Cancel so that the next one opens a closed window.
TEST_F(PropShell, ModeOfTheNodeKey) {
    const struct {
        const char* key;
        const QString& tag;
        const char* caption;
    } rows[] = {{"g_0", kTagForm, "Form properties"},
                {"g_2", kTagGroup, "Group properties"},
                {"p_3", kTagPicture, "Picture properties"},
                {"f_2", kTagField, "Field properties"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        open(row.key);
        EXPECT_EQ(props().Tag(), row.tag);
        EXPECT_TRUE(props().isShown());
        EXPECT_EQ(c().activeControl(), ctl::cmdOk);
        EXPECT_EQ(props().mlCurIndex, gCALV_lIndexOfKey(row.key));
        props().cmdCancel_Click();
    }
}

// The groups are visited as g_1, g_2, g_3, g_4 and the fields as f_1, f_2, f_5, however deep they
// lie, so only the two ends of a kind lose a button.
TEST_F(PropShell, NavigationButtonsByKindInTreeOrder) {
    const struct {
        const char* key;
        bool prev, next;
    } rows[] = {
        {"g_0", false, false},  // the form never navigates
        {"g_1", false, true},   // the first group: the root is no group for the navigation
        {"g_4", true, false},   // the last group
        {"f_1", false, true},   // fields step through fields only
        {"f_5", true, false},  {"p_3", false, false},  // the only picture
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        open(row.key);
        EXPECT_EQ(enabled(ctl::cmdPrev), row.prev);
        EXPECT_EQ(enabled(ctl::cmdNext), row.next);
        props().cmdCancel_Click();
    }
}

// The alignment options need fields directly in the group, and the box for placing it beside
// another needs a parent wider than one column. g_1 and g_3 are opposite cases of both rules.
TEST_F(PropShell, GroupModeEnablingRules) {
    open("g_1");  // fields under it, parent the root of width 1
    EXPECT_TRUE(enabled(ctl::optGroupAlignmentDef));
    EXPECT_FALSE(enabled(ctl::chkGrpBeside));
    EXPECT_TRUE(enabled(ctl::chkRepeatingGroup));
    props().cmdCancel_Click();
    open("g_3");  // sub-group only, under a group of width 2
    EXPECT_FALSE(enabled(ctl::optGroupAlignmentDef));
    EXPECT_FALSE(enabled(ctl::optGroupAlignmentEqu));
    EXPECT_FALSE(enabled(ctl::optGroupAlignmentSpec));
    EXPECT_TRUE(enabled(ctl::chkGrpBeside));
    // The number shown counts the root as 1, so g_3 is 4.
    EXPECT_EQ(text(ctl::txtFormNr), "4");
}

// Form mode takes 3990 off the window, from 6745 to 2755, and moves OK, Cancel and Help up by the
// same amount, from 5925 to 1935. The Previous button keeps its place, as the form never
// navigates.
TEST_F(PropShell, FormModeShrinksTheWindowAndCancelRestoresIt) {
    open("g_0");
    EXPECT_EQ(props().windowHeight(), 1755 + 1000);
    EXPECT_EQ(c()[ctl::cmdOk].top, 1935);
    EXPECT_EQ(c()[ctl::cmdCancel].top, 1935);
    EXPECT_EQ(c()[ctl::cmdHelp].top, 1935);
    EXPECT_EQ(c()[ctl::cmdPrev].top, 5925);
    EXPECT_TRUE(c().visible(ctl::fraForm));
    EXPECT_EQ(c()[ctl::fraForm].top, 90);
    props().cmdCancel_Click();
    // Cancel has to undo the shift. Otherwise the group opened next would get a window too short
    // for its frame.
    EXPECT_EQ(props().windowHeight(), 5745 + 1000);
    EXPECT_EQ(c()[ctl::cmdOk].top, 5925);
    open("g_1");
    EXPECT_EQ(props().windowHeight(), 6745);
    EXPECT_FALSE(c().visible(ctl::fraForm));
    EXPECT_TRUE(c().visible(ctl::fraGroups));
}

// One view has no second occurrence kind to choose between, so the rule is checked in form,
// picture and field mode, each of which has controls of its own for it.
TEST_F(PropShell, OneViewFormDisablesTheOccurrenceBoxes) {
    giFormType = 2;  // one view
    open("g_0");
    EXPECT_FALSE(enabled(ctl::chkSingleOcc));
    EXPECT_FALSE(enabled(ctl::chkMultiOcc));
    props().cmdCancel_Click();
    open("p_3");
    EXPECT_FALSE(enabled(ctl::chkSingleOccPict));
    props().cmdCancel_Click();
    open("f_1");
    for (const props::ControlId& name :
         {ctl::chkLinkLabLenToDispLen, ctl::txtLabelLengthMO, ctl::txtLabelHeightMO, ctl::chkFieldInMultiOcc,
          ctl::chkFieldInSingleOcc, ctl::cmdFieldNameZoom, ctl::chkGrid, ctl::chkViewField})
        EXPECT_FALSE(enabled(name)) << name;
}

TEST_F(PropShell, ReadOnlyLocksEveryInputButTheLabelZooms) {
    // The access mode is set before opening, because the lock is applied while the record is being
    // shown.
    gsAccessMode = "r";
    open("f_1");
    for (const props::Control& control : c().all()) {
        // Kinds that only display or hold other controls are not inputs, and the lock is not
        // expected to change them.
        const bool input = control.kind != props::Kind::Label && control.kind != props::Kind::Frame &&
                           control.kind != props::Kind::Page && control.kind != props::Kind::Image &&
                           control.kind != props::Kind::TabStrip;
        // Looks only at controls placed in a frame. The window's own buttons lie outside and must
        // stay usable, as the last three checks confirm.
        if (!input || !control.container.name().startsWith("fra")) continue;
        const bool labelZoom = control.name == ctl::cmdLabelsZoom || control.name == ctl::cmdLabelsZoomPict ||
                               control.name == ctl::cmdGroupLabelsZoom;
        // Tested as an equality, so a label zoom that is wrongly locked fails just like an input
        // that is left open.
        EXPECT_EQ(control.enabled, labelZoom) << control.name.name().toStdString();
    }
    EXPECT_TRUE(enabled(ctl::cmdOk));
    EXPECT_TRUE(enabled(ctl::cmdCancel));
    EXPECT_TRUE(enabled(ctl::cmdHelp));
}

// No node is opened here: calling props() alone creates the window, and its load must already have
// done all this.
TEST_F(PropShell, TheLoadTranslatesLabelCodesAndFillsTheLists) {
    props();
    EXPECT_EQ(text(ctl::chkMandatoryInput), "Mandatory Input");
    EXPECT_EQ(text(ctl::cmdPrev), "&<<");  // not a label code
    EXPECT_EQ(c()[ctl::tabProperties].items.value(0).text, "General");
    // The data alignments of value 2 and 3 only.
    QList<qint32> alignments;
    for (const props::ListItem& item : c()[ctl::cboDataAli].items) alignments << item.data;
    EXPECT_EQ(alignments, (QList<qint32>{2, 3}));
    EXPECT_EQ(c().itemCount(ctl::cboLabelPosition), 3);
    EXPECT_EQ(c().itemCount(ctl::cboLabelPosPict), 3);
    EXPECT_EQ(c().itemCount(ctl::cboFieldZoom), 3);
}

// While the tree is not drawn, the load leaves the raw label code as caption and the lists empty.
// The first opening after that has to catch up on both, or the window would keep showing codes.
TEST_F(PropShell, AWindowMadeBeforeTheTreeWasDrawnIsInitialisedAtItsFirstOpening) {
    host.redraw = false;
    props();
    EXPECT_EQ(text(ctl::chkMandatoryInput), "qzprop.mand");
    EXPECT_EQ(c().itemCount(ctl::cboFieldType), 0);
    host.redraw = true;
    open("f_1");
    EXPECT_EQ(text(ctl::chkMandatoryInput), "Mandatory Input");
    EXPECT_GT(c().itemCount(ctl::cboFieldType), 0);
}

TEST_F(PropShell, TheLastTabChosenStaysForTheNextField) {
    open("f_1");
    EXPECT_EQ(c().selectedTab(), 1);
    // The choice is kept in miCurrentTab and not in the record, so it outlives Cancel and applies
    // to a different field.
    props().onTabChosen(4);
    EXPECT_TRUE(c().visible(ctl::fraProperties(4)));
    EXPECT_FALSE(c().visible(ctl::fraProperties(1)));
    props().cmdCancel_Click();
    open("f_5");
    EXPECT_EQ(c().selectedTab(), 4);
    EXPECT_EQ(props().miCurrentTab, 4);
    EXPECT_TRUE(c().visible(ctl::fraProperties(4)));
}

TEST_F(PropShell, RichViewHiddenForTheRunWhenTheServerLacksIt) {
    host.richView = false;
    open("g_0");
    EXPECT_FALSE(c().visible(ctl::chkRichView));
    // The server now has the feature, yet the box must stay hidden: the first answer holds for the
    // rest of the run and is not replaced at the next opening.
    host.richView = true;
    props().cmdCancel_Click();
    open("g_0");
    EXPECT_FALSE(c().visible(ctl::chkRichView));
}

}  // namespace
}  // namespace propstest
