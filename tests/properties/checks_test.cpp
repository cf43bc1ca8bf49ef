// The checks of the property window's inputs against the demo server: the levels and the dispatch,
// the shared tests, the field-identity, domain, length, format, message, icon, reference, zoom and
// default checks, and the whole-window checks before OK.
#include "properties/PropertyControlIds.h"
#include "properties_fixture.h"

namespace propstest {
namespace {

class PropChecks : public PropertiesTest {
  protected:
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1);
        field(1, "g_1");         // a string of 30
        field(2, "g_1", "qty");  // a whole number
        field(3, "g_1", "");     // label only
        picture(4, "g_1");
        loadDomains();
        settle({"f_1", "f_2", "f_3", "p_4"});
    }
    // The control's own check, as Enter or the navigation buttons run it.
    bool check(const props::ControlId& name) { return gVAL_ValidateControl(props(), name, 2, QString()); }
    bool checkWith(const props::ControlId& name, const QString& t) {
        c().setText(name, t);
        return check(name);
    }
};

TEST_F(PropChecks, LevelsAndDispatch) {
    open("f_1");
    c().setText(ctl::txtElement, "");
    // The not-empty test comes first and alone decides.
    EXPECT_FALSE(gVAL_ValidateControl(props(), ctl::txtElement, 3, QString()));
    EXPECT_EQ(shown, QStringList{"2/10"});
    shown.clear();
    EXPECT_FALSE(gVAL_ValidateControl(props(), ctl::txtElement, 2, QString()));
    EXPECT_EQ(shown, QStringList{"2/20"});
    // Blanks count as filled; a control without a check of its own passes.
    c().setText(ctl::txtElement, " ");
    EXPECT_TRUE(gVAL_ValidateControl(props(), ctl::txtElement, 1, QString()));
    EXPECT_TRUE(gVAL_ValidateControl(props(), ctl::cmdOk, 3, QString()));
    // Either domain box runs the one check of both boxes.
    for (const props::ControlId& box : {ctl::txtDomainPackage, ctl::txtDomainCode}) {
        SCOPED_TRACE(box);
        shown.clear();
        c().setText(ctl::txtDomainCode, "nosuch");
        EXPECT_FALSE(check(box));
        EXPECT_EQ(shown, QStringList{"3/6"});
    }
}

TEST_F(PropChecks, SharedTests) {
    EXPECT_TRUE(mVAL_bIsAscii(""));
    EXPECT_TRUE(mVAL_bIsAscii("tcdem001.item ~"));
    EXPECT_FALSE(mVAL_bIsAscii(QString::fromUtf8("item\xc2\x80")));
    EXPECT_FALSE(mVAL_bIsAscii(QString::fromUtf8("\xc3\xa9t\xc3\xa9")));
    const struct {
        const char* text;
        bool form;
        bool exists;
    } rows[] = {
        {"tcdem001.item", true, true},
        {"tcdem001.nope", true, false},
        {"tczzz001.item", true, false},
        {"tcdem00x.item", false, false},
        {"tcdem001item", false, false},
        {"tcdem", false, false},
        {"", false, false},
    };
    open("f_1");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(mVAL_bHasTableFieldForm(row.text), row.form);
        EXPECT_EQ(mVAL_TableFieldExists(row.text), row.exists ? Existence::Exists : Existence::Missing);
    }
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PropChecks, FieldName) {
    open("f_1");
    // Upper case is lowered before the look-up; the table field is loaded into the window.
    recorded.clearCalls();
    EXPECT_TRUE(checkWith(ctl::txtFieldName, "TCDEM001.QTY"));
    EXPECT_EQ(text(ctl::txtFieldName), "tcdem001.qty");
    EXPECT_EQ(text(ctl::txtDomainCode), "qty");
    EXPECT_TRUE(props().mbCurrentIsTableField);
    EXPECT_EQ(text(ctl::lblFieldNameText(4)), "tcdem001.qty");
    EXPECT_TRUE(callsOf("get.tablefield.info").value(0).contains("\"qty     \""));
    // A name of table-field form the server does not know: told, the domain emptied, refused once.
    EXPECT_FALSE(checkWith(ctl::txtFieldName, "tcdem001.nope"));
    EXPECT_EQ(shown, QStringList{"2/27 tcdem001.nope"});
    EXPECT_EQ(text(ctl::txtDomainCode), "");
    EXPECT_FALSE(props().mbCurrentIsTableField);
    EXPECT_TRUE(check(ctl::txtFieldName));
    // A table field of a data type that no form shows: told each time the name changes.
    shown.clear();
    EXPECT_FALSE(checkWith(ctl::txtFieldName, "tcdem001.atch"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("2/28 ")) << shown[0].toStdString();
    // Beyond 7 bits: refused without a message, and still remembered.
    shown.clear();
    EXPECT_FALSE(checkWith(ctl::txtFieldName, QString::fromUtf8("na\xc3\xafve")));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(msPrevFieldName, QString::fromUtf8("na\xc3\xafve"));
}

TEST_F(PropChecks, PictureNameMustNotBeATableField) {
    open("p_4");
    const struct {
        const char* name;
        const char* message;
    } rows[] = {{"tcdem001.item", "2/33 tcdem001.item"}, {"tcdem001.nope", "2/27 tcdem001.nope"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        shown.clear();
        EXPECT_FALSE(checkWith(ctl::txtFieldNamePict, row.name));
        EXPECT_EQ(shown, QStringList{row.message});
        EXPECT_TRUE(check(ctl::txtFieldNamePict));  // the second leave accepts it
    }
    shown.clear();
    EXPECT_TRUE(checkWith(ctl::txtFieldNamePict, "LOGO"));
    EXPECT_EQ(text(ctl::txtFieldNamePict), "logo");
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PropChecks, Element) {
    open("f_1");
    const struct {
        const char* text;
        bool accepted;
    } rows[] = {{"0", false}, {"", false}, {"1", true}, {"999", true}, {"1000", false}, {"-1", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        shown.clear();
        EXPECT_EQ(checkWith(ctl::txtElement, row.text), row.accepted);
        EXPECT_EQ(shown, row.accepted ? QStringList() : QStringList{"2/20"});
    }
}

TEST_F(PropChecks, Domain) {
    open("f_3");  // label only: no domain yet
    for (const props::ControlId& name : {ctl::chkLinkDisplFormatToDomain, ctl::chkLinkMaxDisplLenToDomain,
                                         ctl::chkLinkMaxInpLenToDomain, ctl::chkLinkLabLenToDispLen})
        c().setValue(name, 0);
    // One box filled: accepted without a look-up.
    recorded.clearCalls();
    c().setText(ctl::txtDomainPackage, "tc");
    EXPECT_TRUE(check(ctl::txtDomainPackage));
    EXPECT_TRUE(recorded.calls.isEmpty());
    // Unknown: told, the texts stay, nothing remembered.
    EXPECT_FALSE(checkWith(ctl::txtDomainCode, "nosuch"));
    EXPECT_EQ(shown, QStringList{"3/6"});
    EXPECT_EQ(text(ctl::txtDomainCode), "nosuch");
    EXPECT_EQ(msPrevDomainCode, "");
    // The first domain of a field ticks the link boxes (the domain's rules then settle those of the
    // lengths and the format) and points the field's index at the domain.
    EXPECT_TRUE(checkWith(ctl::txtDomainCode, "qty"));
    EXPECT_TRUE(ticked(ctl::chkLinkLabLenToDispLen));
    EXPECT_TRUE(ticked(ctl::chkLinkMaxDisplLenToDomain));
    EXPECT_EQ(gaDomains[size_t(gaFields[3].nDomainIndex)].sDomain, "tcqty");
    EXPECT_EQ(msPrevDomainCode, "qty");
    // Another domain leaves the label link as it is.
    c().setValue(ctl::chkLinkLabLenToDispLen, 0);
    EXPECT_TRUE(checkWith(ctl::txtDomainCode, "perc"));
    EXPECT_FALSE(ticked(ctl::chkLinkLabLenToDispLen));
    // A domain of a type that no form shows is refused each time the check runs.
    shown.clear();
    EXPECT_FALSE(checkWith(ctl::txtDomainCode, "blob"));
    EXPECT_FALSE(check(ctl::txtDomainCode));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith("2/28 ") && shown[0] == shown[1]) << shown.join('|').toStdString();
}

TEST_F(PropChecks, Lengths) {
    open("f_1");  // a string of 30: the maximum-length link boxes are enabled
    const struct {
        const char* what;
        bool inputLinkEnabled;
        const char* minimum;
        const char* maxInput;
        const char* maxDisplay;
        props::ControlId box;
        const char* message;  // "" when accepted
    } rows[] = {
        {"min above max input", true, "5", "3", "10", ctl::txtMinInpLength, "2/21"},
        {"min above max display", true, "5", "10", "3", ctl::txtMinInpLength, "2/22"},
        {"max input below min", true, "5", "3", "10", ctl::txtMaxInpLen, "2/21"},
        {"max display below min", true, "5", "10", "3", ctl::txtMaxDispLen, "2/22"},
        {"input link disabled", false, "5", "3", "10", ctl::txtMinInpLength, ""},
        {"input link disabled, display", false, "5", "3", "4", ctl::txtMinInpLength, "2/22"},
        {"empty is accepted", true, "", "", "", ctl::txtMaxInpLen, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        shown.clear();
        c().setEnabled(ctl::chkLinkMaxInpLenToDomain, row.inputLinkEnabled);
        c().setEnabled(ctl::chkLinkMaxDisplLenToDomain, true);
        c().setText(ctl::txtMinInpLength, row.minimum);
        c().setText(ctl::txtMaxInpLen, row.maxInput);
        c().setText(ctl::txtMaxDispLen, row.maxDisplay);
        EXPECT_EQ(check(row.box), QString(row.message).isEmpty());
        EXPECT_EQ(shown, QString(row.message).isEmpty() ? QStringList() : QStringList{row.message});
    }
    // Unlinked maximum lengths are held to the domain's; linked ones are left alone.
    c().setEnabled(ctl::chkLinkMaxInpLenToDomain, true);
    c().setText(ctl::txtMinInpLength, "1");
    c().setValue(ctl::chkLinkMaxInpLenToDomain, 0);
    EXPECT_TRUE(checkWith(ctl::txtMaxInpLen, "50"));
    EXPECT_EQ(text(ctl::txtMaxInpLen), "30");
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 0);
    EXPECT_TRUE(checkWith(ctl::txtMaxDispLen, "50"));
    EXPECT_EQ(text(ctl::txtMaxDispLen), "30");
    c().setValue(ctl::chkLinkMaxInpLenToDomain, 1);
    EXPECT_TRUE(checkWith(ctl::txtMaxInpLen, "50"));
    EXPECT_EQ(text(ctl::txtMaxInpLen), "50");
}

TEST_F(PropChecks, DisplayFormat) {
    open("f_2");  // a whole number
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 1);
    EXPECT_TRUE(checkWith(ctl::txtDisplayFormat, "ZZZ9"));
    EXPECT_EQ(text(ctl::txtMaxDispLen), "4");  // the length the format gives
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 0);
    EXPECT_TRUE(checkWith(ctl::txtDisplayFormat, "ZZZZZZ9"));
    EXPECT_EQ(text(ctl::txtMaxDispLen), "4");
    for (const QString& refused : {QString("  "), QString::fromUtf8("Z\xc3\xa9")}) {
        shown.clear();
        EXPECT_FALSE(checkWith(ctl::txtDisplayFormat, refused));
        EXPECT_EQ(shown, QStringList{"3/17"});
    }
    // The server measuring the format as 0: no length, so the call failed and says nothing of the format.
    shown.clear();
    control(devserver::control::addFault("zarn.format", 1, devserver::FaultKind::ReturnValue, "0"));
    dialogs().expectBoxContaining("The server's answer to zarn.format is no answer: it returned 0",
                                  platform::Ok);
    dialogs().expectBoxContaining("The server answered zarn.format with \"0\", which is no length",
                                  platform::Ok);
    EXPECT_FALSE(checkWith(ctl::txtDisplayFormat, "ZZ9"));
    dialogs().verifyAllShown();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(' ').toStdString();
    // A failed call says nothing of the format: the call's own box tells it, with no "invalid format"
    // over it, and an answer that is no length is told as such; what was typed stays, and the next
    // check asks the server again and takes the length.
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 1);
    const QString length = text(ctl::txtMaxDispLen);
    shown.clear();
    control(devserver::control::addFault("zarn.format", 1, devserver::FaultKind::Error, "7"));
    EXPECT_FALSE(checkWith(ctl::txtDisplayFormat, "ZZZZ9"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("3/3 ")) << shown[0].toStdString();
    EXPECT_EQ(text(ctl::txtDisplayFormat), "ZZZZ9");
    EXPECT_EQ(text(ctl::txtMaxDispLen), length);
    shown.clear();
    control(devserver::control::addFault("zarn.format", 1, devserver::FaultKind::ReturnValue, "-1"));
    dialogs().expectBoxContaining("The server's answer to zarn.format is no answer: it returned -1",
                                  platform::Ok);
    dialogs().expectBoxContaining("The server answered zarn.format with \"-1\", which is no length",
                                  platform::Ok);
    EXPECT_FALSE(check(ctl::txtDisplayFormat));
    dialogs().verifyAllShown();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(' ').toStdString();
    EXPECT_EQ(text(ctl::txtDisplayFormat), "ZZZZ9");
    EXPECT_EQ(text(ctl::txtMaxDispLen), length);
    EXPECT_TRUE(check(ctl::txtDisplayFormat));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(' ').toStdString();
    EXPECT_EQ(text(ctl::txtMaxDispLen), "5");
    // A string takes any format, the empty one too.
    open("f_1");
    EXPECT_TRUE(checkWith(ctl::txtDisplayFormat, ""));
}

TEST_F(PropChecks, MessageIconAndDefault) {
    open("f_1");
    EXPECT_TRUE(checkWith(ctl::txtMessage, "dem00001"));
    EXPECT_FALSE(checkWith(ctl::txtMessage, "dem09999"));
    EXPECT_EQ(shown, QStringList{"3/9 dem09999 tc"});
    EXPECT_EQ(text(ctl::txtMessage), "dem00001");
    // A failed look-up is no missing message: the call's own box tells it, and the code typed stays for
    // the next try, which looks it up again.
    shown.clear();
    control(devserver::control::addFault("get.message.vrc", 1, devserver::FaultKind::Error, "7"));
    EXPECT_FALSE(checkWith(ctl::txtMessage, "dem00002"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("3/3 ")) << shown[0].toStdString();
    EXPECT_EQ(text(ctl::txtMessage), "dem00002");
    shown.clear();
    EXPECT_TRUE(check(ctl::txtMessage));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(' ').toStdString();
    EXPECT_EQ(text(ctl::txtMessage), "dem00002");
    shown.clear();
    EXPECT_TRUE(checkWith(ctl::txtIcon, "demo.logo"));
    EXPECT_TRUE(checkWith(ctl::txtIcon, ""));
    EXPECT_FALSE(checkWith(ctl::txtIcon, "demo.none"));
    EXPECT_EQ(shown, QStringList{"2/36 demo.none form_tc"});
    // A default is needed only when the table gives none.
    shown.clear();
    c().setText(ctl::txtDefaultValue, "");
    c().setCaption(ctl::lblTableDefaultVal, "Open");
    EXPECT_TRUE(check(ctl::txtDefaultValue));
    c().setCaption(ctl::lblTableDefaultVal, "");
    EXPECT_FALSE(check(ctl::txtDefaultValue));
    EXPECT_EQ(shown, QStringList{"2/34"});
}

TEST_F(PropChecks, SearchDescriptionNamesAFieldOfTheReferenceTable) {
    db.exec(
        "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, comb, pacd, cdom, repf, dept, "
        "mand, iniv, acti, rfpa, rfmo, rffn, rffd, refm, rfin, rfup, rfde, rfmc, rfmp, clab) VALUES ('tc', "
        "'dem', '002', '7.0', 'b', 'dev', 'cnt', 4, 2, 'tc', 'qty', 2, 1, 2, '', 1, '', '', '', '', '', 2, "
        "'', '', '', '', 'tcdem002.cnt')");
    gaTableFields.assign(1, TableFieldDefinition{});
    TableFieldDefinition grp;
    grp.sFieldName = "grp";
    grp.sRefPackage = "tc";
    grp.sRefModule = "dem";
    grp.sRefTableNumber = "002";
    gaTableFields.push_back(grp);
    giNrOfTableFields = 1;
    host.tableFields = true;
    gaFields[1].sFieldName = "tcdem001.grp";
    gaFields[1].bIsTableField = gaFields[1].bTableRef = true;
    open("f_1");
    const struct {
        const char* text;
        const char* message;  // "" when accepted
    } rows[] = {
        {"", ""},
        {"tcdem002.desc", ""},
        {"tcdem002.mngr", ""},
        {"tcdem002.cnt", "2/38 tcdem002.cnt"},             // not a text
        {"tcdem002.nope", "2/37 tcdem002.nope tcdem002"},  // not of the table
        {"tcdem003.name", "2/37 tcdem003.name tcdem002"},  // another table
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        shown.clear();
        EXPECT_EQ(checkWith(ctl::txtSearchDesc, row.text), QString(row.message).isEmpty());
        EXPECT_EQ(shown, QString(row.message).isEmpty() ? QStringList() : QStringList{row.message});
    }
}

TEST_F(PropChecks, ZoomTargetAndReturnField) {
    open("f_1");
    props().onTabChosen(6);
    c().setListIndex(ctl::cboFieldZoom, 1);  // session
    c().setText(ctl::txtZoomReturnField, "tcdem001.item");
    EXPECT_TRUE(checkWith(ctl::txtFieldZoomTo, "tcdem1100m000"));
    EXPECT_EQ(text(ctl::txtZoomReturnField), "");  // a session that exists empties the return field
    EXPECT_FALSE(checkWith(ctl::txtFieldZoomTo, "tcdem9900m000"));
    EXPECT_EQ(shown, QStringList{"3/13 tcdem9900m000"});
    EXPECT_EQ(text(ctl::txtFieldZoomTo), "tcdem1100m000");
    // The return field must be of the session's main table, which is asked once.
    shown.clear();
    msZoomSessionTable.clear();
    recorded.clearCalls();
    EXPECT_FALSE(checkWith(ctl::txtZoomReturnField, "TCDEM002.DESC"));
    EXPECT_EQ(shown, QStringList{"2/15 tcdem002.desc tcdem001"});
    EXPECT_EQ(text(ctl::txtZoomReturnField), "tcdem002.desc");
    EXPECT_TRUE(checkWith(ctl::txtZoomReturnField, "tcdem001.item"));
    EXPECT_EQ(callsOf("get.session.vrc").size(), 1);
    EXPECT_TRUE(checkWith(ctl::txtZoomReturnField, "notatablefield"));
    // A menu: any return field passes; an unknown menu puts back both boxes and is asked with "1".
    c().setListIndex(ctl::cboFieldZoom, 2);
    shown.clear();
    EXPECT_TRUE(checkWith(ctl::txtZoomReturnField, "tcdem002.desc"));
    c().setText(ctl::txtZoomToParallelMenus, "2");
    EXPECT_TRUE(checkWith(ctl::txtFieldZoomTo, "tcdem2000m000"));
    EXPECT_EQ(msPrevZoomToParallelMenus, "2");
    recorded.clearCalls();
    c().setText(ctl::txtZoomToParallelMenus, "7");
    EXPECT_FALSE(checkWith(ctl::txtFieldZoomTo, "tcdem8000m000"));
    EXPECT_EQ(shown, QStringList{"3/14 tcdem8000m0002"});
    EXPECT_EQ(text(ctl::txtFieldZoomTo), "tcdem2000m000");
    EXPECT_EQ(text(ctl::txtZoomToParallelMenus), "2");
    ASSERT_EQ(callsOf("get.menu.vrc").size(), 1);
    EXPECT_TRUE(callsOf("get.menu.vrc")[0].contains(R"("8000m000","1")"))
        << callsOf("get.menu.vrc")[0].toStdString();
}

TEST_F(PropChecks, WholeFieldWindow) {
    // A field with a control needs a domain: the domain page is shown with the focus in the box.
    open("f_1");
    props().onTabChosen(3);
    c().setText(ctl::txtDomainCode, "");
    EXPECT_FALSE(gVAL_ValidateFieldForm(props()));
    EXPECT_EQ(shown, QStringList{"2/10"});
    EXPECT_EQ(c().selectedTab(), 1);
    EXPECT_EQ(c().activeControl(), ctl::txtDomainCode);
    // A label-only field is not asked for one, nor for lengths.
    open("f_3");
    c().setText(ctl::txtDomainCode, "");
    c().setText(ctl::txtMinInpLength, "");
    EXPECT_TRUE(gVAL_ValidateFieldForm(props()));
    // A linked maximum display length is not looked at.
    open("f_1");
    c().setValue(ctl::chkLinkMaxDisplLenToDomain, 1);
    c().setText(ctl::txtMaxDispLen, "");
    EXPECT_TRUE(gVAL_ValidateFieldForm(props()));
}

TEST_F(PropChecks, OptionSetFieldsNeedADefaultUnlessTheyOnlyDisplay) {
    record(5, "stat");
    host.tree.add(host.tree.find("g_1"), TreeRelation::Child, "f_5", "f_5", "ntfield");
    loadDomains();
    open("f_5");
    c().setText(ctl::txtDefaultValue, "");
    c().setCaption(ctl::lblTableDefaultVal, "");
    ASSERT_TRUE(enabled(ctl::optOptionset));
    c().setValue(ctl::optOptionset, 1);
    const auto pickType = [&](const QString& name) {
        for (int i = 0; i < c().itemCount(ctl::cboFieldType); ++i) {
            c().setListIndex(ctl::cboFieldType, i);
            if (gaFieldTypes[size_t(props().miGetItemData(ctl::cboFieldType))].sName == name) return true;
        }
        return false;
    };
    ASSERT_TRUE(pickType("display"));
    c().setText(ctl::txtDefaultValue, "");
    EXPECT_TRUE(gVAL_ValidateFieldForm(props()));
    ASSERT_TRUE(pickType("input"));
    c().setText(ctl::txtDefaultValue, "");
    shown.clear();
    EXPECT_FALSE(gVAL_ValidateFieldForm(props()));
    EXPECT_EQ(shown, QStringList{"2/34"});
}

}  // namespace
}  // namespace propstest
