// The label look-ups by code and by description, the creation of a missing label on the server, the
// label input checks and a typed table field loaded into the window.
#include "properties/PropertyControlIds.h"
#include "properties_fixture.h"

namespace propstest {
namespace {

constexpr int kYes = 6, kNo = 7;

class PropLabels : public PropertiesTest {
  protected:
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1);
        field(1, "g_1");
        picture(2, "g_1");
        loadDomains();
        settle({"f_1", "p_2", "g_1"});
        gaFields[1].iMaxDispLen = 12;
        gaFields[1].bLinkMaxDisplLenToDomain = false;
    }
    qsizetype labelRows(const QString& code) const {
        return db.rows("SELECT 1 FROM qxlmd140 WHERE clab = '" + code + "'").size();
    }
    void leaveLabelCode(const QString& code) {
        type(ctl::txtLabelCode, code);
        leaveTo(ctl::txtLabelHeightSO);
    }
};

TEST_F(PropLabels, FieldLabelFoundAndNotFound) {
    open("f_1");
    props().onTabChosen(2);
    c().setText(ctl::txtLabelLengthSO, "0");
    c().setText(ctl::txtLabelLengthMO, "0");
    c().setValue(ctl::chkLinkLabLenToDispLen, 0);
    leaveLabelCode("tcdem001.dsca");
    // A new code with SO length 0 takes 20, and the MO length 0 links it to the field, whose
    // length 12 the label's 10 long variant answers.
    EXPECT_EQ(text(ctl::txtLabelLengthSO), "20");
    EXPECT_TRUE(ticked(ctl::chkLinkLabLenToDispLen));
    EXPECT_EQ(text(ctl::lblLabelDescSOText), "Description");
    EXPECT_EQ(text(ctl::lblLabelDescMOText), "Descr.");
    EXPECT_EQ(shown, QStringList{});
    EXPECT_EQ(c().activeControl(), ctl::txtLabelHeightSO);
    shown.clear();
    // Not found, no search text: the message names the single-occurrence label, the code goes back.
    leaveLabelCode("no.such.label");
    EXPECT_EQ(shown, QStringList{"3/10 Single Occurrence"});
    EXPECT_EQ(text(ctl::txtLabelCode), "tcdem001.dsca");
    EXPECT_EQ(c().activeControl(), ctl::txtLabelCode);
    // Emptied: the label controls are emptied and the check accepts.
    props().mbSkipValidation = false;
    leaveLabelCode("");
    EXPECT_EQ(text(ctl::lblLabelDescSOText), "");
    EXPECT_EQ(text(ctl::txtLabelLengthSO), "0");
    EXPECT_EQ(c().activeControl(), ctl::txtLabelHeightSO);
}

TEST_F(PropLabels, AMissingLabelIsCreatedOnRequestAndCommitted) {
    open("f_1");
    props().onTabChosen(2);
    c().setText(ctl::txtLabelCode, "tc.new.label");
    c().setText(ctl::txtLabelLengthSO, "20");
    c().setText(ctl::txtLabelSearchString, "Brand new text");
    answers = {kNo};
    recorded.clearCalls();
    EXPECT_EQ(props().mlGetLabelData(true), 0);
    EXPECT_EQ(text(ctl::txtLabelSearchString), "");  // No empties the search text
    c().setText(ctl::txtLabelCode, "tc.new.label");
    c().setText(ctl::txtLabelSearchString, "Brand new text");
    answers = {kYes};
    EXPECT_EQ(props().mlGetLabelData(true) & LabelLookup::SingleOcc, LabelLookup::SingleOcc);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), "0/9 tc.new.label Brand new text");
    EXPECT_EQ(text(ctl::lblLabelDescSOText), "Brand new text");
    EXPECT_EQ(text(ctl::txtLabelLengthSO), "14");  // the size the server computes for the text
    EXPECT_EQ(text(ctl::txtLabelSearchString), "Brand new text");  // Yes keeps it
    EXPECT_EQ(labelRows("tc.new.label"), 1);  // committed: outside the editor's transaction
    QStringList order;
    for (const QString& call : recorded.calls)
        for (const char* name : {"qxscm.dll.comm.get.orig.vrc(", "comp.label.dims(", "comp.seak(",
                                 "insert.qxlmd140(", "execute.hulm.set("})
            if (call.startsWith(QLatin1String(name))) order << QString(name).chopped(1);
    EXPECT_EQ(order, (QStringList{"qxscm.dll.comm.get.orig.vrc", "comp.label.dims", "comp.seak",
                                  "insert.qxlmd140", "execute.hulm.set"}));
    // The label goes to the package version the form's package derives from.
    EXPECT_TRUE(
        callsOf("insert.qxlmd140")
            .value(0)
            .contains(R"("2","tc","tc.new.label",14,1,"6.1 ","a ","std ","Brand new text","BRANDNEWTE")"))
        << callsOf("insert.qxlmd140").value(0).toStdString();
}

TEST_F(PropLabels, ALabelWhoseCommitFailsIsNotKept) {
    open("f_1");
    props().onTabChosen(2);
    control(devserver::control::addFault("execute.hulm.set", 1, devserver::FaultKind::ReturnValue, "1"));
    c().setText(ctl::txtLabelSearchString, "Another text");
    answers = {kYes};
    dialogs().expectBoxContaining("HUlm error occurred : 1", platform::Ok);
    type(ctl::txtLabelCode, "tc.other.label");
    leaveTo(ctl::txtLabelHeightSO);
    EXPECT_EQ(text(ctl::txtLabelCode), "");  // the look-up reports it not found: the old code comes back
    EXPECT_EQ(c().activeControl(), ctl::txtLabelCode);
}

TEST_F(PropLabels, MultiOccurrenceLabel) {
    open("f_1");
    props().onTabChosen(2);
    c().setText(ctl::txtLabelCode, "tcdem001.dsca");
    c().setText(ctl::txtLabelLengthSO, "20");
    c().setText(ctl::txtLabelHeightSO, "1");
    c().setValue(ctl::chkLinkLabLenToDispLen, 0);
    // Sizes that differ: the MO label is looked up at the field's length.
    c().setText(ctl::txtLabelLengthMO, "5");
    c().setText(ctl::txtLabelHeightMO, "1");
    recorded.clearCalls();
    // MO 5 widens to the field's 12, which the label's 10 long variant answers.
    EXPECT_EQ(props().mlGetLabelData(false), LabelLookup::MultiOcc);
    EXPECT_EQ(text(ctl::lblLabelDescMOText), "Descr.");
    EXPECT_TRUE(callsOf("get.label").value(0).contains(R"(",12,1,1,0,1))"))
        << callsOf("get.label").value(0).toStdString();
    // A label the server has no variant of is told missing.
    c().setText(ctl::txtLabelCode, "no.such.label");
    EXPECT_EQ(props().mlGetLabelData(false), 0);
    EXPECT_EQ(shown.value(shown.size() - 1), "3/10 Multi Occurrence");
    EXPECT_EQ(text(ctl::lblLabelDescMOText), "");
    c().setText(ctl::txtLabelCode, "tcdem001.dsca");
    c().setText(ctl::txtLabelLengthMO, "30");
    EXPECT_EQ(props().mlGetLabelData(false), LabelLookup::MultiOcc);
    EXPECT_EQ(text(ctl::lblLabelDescMOText), "Description");
    // An MO length of 0, unlinked, counts as found without a call.
    c().setText(ctl::txtLabelLengthMO, "0");
    recorded.clearCalls();
    EXPECT_EQ(props().mlGetLabelData(false), LabelLookup::MultiOcc);
    EXPECT_EQ(callsOf("get.label").size(), 0);
    EXPECT_EQ(text(ctl::lblLabelDescMOText), "");
    // Equal sizes copy the SO description; so does a field without domain package.
    c().setCaption(ctl::lblLabelDescSOText, "Same");
    c().setText(ctl::txtLabelLengthMO, "20");
    EXPECT_EQ(props().mlGetLabelData(false), 0);
    EXPECT_EQ(text(ctl::lblLabelDescMOText), "Same");
}

TEST_F(PropLabels, SearchByDescription) {
    open("f_1");
    props().onTabChosen(2);
    type(ctl::txtLabelSearchString, "description");
    leaveTo(ctl::cmdLabelSearch);
    props().onButton(ctl::cmdLabelSearch);
    EXPECT_EQ(text(ctl::txtLabelCode), "tcdem001.dsca");
    EXPECT_EQ(text(ctl::txtLabelSearchString), "");
    EXPECT_EQ(text(ctl::lblLabelDescSOText), "Description");  // the first size found
    EXPECT_EQ(text(ctl::txtLabelLengthSO), "20");
    EXPECT_EQ(text(ctl::txtLabelHeightSO), "1");
    // The MO label follows at the field's length 12, which the label's 10 long variant answers.
    EXPECT_EQ(text(ctl::lblLabelDescMOText), "Descr.");
    EXPECT_EQ(shown, QStringList{});
    // Not found: told, the text stays, the focus goes to the code box.
    type(ctl::txtLabelSearchString, "nothing like it");
    leaveTo(ctl::cmdLabelSearch);
    props().onButton(ctl::cmdLabelSearch);
    EXPECT_EQ(shown, QStringList{"2/26 nothing like it"});
    EXPECT_EQ(text(ctl::txtLabelSearchString), "nothing like it");
    EXPECT_EQ(c().activeControl(), ctl::txtLabelCode);
}

TEST_F(PropLabels, GroupLabelsTakeTheFrameFromTheFifthArgumentAndTheTabFromTheSixth) {
    db.exec(
        "INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, \"desc\", seak) VALUES "
        "('2', 'tc', 'tc.grp.test', 1, 30, '7.0', 'b', 'dev', 'Tab text', 'TAB'), "
        "('2', 'tc', 'tc.grp.test', 1, 60, '7.0', 'b', 'dev', 'The frame text', 'FRAME')");
    open("g_1");
    type(ctl::txtGroupLabelCode, "tc.grp.test");
    leaveTo(ctl::chkGrpBeside);
    EXPECT_EQ(text(ctl::lblGroupFrameDescText), "The frame text");
    EXPECT_EQ(text(ctl::lblGroupTabDescText), "Tab text");
    // Not found without a search text: the code itself is told.
    type(ctl::txtGroupLabelCode, "no.such.group");
    leaveTo(ctl::chkGrpBeside);
    EXPECT_EQ(shown, QStringList{"3/1 no.such.group"});
    EXPECT_EQ(text(ctl::txtGroupLabelCode), "tc.grp.test");
}

TEST_F(PropLabels, PictureLabel) {
    open("p_2");
    type(ctl::txtLabelCodePict, "tcdem001.dsca");
    c().setText(ctl::txtLabelLenPict, "0");
    leaveTo(ctl::chkSingleOccPict);
    EXPECT_EQ(text(ctl::txtLabelLenPict), "20");
    EXPECT_EQ(text(ctl::lblLabelDescTextPict), "Description");
    recorded.clearCalls();
    EXPECT_EQ(props().mlGetPictLabelData(), 0);  // the code just accepted: nothing is asked
    EXPECT_EQ(callsOf("get.label").size(), 0);
    type(ctl::txtLabelCodePict, "no.such.label");
    leaveTo(ctl::chkSingleOccPict);
    EXPECT_EQ(shown, QStringList{"3/1 no.such.label"});
    EXPECT_EQ(text(ctl::txtLabelCodePict), "tcdem001.dsca");
    // Without a code the size boxes read 0 and 1.
    props().mbSkipValidation = false;
    c().setText(ctl::txtLabelCodePict, "");
    msPrevPictLabelCode = "";
    type(ctl::txtLabelLenPict, "7");
    leaveTo(ctl::chkSingleOccPict);
    EXPECT_EQ(text(ctl::txtLabelLenPict), "0");
    type(ctl::txtLabelHghtPict, "2");
    leaveTo(ctl::chkSingleOccPict);
    EXPECT_EQ(text(ctl::txtLabelHghtPict), "1");
}

TEST_F(PropLabels, SizeChecksRefreshTheDescriptionAndNeverRefuse) {
    gaFields[1].sLabelCode = "tcdem001.dsca";
    gaFields[1].iLabelLengthSO = 20;
    gaFields[1].iLabelLengthMO = 20;
    open("f_1");
    props().onTabChosen(2);
    c().setValue(ctl::chkLinkLabLenToDispLen, 0);
    type(ctl::txtLabelLengthSO, "30");
    leaveTo(ctl::txtLabelHeightSO);
    EXPECT_EQ(text(ctl::lblLabelDescSOText), "Description");
    // A one-line MO label shorter than the field takes the field's length.
    type(ctl::txtLabelLengthMO, "5");
    leaveTo(ctl::txtLabelHeightSO);
    EXPECT_EQ(text(ctl::txtLabelLengthMO), "12");
    // Several lines keep the typed length; the height does not rewrite the length.
    c().setText(ctl::txtLabelHeightMO, "2");
    type(ctl::txtLabelLengthMO, "5");
    leaveTo(ctl::txtLabelHeightSO);
    EXPECT_EQ(text(ctl::txtLabelLengthMO), "5");
    type(ctl::txtLabelHeightMO, "1");
    leaveTo(ctl::txtLabelHeightSO);
    EXPECT_EQ(text(ctl::txtLabelLengthMO), "5");
    // Length "0": no MO text, no call.
    recorded.clearCalls();
    type(ctl::txtLabelLengthMO, "0");
    leaveTo(ctl::txtLabelHeightSO);
    EXPECT_EQ(text(ctl::lblLabelDescMOText), "");
    EXPECT_EQ(callsOf("get.label").size(), 0);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PropLabels, LabelAboveAFieldWithAControlIsToldAndKept) {
    open("f_1");
    props().onTabChosen(2);
    c().moveFocus(ctl::cboLabelPosition);
    c().setListIndex(ctl::cboLabelPosition, 1);  // above
    leaveTo(ctl::txtLabelCode);
    EXPECT_EQ(shown, QStringList{"3/18 Above the field"});
    EXPECT_EQ(props().miGetItemData(ctl::cboLabelPosition), 2);
    EXPECT_EQ(c().activeControl(), ctl::txtLabelCode);
    c().setValue(ctl::chkNoControl, 1);
    shown.clear();
    c().setListIndex(ctl::cboLabelPosition, 1);
    c().moveFocus(ctl::cboLabelPosition);
    leaveTo(ctl::txtLabelCode);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PropLabels, TableFieldsTypedIntoTheName) {
    open("f_1");
    const struct {
        const char* name;
        bool loaded;
        const char* domain;
        bool mandatory;
        const char* tableDefault;
    } rows[] = {
        {"tcdem001.stat", true, "stat", true, "Open"},  // the enumeration default by its description
        {"tcdem001.qty", true, "qty", false, "1"},
        {"tcdem001.oldc", false, "", false, ""},  // an inactive field is refused
        {"tcdem009.none", false, "", false, ""},  // no such table
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        props().mbCurrentIsTableField = false;
        c().setCaption(ctl::lblTableDefaultVal, "");
        EXPECT_EQ(props().mbGetTableFieldData(row.name), row.loaded);
        EXPECT_EQ(props().mbCurrentIsTableField, row.loaded);
        if (!row.loaded) continue;
        EXPECT_EQ(text(ctl::txtDomainCode), row.domain);
        EXPECT_EQ(ticked(ctl::chkMandatoryInput), row.mandatory);
        EXPECT_EQ(enabled(ctl::chkMandatoryInput), !row.mandatory);
        EXPECT_EQ(text(ctl::lblTableDefaultVal), row.tableDefault);
        EXPECT_EQ(text(ctl::txtLabelCode), row.name);
        EXPECT_EQ(props().msNewNodeType, "tablefield");
    }
}

}  // namespace
}  // namespace propstest
