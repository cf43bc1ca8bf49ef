// Form generation on the demo forms: the maintenance layout of a two-view form, the selection layouts
// of a one-view form with its dialog, the attachments of a type-4 form, and what is refused.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/mod_Enumerate.h"
#include "editor/frm_Type4.h"
#include "editor/picker_fixture.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace {

class GenerateTest : public PickerWindowTest {
  protected:
    // Runs the command; the dialog, when it comes, is handled by `dialog` while it is open.
    void generate(std::function<void(frm_Type4&)> dialog = {}) {
        bool shown = false;
        if (dialog)
            QTimer::singleShot(0, [&] {
                auto* d = qobject_cast<frm_Type4*>(QApplication::activeModalWidget());
                ASSERT_TRUE(d) << "the dialog is open";
                shown = true;
                dialog(*d);
            });
        window->item("mnuOGenerateForm")->trigger();
        if (dialog) {
            EXPECT_TRUE(shown);
        }
    }
    static void ok(frm_Type4& d, bool separate) {
        d.chkSeperate()->setChecked(separate);
        QTest::mouseClick(d.cmdOk(), Qt::LeftButton);
    }
    DesignNode root() { return design().find("g_0"); }
    // The generated tree as field names below each group.
    QString layout() {
        QStringList groups;
        for (int i = 0; i < design().childCount(root()); ++i) {
            const DesignNode g = design().child(root(), i);
            groups << design().key(g) + "[" + names(g) + "]";
        }
        return groups.join(" ");
    }
    QString labelOf(DesignNode node) { return fieldOf(node).sLabelCode; }
    // Table tcdem007 with fields a, b and c (and those given), its index b, a.
    void addIndexedTable(const QList<TableField>& more = {}, const QStringList& index = {"b", "a"}) {
        QList<TableField> all{{"a", "qty"}, {"b", "dsca"}, {"c", "perc"}};
        all += more;
        addTable("007", all, index);
    }
    void useMainTable(const QString& table) {
        gsTableName = table;
        gsMainTablePackage = table.mid(0, 2);
        gsMainTableModule = table.mid(2, 3);
        gsMainTableNumber = table.mid(5, 3);
        gsMainTableVersion.clear();
    }
};

TEST_F(GenerateTest, NoToTheQuestionKeepsTheDesign) {
    open(kTwoViewForm);
    const QString before = shape(design());
    answer = [](int kind, int) { return kind == 0 ? int(platform::No) : int(platform::Ok); };
    generate();
    EXPECT_EQ(messages, QStringList{"0/8"});
    EXPECT_EQ(shape(design()), before);
    EXPECT_FALSE(gbTableFieldsLoaded) << "nothing was listed";
}

// The main table's listing fails (its fetch answers no count): the box tells it, and the design stays as
// it is rather than being replaced by one made from part of the table. The command, given again once the
// server answers, lists the table and generates.
TEST_F(GenerateTest, AListingThatFailsKeepsTheDesign) {
    open(kTwoViewForm);
    const QString before = shape(design());
    control(devserver::control::addFault("am_query_fetch", 1, devserver::FaultKind::ReturnValue, "x"));
    dialogs().expectBoxContaining("The server's answer to am_query_fetch is no answer: it returned x",
                                  platform::Ok);
    dialogs().expectBoxContaining("could not be listed: the server failed am_query_fetch", platform::Ok);
    generate();
    dialogs().verifyAllShown();
    EXPECT_EQ(messages, QStringList{"0/8"});
    EXPECT_EQ(shape(design()), before);
    EXPECT_FALSE(gbModified);

    generate();
    EXPECT_NE(shape(design()), before);
    EXPECT_EQ(gTableFields()->listedTable(), "tcdem001");
    EXPECT_TRUE(gbModified);
}

TEST_F(GenerateTest, ATwoViewFormGetsItsIndexFieldsRepeatedAndTheOthersBelow) {
    open(kTwoViewForm);
    const int16_t oldFields = giNrOfFields;
    generate();
    EXPECT_EQ(messages, QStringList{"0/8"}) << "asked because the tree had content";
    EXPECT_EQ(
        layout(),
        "g_1[tcdem001.item] "
        "g_2[tcdem001.dsca,tcdem001.grp(tcdem002.desc),tcdem001.wrhs(tcdem003.name),tcdem001.stat,"
        "tcdem001.actv,tcdem001.prio,tcdem001.zone,tcdem001.qty,tcdem001.pric,tcdem001.sale,tcdem001.sale,"
        "tcdem001.sale,tcdem001.sale,tcdem001.sale,tcdem001.sale,tcdem001.sale,tcdem001.sale,tcdem001.sale,"
        "tcdem001.sale,tcdem001.sale,tcdem001.sale,tcdem001.disc,tcdem001.perc,tcdem001.seqn,tcdem001.date,"
        "tcdem001.time,tcdem001.memo,tcdem001.name,tcdem001.stmp,tcdem001.oldc]")
        << "no field of data type 8 or 14, none for the combined ikey";
    const GroupDefinition& g1 = gaGroups[1];
    EXPECT_TRUE(g1.bRepeatingGroup);
    EXPECT_TRUE(g1.sLabelCode.isEmpty());
    EXPECT_EQ(g1.lParentGroup, 1) << "the links are rebuilt";
    EXPECT_FALSE(gaGroups[2].bRepeatingGroup);
    EXPECT_EQ(gaGroups[1].lNextGroup, 3);
    for (size_t g = 3; g < gaGroups.size(); ++g) EXPECT_EQ(gaGroups[g].Grpi, -1) << "group " << g;
    // The old fields are gone: every field in use is one of the generated nodes.
    int inUse = 0;
    for (int f = 1; f <= giNrOfFields; ++f) {
        if (gaFields[size_t(f)].lFieldId <= 0) continue;
        ++inUse;
        EXPECT_TRUE(design().find(gaFields[size_t(f)].sNodeKey)) << "field " << f;
    }
    EXPECT_EQ(inUse, design().count() - 3);
    EXPECT_GE(oldFields, 20);
    // Every form command now belongs to the form itself.
    const int32_t session = gCALV_lCodeOfName(gaCommandTypes, "session");
    ASSERT_GT(gaSpecificCommands.size(), 1u);
    for (size_t c = 1; c < gaSpecificCommands.size(); ++c) {
        EXPECT_EQ(gaSpecificCommands[c].lLinkId, 0);
        EXPECT_EQ(gaSpecificCommands[c].Grpi, 0);
        EXPECT_EQ(gaSpecificCommands[c].nCommandType, session);
    }
    EXPECT_TRUE(gbModified);
    EXPECT_EQ(design().selected(), root());
    EXPECT_EQ(design().dropHighlight(), root());
    // Node texts follow the current view.
    const DesignNode item = design().firstChild(design().child(root(), 0));
    EXPECT_EQ(design().text(item),
              window->msFieldProps(gCALV_lIndexOfKey(design().key(item)), design().key(item)));
}

TEST_F(GenerateTest, TheIndexDecidesTheOrderOfGroupOneAndAFieldOfType8InItIsLeftOut) {
    addIndexedTable({{"x", "props"}}, {"b", "a", "x"});
    open(kTwoViewForm);
    picker();  // listed for tcdem001 first: the generation lists the new table again
    useMainTable("tcdem007");
    generate();
    EXPECT_EQ(layout().toStdString(), "g_1[tcdem007.b,tcdem007.a] g_2[tcdem007.c]");
    EXPECT_EQ(messages, QStringList{"0/8"}) << "the refused field is left out without a message";
    EXPECT_EQ(picker().listedTable(), "tcdem007");
    EXPECT_EQ(gsMainTableVersion, "7.0 ");
}

TEST_F(GenerateTest, WithoutIndexFieldsGroupOneStaysFree) {
    addIndexedTable({}, {});
    open(kTwoViewForm);
    useMainTable("tcdem007");
    generate();
    EXPECT_EQ(layout().toStdString(), "g_2[tcdem007.a,tcdem007.b,tcdem007.c]");
    EXPECT_EQ(gaGroups[1].Grpi, -1);
}

TEST_F(GenerateTest, AOneViewFormOnOneLineHasHeadersAndEachToFieldUnderItsFromField) {
    addIndexedTable();
    open(kOneViewForm);
    useMainTable("tcdem007");
    generate([](frm_Type4& d) {
        EXPECT_EQ(d.txtTablename()->text(), "tcdem007") << "a known main table is shown";
        EXPECT_FALSE(d.txtTablename()->isEnabled());
        ok(d, false);
    });
    EXPECT_TRUE(gCVR_GenerateState().mbType4A);
    EXPECT_EQ(layout().toStdString(), "g_1[label.only(label.only),b.f(b.t),a.f(a.t)]");
    const DesignNode g1 = design().child(root(), 0);
    const DesignNode header = design().firstChild(g1);
    EXPECT_EQ(labelOf(header), "tcgen.from.uc");
    EXPECT_EQ(labelOf(design().firstChild(header)), "tcgen.to.uc");
    EXPECT_EQ(labelOf(design().firstChild(design().child(g1, 1))), "tcgen.hyphen");
    EXPECT_EQ(gaGroups[1].sLabelCode, "tcgen.select");
    EXPECT_TRUE(gaGroups[1].bShowGroupBox);
    EXPECT_FALSE(gaGroups[1].bGroupInMultiOcc);
}

TEST_F(GenerateTest, AOneViewFormOnSeparateLinesHasARowPerIndexField) {
    addIndexedTable();
    open(kOneViewForm);
    useMainTable("tcdem007");
    generate([](frm_Type4& d) { ok(d, true); });
    EXPECT_FALSE(gCVR_GenerateState().mbType4A);
    EXPECT_EQ(layout().toStdString(), "g_1[label.only(b.f,b.t),label.only(a.f,a.t)]");
    const DesignNode row = design().firstChild(design().child(root(), 0));
    EXPECT_EQ(labelOf(row), "tcdem007.b") << "the row carries the table field's label";
    EXPECT_EQ(labelOf(design().child(row, 0)), "tcgen.from.lc");
    EXPECT_EQ(labelOf(design().child(row, 1)), "tcgen.to.lc");
}

// The row of each element of an index field that is an array stands for the array, as its fields
// do: it carries the table field's count, though it holds no table field of its own.
TEST_F(GenerateTest, TheRowsOfAnArrayIndexFieldKeepItsElementCount) {
    addIndexedTable({{"d", "qty", {}, 2, 1, 3}}, {"d", "a"});
    open(kOneViewForm);
    useMainTable("tcdem007");
    generate([](frm_Type4& d) { ok(d, true); });
    ASSERT_EQ(layout().toStdString(),
              "g_1[label.only(d.f,d.t),label.only(d.f,d.t),label.only(d.f,d.t),label.only(a.f,a.t)]");
    const DesignNode group = design().child(root(), 0);
    const int elements[] = {3, 3, 3, 0};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const DesignNode row = design().child(group, i);
        EXPECT_EQ(fieldOf(row).nTableFieldIndex, 0);
        EXPECT_EQ(fieldOf(row).nTableNrOfElements, elements[i]);
        for (int j = 0; j < design().childCount(row); ++j)
            EXPECT_EQ(fieldOf(design().child(row, j)).nTableNrOfElements, elements[i]);
    }
}

TEST_F(GenerateTest, TheDialogTakesOnlyAnEightCharacterCodeAndItsCloseBoxIsCancel) {
    open(kOneViewForm);
    // A form that names no main table asks for one.
    useMainTable("");
    const QString before = shape(design());
    answer = [](int kind, int) { return kind == 0 ? int(platform::Yes) : int(platform::Ok); };
    // An earlier OK does not make a later close box an OK.
    gCVR_GenerateState().mbOkPressed = true;
    generate([](frm_Type4& d) {
        EXPECT_TRUE(d.txtTablename()->isEnabled());
        d.txtTablename()->setText("tcdem01");
        QTest::mouseClick(d.cmdOk(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "seven characters: the dialog stays open";
        d.txtTablename()->setText("tc'em001");
        QTest::mouseClick(d.cmdOk(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "a code unfit for a query is refused alike";
        d.close();
    });
    EXPECT_FALSE(gCVR_GenerateState().mbOkPressed);
    EXPECT_EQ(shape(design()), before);
    EXPECT_TRUE(gsTableName.isEmpty());
    // Escape cancels too; OK with a good code takes it as the main table.
    generate([](frm_Type4& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(gCVR_GenerateState().mbOkPressed);
    generate([](frm_Type4& d) {
        d.txtTablename()->setText("tcdem001");
        ok(d, true);
    });
    EXPECT_TRUE(gCVR_GenerateState().mbOkPressed);
    EXPECT_EQ(gsTableName, "tcdem001");
    EXPECT_EQ(gsMainTableModule, "dem");
    EXPECT_EQ(layout().toStdString(), "g_1[label.only(item.f,item.t)]");
}

TEST_F(GenerateTest, AType4FormCollectsAYesNoFieldPerMultiLineTextInAnAttachmentsGroup) {
    db.exec(
        "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, pacd, cdom) VALUES "
        "('tc', 'dem', '001', '7.0', 'b', 'dev', 'note', 30, 'tc', 'text')");
    open(kType4Form);
    generate([](frm_Type4& d) { ok(d, true); });
    EXPECT_EQ(layout().toStdString(), "g_1[label.only(item.f,item.t)] g_2[memo.txt,note.txt]");
    const GroupDefinition& g2 = gaGroups[2];
    EXPECT_EQ(g2.sLabelCode, "tcgen.attachments");
    EXPECT_TRUE(g2.bShowGroupBox);
    EXPECT_FALSE(g2.bRepeatingGroup);
}

TEST_F(GenerateTest, AType4FormWithoutTheYesNoDomainChangesNothing) {
    db.exec("DELETE FROM qxlmd400 WHERE cpac = 'tc' AND cdom = 'yeno'");
    open(kType4Form);
    const QString before = shape(design());
    const int16_t fieldsBefore = giNrOfFields;
    generate([](frm_Type4& d) { ok(d, true); });
    EXPECT_TRUE(messages.contains("2/39")) << messages.join(' ').toStdString();
    EXPECT_EQ(arguments.value(messages.indexOf("2/39")), "tcyeno");
    EXPECT_EQ(shape(design()), before);
    for (int f = 1; f <= fieldsBefore; ++f) EXPECT_NE(gaFields[size_t(f)].lFieldId, -1);
}

TEST_F(GenerateTest, AGeneratedFormIsStoredAndComesBackAsTheSameTree) {
    open(kTwoViewForm);
    generate();
    // The documentation of a field name the generation dropped is kept until the store.
    EXPECT_EQ(db.rows("SELECT count(*) FROM qxlmd150 WHERE rkey = 'dem1100m0001tcdem001.item'")[0][0], "1");
    window->tvwGroups()->setFocus();
    QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(gbModified) << messages.join(' ').toStdString();
    const QString saved = layout();
    open(kTwoViewForm);
    EXPECT_EQ(layout(), saved);
    EXPECT_TRUE(gaGroups[1].bRepeatingGroup);
}

}  // namespace
