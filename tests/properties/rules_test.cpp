// The field rules by the domain's data type, the defaults a new domain brings, the enumeration
// controls, the field length and the link boxes.
#include <functional>
#include "properties/PropertyControlIds.h"

#include "properties_fixture.h"

namespace propstest {
namespace {

class PropRules : public PropertiesTest {
  protected:
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1);
        field(1, "g_1");
        field(2, "f_1");
        loadDomains();
    }
    // Shows field 1 with a domain of the demo package.
    void showWith(const QString& domain, const std::function<void(FieldDefinition&)>& set = {}) {
        FieldDefinition& f = record(1, domain);
        if (set) set(f);
        loadDomains();
        open("f_1");
    }
    // The user chooses another domain code and leaves the box.
    void chooseDomain(const char* code) {
        type(ctl::txtDomainCode, code);
        leaveTo(ctl::chkMandatoryInput);
    }
};

TEST_F(PropRules, DomainDataByDataType) {
    struct Row {
        const char* domain;
        const char* maxDispFrame;
        const char* dispLink;
        bool inpLinkEnabled, langUnit, startPos, formatLink, dispHeight, enumOptions, stringOptions,
            alignment, zoom;
    };
    const Row rows[] = {
        {"props", "Maximum Display Length", "Linked to Domain", false, false, false, true, false, false,
         false, true, true},
        {"perc", "Maximum Display Length", "Linked to Format", false, false, false, true, false, false, false,
         true, true},
        {"amnt", "Digits before Separator", "Linked to Domain", true, true, false, true, false, false, false,
         true, true},
        {"dsca", "Maximum Display Length", "Linked to Domain", true, false, true, false, false, false, true,
         false, true},
        {"stat", "Maximum Display Length", "Linked to Domain", false, false, false, false, false, true, false,
         false, false},
        {"date", "Maximum Display Length", "Linked to Format", false, true, false, true, false, false, false,
         false, true},
        {"text", "Maximum Display Length", "Linked to Domain", false, false, false, false, true, false, false,
         false, true},
        {"name", "Maximum Display Length", "Linked to Domain", true, false, true, false, false, false, true,
         false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.domain);
        showWith(row.domain);
        EXPECT_EQ(text(ctl::fraMaxDispLen), row.maxDispFrame);
        EXPECT_EQ(text(ctl::chkLinkMaxDisplLenToDomain), row.dispLink);
        EXPECT_EQ(enabled(ctl::chkLinkMaxInpLenToDomain), row.inpLinkEnabled);
        EXPECT_EQ(enabled(ctl::txtLangUnitExpr), row.langUnit);
        EXPECT_EQ(enabled(ctl::txtStartPosOfString), row.startPos);
        EXPECT_EQ(enabled(ctl::chkLinkDisplFormatToDomain), row.formatLink);
        EXPECT_EQ(enabled(ctl::txtDispHeight), row.dispHeight);
        EXPECT_EQ(enabled(ctl::optListbox), row.enumOptions);
        EXPECT_EQ(enabled(ctl::optStrNormal), row.stringOptions);
        EXPECT_EQ(enabled(ctl::cboDataAli), row.alignment);
        EXPECT_EQ(enabled(ctl::cboFieldZoom), row.zoom);
        EXPECT_FALSE(enabled(ctl::chkSegmented));
        if (!row.dispHeight) {
            EXPECT_EQ(text(ctl::txtDispHeight), "1");
        }
        props().cmdCancel_Click();
    }
}

TEST_F(PropRules, BothLinksOnAServerFormattedDomainTakeTheFormatsLength) {
    showWith("date", [](FieldDefinition& f) {
        f.bLinkDisplFormatToDomain = f.bLinkMaxDisplLenToDomain = true;
        f.iMaxDispLen = 1;
    });
    EXPECT_EQ(text(ctl::txtDisplayFormat), "DD-MM-YYYY");
    EXPECT_EQ(text(ctl::txtMaxDispLen), "10");
    EXPECT_FALSE(enabled(ctl::txtMaxDispLen));
}

TEST_F(PropRules, EnumerationOptionsAndTheirDefaults) {
    // Three constants: no check box.
    showWith("stat", [](FieldDefinition& f) { f.lControl = 3; });
    EXPECT_FALSE(enabled(ctl::optCheckbox));
    EXPECT_TRUE(ticked(ctl::optOptionset));
    EXPECT_FALSE(enabled(ctl::cboLabelPosition));
    EXPECT_EQ(props().miGetItemData(ctl::cboLabelPosition), 1);
    // Option set -> list box keeps the length; the label position becomes free with a label code.
    c().setText(ctl::txtLabelCode, "lbl");
    c().setText(ctl::txtMaxDispLen, "10");
    c().setValue(ctl::optListbox, 1);
    EXPECT_TRUE(enabled(ctl::cboLabelPosition));
    EXPECT_EQ(text(ctl::txtMaxDispLen), "10");
    EXPECT_FALSE(enabled(ctl::chkAutoEnable));
    // The option already applied changes nothing.
    c().setText(ctl::txtMaxDispLen, "7");
    props().onReaction(ctl::optListbox, props::Reaction::Click);
    EXPECT_EQ(text(ctl::txtMaxDispLen), "7");
    props().cmdCancel_Click();
    // A new check-box domain: the check box chosen with the domain's yes value.
    showWith("dsca");
    chooseDomain("yeno");
    EXPECT_TRUE(ticked(ctl::optCheckbox));
    EXPECT_EQ(props().miControlTypeState, 1);
    EXPECT_EQ(text(ctl::txtMaxDispLen), "1");
    EXPECT_FALSE(enabled(ctl::txtMaxDispLen));
    EXPECT_EQ(text(ctl::cboYesValue), "Yes");
    EXPECT_FALSE(enabled(ctl::chkAutoEnable));
    EXPECT_EQ(props().miGetItemData(ctl::cboLabelPosition), 1);
    // Check box -> list box: the domain's display length replaces the "1".
    c().setValue(ctl::optListbox, 1);
    EXPECT_EQ(text(ctl::txtMaxDispLen), "3");
    EXPECT_EQ(c().itemCount(ctl::cboYesValue), 0);
    // Option set on a field whose node has children: auto-enable becomes available.
    c().setValue(ctl::optOptionset, 1);
    EXPECT_TRUE(enabled(ctl::chkAutoEnable));
    EXPECT_EQ(props().mlControlType(), 3);
}

TEST_F(PropRules, NewDomainDefaultsByDataType) {
    showWith("dsca", [](FieldDefinition& f) {
        f.sDomainPackage.clear();
        f.sDomainCode.clear();
        f.nDomainIndex = 0;
    });
    c().setValue(ctl::chkNoControl, 0);
    c().setText(ctl::txtDomainPackage, "tc");
    chooseDomain("text");  // the first domain of the field ticks the links
    EXPECT_EQ(text(ctl::txtDispHeight), "5");
    EXPECT_EQ(text(ctl::txtMaxDispLen), "50");  // the multi-line domain's own display length
    EXPECT_TRUE(ticked(ctl::chkLinkLabLenToDispLen));
    chooseDomain("amnt");
    EXPECT_TRUE(ticked(ctl::chkLinkMaxDisplLenToDomain));
    EXPECT_TRUE(ticked(ctl::chkLinkDisplFormatToDomain));
    EXPECT_TRUE(ticked(ctl::chkLinkMaxInpLenToDomain));
    EXPECT_EQ(text(ctl::txtMaxDispLen), "9");
    EXPECT_EQ(text(ctl::txtMaxInpLen), "2");
    EXPECT_EQ(text(ctl::txtDisplayFormat), "ZZZ,ZZZ,ZZ9.99");
    chooseDomain("props");  // data type 8 brings nothing and is refused
    EXPECT_EQ(shown, QStringList{"2/28 Set"});
    EXPECT_EQ(c().activeControl(), ctl::txtDomainCode);
}

TEST_F(PropRules, LabelOnlyAndBack) {
    showWith("dsca");
    ASSERT_EQ(c().itemCount(ctl::cboLabelPosition), 3);
    c().setValue(ctl::chkNoControl, 1);
    EXPECT_EQ(text(ctl::txtDomainCode), "");
    EXPECT_EQ(gaFields[1].nDomainIndex, 0);
    EXPECT_EQ(c().itemCount(ctl::cboLabelPosition), 2);
    EXPECT_FALSE(enabled(ctl::txtLabelLengthMO));
    EXPECT_EQ(props().mlControlType(), 5);
    c().setValue(ctl::chkNoControl, 0);
    ASSERT_EQ(c().itemCount(ctl::cboLabelPosition), 3);
    EXPECT_EQ(c()[ctl::cboLabelPosition].items[2].data, gaLabelPositions[3].lValue);
    EXPECT_TRUE(enabled(ctl::txtLabelHeightMO));
    EXPECT_EQ(props().mlControlType(), 0);
    // The emptied domain boxes name no domain: none is added to be looked up.
    for (int i = 1; i <= giNrOfDomains; ++i)
        EXPECT_FALSE(gaDomains[size_t(i)].sDomain.trimmed().isEmpty()) << i;
    c().setText(ctl::txtDomainPackage, "tc");
    props().mEnableFields(true);
    for (int i = 1; i <= giNrOfDomains; ++i) EXPECT_NE(gaDomains[size_t(i)].sDomain, "tc") << i;
    props().cmdCancel_Click();
    // On a form with one view the multi-occurrence inputs stay off.
    giFormType = 2;
    showWith("dsca");
    c().setValue(ctl::chkNoControl, 1);
    c().setValue(ctl::chkNoControl, 0);
    EXPECT_FALSE(enabled(ctl::txtLabelHeightMO));
}

TEST_F(PropRules, DisplayTypesTakeNoInput) {
    showWith("dsca");
    for (const auto& [type, input] :
         {std::pair{"display", false}, {"display.alone", false}, {"input", true}}) {
        SCOPED_TRACE(type);
        c().setListIndex(ctl::cboFieldType, c().itemCount(ctl::cboFieldType) - 1);
        c().setText(ctl::cboFieldType,
                    gaFieldTypes[size_t(gCALV_lCodeOfName(gaFieldTypes, type))].sDescription);
        EXPECT_EQ(enabled(ctl::txtMessage), input);
        EXPECT_EQ(enabled(ctl::chkDefault), input);
        EXPECT_EQ(enabled(ctl::txtMinInpLength), input);
    }
}

TEST_F(PropRules, ConstantListsAndTheDefaultOfAnEnumeration) {
    showWith("stat", [](FieldDefinition& f) { f.lControl = 2; });
    // Ticking the default proposes constant 1.
    c().setValue(ctl::chkDefault, 1);
    EXPECT_EQ(text(ctl::cboDefaultValue), "Open");
    EXPECT_EQ(text(ctl::txtDefaultValue), "tcstat.open");
    // Typing into the combo puts exactly that text into the default.
    c().setText(ctl::cboDefaultValue, "anything");
    EXPECT_EQ(text(ctl::txtDefaultValue), "anything");
    c().setValue(ctl::chkDefault, 0);
    EXPECT_EQ(c().itemCount(ctl::cboDefaultValue), 0);
    EXPECT_EQ(text(ctl::txtDefaultValue), "");
    // Constants without description are not offered; an empty list selects nothing.
    DomainDefinition& d = gaDomains[size_t(gaFields[1].nDomainIndex)];
    d.asConstantDesc[2].clear();
    props().mFillYesValue(gaFields[1].nDomainIndex);
    EXPECT_EQ(c().itemCount(ctl::cboYesValue), 2);
    EXPECT_EQ(c()[ctl::cboYesValue].items[1].data, 3);
    EXPECT_EQ(props().msSetEnum(ctl::cboYesValue, 9), "Open");
    c().clearItems(ctl::cboYesValue);
    EXPECT_EQ(props().msSetEnum(ctl::cboYesValue, 1), "");
    EXPECT_EQ(c().listIndex(ctl::cboYesValue), -1);
}

TEST_F(PropRules, FieldLength) {
    struct Row {
        const char* domain;
        const char* disp;
        const char* inp;
        const char* format;
        bool formatLinked;
        int length;
        const char* call;  // the format call it makes, "" for none
    };
    const Row rows[] = {
        {"amnt", "8", "2", "", false, 11, ""},
        {"rate", "0", "3", "", false, 5, ""},
        {"amnt", "0", "0", "", false, 1, ""},
        {"dsca", "30", "12", "", false, 30, ""},
        {"stat", "4", "0", "X", true, 0, ""},
        {"text", "7", "0", "X", true, 7, ""},
        {"perc", "4", "4", "Z\"9", false, 3, "zarn.format(1,\"Z\"\"9\",4,4)"},
        {"perc", "4", "4", "ZZ9", true, 3, "zarn.format(1,\"ZZ9\",0,0)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.domain) + " " + row.format);
        showWith(row.domain);
        c().setText(ctl::txtMaxDispLen, row.disp);
        c().setText(ctl::txtMaxInpLen, row.inp);
        c().setCaption(ctl::chkLinkDisplFormatToDomain, "");
        c().setText(ctl::txtDisplayFormat, row.format);
        c().setValue(ctl::chkLinkDisplFormatToDomain, row.formatLinked ? 1 : 0);
        c().setText(ctl::txtDisplayFormat, row.format);
        // The session remembers the format lengths it was told (the load asked for the domain's own).
        gEXT_ResetActionState();
        recorded.clearCalls();
        EXPECT_EQ(props().mCalculateFieldLength(), row.length);
        EXPECT_EQ(callsOf("zarn.format"),
                  QString(row.call).isEmpty() ? QStringList() : QStringList{row.call});
        props().cmdCancel_Click();
    }
}

TEST_F(PropRules, LinkBoxes) {
    showWith("dsca", [](FieldDefinition& f) {
        f.bLinkMaxDisplLenToDomain = false;
        f.iMaxDispLen = 12;
    });
    // Unticking only frees the box; its text stays.
    EXPECT_TRUE(enabled(ctl::txtMaxDispLen));
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 1);
    EXPECT_EQ(text(ctl::txtMaxDispLen), "30");
    EXPECT_FALSE(enabled(ctl::txtMaxDispLen));
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 0);
    EXPECT_EQ(text(ctl::txtMaxDispLen), "30");
    EXPECT_TRUE(enabled(ctl::txtMaxDispLen));
    // The multi-occurrence label link follows the field length and locks the box.
    c().setValue(ctl::chkLinkLabLenToDispLen, 0);
    c().setValue(ctl::chkLinkLabLenToDispLen, 1);
    EXPECT_EQ(text(ctl::txtLabelLengthMO), "30");
    EXPECT_FALSE(enabled(ctl::txtLabelLengthMO));
}

// A length the server cannot give for a display format is told, and nothing takes a 0 from it: the
// multi-occurrence label length follows the field's own length, the maximum display length stays. Within
// one showing the same length is asked once; the link box asks again and takes the length once it comes.
TEST_F(PropRules, AFormatLengthTheServerDoesNotGiveIsToldAndNothingBecomesZero) {
    showWith("perc", [](FieldDefinition& f) { f.iMaxDispLen = 3; });  // its length: 3
    c().setValue(ctl::chkLinkDisplFormatToDomain, 0);
    c().setText(ctl::txtDisplayFormat, "ZZZZ9");
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 0);
    c().setText(ctl::txtMaxDispLen, "7");
    c().setValue(ctl::chkLinkLabLenToDispLen, 0);
    const auto expectTold = [this](const QString& said, const QString& stays) {
        dialogs().expectBox("The server failed zarn.format (" + said +
                                "): the length of display format \"ZZZZ9\" is not known, and " + stays +
                                ". Try again once the server answers.",
                            platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, "Calvoro",
                            platform::Ok);
    };
    recorded.clearCalls();
    control(devserver::control::addFault("zarn.format", 1, devserver::FaultKind::Error, "7"));
    expectTold("server error 7", "the field keeps its length of 3");
    c().setValue(ctl::chkLinkLabLenToDispLen, 1);
    dialogs().verifyAllShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("3/3 ")) << "the call's own box";
    EXPECT_EQ(text(ctl::txtLabelLengthMO), "3");
    EXPECT_EQ(props().mCalculateFieldLength(), 3);
    EXPECT_EQ(callsOf("zarn.format").size(), 1);

    control(devserver::control::addFault("zarn.format", 1, devserver::FaultKind::ReturnValue, "-1"));
    dialogs().expectBoxContaining("The server's answer to zarn.format is no answer: it returned -1",
                                  platform::Ok);
    expectTold("it returned -1", "the maximum display length stays 7");
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 1);
    dialogs().verifyAllShown();
    EXPECT_EQ(text(ctl::txtMaxDispLen), "7");
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 0);
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 1);
    EXPECT_EQ(text(ctl::txtMaxDispLen), "5");
}

// A field whose domain gives no values (here one the server does not know) shows its own values, and the
// window takes none from the domain: its links keep what the boxes show, and its length is its own.
TEST_F(PropRules, AFieldWhoseDomainGivesNoValuesKeepsItsOwn) {
    showWith("nothing", [](FieldDefinition& f) {
        f.sDisplayFormat = "ZZ9";
        f.bLinkDisplFormatToDomain = f.bLinkMaxDisplLenToDomain = f.bLinkMaxInpLenToDomain = false;
        f.iMaxDispLen = 9;
        f.iMaxInpLen = 2;
        f.iFieldLength = 14;
    });
    EXPECT_EQ(text(ctl::txtDisplayFormat), "ZZ9");
    recorded.clearCalls();
    for (const props::ControlId& link :
         {ctl::chkLinkDisplFormatToDomain, ctl::chkLinkMaxDisplLenToDomain, ctl::chkLinkMaxInpLenToDomain}) {
        if (!enabled(link)) continue;
        c().setValue(link, 1);
    }
    EXPECT_EQ(text(ctl::txtDisplayFormat), "ZZ9");
    EXPECT_EQ(text(ctl::txtMaxDispLen), "9");
    EXPECT_EQ(text(ctl::txtMaxInpLen), "2");
    EXPECT_EQ(props().mCalculateFieldLength(), 14);
    EXPECT_TRUE(callsOf("zarn.format").isEmpty());
}

TEST_F(PropRules, ReferenceTableOfAShownTableField) {
    gaTableFields.assign(1, TableFieldDefinition{});
    TableFieldDefinition grp;
    grp.sFieldName = "grp";
    grp.sRefPackage = "tc";
    grp.sRefModule = "dem";
    grp.sRefTableNumber = "002";
    gaTableFields.push_back(grp);
    TableFieldDefinition item;
    item.sFieldName = "item";
    gaTableFields.push_back(item);
    giNrOfTableFields = 2;
    host.tableFields = true;
    showWith("grp", [](FieldDefinition& f) {
        f.sFieldName = "tcdem001.grp";
        f.bIsTableField = f.bTableRef = true;
    });
    QString package, module, table;
    EXPECT_TRUE(props().msGetRefTable(package, module, table));
    EXPECT_EQ(package + module + table, "tcdem002");
    props().mbCurrentTableRef = false;
    EXPECT_FALSE(props().msGetRefTable(package, module, table));
    props().mbCurrentTableRef = true;
    c().setText(ctl::txtFieldName, "tcdem001.item");
    EXPECT_FALSE(props().msGetRefTable(package, module, table));
}

}  // namespace
}  // namespace propstest
