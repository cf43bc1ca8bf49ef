// The batched label look-ups against the demo server: batch cut points, only missing entries asked,
// what each walk writes, and a failed set call.
#include "lookups_fixture.h"

namespace {

using namespace lookupstest;

// The set text of a get.label.set or get.group.labels.set call (its last argument).
QString batchOf(const QString& call) {
    // The search for the opening of the last argument starts after the first comma, past the
    // language. From there `,"` takes two characters and the closing `")` two more, which is why
    // four come off the length. The space in `"2", 40,"` does no harm, because only a comma
    // directly followed by a quote matches.
    const qsizetype open = call.indexOf(",\"", call.indexOf(',') + 1);
    return call.mid(open + 2, call.size() - open - 4);
}

// Builds table fields and fields by index in the global arrays, so a test names only the entries
// it cares about. Index 0 stays unused by the tests here.
class LabelsTest : public LookupsTest {
  protected:
    void SetUp() override {
        LookupsTest::SetUp();
        // Table field nodes are looked up in this fixture's own tree, while the group tests work
        // on gDesignTree().
        gCALV_LookupBindings().tableFieldTree = [this] { return &picker; };
    }
    // Adds a node on each call, so call it once per index. Use the returned reference before
    // asking for a higher index, as the resize may move the entries.
    TableFieldDefinition& tableField(int index, const QString& code) {
        if (gaTableFields.size() <= size_t(index)) gaTableFields.resize(index + 1);
        // The highest index in use, not the size of the array, which also holds entry 0.
        giNrOfTableFields = std::max<int16_t>(giNrOfTableFields, int16_t(index));
        TableFieldDefinition& t = gaTableFields[index];
        t.sLabelCode = code;
        t.sNodeKey = QString("t_%1").arg(index);
        picker.add({}, TreeRelation::Last, t.sNodeKey, "field - ");
        return t;
    }
    // Adds no tree node, so a second call with the same index and code just returns the same entry
    // for further settings.
    FieldDefinition& field(int index, const QString& code) {
        if (gaFields.size() <= size_t(index)) gaFields.resize(index + 1);
        giNrOfFields = std::max<int16_t>(giNrOfFields, int16_t(index));
        FieldDefinition& f = gaFields[index];
        f.lFieldId = int16_t(index);
        f.sLabelCode = code;
        return f;
    }
    DesignTree picker;
};

// Of 44 entries 43 are asked, since number 43 already has its text: 1 to 42 fill the first call
// and 44 goes alone in the second.
TEST_F(LabelsTest, TableFieldLabelsGoInBatchesOf42AndSkipWhatIsKnown) {
    for (int i = 1; i <= 44; ++i) tableField(i, "tcdem001.item");
    gaTableFields[43].sLabelDescSO = "Known";  // costs no record
    tableField(44, "tcdem001.nolabel");
    gCALV_FillTableFieldLabels(-1);

    const QStringList sent = callsOf("get.label.set");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].startsWith("get.label.set(\"2\",-1,\""));
    EXPECT_EQ(batchOf(sent[0]).size(), 42 * 96);
    EXPECT_EQ(batchOf(sent[1]).size(), 96);
    // A record opens with "tc", then the code padded to 17 characters, then three digits of length
    // and three of height: 020 and 001 ask for 20 by 1.
    EXPECT_EQ(batchOf(sent[0]).left(25), "tctcdem001.item    020001");

    EXPECT_EQ(gaTableFields[1].sLabelDescSO, "Item Code");
    EXPECT_EQ(gaTableFields[1].iLabelLengthSO, 20);
    EXPECT_EQ(gaTableFields[1].iLabelHeightSO, 1);
    // The last record of the full batch; its label is appended to the text the node already had.
    EXPECT_EQ(picker.text(picker.find("t_42")), "field - Item Code");
    EXPECT_EQ(gaTableFields[43].sLabelDescSO, "Known");
    // No label: length 0, height 1, and the node keeps its text.
    EXPECT_EQ(gaTableFields[44].sLabelDescSO, "");
    EXPECT_EQ(gaTableFields[44].iLabelLengthSO, 0);
    EXPECT_EQ(gaTableFields[44].iLabelHeightSO, 1);
    EXPECT_EQ(picker.text(picker.find("t_44")), "field - ");

    calls.clear();
    gCALV_FillTableFieldLabels(-1);  // only the one without a label is asked again
    ASSERT_EQ(callsOf("get.label.set").size(), 1);
    EXPECT_EQ(batchOf(calls.last()).size(), 96);
}

// Entry 1 is combined without a reference table and is left out, so the single record sent belongs
// to entry 2.
TEST_F(LabelsTest, CombinedTableFieldsAreAskedOnlyWithAReferenceTable) {
    tableField(1, "tcdem001.ikey").bCombined = true;
    TableFieldDefinition& withReference = tableField(2, "tcdem001.grp");
    withReference.bCombined = true;
    withReference.sRefTable = "tcdem002";
    gCALV_FillTableFieldLabels(-1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(batchOf(calls[0]).left(19), "tctcdem001.grp     ");
    EXPECT_EQ(batchOf(calls[0]).size(), 96);
}

TEST_F(LabelsTest, FieldLabelsAskTheWantedSizeOfTheirView) {
    struct Case {
        int16_t labelLength, labelHeight, fieldLength;
        QString asked;
    };
    // Multi occurrence: a short one-line label is asked at the field's length, so is 999.
    const QList<Case> cases = {
        {10, 1, 15, "015001"}, {10, 2, 15, "010002"}, {999, 1, 15, "015001"}, {20, 1, 15, "020001"}};
    for (int i = 0; i < cases.size(); ++i) {
        FieldDefinition& f = field(i + 1, "tcdem001.item");
        f.iLabelLengthMO = cases[i].labelLength;
        f.iLabelHeightMO = cases[i].labelHeight;
        f.iFieldLength = cases[i].fieldLength;
    }
    field(5, "tcdem001.item");                                    // length 0: not asked
    // The code has 27 characters and the column holds 17.
    field(6, "tcdem001.item.much.too.long").iLabelLengthMO = 20;  // wider than the code column: refused
    gCALV_FillFieldLabels(1, false);
    ASSERT_EQ(callsOf("get.label.set").size(), 1);
    const QString batch = batchOf(calls[0]);
    ASSERT_EQ(batch.size(), 4 * 96);
    // The size starts at offset 19 of each 96-character record, after 2 characters of "tc" and 17
    // of code.
    for (int i = 0; i < cases.size(); ++i) EXPECT_EQ(batch.mid(i * 96 + 19, 6), cases[i].asked) << i;
    EXPECT_TRUE(calls[0].startsWith("get.label.set(\"2\",1,"));
    EXPECT_EQ(gaFields[1].sLabelDescMO, "Item");  // 15 x 1 finds the 10 x 1 text
    EXPECT_EQ(gaFields[4].sLabelDescMO, "Item Code");
    EXPECT_EQ(gaFields[6].sLabelDescMO, "");
    EXPECT_TRUE(gaFields[1].sLabelDescSO.isEmpty());  // the other view is untouched

    calls.clear();
    gaFields[1].iLabelLengthSO = 10;
    gaFields[1].iLabelHeightSO = 1;
    // The flag picks the view: true reads and fills the SO members, false the MO ones. Only field
    // 1 was given an SO size.
    gCALV_FillFieldLabels(1, true);
    EXPECT_EQ(gaFields[1].sLabelDescSO, "Item");
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(LabelsTest, GroupLabelsRetextTheBatchRangeButNotTheRootOrWhatFollows) {
    DesignTree& tree = gDesignTree();
    gaGroups.resize(6);
    for (int g = 0; g < 6; ++g) {
        gaGroups[g].Grpi = int16_t(g + 1);
        gaGroups[g].sNodeKey = QString("g_%1").arg(g);
        tree.add({}, TreeRelation::Last, gaGroups[g].sNodeKey, "old");
    }
    gaGroups[0].sLabelCode = "tcdem.grp.dash";  // the root: never asked
    gaGroups[1].sLabelCode = "tcdem.grp.amounts";
    gaGroups[2].sLabelCode = "tcdem.grp.amounts";
    // A text in sTabDesc alone is enough to count as known, though sFrameDesc is still empty.
    gaGroups[2].sTabDesc = "fetched earlier";
    gaGroups[3].sLabelCode = "tcdem.grp.dash";
    gaGroups[4].bVirtualGroup = true;
    gaGroups[5].sLabelCode = "";
    // The callback receives the index into gaGroups, not Grpi, which is one higher here.
    gCALV_LookupBindings().groupNodeText = [](int32_t g) {
        return QString("new %1 ").arg(g) + gaGroups[g].sFrameDesc;
    };

    gCALV_FillGroupLabels();
    ASSERT_EQ(callsOf("get.group.labels.set").size(), 1);
    EXPECT_TRUE(calls[0].startsWith("get.group.labels.set(\"2\", 40,\""));
    EXPECT_EQ(batchOf(calls[0]).size(), 2 * 161);
    EXPECT_EQ(gaGroups[1].sFrameDesc, "Amounts");
    EXPECT_EQ(gaGroups[3].sFrameDesc, "Demo Dashboard");
    EXPECT_EQ(tree.text(tree.find("g_0")), "old");
    EXPECT_EQ(tree.text(tree.find("g_1")), "new 1 Amounts");
    // Group 2 was not asked, but it lies in the range 1 to 3 and is retexted with its empty
    // sFrameDesc.
    EXPECT_EQ(tree.text(tree.find("g_2")), "new 2 ");  // between two fetched groups
    EXPECT_EQ(tree.text(tree.find("g_3")), "new 3 Demo Dashboard");
    EXPECT_EQ(tree.text(tree.find("g_4")), "old");  // after the last one fetched
    EXPECT_EQ(tree.text(tree.find("g_5")), "old");

    calls.clear();
    // Put back by hand so that a needless second retexting would show.
    tree.setText(tree.find("g_1"), "old");
    gCALV_FillGroupLabels();  // nothing missing: no call, no text
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(tree.text(tree.find("g_1")), "old");
}

TEST_F(LabelsTest, GroupLabelBatchesHold25Records) {
    // Entry 0 is the root, so 26 groups are asked: 1 to 25 in the first call, 26 in the second.
    gaGroups.resize(27);
    for (int g = 1; g < 27; ++g) gaGroups[g].sLabelCode = "tcdem.grp.amounts";
    gCALV_FillGroupLabels();
    const QStringList sent = callsOf("get.group.labels.set");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(batchOf(sent[0]).size(), 25 * 161);
    EXPECT_EQ(batchOf(sent[1]).size(), 161);
    EXPECT_EQ(gaGroups[26].sTabDesc, "Amounts");
}

TEST_F(LabelsTest, AFailedSetCallLeavesTheEntriesToBeAskedAgain) {
    field(1, "tcdem001.item").iLabelLengthSO = 20;
    field(1, "tcdem001.item").iLabelHeightSO = 1;
    tableField(1, "tcdem001.item");
    gaGroups.resize(2);
    gaGroups[1].sLabelCode = "tcdem.grp.amounts";
    gaGroups[1].sNodeKey = "g_1";
    gDesignTree().add({}, TreeRelation::Last, "g_1", "old");
    // Would change the node if the failed call still led to a retexting.
    gCALV_LookupBindings().groupNodeText = [](int32_t) { return QString("retexted"); };
    failNext("get.label.set");
    failNext("get.group.labels.set");
    gCALV_FillFieldLabels(1, true);
    gCALV_FillGroupLabels();
    EXPECT_EQ(gaFields[1].sLabelDescSO, "");
    EXPECT_EQ(gaGroups[1].sTabDesc, "");
    EXPECT_EQ(gDesignTree().text(gDesignTree().find("g_1")), "old");
    // One message for each of the two failed calls.
    EXPECT_EQ(shown.size(), 2);

    // Fields and table fields share this function, and the first fault was used up by the field
    // labels, so it is armed anew.
    failNext("get.label.set");
    gCALV_FillTableFieldLabels(-1);
    // A reply without a label would have set the height to 1, so 0 shows that nothing was written.
    EXPECT_EQ(gaTableFields[1].iLabelHeightSO, 0);  // the echoed request was not read as a reply
    EXPECT_EQ(picker.text(picker.find("t_1")), "field - ");

    // No fault is left, and the entries still without text are asked and filled as on a first run.
    gCALV_FillFieldLabels(1, true);
    gCALV_FillTableFieldLabels(-1);
    EXPECT_EQ(gaFields[1].sLabelDescSO, "Item Code");
    EXPECT_EQ(gaTableFields[1].sLabelDescSO, "Item Code");
}

}  // namespace
