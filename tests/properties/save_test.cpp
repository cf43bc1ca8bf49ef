// The controls copied back into the record: one log line per real change, the change flag of the
// design table that holds it, the node's text and image, and the unsaved-changes flag.
#include <functional>
#include "properties/PropertyControlIds.h"

#include "properties_fixture.h"

namespace propstest {
namespace {

// Builds one small tree for the whole suite: f_1 under g_1, and both f_2 and the picture p_3 under
// f_1, so a save can be watched on a nested node and on its parent. The label code and frame text
// of group 1 and the label text of field 2 are set because the log prefixes 'grp - Frame' and
// 'fld2 - Two' are built from them.
class PropSave : public PropertiesTest {
  protected:
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1).sLabelCode = "grp";
        gaGroups[1].sFrameDesc = "Frame";
        field(1, "g_1");
        field(2, "f_1").sLabelDescSO = "Two";
        gaFields[2].sLabelCode = "lbl2";
        picture(3, "f_1").sFieldName = "pict";
        loadDomains();
        settle({"g_0", "g_1", "f_1", "f_2", "p_3"});
        startLog();
    }
    // The records are globals, so a flag raised by one table row would still be up in the next.
    // The loops below clear all four before opening the window again.
    void clearFlags(FieldDefinition& f) {
        f.bChanged = f.bChanged301 = f.bChanged302 = f.bChanged308 = false;
    }
    // OK on the window as it stands; the log lines it wrote.
    QStringList ok() {
        // The log keeps growing over a test, so its size before the click marks where the new
        // lines start. Without this mark a second call would also return the lines of the first.
        const int before = int(logLines().size());
        props().cmdOk_Click();
        return logLines().mid(before);
    }
};

TEST_F(PropSave, UnchangedRecordsLogAndFlagNothing) {
    for (const char* key : {"g_0", "g_1", "p_3", "f_2"}) {
        SCOPED_TRACE(key);
        open(key);
        EXPECT_EQ(ok(), QStringList());
        EXPECT_FALSE(gbModified);
    }
    EXPECT_FALSE(gaFields[2].bChanged || gaFields[2].bChanged301 || gaFields[2].bChanged302 ||
                 gaFields[2].bChanged308);
    EXPECT_FALSE(gaGroups[1].bChanged);
}

// Each row makes a single edit and names the log line and the one table flag it must cause. Saved
// edits stay in the record from row to row, but since each row opens the window afresh, only its
// own edit differs from the record.
TEST_F(PropSave, FieldAssignmentsLogTheirLabelAndSetTheirTablesFlag) {
    struct Row {
        const char* change;
        std::function<void()> edit;
        QString line;
        // Pointer to the flag member expected to rise, or nullptr when the edit counts as no
        // change.
        bool FieldDefinition::*flag;
    };
    const QString prefix = "Field 'fld2 - Two' : ";
    // An empty old value leaves two blanks in the line, as in "changed from  to x". The text x7
    // must read as 0, which is what the record already holds, so it gives neither line nor flag.
    const Row rows[] = {
        {"element", [&] { c().setText(ctl::txtElement, "3"); }, "Element changed from 1 to 3",
         &FieldDefinition::bChanged301},
        {"message", [&] { c().setText(ctl::txtMessage, "dem00001"); }, "Message changed from  to dem00001",
         &FieldDefinition::bChanged301},
        {"default value", [&] { c().setText(ctl::txtDefaultValue, "x"); }, "Default Value changed from  to x",
         &FieldDefinition::bChanged302},
        {"synchronised", [&] { c().setValue(ctl::chkSyncField, 1); },
         "Synchronized Field changed from False to True", &FieldDefinition::bChanged302},
        {"zoom index", [&] { c().setText(ctl::txtZoomInd, "4"); }, "Zoom Index changed from 0 to 4",
         &FieldDefinition::bChanged308},
        {"a zoom index that is no number", [&] { c().setText(ctl::txtZoomInd, "x7"); }, "", nullptr},
        {"grid", [&] { c().setValue(ctl::chkGrid, 0); }, "Field in grid changed from True to False",
         &FieldDefinition::bChanged308},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        // An earlier row saves 4 here. Left at 4, the x7 row would be a real change back to 0 and
        // would log a line, and the row before it relies on the old value 0 as well.
        gaFields[2].iZoomIndex = 0;
        clearFlags(gaFields[2]);
        gbModified = false;
        open("f_2");
        row.edit();
        const QStringList lines = ok();
        // An empty expected text stands for no line at all, not for one empty line.
        EXPECT_EQ(lines, row.line.isEmpty() ? QStringList() : QStringList{prefix + row.line});
        // Checks the two other flags as well, so a change that also marks a table it does not
        // belong to fails. For a nullptr row the comparison is false three times, meaning that
        // none may be set.
        for (bool FieldDefinition::*flag :
             {&FieldDefinition::bChanged301, &FieldDefinition::bChanged302, &FieldDefinition::bChanged308})
            EXPECT_EQ(gaFields[2].*flag, flag == row.flag);
        // The record's general flag and the global one follow any of the three table flags.
        EXPECT_EQ(gaFields[2].bChanged, row.flag != nullptr);
        EXPECT_EQ(gbModified, row.flag != nullptr);
    }
}

// The edits are made in exactly the reverse of the expected log order, so a log written at the
// time of each edit, or sorted by it, could not pass. The order comes from the sequence in which
// OK compares the values.
TEST_F(PropSave, ChangesAreLoggedInTheirFixedOrderWhateverOrderTheyWereMadeIn) {
    FieldDefinition& f = gaFields[2];
    f.iZoomIndex = 0;
    open("f_2");
    c().setValue(ctl::chkGrid, 0);
    c().setText(ctl::txtZoomInd, "4");
    c().setText(ctl::txtDefaultValue, "x");
    c().setValue(ctl::chkSyncField, 1);
    c().setText(ctl::txtMessage, "dem00001");
    c().setText(ctl::txtElement, "3");
    const QString prefix = "Field 'fld2 - Two' : ";
    EXPECT_EQ(
        ok(),
        (QStringList{prefix + "Element changed from 1 to 3", prefix + "Message changed from  to dem00001",
                     prefix + "Synchronized Field changed from False to True",
                     prefix + "Default Value changed from  to x", prefix + "Zoom Index changed from 0 to 4",
                     prefix + "Field in grid changed from True to False"}));
    // One OK with changes for several tables raises the flag of each of them.
    EXPECT_TRUE(f.bChanged301 && f.bChanged302 && f.bChanged308);
}

// Sizes are typed, saved, and read back from the record, because OK corrects some of them on the
// way. SO and MO sizes follow different rules: only the MO length is compared with the field's
// length.
TEST_F(PropSave, LabelSizeRules) {
    struct Row {
        const char* name;
        QString code, lengthSO, heightSO, lengthMO, heightMO;
        bool linked;
        int fieldLength;  // maximum display length of the field, which is its length here
        int soLength, soHeight, moLength, moHeight;
    };
    // With a field length of 12, a one-line MO label typed as 5 is raised to 12, while 15 is kept.
    // Two lines keep the 5, since the text can wrap, and a typed 0 stays 0. A linked label stores
    // 999 in place of any length. Without a label code the lengths are 0 and the typed heights of
    // 3 fall back to 1.
    const Row rows[] = {
        {"one-line MO label shorter than the field", "lbl", "20", "1", "5", "1", false, 12, 20, 1, 12, 1},
        {"one-line MO label longer than the field", "lbl", "20", "1", "15", "1", false, 12, 20, 1, 15, 1},
        {"several lines keep the typed length", "lbl", "20", "1", "5", "2", false, 12, 20, 1, 5, 2},
        {"typed length 0 with a label code", "lbl", "20", "1", "0", "1", false, 12, 20, 1, 0, 1},
        {"linked", "lbl", "20", "1", "7", "1", true, 12, 20, 1, 999, 1},
        {"no label", "", "0", "3", "0", "3", false, 12, 0, 1, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FieldDefinition& f = gaFields[2];
        // The field length comes from the row, with the link to the domain off, so that the 12 is
        // what the label rule compares with.
        f.iMaxDispLen = int16_t(row.fieldLength);
        f.bLinkMaxDisplLenToDomain = false;
        open("f_2");
        c().setCaption(ctl::lblLabelDescSOText, "");
        c().setText(ctl::txtLabelCode, row.code);
        c().setText(ctl::txtLabelLengthSO, row.lengthSO);
        c().setText(ctl::txtLabelHeightSO, row.heightSO);
        // In the linked row the 7 is typed after the box is ticked, and 999 must still be stored:
        // the box wins over the text.
        c().setValue(ctl::chkLinkLabLenToDispLen, row.linked ? 1 : 0);
        c().setText(ctl::txtLabelLengthMO, row.lengthMO);
        c().setText(ctl::txtLabelHeightMO, row.heightMO);
        msPrevLabelCode = row.code;  // the code is taken as checked: no look-up
        props().cmdOk_Click();
        EXPECT_EQ(f.iLabelLengthSO, row.soLength);
        EXPECT_EQ(f.iLabelHeightSO, row.soHeight);
        EXPECT_EQ(f.iLabelLengthMO, row.moLength);
        EXPECT_EQ(f.iLabelHeightMO, row.moHeight);
    }
}

// The name typed for a field decides three things together on OK: the two table flags, the image
// of its node and whether the table field index survives. A reference is also a table field, but
// has an image of its own.
TEST_F(PropSave, TableFieldNamesDecideTheNodeImage) {
    const struct {
        const char* name;
        const char* image;
        bool tableField, reference;
    } rows[] = {
        {"other", "ntfield", false, false},
        {"tcdem001.grp", "reffield", true, true},
        {"tcdem001.dsca", "tablefield", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FieldDefinition& f = gaFields[2];
        // Starts from a non-zero index so that both outcomes show: a plain name must drop it to 0,
        // a table field must keep the 5.
        f.nTableFieldIndex = 5;
        open("f_2");
        type(ctl::txtFieldName, row.name);
        props().cmdOk_Click();
        // Stops the test if OK was refused, since the checks below read what a completed save has
        // written.
        ASSERT_FALSE(props().isShown());
        EXPECT_EQ(f.sFieldName, row.name);
        EXPECT_EQ(host.tree.image(host.tree.find("f_2")), row.image);
        EXPECT_EQ(f.bIsTableField, row.tableField);
        EXPECT_EQ(f.bTableRef, row.reference);
        EXPECT_EQ(f.nTableFieldIndex, row.tableField ? 5 : 0);
    }
}

// What the window shows for these fields is partly a rule and not the stored value, and OK must
// not copy the shown value back blindly.
TEST_F(PropSave, MandatoryTableFieldMultiCurrencyAndDisabledViewFieldAreStoredAsTheirRules) {
    FieldDefinition& f = gaFields[2];
    f.bIsTableField = f.bTableMandatory = true;
    f.bMultiCurrency = true;
    f.iElement = 1;
    f.bIsViewField = true;
    f.bDependent = true;  // under a field: the view-field box is disabled
    open("f_2");
    // The tick comes from the table's mandatory flag. After OK the field's own bMandatoryInput is
    // still false, so the rule is not stored as if the user had chosen it.
    EXPECT_TRUE(ticked(ctl::chkMandatoryInput));
    EXPECT_FALSE(enabled(ctl::chkViewField));
    // Sets the box from code although it is disabled. OK must go by the disabled state and store
    // false, whatever value the box holds.
    c().setValue(ctl::chkViewField, 1);
    props().cmdOk_Click();
    EXPECT_FALSE(f.bMandatoryInput);
    // A multi-currency field shows -1 as its element, and the stored 1 has to survive the save.
    EXPECT_EQ(f.iElement, 1);
    EXPECT_FALSE(f.bIsViewField);
}

// A list with index -1 keeps the stored choice, an empty number box stores 0, and a number too
// large for the field stops at 32767, the largest signed 16-bit value, instead of wrapping round.
TEST_F(PropSave, EmptyNumberBoxesAndListsWithoutChoiceNeverStoreGarbage) {
    FieldDefinition& f = gaFields[2];
    f.lFieldType = 1;
    f.nZoomField = 2;
    f.iFieldHeight = 1;
    open("f_2");
    c().setListIndex(ctl::cboFieldType, -1);
    c().setListIndex(ctl::cboFieldZoom, -1);
    c().setText(ctl::txtDispHeight, "");
    c().setText(ctl::txtZoomInd, "99999");
    props().cmdOk_Click();
    // These inputs are corrected without any message, so OK is not refused.
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(f.lFieldType, 1);
    EXPECT_EQ(f.nZoomField, 2);
    EXPECT_EQ(f.iFieldHeight, 0);
    EXPECT_EQ(f.iZoomIndex, 32767);
}

TEST_F(PropSave, GroupAndFormRows) {
    // A width of 103 stands for 3 columns in the default alignment. Choosing the specific
    // alignment turns the id from -1 to 1 and drops the 100 from the width, so one click gives two
    // log lines.
    gaGroups[1].iGroupWidth = 103;
    gaGroups[1].lAlignmentGroupId = -1;
    open("g_1");
    c().setValue(ctl::optGroupAlignmentSpec, 1);
    c().setText(ctl::txtGroupLabelCode, "grp");
    EXPECT_EQ(ok(),
              (QStringList{"Group 'grp - Frame' : Alignmentgroup Id changed from -1 to 1",
                           "Group 'grp - Frame' : New Page/Groups beside eachother changed from 103 to 3"}));
    EXPECT_EQ(gaGroups[1].iGroupWidth, 3);
    EXPECT_TRUE(gaGroups[1].bChanged);
    EXPECT_EQ(host.tree.text(host.tree.find("g_1")), "group 1");
    // Both boxes start cleared, and both log the same wording, so two equal lines are expected,
    // one for each box. The root has neither label code nor frame text, which leaves only the dash
    // in the prefix.
    gaGroups[0].bNewPage = gaGroups[0].bNewPageMO = false;
    open("g_0");
    c().setValue(ctl::chkNewPage, 1);
    c().setValue(ctl::chkNewPageMO, 1);
    EXPECT_EQ(ok(), (QStringList{"Group '-' : New Page changed from False to True",
                                 "Group '-' : New Page changed from False to True"}));
}

// Both problems are reported in one attempt, in this order, and the window stays open with the
// record unflagged, so the user can correct the input.
TEST_F(PropSave, GroupBoxWithoutLabelIsRefusedAndNothingIsWritten) {
    open("g_1");
    c().setText(ctl::txtGroupLabelCode, "");
    // Matches the emptied code to the previous one, so that it counts as already checked and no
    // look-up runs on OK.
    msPrevGroupLabelCode = "";
    c().setValue(ctl::chkShowGroupBox, 1);
    c().setValue(ctl::chkCheckOnBox, 0);
    EXPECT_EQ(ok(), QStringList());
    EXPECT_EQ(shown, (QStringList{"2/30", "2/11"}));
    EXPECT_TRUE(props().isShown());
    EXPECT_FALSE(gaGroups[1].bChanged);
}

TEST_F(PropSave, PictureRowsAndItsParentFieldsText) {
    // The picture hangs under f_1, so its save also has to refresh the text of a node other than
    // its own.
    open("p_3");
    c().setText(ctl::txtFieldNamePict, "logo");
    msPrevFieldNamePict = "logo";
    c().setText(ctl::txtLabelLenPict, "0");
    c().setText(ctl::txtLabelCodePict, "");
    msPrevPictLabelCode = "";
    c().setListIndex(ctl::cboLabelPosPict, 1);
    // A marker text: it can only turn back into "field 1" if OK rewrites the parent's node.
    host.tree.setText(host.tree.find("f_1"), "old");
    const QStringList lines = ok();
    // The first line still carries the old name and later lines the new one, because the name is
    // stored before the following values are compared and the prefix is taken from the record each
    // time.
    EXPECT_TRUE(lines.contains("Field 'pict -' : FieldName changed from pict to logo"))
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("Field 'logo -' : Label Position changed from 1 to 2"));
    const FieldDefinition& f = gaFields[3];
    // Without a label code the picture follows the same rule as a field: lengths 0, heights 1.
    EXPECT_EQ(f.iLabelLengthSO, 0);
    EXPECT_EQ(f.iLabelHeightSO, 1);
    EXPECT_EQ(f.iLabelLengthMO, 0);
    EXPECT_EQ(f.iLabelHeightMO, 1);
    EXPECT_TRUE(f.bChanged301 && f.bChanged308 && f.bChanged);
    EXPECT_EQ(host.tree.text(host.tree.find("f_1")), "field 1");
}

// The tree's selection may move while the window is open (a node picked from another window): OK
// still writes the text and image of the node the window shows, and leaves the selected one alone.
TEST_F(PropSave, OkWritesTheNodeTheWindowShowsNotTheTreesSelection) {
    for (const char* key : {"f_2", "g_1"}) {
        SCOPED_TRACE(key);
        // Taken before the window opens, as the image expected to be unchanged after OK.
        const QString image = host.tree.image(host.tree.find(key));
        open(key);
        host.tree.setText(host.tree.find(key), "old");
        const DesignNode other = host.tree.find("p_3");
        // Text and image of the other node are replaced by known values, so a write to the
        // selected node by mistake would show.
        host.tree.setText(other, "untouched");
        host.tree.setImage(other, "group");
        host.tree.setSelected(other);
        ok();
        EXPECT_FALSE(props().isShown());
        EXPECT_EQ(host.tree.text(host.tree.find(key)), QString(key) == "f_2" ? "field 2" : "group 1");
        EXPECT_EQ(host.tree.image(host.tree.find(key)), image);
        EXPECT_EQ(host.tree.text(other), "untouched");
        EXPECT_EQ(host.tree.image(other), "group");
    }
}

}  // namespace
}  // namespace propstest
