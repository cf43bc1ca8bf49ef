// A record shown in the controls of its mode: form, group, picture and field.
#include <functional>
#include "properties/PropertyControlIds.h"

#include "properties_fixture.h"

namespace propstest {
namespace {

// The two fields are siblings under g_1, so Next leads from f_1 straight to f_2.
class PropShow : public PropertiesTest {
  protected:
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1);
        field(1, "g_1");
        field(2, "g_1");
        loadDomains();
    }
};

// The id selects the option: -1 default, 0 equal, 1 specific. In a group a stored 103 is shown as
// 3 columns, while 100 and 2 appear unchanged, so only a width above 100 loses its 100.
TEST_F(PropShow, GroupWidthsAndAlignmentModes) {
    const struct {
        int width;
        int alignment;
        const char* columns;
        props::ControlId option;
    } rows[] = {{103, -1, "3", ctl::optGroupAlignmentDef},
                {100, 0, "100", ctl::optGroupAlignmentEqu},
                {2, 1, "2", ctl::optGroupAlignmentSpec}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        gaGroups[1].iGroupWidth = int16_t(row.width);
        gaGroups[1].lAlignmentGroupId = int16_t(row.alignment);
        open("g_1");
        EXPECT_EQ(text(ctl::txtGroupCols), row.columns);
        EXPECT_TRUE(ticked(row.option));
        props().cmdCancel_Click();
    }
    gaGroups[0].iGroupWidth = 103;  // the form shows the stored width as it is
    open("g_0");
    EXPECT_EQ(text(ctl::txtGroupCols), "103");
}

// The call count is a running total. It is 1 after the first opening, which has a label code but
// no frame text, and still 1 at the end, so neither of the later openings asked the server.
TEST_F(PropShow, GroupLabelIsAskedOnlyWhenItsFrameTextIsMissing) {
    gaGroups[1].sLabelCode = "tcdem.grp.item";
    open("g_1");
    EXPECT_EQ(callsOf("get.group.labels").size(), 1);
    props().cmdCancel_Click();
    gaGroups[1].sFrameDesc = "Item";
    open("g_1");
    gaGroups[1].sLabelCode.clear();
    gaGroups[1].sFrameDesc.clear();
    props().cmdCancel_Click();
    open("g_1");
    EXPECT_EQ(callsOf("get.group.labels").size(), 1);
}

// p_3 and p_4 share an icon name and p_5 has only blanks, so three openings need a single call:
// the second finds the file already kept, and a blank name is not asked for.
TEST_F(PropShow, IconPicturesAreFetchedOncePerNameAndOnlyAsBareFileNames) {
    picture(3, "g_1").sIconName = "demo.logo";
    picture(4, "g_1").sIconName = "demo.logo";
    picture(5, "g_1").sIconName = "   ";
    for (const char* key : {"p_3", "p_4", "p_5"}) {
        open(key);
        props().cmdCancel_Click();
    }
    EXPECT_EQ(callsOf("get.picture").size(), 1);
    // Answered from the kept files, as the unchanged count on the next line shows.
    EXPECT_TRUE(props().msGetIconFile("demo.logo").endsWith("/tmp/demo.logo.bmp"));
    EXPECT_EQ(callsOf("get.picture").size(), 1);
    // Names that differ in case are other icons.
    props().msGetIconFile("DEMO.LOGO");
    EXPECT_EQ(callsOf("get.picture").size(), 2);
    // A file name with a folder in it is no file of the tmp folder: nothing is shown or kept.
    control(devserver::control::addFault("get.picture", 1, devserver::FaultKind::ReturnCall,
                                         R"(get.picture("form_tc","demo.warn","","../../x"))"));
    EXPECT_EQ(props().msGetIconFile("demo.warn"), "");
    // Neither the refused name nor DEMO.LOGO has added an entry.
    EXPECT_EQ(gaIconFiles.size(), 2u);  // the sentinel and demo.logo
}

TEST_F(PropShow, FieldShow) {
    struct Row {
        const char* name;
        // Prepares the record before the window opens; check then reads only the controls. The two
        // are apart because the domains are loaded between them.
        std::function<void(FieldDefinition&)> set;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"multi-currency element on every tab", [](FieldDefinition& f) { f.bMultiCurrency = true; },
         [&] {
             // The -1 replaces the stored element, and the box is locked so that it cannot be
             // edited. The label on tab 6 has to repeat the same value.
             EXPECT_EQ(text(ctl::txtElement), "-1");
             EXPECT_FALSE(enabled(ctl::txtElement));
             EXPECT_EQ(text(ctl::lblElementText(6)), "-1");
         }},
        {"linked multi-occurrence label length shows the display length",
         [](FieldDefinition& f) {
             // 999 is a marker for a linked length and not a size. The box gets the tick and the
             // text shows the display length, 12. The next row proves that 998 is still an
             // ordinary number.
             f.iLabelLengthMO = 999;
             f.iMaxDispLen = 12;
             f.bLinkMaxDisplLenToDomain = false;
         },
         [&] {
             EXPECT_TRUE(ticked(ctl::chkLinkLabLenToDispLen));
             EXPECT_EQ(text(ctl::txtLabelLengthMO), "12");
         }},
        {"unlinked multi-occurrence label length", [](FieldDefinition& f) { f.iLabelLengthMO = 998; },
         [&] {
             EXPECT_FALSE(ticked(ctl::chkLinkLabLenToDispLen));
             EXPECT_EQ(text(ctl::txtLabelLengthMO), "998");
         }},
        {"label only",
         [](FieldDefinition& f) {
             // A field without a domain is only a label, so everything that shapes an input
             // control is disabled.
             f.sDomainPackage.clear();
             f.sDomainCode.clear();
             f.nDomainIndex = 0;
         },
         [&] {
             EXPECT_TRUE(ticked(ctl::chkNoControl));
             for (const props::ControlId& name :
                  {ctl::optCheckbox, ctl::optStrNormal, ctl::cboDataAli, ctl::chkLinkLabLenToDispLen,
                   ctl::txtLabelLengthMO, ctl::txtLabelHeightMO})
                 EXPECT_FALSE(enabled(name)) << name;
             // One of the usual three label positions is not offered when there is no control.
             EXPECT_EQ(c().itemCount(ctl::cboLabelPosition), 2);
         }},
        {"mandatory in the table",
         [](FieldDefinition& f) {
             // The field's own flag is false, so the tick can only come from the table. The box is
             // locked because the field cannot loosen what the table demands.
             f.bIsTableField = f.bTableMandatory = true;
             f.bMandatoryInput = false;
         },
         [&] {
             EXPECT_TRUE(ticked(ctl::chkMandatoryInput));
             EXPECT_FALSE(enabled(ctl::chkMandatoryInput));
         }},
        {"display field has no default",
         [](FieldDefinition& f) {
             // The default is stored on purpose, to show that a field of type 2 hides it and
             // disables both controls.
             f.lFieldType = 2;
             f.bDefault = true;
             f.sDefaultValue = "x";
         },
         [&] {
             EXPECT_FALSE(ticked(ctl::chkDefault));
             EXPECT_FALSE(enabled(ctl::chkDefault));
             EXPECT_EQ(text(ctl::txtDefaultValue), "");
             EXPECT_FALSE(enabled(ctl::txtDefaultValue));
         }},
        {"enumeration default that names no constant",
         [](FieldDefinition& f) {
             // The domain has no constant of this name. The list then shows the raw name, so that
             // an unknown default remains visible instead of turning into an empty choice.
             f.sDomainCode = "stat";
             f.nDomainIndex = gCALV_lFindOrAddDomain("tcstat");
             f.lControl = 2;
             f.bDefault = true;
             f.sDefaultValue = "tcstat.gone";
         },
         [&] {
             EXPECT_TRUE(c().visible(ctl::cboDefaultValue));
             EXPECT_EQ(text(ctl::cboDefaultValue), "tcstat.gone");
             EXPECT_EQ(text(ctl::txtDefaultValue), "tcstat.gone");
         }},
        {"enumeration default that names a constant",
         [](FieldDefinition& f) {
             f.sDomainCode = "stat";
             f.nDomainIndex = gCALV_lFindOrAddDomain("tcstat");
             f.lControl = 2;
             f.bDefault = true;
             f.sDefaultValue = "tcstat.closed";
         },
         [&] {
             // The list shows the description, while the text box keeps the constant's name, which
             // is the form the record stores.
             EXPECT_EQ(text(ctl::cboDefaultValue), "Closed");
             EXPECT_EQ(text(ctl::txtDefaultValue), "tcstat.closed");
             EXPECT_TRUE(ticked(ctl::optListbox));
             // The yes values belong to a check box only, so a list-box field leaves this list
             // empty.
             EXPECT_EQ(c().itemCount(ctl::cboYesValue), 0);
         }},
        {"check-box field with its yes value",
         [](FieldDefinition& f) {
             f.sDomainCode = "yeno";
             f.nDomainIndex = gCALV_lFindOrAddDomain("tcyeno");
             f.lControl = 1;
             // The value 2 selects the constant described as No, so a ticked box can stand for
             // either of the two constants.
             f.iYesValue = 2;
         },
         [&] {
             EXPECT_TRUE(ticked(ctl::optCheckbox));
             EXPECT_EQ(c().itemCount(ctl::cboYesValue), 2);
             EXPECT_EQ(text(ctl::cboYesValue), "No");
             EXPECT_EQ(props().miControlTypeState, 1);
         }},
        {"segmented string domain",
         [](FieldDefinition& f) {
             f.sDomainCode = "item";
             f.nDomainIndex = gCALV_lFindOrAddDomain("tcitem");
         },
         [&] {
             // The domain decides that the string is segmented and how long the input may be,
             // hence both boxes are ticked and locked. The start position is open for editing, as
             // a segment lies within the string.
             EXPECT_TRUE(ticked(ctl::chkSegmented));
             EXPECT_FALSE(enabled(ctl::chkSegmented));
             EXPECT_TRUE(ticked(ctl::chkLinkMaxInpLenToDomain));
             EXPECT_FALSE(enabled(ctl::chkLinkMaxInpLenToDomain));
             EXPECT_TRUE(enabled(ctl::txtStartPosOfString));
             EXPECT_FALSE(enabled(ctl::optStrNormal));
             EXPECT_EQ(text(ctl::txtMaxDispLen), "16");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FieldDefinition& f = record(1);
        row.set(f);
        // Runs after set, because some rows add a domain there, and its constants must be present
        // before the window fills its lists.
        loadDomains();
        open("f_1");
        row.check();
        props().cmdCancel_Click();
    }
}

// Next shows another record in the same controls, so the -1 and the locked box of the
// multi-currency field must be undone and not only overwritten when needed. The label on the first
// tab is checked too, as it holds a copy.
TEST_F(PropShow, AFieldAfterAMultiCurrencyFieldShowsItsOwnElement) {
    gaFields[1].bMultiCurrency = true;
    gaFields[2].iElement = 5;
    open("f_1");
    props().cmdNext_Click();
    EXPECT_EQ(text(ctl::txtElement), "5");
    EXPECT_TRUE(enabled(ctl::txtElement));
    EXPECT_EQ(text(ctl::lblElementText(1)), "5");
}

TEST_F(PropShow, ConstantLookUps) {
    gaFields[1].sDomainCode = "stat";
    gaFields[1].nDomainIndex = gCALV_lFindOrAddDomain("tcstat");
    loadDomains();
    open("f_1");
    DomainDefinition& d = gaDomains[size_t(gaFields[1].nDomainIndex)];
    // Puts a constant in slot 0, which the real ones do not use: they start at 1, as Open shows.
    // Both searches have to pass over it.
    d.asConstantName[0] = "tcstat.zero";
    d.asConstantDesc[0] = "Zero";
    EXPECT_EQ(props().msGetEnumDesc("tcstat.blocked"), "Blocked");
    // An unknown name comes back as it is, which is how a default without a constant stays
    // readable in the list.
    EXPECT_EQ(props().msGetEnumDesc("tcstat.none"), "tcstat.none");
    EXPECT_EQ(props().miGetEnumIndex("tcstat.closed"), 3);
    // The two searches report a miss differently: -1 by name, 127 by description. A caller has to
    // test for the value of the one it uses.
    EXPECT_EQ(props().miGetEnumIndex("tcstat.zero"), -1);
    EXPECT_EQ(props().miGetEnumIndexByDesc("Open"), 1);
    EXPECT_EQ(props().miGetEnumIndexByDesc("Zero"), 127);
    EXPECT_EQ(props().miGetItemData(ctl::cboLinkedValue), 0);
}

// Showing a record already changes it: the stale domain index 7 becomes 0 and the table default is
// emptied. Cancel therefore has to put back a copy taken before these writes; merely closing the
// window would leave them in the record.
TEST_F(PropShow, CancelLeavesTheRecordAsItWas) {
    // The label-only rule and the checks write into the record while it is shown.
    FieldDefinition& f = gaFields[2];
    f.sDomainPackage.clear();
    f.nDomainIndex = 7;  // stale
    f.sTableDefault = "x";
    open("f_2");
    // Proves that the record really was changed while open. Without this the checks after Cancel
    // would pass even if nothing had been restored.
    EXPECT_EQ(f.nDomainIndex, 0);
    EXPECT_EQ(f.sTableDefault, "");
    props().cmdCancel_Click();
    EXPECT_EQ(f.nDomainIndex, 7);
    EXPECT_EQ(f.sTableDefault, "x");
    EXPECT_FALSE(props().isShown());
    // The host is toggled twice over one opening and one closing, and the tree gets the focus
    // once.
    EXPECT_EQ(host.toggles, 2);
    EXPECT_EQ(host.treeFocus, 1);
}

}  // namespace
}  // namespace propstest
