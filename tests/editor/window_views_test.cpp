/*
 * Checks the texts the main window builds for a field node and the place where a newly inserted
 * node lands. The tests work on shared global state: they fill the record arrays and swap the
 * service hooks for small lambdas, then call the window and compare strings or the shape of the
 * tree. Because that state outlives a single table row, each row first resets the records it
 * depends on. The field tests assemble their records by hand, while the insertion tests link
 * records and let the fixture fill the tree from them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "window_fixture.h"

namespace {

// Builds the tree by hand: each line is "key parentKey", the parent empty for the root.
class WindowViewsTest : public WindowTest {
  protected:
    // The parent is looked up by key, so it must have been added earlier. The key doubles as the
    // node's text.
    DesignNode add(const QString& key, const QString& parent = {}) {
        DesignTree& tree = window->tree();
        const DesignNode above = parent.isEmpty() ? DesignNode() : tree.find(parent);
        return tree.add(above, TreeRelation::Child, key, key).node;
    }
};

// --- node texts -------------------------------------------------------------------------------

TEST_F(WindowViewsTest, FieldTextsInTheGeneralView) {
    // The stub joins the enumeration name and the value, so an expected text such as FieldType2
    // proves both that the right enumeration was asked for and that lFieldType 2 was passed on.
    gCVR_Services().enumDescription = [](const QString& e, int v) { return e + QString::number(v); };
    gCVR_Services().domainDisplayText = [](int d) { return QString("D%1").arg(d); };
    gCVR_Services().fieldTypeName = [](int t) {
        return t == 9 ? QString("display") : t == 8 ? QString("display.alone") : QString("input");
    };
    giShowProp = 1;
    const QString base = "fld1 - FieldType2 - zzdom (D1)";
    struct Row {
        const char* name;
        std::function<void(FieldDefinition&)> set;
        QString expected;
    } rows[] = {
        {"plain", [](FieldDefinition&) {}, base},
        {"default value",
         [](FieldDefinition& f) {
             // The spaces around 7 must survive into "( 7 )". Round brackets mark the field's own
             // default, curly ones a default that comes from the table.
             f.bDefault = true;
             f.sDefaultValue = " 7 ";
         },
         base + " - qzprop.defa ( 7 )"},
        {"table default", [](FieldDefinition& f) { f.sTableDefault = " x "; }, base + " - qzprop.defa {x}"},
        {"own default wins",
         [](FieldDefinition& f) {
             f.bDefault = true;
             f.sDefaultValue = "7";
             f.sTableDefault = "x";
         },
         base + " - qzprop.defa (7)"},
        {"mandatory", [](FieldDefinition& f) { f.bMandatoryInput = true; }, base + " - [qzprop.mand]"},
        {"mandatory by the table", [](FieldDefinition& f) { f.bMandatoryInput = f.bTableMandatory = true; },
         base + " - {qzprop.mand}"},
        {"display field",
         [](FieldDefinition& f) {
             // Types 8 and 9 are the ones the stub reports as display types. For them the default
             // and mandatory marks are left out although the flags are set, so the text ends after
             // the domain.
             f.lFieldType = 9;
             f.bDefault = f.bMandatoryInput = true;
             f.sTableDefault = "x";
         },
         "fld1 - FieldType9 - zzdom (D1)"},
        {"display alone",
         [](FieldDefinition& f) {
             f.lFieldType = 8;
             f.bTableMandatory = true;
         },
         "fld1 - FieldType8 - zzdom (D1)"},
        {"label without domain",
         [](FieldDefinition& f) {
             // A package of one blank counts as no domain: the text starts from the label and
             // drops type and domain. The own default still beats the table's, and the mandatory
             // mark is not shown.
             f.sDomainPackage = " ";
             f.bDefault = true;
             f.sDefaultValue = "7";
             f.bMandatoryInput = true;
             f.sTableDefault = "x";
         },
         "Label 1 - qzprop.defa (7)"},
        {"picture",
         [](FieldDefinition& f) {
             f.lControl = 4;
             f.sIconName = "P";
             f.bDefault = f.bMandatoryInput = true;
         },
         "fld1 - P"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Shrinking the array to its unused element 0 drops whatever the previous row set. The
        // row's own setter runs after the common values, so it can override them, as the display
        // rows do with the type.
        gaFields.assign(1, FieldDefinition{});
        FieldDefinition& f = field(1, 1);
        f.lFieldType = 2;
        f.nDomainIndex = 1;
        row.set(f);
        EXPECT_EQ(window->msFieldProps(1, ""), row.expected);
    }
}

TEST_F(WindowViewsTest, FieldTextsInThePositionView) {
    gCVR_Services().isOneViewForm = [] { return false; };
    bool mainTableField = false;
    // The flag is captured by reference, so setting it near the end of the test changes the hook's
    // answer without installing a new one.
    gCVR_Services().isMainTableField = [&](int) { return mainTableField; };
    // The server lists no view field: the list is already there, blank.
    gsViewFieldList = QString(576, ' ');
    gaDomains.resize(2);
    gaDomains[1].asConstantDesc[2] = "two";
    gaDomains[1].lDataType = 7;
    gaDomains[1].bGivesValues = true;  // an enumeration as read from the server
    giShowProp = 3;
    add("g_0");
    add("g_1", "g_0");
    add("f_1", "g_1");  // f_2 hangs under f_1 and has f_3 below it
    add("f_2", "f_1");
    add("f_3", "f_2");
    struct Row {
        const char* name;
        std::function<void(FieldDefinition& parent, FieldDefinition& f)> set;
        const char* key;
        QString expected;
    } rows[] = {
        {"nothing set", [](FieldDefinition&, FieldDefinition&) {}, "f_2", "fld2"},
        {"single and multi occurrence with grid",
         [](FieldDefinition&, FieldDefinition& f) {
             // The grid mark needs the multi occurrence flag as well; the next row sets the grid
             // flag alone and expects the bare name.
             f.bFieldInSingleOcc = f.bFieldInMultiOcc = f.bInGrid = true;
         },
         "f_2", "fld2 - [qzprop.inso] - [qzprop.inmo] - [qzprop.grid]"},
        {"grid without multi occurrence", [](FieldDefinition&, FieldDefinition& f) { f.bInGrid = true; },
         "f_2", "fld2"},
        {"own view field, occurrence independent",
         [](FieldDefinition&, FieldDefinition& f) { f.bIsViewField = f.bOccIndependentViewField = true; },
         "f_2", "fld2 - [qzprop.viewfld] - [qzprop.ocin]"},
        {"own view field without a key",
         [](FieldDefinition&, FieldDefinition& f) { f.bIsViewField = f.bOccIndependentViewField = true; }, "",
         "fld2"},
        {"dependent on a view field",
         [](FieldDefinition& p, FieldDefinition& f) {
             // Here the parent f_1 is the view field and f_2 merely depends on it. Marks taken
             // over from the parent stand in curly brackets, the field's own in square ones.
             p.bIsViewField = p.bOccIndependentViewField = true;
             f.bDependent = true;
         },
         "f_2", "fld2 - {qzprop.viewfld} - {qzprop.ocin} - [qzprop.depe]"},
        {"dependent on a plain field", [](FieldDefinition&, FieldDefinition& f) { f.bDependent = true; },
         "f_2", "fld2 - [qzprop.depe]"},
        {"immediately behind with a follow-up",
         [](FieldDefinition&, FieldDefinition& f) { f.bImmediateBehind = true; }, "f_2",
         "fld2 - [qzprop.behi]"},
        {"a picture is no view field",
         [](FieldDefinition& p, FieldDefinition& f) {
             p.bIsViewField = true;
             f.lControl = 4;
             f.sIconName = "P";
             f.bIsViewField = f.bDependent = true;
         },
         "f_2", "fld2 - P"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gaFields.assign(1, FieldDefinition{});
        field(1, 2);
        field(2, 2);
        field(3, 2);
        // References are taken after all three records exist, since creating a record can grow the
        // array and move its elements.
        row.set(gaFields[1], gaFields[2]);
        EXPECT_EQ(window->msFieldProps(2, row.key), row.expected);
    }
    // A linked constant shows only under an option set, described by the option set's domain.
    const std::pair<int, QString> controls[] = {{3, "fld2 - qzprop.cnst (two)"}, {2, "fld2"}};
    for (const auto& [control, expected] : controls) {
        gaFields.assign(1, FieldDefinition{});
        field(3, 2);
        // The control belongs to the parent f_1, the linked constant to f_2. With control 3,
        // constant 2 is looked up in the parent's domain 1 and gives "two"; with control 2 nothing
        // is added.
        field(1, 2).lControl = int16_t(control);
        gaFields[1].nDomainIndex = 1;
        field(2, 2).iLinkedConst = 2;
        EXPECT_EQ(window->msFieldProps(2, "f_2"), expected) << control;
    }
    gaFields.assign(1, FieldDefinition{});
    field(1, 2).bIsViewField = true;
    field(2, 2).bIsViewField = true;
    field(3, 2);
    mainTableField = true;  // a view field of the main table is occurrence independent anyway
    gaFields[2].bOccIndependentViewField = true;
    EXPECT_EQ(window->msFieldProps(2, "f_2"), "fld2 - [qzprop.viewfld]");
    // The view field flags are still set from the check above, yet in a one-view form neither they
    // nor the occurrence flags add anything to the name.
    gCVR_Services().isOneViewForm = [] { return true; };
    gaFields[2].bFieldInSingleOcc = gaFields[2].bFieldInMultiOcc = true;
    EXPECT_EQ(window->msFieldProps(2, "f_2"), "fld2");
}

// --- insertion placement ------------------------------------------------------------------------

class InsertionTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Links hold record ids, not array indexes: group 1 has id 2, group 2 has id 3, and fields
        // 1 and 2 have ids 10 and 20. All links must be in place before fillTree reads them.
        gaGroups[0].lChildGroup = 2;
        group(1, 1, 0, 3).lFirstField = 10;
        group(2, 1, 2);
        field(1, 2).lChildField = 20;
        field(2, 2).lParentField = 10;
        fillTree();
        gaGroups[0].lGroupLevel = 0;
        // Level 5 does not match the real depth of g_1, so a new group with level 5 shows that the
        // value was taken over from g_1, whereas one placed under the root gets 0 + 1 = 1.
        gaGroups[1].lGroupLevel = 5;
        gaGroups[0].iNrOfSubGroups = 2;
        gaGroups[1].iNrOfSubGroups = 0;
        // Stands in for record creation and returns the index of the new record. Index 3 is free
        // because the set-up uses 1 and 2; every kind other than group, pictures included, gets a
        // field record.
        gCVR_Services().newRecord = [this](const QString& kind, QString&) {
            if (kind == "group") {
                group(3, 0);
                return 3;
            }
            field(3, 0);
            return 3;
        };
    }
};

// A group selected at the root goes in as its last child, at g_1 directly behind it, and at a
// field as the last child of the field's group. A field or picture goes to the end of a selected
// group, or behind a selected field under the same parent.
TEST_F(InsertionTest, NewNodesLandAtTheSelection) {
    ASSERT_EQ(shape(), "g_0(g_1(f_1(f_2)),g_2)");
    struct Row {
        const char* kind;
        const char* selected;
        QString expected;
        int level;           // of a new group
        int rootSubGroups;   // afterwards
        int groupSubGroups;  // of g_1 afterwards
    } rows[] = {
        {"group", "g_0", "g_0(g_1(f_1(f_2)),g_2,g_3)", 1, 3, 0},
        {"group", "g_1", "g_0(g_1(f_1(f_2)),g_3,g_2)", 5, 3, 0},
        {"group", "f_1", "g_0(g_1(f_1(f_2),g_3),g_2)", 5, 2, 1},
        {"group", "f_2", "g_0(g_1(f_1(f_2),g_3),g_2)", 5, 2, 1},
        {"field", "g_0", "g_0(g_1(f_1(f_2)),g_2,f_3)", 0, 2, 0},
        {"field", "g_1", "g_0(g_1(f_1(f_2),f_3),g_2)", 0, 2, 0},
        {"field", "f_1", "g_0(g_1(f_1(f_2),f_3),g_2)", 0, 2, 0},
        {"field", "f_2", "g_0(g_1(f_1(f_2,f_3)),g_2)", 0, 2, 0},
        {"picture", "g_0", "g_0(g_1(f_1(f_2)),g_2,p_3)", 0, 2, 0},
        {"picture", "g_1", "g_0(g_1(f_1(f_2),p_3),g_2)", 0, 2, 0},
        {"picture", "f_2", "g_0(g_1(f_1(f_2,p_3)),g_2)", 0, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString("%1 at %2").arg(row.kind, row.selected).toStdString());
        // The framework has already run this once; running it again per row rebuilds records,
        // counters and tree, so that the previous row's insertion is gone and index 3 is free
        // again.
        SetUp();
        DesignTree& tree = window->tree();
        tree.setSelected(tree.find(row.selected));
        const QString kind = row.kind;
        // Starts at a value no insertion returns here, so the check for 3 proves that the window
        // wrote the new index back.
        int index = -1;
        if (kind == "group")
            window->moInsertGroupNode(index);
        else if (kind == "field")
            window->mInsertFieldNode(index);
        else
            window->mInsertPictureNode(index);
        EXPECT_EQ(index, 3);
        EXPECT_EQ(shape(), row.expected);
        // Pictures have their own key prefix but share the field array, which is why the last
        // check reads gaFields for both kinds.
        const QString key = kind == "group" ? "g_3" : kind == "field" ? "f_3" : "p_3";
        EXPECT_EQ(tree.selected(), tree.find(key));
        EXPECT_EQ(tree.dropHighlight(), tree.find(key));
        EXPECT_EQ(gaGroups[0].iNrOfSubGroups, row.rootSubGroups);
        EXPECT_EQ(gaGroups[1].iNrOfSubGroups, row.groupSubGroups);
        if (kind == "group") {
            EXPECT_EQ(gaGroups[3].lGroupLevel, row.level);
            EXPECT_EQ(gaGroups[3].sNodeKey, key);
        } else {
            EXPECT_EQ(gaFields[3].sNodeKey, key);
        }
    }
}

}  // namespace
