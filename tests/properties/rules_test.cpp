// The field rules by the domain's data type, the defaults a new domain brings, the enumeration
// controls, the field length and the link boxes.
#include <functional>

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
        type("txtDomainCode", code);
        leaveTo("chkMandatoryInput");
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
        EXPECT_EQ(text("fraMaxDispLen"), row.maxDispFrame);
        EXPECT_EQ(text("chkLinkMaxDisplLenToDomain"), row.dispLink);
        EXPECT_EQ(enabled("chkLinkMaxInpLenToDomain"), row.inpLinkEnabled);
        EXPECT_EQ(enabled("txtLangUnitExpr"), row.langUnit);
        EXPECT_EQ(enabled("txtStartPosOfString"), row.startPos);
        EXPECT_EQ(enabled("chkLinkDisplFormatToDomain"), row.formatLink);
        EXPECT_EQ(enabled("txtDispHeight"), row.dispHeight);
        EXPECT_EQ(enabled("optListbox"), row.enumOptions);
        EXPECT_EQ(enabled("optStrNormal"), row.stringOptions);
        EXPECT_EQ(enabled("cboDataAli"), row.alignment);
        EXPECT_EQ(enabled("cboFieldZoom"), row.zoom);
        EXPECT_FALSE(enabled("chkSegmented"));
        if (!row.dispHeight) {
            EXPECT_EQ(text("txtDispHeight"), "1");
        }
        props().cmdCancel_Click();
    }
}

TEST_F(PropRules, BothLinksOnAServerFormattedDomainTakeTheFormatsLength) {
    showWith("date", [](FieldDefinition& f) {
        f.bLinkDisplFormatToDomain = f.bLinkMaxDisplLenToDomain = true;
        f.iMaxDispLen = 1;
    });
    EXPECT_EQ(text("txtDisplayFormat"), "DD-MM-YYYY");
    EXPECT_EQ(text("txtMaxDispLen"), "10");
    EXPECT_FALSE(enabled("txtMaxDispLen"));
}

TEST_F(PropRules, EnumerationOptionsAndTheirDefaults) {
    // Three constants: no check box.
    showWith("stat", [](FieldDefinition& f) { f.lControl = 3; });
    EXPECT_FALSE(enabled("optCheckbox"));
    EXPECT_TRUE(ticked("optOptionset"));
    EXPECT_FALSE(enabled("cboLabelPosition"));
    EXPECT_EQ(props().miGetItemData("cboLabelPosition"), 1);
    // Option set -> list box keeps the length; the label position becomes free with a label code.
    c().setText("txtLabelCode", "lbl");
    c().setText("txtMaxDispLen", "10");
    c().setValue("optListbox", 1);
    EXPECT_TRUE(enabled("cboLabelPosition"));
    EXPECT_EQ(text("txtMaxDispLen"), "10");
    EXPECT_FALSE(enabled("chkAutoEnable"));
    // The option already applied changes nothing.
    c().setText("txtMaxDispLen", "7");
    props().onReaction("optListbox", props::Reaction::Click);
    EXPECT_EQ(text("txtMaxDispLen"), "7");
    props().cmdCancel_Click();
    // A new check-box domain: the check box chosen with the domain's yes value.
    showWith("dsca");
    chooseDomain("yeno");
    EXPECT_TRUE(ticked("optCheckbox"));
    EXPECT_EQ(props().miControlTypeState, 1);
    EXPECT_EQ(text("txtMaxDispLen"), "1");
    EXPECT_FALSE(enabled("txtMaxDispLen"));
    EXPECT_EQ(text("cboYesValue"), "Yes");
    EXPECT_FALSE(enabled("chkAutoEnable"));
    EXPECT_EQ(props().miGetItemData("cboLabelPosition"), 1);
    // Check box -> list box: the domain's display length replaces the "1".
    c().setValue("optListbox", 1);
    EXPECT_EQ(text("txtMaxDispLen"), "3");
    EXPECT_EQ(c().itemCount("cboYesValue"), 0);
    // Option set on a field whose node has children: auto-enable becomes available.
    c().setValue("optOptionset", 1);
    EXPECT_TRUE(enabled("chkAutoEnable"));
    EXPECT_EQ(props().mlControlType(), 3);
}

TEST_F(PropRules, NewDomainDefaultsByDataType) {
    showWith("dsca", [](FieldDefinition& f) {
        f.sDomainPackage.clear();
        f.sDomainCode.clear();
        f.nDomainIndex = 0;
    });
    c().setValue("chkNoControl", 0);
    c().setText("txtDomainPackage", "tc");
    chooseDomain("text");  // the first domain of the field ticks the links
    EXPECT_EQ(text("txtDispHeight"), "5");
    EXPECT_EQ(text("txtMaxDispLen"), "50");  // the multi-line domain's own display length
    EXPECT_TRUE(ticked("chkLinkLabLenToDispLen"));
    chooseDomain("amnt");
    EXPECT_TRUE(ticked("chkLinkMaxDisplLenToDomain"));
    EXPECT_TRUE(ticked("chkLinkDisplFormatToDomain"));
    EXPECT_TRUE(ticked("chkLinkMaxInpLenToDomain"));
    EXPECT_EQ(text("txtMaxDispLen"), "9");
    EXPECT_EQ(text("txtMaxInpLen"), "2");
    EXPECT_EQ(text("txtDisplayFormat"), "ZZZ,ZZZ,ZZ9.99");
    chooseDomain("props");  // data type 8 brings nothing and is refused
    EXPECT_EQ(shown, QStringList{"2/28 Set"});
    EXPECT_EQ(c().activeControl(), "txtDomainCode");
}

TEST_F(PropRules, LabelOnlyAndBack) {
    showWith("dsca");
    ASSERT_EQ(c().itemCount("cboLabelPosition"), 3);
    c().setValue("chkNoControl", 1);
    EXPECT_EQ(text("txtDomainCode"), "");
    EXPECT_EQ(gaFields[1].nDomainIndex, 0);
    EXPECT_EQ(c().itemCount("cboLabelPosition"), 2);
    EXPECT_FALSE(enabled("txtLabelLengthMO"));
    EXPECT_EQ(props().mlControlType(), 5);
    c().setValue("chkNoControl", 0);
    ASSERT_EQ(c().itemCount("cboLabelPosition"), 3);
    EXPECT_EQ(c()["cboLabelPosition"].items[2].data, gaLabelPositions[3].lValue);
    EXPECT_TRUE(enabled("txtLabelHeightMO"));
    EXPECT_EQ(props().mlControlType(), 0);
    // The emptied domain boxes name no domain: none is added to be looked up.
    for (int i = 1; i <= giNrOfDomains; ++i)
        EXPECT_FALSE(gaDomains[size_t(i)].sDomain.trimmed().isEmpty()) << i;
    c().setText("txtDomainPackage", "tc");
    props().mEnableFields(true);
    for (int i = 1; i <= giNrOfDomains; ++i) EXPECT_NE(gaDomains[size_t(i)].sDomain, "tc") << i;
    props().cmdCancel_Click();
    // On a form with one view the multi-occurrence inputs stay off.
    giFormType = 2;
    showWith("dsca");
    c().setValue("chkNoControl", 1);
    c().setValue("chkNoControl", 0);
    EXPECT_FALSE(enabled("txtLabelHeightMO"));
}

TEST_F(PropRules, DisplayTypesTakeNoInput) {
    showWith("dsca");
    for (const auto& [type, input] :
         {std::pair{"display", false}, {"display.alone", false}, {"input", true}}) {
        SCOPED_TRACE(type);
        c().setListIndex("cboFieldType", c().itemCount("cboFieldType") - 1);
        c().setText("cboFieldType", gaFieldTypes[size_t(gCALV_lCodeOfName(gaFieldTypes, type))].sDescription);
        EXPECT_EQ(enabled("txtMessage"), input);
        EXPECT_EQ(enabled("chkDefault"), input);
        EXPECT_EQ(enabled("txtMinInpLength"), input);
    }
}

TEST_F(PropRules, ConstantListsAndTheDefaultOfAnEnumeration) {
    showWith("stat", [](FieldDefinition& f) { f.lControl = 2; });
    // Ticking the default proposes constant 1.
    c().setValue("chkDefault", 1);
    EXPECT_EQ(text("cboDefaultValue"), "Open");
    EXPECT_EQ(text("txtDefaultValue"), "tcstat.open");
    // Typing into the combo puts exactly that text into the default.
    c().setText("cboDefaultValue", "anything");
    EXPECT_EQ(text("txtDefaultValue"), "anything");
    c().setValue("chkDefault", 0);
    EXPECT_EQ(c().itemCount("cboDefaultValue"), 0);
    EXPECT_EQ(text("txtDefaultValue"), "");
    // Constants without description are not offered; an empty list selects nothing.
    DomainDefinition& d = gaDomains[size_t(gaFields[1].nDomainIndex)];
    d.asConstantDesc[2].clear();
    props().mFillYesValue(gaFields[1].nDomainIndex);
    EXPECT_EQ(c().itemCount("cboYesValue"), 2);
    EXPECT_EQ(c()["cboYesValue"].items[1].data, 3);
    EXPECT_EQ(props().msSetEnum("cboYesValue", 9), "Open");
    c().clearItems("cboYesValue");
    EXPECT_EQ(props().msSetEnum("cboYesValue", 1), "");
    EXPECT_EQ(c().listIndex("cboYesValue"), -1);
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
        c().setText("txtMaxDispLen", row.disp);
        c().setText("txtMaxInpLen", row.inp);
        c().setCaption("chkLinkDisplFormatToDomain", "");
        c().setText("txtDisplayFormat", row.format);
        c().setValue("chkLinkDisplFormatToDomain", row.formatLinked ? 1 : 0);
        c().setText("txtDisplayFormat", row.format);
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
    EXPECT_TRUE(enabled("txtMaxDispLen"));
    c().setValue("chkLinkMaxDisplLenToDomain", 1);
    EXPECT_EQ(text("txtMaxDispLen"), "30");
    EXPECT_FALSE(enabled("txtMaxDispLen"));
    c().setValue("chkLinkMaxDisplLenToDomain", 0);
    EXPECT_EQ(text("txtMaxDispLen"), "30");
    EXPECT_TRUE(enabled("txtMaxDispLen"));
    // The multi-occurrence label link follows the field length and locks the box.
    c().setValue("chkLinkLabLenToDispLen", 0);
    c().setValue("chkLinkLabLenToDispLen", 1);
    EXPECT_EQ(text("txtLabelLengthMO"), "30");
    EXPECT_FALSE(enabled("txtLabelLengthMO"));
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
    c().setText("txtFieldName", "tcdem001.item");
    EXPECT_FALSE(props().msGetRefTable(package, module, table));
}

}  // namespace
}  // namespace propstest
