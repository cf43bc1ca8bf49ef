// The table-field picker on the demo database: its query, batches and entries, the reference
// expansion, Add with its selection rules, and the window's keys, close, help and drops.
#include <QCloseEvent>
#include <QDrag>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include "editor/picker_fixture.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace {

class PickerTest : public PickerWindowTest {};

TEST(QueryTableCode, OnlyEightLettersDigitsAndBlanksMayStandInAQuery) {
    const struct {
        const char* code;
        bool accepted;
    } cases[] = {{"tcdem001", true},   {"tc dem01", true},  {"TCDEM001", true},  {"tcdem01", false},
                 {"tcdem0001", false}, {"tcdem00'", false}, {"tc}em001", false}, {"tc,em001", false},
                 {"        ", false},  {"", false},         {"tcdém001", false}};
    for (const auto& c : cases)
        EXPECT_EQ(gCVR_bIsQueryTableCode(QString::fromUtf8(c.code)), c.accepted) << c.code;
}

TEST_F(PickerTest, TheLoadListsTheMainTableWithItsQueryAndHidesTheWindow) {
    open();
    resetJournal();
    frm_TableFields& p = picker();
    EXPECT_TRUE(gbTableFieldsLoaded);
    EXPECT_FALSE(p.isVisible());
    const QStringList defined = callsTo("am_define_full_query");
    ASSERT_EQ(defined.size(), 1);
    EXPECT_EQ(
        defined[0],
        QString("am_define_full_query(%1,\"qxlmd422.fdno, qxlmd422.fdnm, qxlmd422.acti, qxlmd422.dept, "
                "qxlmd422.clab, qxlmd422.pacd, qxlmd422.cdom, qxlmd422.rfpa, qxlmd422.rfmo, qxlmd422.rffn, "
                "qxlmd422.rffd, qxlmd422.mand, qxlmd422.iniv, qxlmd422.comb\",\"qxlmd422\","
                "\"qxlmd422._index2 = {'tc','dem','001','7.0 ','b ','dev '}\",\"qxlmd422.fdno\")")
            .arg(glQueryObjectSet));
    // 23 rows fit one batch of 42 (4050 / 96): one fetch, then the query is closed.
    const QStringList fetched = callsTo("am_query_fetch");
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_TRUE(fetched[0].startsWith(QString("am_query_fetch(%1,").arg(glQueryObjectSet)));
    EXPECT_TRUE(fetched[0].contains(",1,42,0,\"")) << fetched[0].left(60).toStdString();
    EXPECT_EQ(callsTo("am_query_close").size(), 1);
    EXPECT_EQ(gsMainTableVersion, "7.0 ");
    EXPECT_EQ(gsMainTableRelease, "b ");
    EXPECT_EQ(gsMainTableCustomization, "dev ");
    // Loaded once: the next use lists nothing again.
    picker();
    EXPECT_EQ(callsTo("am_define_full_query").size(), 1);
}

TEST_F(PickerTest, EntriesAndNodesOfTheMainTable) {
    open();
    picker();
    // 23 fields, the array field sale with 12 elements among them.
    EXPECT_EQ(giNrOfTableFields, 23 + 11);
    const struct {
        const char* text;  // start of the node text
        const char* image;
        int element, elements;
        const char* refTable;
    } cases[] = {
        {"tcdem001.item - ", "tablefield", 1, 0, ""},
        {"tcdem001.sale(1) - ", "tablefield", 1, 12, ""},
        {"tcdem001.sale(2) - ", "tablefield", 2, 12, ""},
        {"tcdem001.sale(12) - ", "tablefield", 12, 12, ""},
        {"tcdem001.grp - ", "reffield", 1, 0, "tcdem002"},
        {"tcdem001.wrhs - ", "reffield", 1, 0, "tcdem003"},
        // An inactive field of the main table is listed; a multi-line text is a plain field.
        {"tcdem001.oldc - ", "tablefield", 1, 0, ""},
        {"tcdem001.memo - ", "tablefield", 1, 0, ""},
    };
    for (const auto& c : cases) {
        const DesignNode node = pickerNode(c.text);
        ASSERT_TRUE(node) << c.text;
        EXPECT_EQ(fields().image(node), c.image) << c.text;
        const TableFieldDefinition& t = entry(node);
        EXPECT_EQ(t.iElement, c.element) << c.text;
        EXPECT_EQ(t.iNrOfElements, c.elements) << c.text;
        EXPECT_EQ(t.sRefTable, c.refTable) << c.text;
        EXPECT_EQ(t.nParentIndex, 0);
        EXPECT_EQ(t.sNodeKey, fields().key(node));
        EXPECT_EQ(fields().parent(node), DesignNode());
    }
    EXPECT_FALSE(pickerNode("tcdem001.sale(13)"));
    EXPECT_FALSE(pickerNode("tcdem001.sale - "));
    // The combined field without a reference has its entry, but no node.
    const auto combined =
        std::find_if(gaTableFields.begin() + 1, gaTableFields.begin() + giNrOfTableFields + 1,
                     [](const TableFieldDefinition& t) { return t.sFieldName == "ikey"; });
    ASSERT_NE(combined, gaTableFields.begin() + giNrOfTableFields + 1);
    EXPECT_TRUE(combined->bCombined);
    EXPECT_TRUE(combined->sNodeKey.isEmpty());
    EXPECT_FALSE(pickerNode("tcdem001.ikey"));
    EXPECT_EQ(fields().topNodeCount(), 23 + 11 - 1);
    // Labels: the batch appends each text after " - ".
    const DesignNode item = pickerNode("tcdem001.item - ");
    EXPECT_FALSE(entry(item).sLabelDescSO.isEmpty());
    EXPECT_EQ(fields().text(item), "tcdem001.item - " + entry(item).sLabelDescSO.trimmed());
}

TEST_F(PickerTest, ALabelOfTheFormsOwnFieldsIsTakenFirstAndAppendedAsItIs) {
    open();
    ASSERT_GT(giNrOfFields, 0);
    FieldDefinition& field = gaFields[1];
    field.sLabelCode = "tcdem001.dsca";
    field.sLabelDescSO = "Own text  ";
    field.iLabelLengthSO = 8;
    field.iLabelHeightSO = 1;
    picker();
    const DesignNode dsca = pickerNode("tcdem001.dsca - ");
    ASSERT_TRUE(dsca);
    EXPECT_EQ(fields().text(dsca), "tcdem001.dsca - Own text  ");
    EXPECT_EQ(entry(dsca).iLabelLengthSO, 8);
}

TEST_F(PickerTest, RowsComeInBatchesOf42UntilABatchIsNotFull) {
    QList<TableField> many;
    for (int i = 1; i <= 84; ++i) many.append({QString("f%1").arg(i, 3, 10, QChar('0')), "qty"});
    addTable("009", many);
    open();
    gsTableName = "tcdem009";
    resetJournal();
    picker();
    EXPECT_EQ(giNrOfTableFields, 84);
    const QStringList fetched = callsTo("am_query_fetch");
    ASSERT_EQ(fetched.size(), 3);
    EXPECT_TRUE(fetched[0].contains(",1,42,0,"));
    EXPECT_TRUE(fetched[1].contains(",2,42,0,"));
    EXPECT_TRUE(fetched[2].contains(",2,42,0,"));
    EXPECT_TRUE(fields().text(fields().topNode(83)).startsWith("tcdem009.f084 - "));
}

TEST_F(PickerTest, AMainTableCodeUnfitForAQueryListsNothing) {
    open();
    gsTableName = "tc'em001";
    resetJournal();
    picker();
    EXPECT_EQ(giNrOfTableFields, 0);
    EXPECT_TRUE(fields().isEmpty());
    EXPECT_TRUE(callsTo("am_define_full_query").isEmpty());
    EXPECT_TRUE(callsTo("get.table.vrc").isEmpty());
}

TEST_F(PickerTest, ExpandingAReferenceListsItsTableWithoutItsKeyAndInactiveFields) {
    db.exec(
        "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, pacd, cdom, acti) VALUES "
        "('tc', 'dem', '002', '7.0', 'b', 'dev', 'gone', 4, 'tc', 'dsca', 2)");
    open();
    picker().show();
    const DesignNode grp = pickerNode("tcdem001.grp - ");
    click(picker().tvwFields(), grp);
    resetJournal();
    doubleClick(picker().tvwFields(), grp);
    ASSERT_EQ(fields().childCount(grp), 2) << "grp is the key and gone is inactive";
    EXPECT_TRUE(fields().text(fields().child(grp, 0)).startsWith("tcdem002.desc - "));
    EXPECT_TRUE(fields().text(fields().child(grp, 1)).startsWith("tcdem002.mngr - "));
    EXPECT_TRUE(fields().isExpanded(grp));
    const TableFieldDefinition& desc = entry(fields().child(grp, 0));
    EXPECT_EQ(desc.nParentIndex, frm_TableFields::entryOfKey(fields().key(grp)));
    EXPECT_EQ(desc.sTableName, "tcdem002");
    EXPECT_EQ(giNrOfTableFields, 34 + 2);
    EXPECT_EQ(callsTo("am_define_full_query").size(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();

    // A second double click only closes the node; nothing is asked again.
    doubleClick(picker().tvwFields(), grp);
    EXPECT_FALSE(fields().isExpanded(grp));
    EXPECT_EQ(callsTo("am_define_full_query").size(), 1);
    EXPECT_EQ(fields().childCount(grp), 2);

    // Alt+Right expands the selected reference as well.
    const DesignNode wrhs = pickerNode("tcdem001.wrhs - ");
    click(picker().tvwFields(), wrhs);
    QTest::keyClick(picker().tvwFields(), Qt::Key_Right, Qt::AltModifier);
    ASSERT_EQ(fields().childCount(wrhs), 2);
    EXPECT_TRUE(fields().text(fields().child(wrhs, 0)).startsWith("tcdem003.actv - "));
}

TEST_F(PickerTest, AnExpansionThatListsNothingSaysSoEachTime) {
    addTable("004", {{"code", "item"}, {"gone", "dsca", "", 2, 2}});
    addTable("005", {{"ckey", "", "", 1}, {"prt1", "item"}, {"prt2", "grp"}, {"info", "dsca"}});
    db.exec(
        "INSERT INTO zz_combined_fields (cpac, cmod, flno, fdnm, seqn, part) VALUES "
        "('tc', 'dem', '005', 'ckey', 1, 'prt1'), ('tc', 'dem', '005', 'ckey', 2, 'prt2')");
    db.exec(
        "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, comb, pacd, cdom, rfpa, rfmo, "
        "rffn, rffd) VALUES ('tc', 'dem', '001', '7.0', 'b', 'dev', 'ref4', 30, 2, 'tc', 'item', 'tc', "
        "'dem', "
        "'004', 'code'), ('tc', 'dem', '001', '7.0', 'b', 'dev', 'ref5', 31, 1, '', '', 'tc', 'dem', '005', "
        "'ckey'), ('tc', 'dem', '001', '7.0', 'b', 'dev', 'refm', 32, 2, 'tc', 'text', 'tc', 'dem', '002', "
        "'grp')");
    open();
    picker().show();
    // The referenced key and an inactive field are all the table has: the node becomes a plain field.
    const DesignNode ref4 = pickerNode("tcdem001.ref4 - ");
    ASSERT_EQ(fields().image(ref4), "reffield");
    click(picker().tvwFields(), ref4);
    for (int time = 1; time <= 2; ++time) {
        messages.clear();
        arguments.clear();
        resetJournal();
        doubleClick(picker().tvwFields(), ref4);
        EXPECT_EQ(fields().childCount(ref4), 0);
        EXPECT_EQ(fields().image(ref4), "tablefield");
        EXPECT_EQ(messages, QStringList{"3/16"}) << "time " << time;
        EXPECT_EQ(arguments.value(0), fields().text(ref4).trimmed());
        EXPECT_EQ(callsTo("am_define_full_query").size(), 1) << "asked again the " << time << ". time";
    }
    // A combined reference lists neither the referenced key nor the parts of that combined key.
    const DesignNode ref5 = pickerNode("tcdem001.ref5 - ");
    ASSERT_TRUE(ref5) << "a combined field that refers to a table has a node";
    EXPECT_EQ(fields().image(ref5), "reffield");
    click(picker().tvwFields(), ref5);
    doubleClick(picker().tvwFields(), ref5);
    ASSERT_EQ(fields().childCount(ref5), 1);
    EXPECT_TRUE(fields().text(fields().child(ref5, 0)).startsWith("tcdem005.info - "));
    // A reference whose domain is a multi-line text cannot be expanded.
    const DesignNode refm = pickerNode("tcdem001.refm - ");
    EXPECT_EQ(fields().image(refm), "tablefield");
    click(picker().tvwFields(), refm);
    messages.clear();
    resetJournal();
    doubleClick(picker().tvwFields(), refm);
    EXPECT_EQ(fields().childCount(refm), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(callsTo("am_define_full_query").isEmpty());
}

TEST_F(PickerTest, AReferenceToATableCodeUnfitForAQueryListsNothingAndSaysSo) {
    db.exec(
        "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, pacd, cdom, rfpa, rfmo, rffn, "
        "rffd) VALUES ('tc', 'dem', '001', '7.0', 'b', 'dev', 'badr', 30, 'tc', 'item', 'tc', 'd}m', '002', "
        "'grp')");
    open();
    picker().show();
    const DesignNode bad = pickerNode("tcdem001.badr - ");
    click(picker().tvwFields(), bad);
    resetJournal();
    doubleClick(picker().tvwFields(), bad);
    EXPECT_EQ(fields().childCount(bad), 0);
    EXPECT_EQ(messages, QStringList{"3/16"});
    EXPECT_TRUE(callsTo("am_define_full_query").isEmpty());
}

// A reference whose domain is a multi-line text opens into no table: the listing asks the look-up of
// domains for its data type, reading a domain that no field of the form has read yet in one get.domains
// call, and lists it as a plain field. A domain that gives no values says nothing of its data type: the
// reference stays one.
TEST_F(PickerTest, AReferenceOfAMultiLineTextIsListedAsAPlainFieldByTheDomainsRule) {
    db.exec(
        "INSERT INTO qxlmd400 (cpac, cdom, vers, rele, cust, \"desc\", leng, lene, dtyp) VALUES "
        "('tc', 'memo', '7.0', 'b', 'dev', 'Memo', 0, 0, 10), ('tc', 'memx', '7.0', 'b', 'dev', 'Memo', -1, "
        "0, "
        "10)");
    db.exec(
        "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, comb, pacd, cdom, rfpa, rfmo, "
        "rffn, rffd) VALUES ('tc', 'dem', '001', '7.0', 'b', 'dev', 'refm', 30, 2, 'tc', 'memo', 'tc', "
        "'dem', "
        "'002', 'grp'), ('tc', 'dem', '001', '7.0', 'b', 'dev', 'refx', 31, 2, 'tc', 'memx', 'tc', 'dem', "
        "'002', 'grp')");
    open();
    resetJournal();
    dialogs().expectBoxContaining("domain tcmemx with values no field can take (leng = -1)", platform::Ok);
    picker();
    dialogs().verifyAllShown();
    EXPECT_EQ(callsTo("get.domains").size(), 1);
    EXPECT_TRUE(callsTo("get.domain.info").isEmpty());
    const DesignNode refm = pickerNode("tcdem001.refm - ");
    EXPECT_EQ(fields().image(refm), "tablefield");
    EXPECT_EQ(entry(refm).sRefTable, "");
    const DesignNode refx = pickerNode("tcdem001.refx - ");
    EXPECT_EQ(fields().image(refx), "reffield");
    EXPECT_EQ(entry(refx).sRefTable, "tcdem002");
}

// A listing whose query fails, or ends without an answer, lists none of the table's fields, rather than a
// list cut short, and says so after the call's own box where it had one, naming the call and what the
// server answered. The table-field command (Ctrl+F9) lists the table again, whole once the server answers.
TEST_F(PickerTest, AListingThatFailsListsNothingAndTheCommandListsAgain) {
    struct Case {
        const char* function;
        devserver::FaultKind kind;
        const char* value;
        const char* said;
        bool callsOwnBox;
    };
    const Case cases[] = {
        {"am_query_fetch", devserver::FaultKind::Error, "7", "server error 7 while reading qxlmd422", true},
        {"am_query_fetch", devserver::FaultKind::ReturnValue, "x", "it returned x while reading qxlmd422",
         true},
        {"am_define_full_query", devserver::FaultKind::ReturnValue, "0",
         "it returned 0 while querying qxlmd422", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.function, c.value).toStdString());
        open();
        control(devserver::control::addFault(c.function, 1, c.kind, c.value));
        // An answer that is none has the call layer's box, as a server error has its message.
        if (c.callsOwnBox && c.kind == devserver::FaultKind::ReturnValue)
            dialogs().expectBox(QString("The server's answer to %1 is no answer: it returned %2, where a whole "
                                        "number is due. Nothing of it was read.")
                                    .arg(c.function, c.value),
                                platform::BoxStyle::Critical, "Calvoro", platform::Ok);
        dialogs().expectBox(QString("The fields of table tcdem001 could not be listed: the server failed %1 "
                                    "(%2).\r\nNone of them is listed, rather than only some; ask for the "
                                    "table fields again (Ctrl+F9) once the server answers.")
                                .arg(c.function, c.said),
                            platform::BoxStyle::Exclamation, "Calvoro", platform::Ok);
        window->tvwGroups()->setFocus();
        QTest::keyClick(window->tvwGroups(), Qt::Key_F9, Qt::ControlModifier);
        QApplication::processEvents();
        dialogs().verifyAllShown();
        // The server's error has its message first.
        EXPECT_EQ(messages, c.kind == devserver::FaultKind::Error ? QStringList{"3/3"} : QStringList());
        messages.clear();
        ASSERT_TRUE(gTableFields() && gTableFields()->isVisible());
        EXPECT_EQ(giNrOfTableFields, 0);
        EXPECT_TRUE(fields().isEmpty());
        EXPECT_TRUE(gaTableFields.size() < 2 || gaTableFields[1].sFieldName.isEmpty());

        window->tvwGroups()->setFocus();
        QTest::keyClick(window->tvwGroups(), Qt::Key_F9, Qt::ControlModifier);
        QApplication::processEvents();
        dialogs().verifyAllShown();
        EXPECT_EQ(giNrOfTableFields, 23 + 11);
        EXPECT_EQ(gTableFields()->listedTable(), "tcdem001");
        EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    }
}

// The same for the listing of a referenced table: the reference shows no field of it and stays a
// reference, with no word that the table has none; a double-click once the server answers lists it.
TEST_F(PickerTest, AnExpansionThatFailsListsNothingAndIsMadeAgain) {
    open();
    picker().show();
    const DesignNode grp = pickerNode("tcdem001.grp - ");
    click(picker().tvwFields(), grp);
    control(devserver::control::addFault("am_query_fetch", 1, devserver::FaultKind::ReturnValue, "x"));
    dialogs().expectBoxContaining("The server's answer to am_query_fetch is no answer: it returned x",
                                  platform::Ok);
    dialogs().expectBox(
        "The fields of table tcdem002, which tcdem001.grp refers to, could not be listed: the server failed "
        "am_query_fetch (it returned x while reading qxlmd422).\r\nNone of them is listed, rather than only "
        "some; double-click the reference again once the server answers.",
        platform::BoxStyle::Exclamation, "Calvoro", platform::Ok);
    const int16_t listed = giNrOfTableFields;
    doubleClick(picker().tvwFields(), grp);
    dialogs().verifyAllShown();
    EXPECT_EQ(fields().childCount(grp), 0);
    EXPECT_EQ(fields().image(grp), "reffield");
    EXPECT_EQ(giNrOfTableFields, listed);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();

    doubleClick(picker().tvwFields(), grp);
    EXPECT_GT(fields().childCount(grp), 0);
    EXPECT_GT(giNrOfTableFields, listed);
}

// --- Add -------------------------------------------------------------------------------------------

class PickerAddTest : public PickerTest {
  protected:
    void SetUp() override {
        PickerTest::SetUp();
        open();
        // The table-field command, by its shortcut.
        window->tvwGroups()->setFocus();
        QTest::keyClick(window->tvwGroups(), Qt::Key_F9, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_TRUE(gTableFields() && gTableFields()->isVisible());
        ASSERT_TRUE(gbShowTableFields);
    }
    // A group of the form that holds fields.
    DesignNode fieldGroup() {
        for (const DesignNode n : design().nodesInDisplayOrder())
            if (design().key(n) != "g_0" && gCALV_bIsGroupKey(design().key(n)) &&
                design().childCount(n) > 0 && gCALV_bIsFieldKey(design().key(design().firstChild(n))))
                return n;
        return {};
    }
    void add() {
        QTest::mouseClick(picker().cmdApply(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QString selectedText() { return fields().text(fields().selected()); }
    QString designSelectedName() {
        const QString key = design().key(design().selected());
        return gCALV_bIsFieldKey(key) ? gaFields[size_t(gCALV_lIndexOfKey(key))].sFieldName : key;
    }
};

TEST_F(PickerAddTest, AddInsertsAtTheDropHighlightAndTakesTheFieldsInListOrder) {
    const DesignNode group = fieldGroup();
    ASSERT_TRUE(group);
    click(window->tvwGroups(), group);
    const int before = design().childCount(group);
    click(picker().tvwFields(), pickerNode("tcdem001.item - "));
    add();
    ASSERT_EQ(design().childCount(group), before + 1) << "the field goes under the group";
    EXPECT_EQ(designSelectedName(), "tcdem001.item");
    EXPECT_EQ(design().dropHighlight(), design().selected());
    EXPECT_TRUE(gbModified);
    EXPECT_TRUE(selectedText().startsWith("tcdem001.dsca - "));
    EXPECT_EQ(fields().dropHighlight(), fields().selected());
    add();
    EXPECT_EQ(design().childCount(group), before + 2) << "the next one goes beside it";
    EXPECT_EQ(designSelectedName(), "tcdem001.dsca");
    EXPECT_EQ(design().previous(design().selected()), design().lastChild(group) == design().selected()
                                                          ? design().child(group, before)
                                                          : DesignNode());
    EXPECT_TRUE(selectedText().startsWith("tcdem001.grp - "));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

TEST_F(PickerAddTest, TheSelectionStaysOnTheLastFieldAndMovesOnAfterARefusal) {
    click(window->tvwGroups(), fieldGroup());
    const DesignNode last = fields().topNode(fields().topNodeCount() - 1);
    click(picker().tvwFields(), last);
    add();
    EXPECT_EQ(fields().selected(), last);
    // A domain of data type 8 is refused with its message; the selection goes on all the same.
    const int nodes = design().count();
    click(picker().tvwFields(), pickerNode("tcdem001.prop - "));
    add();
    EXPECT_EQ(messages, QStringList{"2/28"});
    EXPECT_EQ(design().count(), nodes);
    EXPECT_TRUE(selectedText().startsWith("tcdem001.atch - "));
}

TEST_F(PickerAddTest, TheSubFieldsOfAReferenceGoIntoItsFormFieldAndTheNextFieldAfterIt) {
    // The demo form has a grp field of its own; this test follows only the one it adds.
    for (FieldDefinition& f : gaFields)
        if (f.sFieldName == "tcdem001.grp") f.sFieldName = "tcdem001.grp0";
    click(window->tvwGroups(), fieldGroup());
    const DesignNode grp = pickerNode("tcdem001.grp - ");
    click(picker().tvwFields(), grp);
    add();
    const DesignNode grpField = design().selected();
    ASSERT_EQ(designSelectedName(), "tcdem001.grp");
    doubleClick(picker().tvwFields(), grp);
    ASSERT_EQ(fields().childCount(grp), 2);
    // A click on a sub-field selects the form field made from its reference.
    click(window->tvwGroups(), design().firstTopNode());
    click(picker().tvwFields(), fields().child(grp, 0));
    EXPECT_EQ(design().selected(), grpField);
    add();
    ASSERT_EQ(design().childCount(grpField), 1) << "desc follows the field grp";
    // The next sub-field is selected, and with it the form field of its reference again.
    EXPECT_EQ(fields().selected(), fields().child(grp, 1));
    EXPECT_EQ(design().selected(), grpField);
    add();
    EXPECT_EQ(design().childCount(grpField), 2);
    // After the last sub-field the picker goes on with wrhs, and the design tree back to the grp field.
    EXPECT_TRUE(selectedText().startsWith("tcdem001.wrhs - "));
    EXPECT_EQ(design().selected(), grpField);
    EXPECT_EQ(design().dropHighlight(), grpField);
    add();
    EXPECT_EQ(design().previous(design().selected()), grpField) << "wrhs goes after the grp field";
    EXPECT_EQ(gaFields[size_t(gCALV_lIndexOfKey(design().key(design().child(grpField, 0))))].sInpRefExpr,
              "tcdem001.grp");
}

TEST_F(PickerAddTest, ACombinedFieldCannotBeAddedNorDragged) {
    gaTableFields[size_t(frm_TableFields::entryOfKey(fields().key(pickerNode("tcdem001.perc - "))))]
        .bCombined = true;
    const DesignNode perc = pickerNode("tcdem001.perc - ");
    click(window->tvwGroups(), fieldGroup());
    click(picker().tvwFields(), perc);
    const int nodes = design().count();
    add();
    EXPECT_EQ(messages, QStringList{"2/13"});
    EXPECT_EQ(fields().selected(), perc);
    EXPECT_EQ(design().count(), nodes);
    messages.clear();
    EXPECT_TRUE(picker().tvwFields_MouseMove(Qt::LeftButton, perc));
    EXPECT_EQ(messages, QStringList{"2/13"});
    EXPECT_FALSE(picker().tvwFields()->findChild<QDrag*>());
}

// --- the window --------------------------------------------------------------------------------------

TEST_F(PickerAddTest, CloseBoxHidesAndCloseButtonAndEscapeAlsoForgetTheWish) {
    gbShowTableFields = true;
    picker().close();
    EXPECT_FALSE(picker().isVisible());
    EXPECT_TRUE(gbShowTableFields) << "the close box leaves the wish";
    EXPECT_TRUE(gTableFields()) << "never unloaded";
    picker().show();
    QTest::mouseClick(picker().cmdCancel(), Qt::LeftButton);
    EXPECT_FALSE(picker().isVisible());
    EXPECT_FALSE(gbShowTableFields);
    gbShowTableFields = true;
    picker().show();
    picker().tvwFields()->setFocus();
    QTest::keyClick(picker().tvwFields(), Qt::Key_Escape);
    EXPECT_FALSE(picker().isVisible());
    EXPECT_FALSE(gbShowTableFields);
}

// Minimising the main window hides the picker and keeps it wanted; the normal state shows it again
// exactly when it is wanted.
TEST_F(PickerAddTest, ThePickerFollowsTheMainWindowOutOfAndBackIntoTheNormalState) {
    window->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(picker().isVisible());
    EXPECT_TRUE(gbShowTableFields);
    window->showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(picker().isVisible());
    // Closed with Close: it stays closed through a minimise and a restore.
    QTest::mouseClick(picker().cmdCancel(), Qt::LeftButton);
    window->showMinimized();
    window->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(picker().isVisible());
    // Closed with the close box, it is still wanted: a resize in the normal state shows it again.
    gbShowTableFields = true;
    picker().show();
    picker().close();
    ASSERT_FALSE(picker().isVisible());
    window->resize(window->size() + QSize(20, 20));
    QApplication::processEvents();
    EXPECT_TRUE(picker().isVisible());
}

TEST_F(PickerAddTest, HelpOpensTheTopicOfThePickerOrSaysThereIsNoHelpFile) {
    gsHelpFile.clear();
    QTest::mouseClick(picker().cmdHelp(), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{"2/16"});
    EXPECT_TRUE(platform_.shell->helpShown.isEmpty());
    QTemporaryDir dir;
    gsHelpFile = dir.filePath("hlpcvr20.chm");
    QFile file(gsHelpFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QTest::mouseClick(picker().cmdHelp(), Qt::LeftButton);
    ASSERT_EQ(platform_.shell->helpShown.size(), 1);
    EXPECT_EQ(platform_.shell->helpShown[0].contextId, 1120);
    EXPECT_EQ(platform_.shell->helpShown[0].file, gsHelpFile);
}

TEST_F(PickerAddTest, ADropFromAnotherControlIsRefusedAndOneFromItselfIgnored) {
    QMimeData data;
    data.setData("application/x-calvoro-design-node", "f_1");
    const QPoint at = picker().tvwFields()->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(picker().tvwFields()->viewport(), &enter);
    QDropEvent fromDesign(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(picker().tvwFields()->viewport(), &fromDesign);
    EXPECT_EQ(messages, QStringList{"2/14"});
    QMimeData own;
    own.setData(kTableFieldMime, "t_1");
    // Qt names the source of a drop only while its own drag runs; a drop without one counts as foreign.
    messages.clear();
    picker().tvwFields_DragDrop(true);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PickerAddTest, TheWindowDoesNotShrinkBelowWhatItsButtonsNeed) {
    picker().resize(50, 30);
    QApplication::processEvents();
    EXPECT_GE(picker().width() * 15, 3870);
    EXPECT_GE(picker().height() * 15, 1240);
    const QRect apply = picker().cmdApply()->geometry();
    const QRect close = picker().cmdCancel()->geometry();
    const QRect help = picker().cmdHelp()->geometry();
    EXPECT_LT(apply.right(), close.left());
    EXPECT_LT(close.right(), help.left());
    EXPECT_LE(help.right(), picker().width());
    EXPECT_LT(picker().tvwFields()->geometry().bottom(), apply.top());
}

// A field dragged from the picker into a group of the real window, then saved: the design tables hold it.
TEST_F(PickerAddTest, AFieldDraggedIntoAGroupIsStoredByTheSave) {
    const DesignNode group = fieldGroup();
    const QString groupKey = design().key(group);
    const DesignNode perc = pickerNode("tcdem001.perc - ");
    QTreeView* source = picker().tvwFields();
    const auto* model = qobject_cast<const DesignTreeModel*>(source->model());
    fields().ensureVisible(perc);
    QApplication::processEvents();
    const QPoint from = source->visualRect(model->indexOf(perc)).center();
    QTest::mousePress(source->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, from + QPoint(4, 0),
                     source->viewport()->mapToGlobal(from + QPoint(4, 0)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(source->viewport(), &move);
    const QDrag* drag = source->findChild<QDrag*>();
    ASSERT_TRUE(drag) << "a press and a move with the left button start a drag";
    ASSERT_EQ(drag->mimeData()->data(kTableFieldMime), fields().key(perc).toUtf8());
    // Qt deletes the drag at its next chance: what it carries travels on in a copy.
    QMimeData carried;
    carried.setData(kTableFieldMime, drag->mimeData()->data(kTableFieldMime));

    // The drag arrives over the group and is dropped there.
    QTreeView* target = window->tvwGroups();
    const auto* designModel = qobject_cast<const DesignTreeModel*>(target->model());
    design().ensureVisible(group);
    QApplication::processEvents();
    const QPoint to = target->visualRect(designModel->indexOf(group)).center();
    QDragEnterEvent enter(to, Qt::CopyAction, &carried, Qt::LeftButton, {});
    QApplication::sendEvent(target->viewport(), &enter);
    QDragMoveEvent over(to, Qt::CopyAction, &carried, Qt::LeftButton, {});
    QApplication::sendEvent(target->viewport(), &over);
    EXPECT_EQ(design().dropHighlight(), group);
    QDropEvent drop(to, Qt::CopyAction, &carried, Qt::LeftButton, {});
    QApplication::sendEvent(target->viewport(), &drop);
    ASSERT_EQ(designSelectedName(), "tcdem001.perc");
    EXPECT_EQ(design().key(design().parent(design().selected())), groupKey);
    EXPECT_TRUE(gbModified);

    target->setFocus();
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(gbModified) << messages.join(' ').toStdString();
    const QList<QStringList> stored = db.rows(
        "SELECT f.fldn, l.grpi FROM qxlmd301 f JOIN qxlmd308 l USING (cpac, cmod, cfrm, clan, vers, rele, "
        "cust, sequ) WHERE f.cpac = 'tc' AND f.cmod = 'dem' AND f.cfrm = '1100m0001' AND f.fldn = "
        "'tcdem001.perc'");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][1].toInt(),
              gaFields[size_t(gCALV_lIndexOfKey(design().key(design().selected())))].Grpi);
}

}  // namespace
