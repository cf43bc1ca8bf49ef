// The zoom buttons through the stand-in server's sessions, answered from a script: a pick, a blank
// pick, a cancel and an error; the zoom-kind list, the icon chooser and the documentation text.
#include "properties/PropertyControlIds.h"
#include "properties_fixture.h"

namespace propstest {
namespace {

using devserver::SessionAnswerKind;

class PropZoom : public PropertiesTest {
  protected:
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1);
        field(1, "g_1");
        field(2, "f_1", "stat");
        picture(3, "g_1");
        loadDomains();
        settle({"f_1", "f_2", "p_3"});
    }
    void answer(const char* session, SessionAnswerKind kind, const QString& value = {}) {
        control(devserver::control::pushSession(session, kind, value));
    }
    // The record a session hands back: its columns at their widths, in the order asked.
    static QString columns(std::initializer_list<std::pair<const char*, int>> values) {
        QString record;
        for (const auto& [value, width] : values) record += QString(value).leftJustified(width, ' ');
        return record;
    }
};

TEST_F(PropZoom, DomainZoom) {
    open("f_1");
    props().onButton(ctl::cmdDomainZoom);  // nothing scripted: the session answers as cancelled
    EXPECT_EQ(text(ctl::txtDomainCode), "dsca");
    EXPECT_EQ(c().activeControl(), ctl::txtDomainCode);
    const QStringList calls = callsOf("start.zarn.session");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(
        R"(start.zarn.session("qxlmd4500m000","qxlmd400","tcdsca        ",0,"cpac ,cdom",")"))
        << calls[0].toStdString();
    // The pair already shown: no check.
    recorded.clearCalls();
    answer("qxlmd4500m000", SessionAnswerKind::Record, columns({{"tc", 2}, {"dsca", 12}}));
    props().onButton(ctl::cmdDomainZoom);
    EXPECT_EQ(callsOf("get.domain.vrc").size(), 0);
    // A blank pick leaves the boxes.
    answer("qxlmd4500m000", SessionAnswerKind::Blank);
    props().onButton(ctl::cmdDomainZoom);
    EXPECT_EQ(text(ctl::txtDomainPackage) + text(ctl::txtDomainCode), "tcdsca");
    // A new domain is checked and applied to the window.
    answer("qxlmd4500m000", SessionAnswerKind::Record, columns({{"tc", 2}, {"amnt", 12}}));
    props().onButton(ctl::cmdDomainZoom);
    EXPECT_EQ(text(ctl::txtDomainCode), "amnt");
    EXPECT_EQ(callsOf("get.domain.vrc").size(), 1);
    EXPECT_EQ(text(ctl::fraMaxDispLen), "Digits before Separator");
    EXPECT_EQ(gaDomains[size_t(gaFields[1].nDomainIndex)].sDomain, "tcamnt");
    // A session error is told by the server-call layer and changes nothing.
    answer("qxlmd4500m000", SessionAnswerKind::Error, "8");
    props().onButton(ctl::cmdDomainZoom);
    EXPECT_EQ(text(ctl::txtDomainCode), "amnt");
    EXPECT_EQ(shown.filter("3/3").size(), 1);
    // Cancel restores the domain index the field was shown with.
    props().cmdCancel_Click();
    EXPECT_EQ(gaDomains[size_t(gaFields[1].nDomainIndex)].sDomain, "tcdsca");
    // While the field is label-only the button does nothing.
    open("f_1");
    c().setValue(ctl::chkNoControl, 1);
    recorded.clearCalls();
    props().onButton(ctl::cmdDomainZoom);
    EXPECT_EQ(callsOf("start.zarn.session").size(), 0);
}

TEST_F(PropZoom, LabelZoomTakesTheSizes) {
    gaFields[1].iMaxDispLen = 12;
    gaFields[1].bLinkMaxDisplLenToDomain = false;
    open("f_1");
    props().onTabChosen(2);
    const QString label = columns({{"tcdem001.dsca", 17}, {"10", 3}, {"1", 2}});
    answer("qxlmd1140m000", SessionAnswerKind::Record, label);
    c().setValue(ctl::chkLinkLabLenToDispLen, 0);
    props().onButton(ctl::cmdLabelsZoom);
    EXPECT_EQ(text(ctl::txtLabelCode), "tcdem001.dsca");
    EXPECT_EQ(text(ctl::txtLabelLengthSO), "10");
    EXPECT_EQ(text(ctl::txtLabelLengthMO), "10");  // unlinked: the SO length
    EXPECT_EQ(text(ctl::lblLabelDescSOText), "Descr.");
    // Linked: the MO length is the field's length.
    c().setValue(ctl::chkLinkLabLenToDispLen, 1);
    answer("qxlmd1140m000", SessionAnswerKind::Record, columns({{"tcdem001.item", 17}, {"20", 3}, {"1", 2}}));
    props().onButton(ctl::cmdLabelsZoom);
    EXPECT_EQ(text(ctl::txtLabelLengthMO), "12");
    // A code its check refuses: the sizes and descriptions come back, the check puts the code back.
    answer("qxlmd1140m000", SessionAnswerKind::Record, columns({{"no.such.label", 17}, {"30", 3}, {"1", 2}}));
    shown.clear();
    props().onButton(ctl::cmdLabelsZoom);
    EXPECT_EQ(shown, QStringList{"3/10 Single Occurrence"}) << shown.join("|").toStdString();
    EXPECT_EQ(text(ctl::txtLabelCode), "tcdem001.item");
    EXPECT_EQ(text(ctl::txtLabelLengthSO), "20");
    EXPECT_EQ(c().activeControl(), ctl::txtLabelCode);
}

TEST_F(PropZoom, LabelZoomsOnlyLookInReadOnlyMode) {
    gsAccessMode = "r";
    open("f_1");
    c().placeFocus(ctl::cmdOk);
    answer("qxlmd1140m000", SessionAnswerKind::Record, columns({{"tcdem001.item", 17}, {"20", 3}, {"1", 2}}));
    props().onButton(ctl::cmdLabelsZoom);
    EXPECT_EQ(callsOf("start.zarn.session").size(), 1);
    EXPECT_EQ(text(ctl::txtLabelCode), "");
    EXPECT_EQ(c().activeControl(), ctl::cmdOk);
}

TEST_F(PropZoom, PictureLabelZoomWithAnEmptyPick) {
    gaFields[3].sLabelCode = "tcdem.pict";
    open("p_3");
    answer("qxlmd1140m000", SessionAnswerKind::Blank);
    props().onButton(ctl::cmdLabelsZoomPict);
    EXPECT_EQ(text(ctl::txtLabelCodePict), "tcdem.pict");
    EXPECT_EQ(text(ctl::txtLabelLenPict), "0");  // the blank columns read as 0
    EXPECT_EQ(text(ctl::txtLabelHghtPict), "0");
    EXPECT_EQ(c().activeControl(), ctl::txtLabelCodePict);
}

TEST_F(PropZoom, ZoomKindListAndTargets) {
    open("f_1");
    props().onTabChosen(6);
    c().setListIndex(ctl::cboFieldZoom, 1);  // the kind "session"
    EXPECT_TRUE(enabled(ctl::cmdZoomSessionTable));
    // A session whose main table is blank: the return field and its button go off.
    answer("qxlmd2500m000", SessionAnswerKind::Record,
           columns({{"tc", 2}, {"dem", 3}, {"1400m000", 8}, {"", 2}, {"", 3}, {"", 3}}));
    props().onButton(ctl::cmdZoomFieldZoom);
    EXPECT_EQ(text(ctl::txtFieldZoomTo), "tcdem1400m000");
    EXPECT_FALSE(enabled(ctl::txtZoomReturnField));
    EXPECT_FALSE(enabled(ctl::cmdZoomSessionTable));
    EXPECT_EQ(msZoomSessionTable, "");
    // One with a main table.
    answer("qxlmd2500m000", SessionAnswerKind::Record,
           columns({{"tc", 2}, {"dem", 3}, {"2100m000", 8}, {"tc", 2}, {"dem", 3}, {"002", 3}}));
    props().onButton(ctl::cmdZoomFieldZoom);
    EXPECT_EQ(msZoomSessionTable, "tcdem002");
    EXPECT_TRUE(enabled(ctl::cmdZoomSessionTable));
    // The return field zoom opens on that table.
    recorded.clearCalls();
    answer("qxlmd4522m000", SessionAnswerKind::Record,
           columns({{"tc", 2}, {"dem", 3}, {"002", 3}, {"desc", 8}}));
    props().onButton(ctl::cmdZoomSessionTable);
    EXPECT_EQ(text(ctl::txtZoomReturnField), "tcdem002.desc");
    EXPECT_TRUE(
        callsOf("start.zarn.session").value(0).contains(R"("qxlmd422","tcdem0027.0 b dev         ")"));
    // Choosing the kind shown clears nothing; another kind clears the targets.
    c().setListIndex(ctl::cboFieldZoom, 0);
    c().setListIndex(ctl::cboFieldZoom, 1);
    EXPECT_EQ(text(ctl::txtFieldZoomTo), "");
    EXPECT_EQ(text(ctl::txtZoomReturnField), "");
    c().setListIndex(ctl::cboFieldZoom, 0);  // none
    for (const props::ControlId& name :
         {ctl::txtFieldZoomTo, ctl::cmdZoomFieldZoom, ctl::txtZoomReturnField, ctl::cmdZoomSessionTable})
        EXPECT_FALSE(enabled(name)) << name;
    recorded.clearCalls();
    props().onButton(ctl::cmdZoomFieldZoom);
    EXPECT_EQ(callsOf("start.zarn.session").size(), 0);
}

TEST_F(PropZoom, FieldNameZoomOnAFormWithoutMainTable) {
    open("f_1");
    gsTableName.clear();
    props().onButton(ctl::cmdFieldNameZoom);
    EXPECT_EQ(callsOf("start.zarn.session").size(), 0);
    gsTableName = "tcdem001";
    answer("qxlmd4529m000", SessionAnswerKind::Record, columns({{"tc", 2}, {"dem", 3}, {"001", 3}, {"", 8}}));
    props().onButton(ctl::cmdFieldNameZoom);
    EXPECT_EQ(text(ctl::txtFieldName), "fld1");  // a pick without field name keeps the text
    answer("qxlmd4529m000", SessionAnswerKind::Record,
           columns({{"tc", 2}, {"dem", 3}, {"001", 3}, {"qty", 8}}));
    props().onButton(ctl::cmdFieldNameZoom);
    EXPECT_EQ(text(ctl::txtFieldName), "tcdem001.qty");
    EXPECT_EQ(c().activeControl(), ctl::txtFieldName);
}

TEST_F(PropZoom, IconChooser) {
    gaFields[3].sIconName = "demo.logo";
    open("p_3");
    answer("select.icon", SessionAnswerKind::Record, "demo.warn");
    props().onButton(ctl::cmdIconZoom);
    EXPECT_EQ(text(ctl::txtIcon), "demo.warn");
    EXPECT_TRUE(c()[ctl::imgIcon].picture.endsWith("demo.warn.bmp"));
    answer("select.icon", SessionAnswerKind::Cancel);
    props().onButton(ctl::cmdIconZoom);
    EXPECT_EQ(text(ctl::txtIcon), "demo.warn");
    const bool stretched = c()[ctl::imgIcon].stretch;
    props().onButton(ctl::imgIcon);
    EXPECT_NE(c()[ctl::imgIcon].stretch, stretched);
}

TEST_F(PropZoom, DocumentationIsAskedForTheNameItWasWrittenFor) {
    for (int id : {1, 2}) {
        gaFields[size_t(id)].sFieldName = "tcdem001.item";
        gaFields[size_t(id)].bDocuChecked = false;
    }
    open("f_1");
    c().setText(ctl::txtFieldName, "typed.but.not.applied");
    answer("write.tech.doc", SessionAnswerKind::Record, "A text.");
    props().onButton(ctl::cmdDocuText);
    ASSERT_EQ(callsOf("check.tech.doc.exists").size(), 1);
    EXPECT_TRUE(callsOf("check.tech.doc.exists")[0].contains("tcdem001.item"));
    EXPECT_TRUE(ticked(ctl::chkDocu));
    EXPECT_TRUE(gaFields[2].bDocuChecked && gaFields[2].bDocuAvailable);
    props().cmdCancel_Click();
    gsAccessMode = "r";
    recorded.clearCalls();
    open("f_1");
    props().onButton(ctl::cmdDocuText);
    EXPECT_EQ(callsOf("read.tech.doc").size(), 1);
    EXPECT_EQ(callsOf("write.tech.doc").size(), 0);
}

}  // namespace
}  // namespace propstest
