// The start records of the zooms, as exact strings.
#include <functional>
#include "properties/PropertyControlIds.h"

#include "properties_fixture.h"

namespace propstest {
namespace {

// Checks the start record a zoom is opened with: controls of the property window are filled and
// the string mSetKeyInBuf builds is compared with a literal one. SetUp lays out a group, field 1
// and picture 2 and loads the domains, so that a row can open "g_1", "f_1" or "p_2". The rows run
// in order and share the window and the script and session-table globals, so each is cancelled
// before the next opens. The second test goes one level lower and checks where mFillRecBuf puts a
// single column.
class PropStartRecords : public PropertiesTest {
  protected:
    void SetUp() override {
        PropertiesTest::SetUp();
        group(1);
        field(1, "g_1");
        picture(2, "g_1");
        loadDomains();
    }
    // Starts from an empty buffer, so the whole result comes from the key. The flag separates two
    // zooms that share the key "qxlmd422_2": true builds the record of the field name zoom, false
    // that of the return field zoom.
    QString record(const QString& key, bool zoomFieldName = false) {
        QString buffer;
        props().mSetKeyInBuf(key, buffer, zoomFieldName);
        return buffer;
    }
};

// The last argument makes leftJustified cut text that is too long, so the result has exactly width
// characters: pad("lbl", 17) is lbl and 14 blanks.
QString pad(const QString& s, int width) {
    return s.leftJustified(width, ' ', true);
}

TEST_F(PropStartRecords, ExactStrings) {
    // Ten characters, the closing blank included. Without that blank a column behind it, such as
    // the field name in the return field row, would move one place to the left.
    const QString tableVrc = "7.0 b dev ";  // what get.table.vrc answers for the demo tables
    struct Row {
        const char* name;
        const char* open;
        // Run only after the row's node is open, because it writes into the controls of the open
        // window.
        std::function<void()> set;
        const char* key;
        bool zoomFieldName;
        QString expected;
    };
    // The label rows expect 25 characters: "2tc", then the 22 of layout qxlmd140_2, which are 17
    // for the code, 2 for the height and 3 for the length. Numbers carry a sign and are filled
    // with zeros to their width, so height 2 and length 5 become "+2+05".
    const Row rows[] = {
        {"field label, height 0 reads as 1", "f_1",
         [&] {
             c().setText(ctl::txtLabelCode, "lbl");
             c().setText(ctl::txtLabelHeightSO, "0");
             c().setText(ctl::txtLabelLengthSO, "20");
         },
         "qxlmd140_2", false, "2tc" + pad("lbl", 17) + "+1+20"},
        {"field label of length 5", "f_1",
         [&] {
             c().setText(ctl::txtLabelCode, "lbl");
             c().setText(ctl::txtLabelHeightSO, "2");
             c().setText(ctl::txtLabelLengthSO, "5");
         },
         "qxlmd140_2", false, "2tc" + pad("lbl", 17) + "+2+05"},
        {"a length wider than its column is held to the largest it shows", "f_1",
         [&] {
             // A length of 1000 does not fit the two digits behind the sign. It becomes +99, so
             // the record keeps its 25 characters.
             c().setText(ctl::txtLabelCode, "lbl");
             c().setText(ctl::txtLabelHeightSO, "1");
             c().setText(ctl::txtLabelLengthSO, "1000");
         },
         "qxlmd140_2", false, "2tc" + pad("lbl", 17) + "+1+99"},
        {"group label", "g_1", [&] { c().setText(ctl::txtGroupLabelCode, "grp"); }, "qxlmd140_2", false,
         "2tc" + pad("grp", 17) + "+1+01"},
        {"picture label", "p_2", [&] { c().setText(ctl::txtLabelCodePict, "pic"); }, "qxlmd140_2", false,
         "2tc" + pad("pic", 17) + "+1+01"},
        {"domain with its own package", "f_1",
         [&] {
             c().setText(ctl::txtDomainPackage, "qx");
             c().setText(ctl::txtDomainCode, "dom");
         },
         "qxlmd400_2", false, "qx" + pad("dom", 12)},
        {"domain without package takes the form's", "f_1",
         [&] {
             c().setText(ctl::txtDomainPackage, "");
             c().setText(ctl::txtDomainCode, "dom");
         },
         "qxlmd400_2", false, "tc" + pad("dom", 12)},
        {"icon", "p_2", [&] { c().setText(ctl::txtIcon, "demo.logo"); }, "qxdsk903", false,
         pad("form_tc", 16) + pad("demo.logo", 16)},
        {"message cut to its column", "f_1", [&] { c().setText(ctl::txtMessage, "abcdefghijklmn"); },
         "qxlmd450_2", false, "2tcabcdefghijkl"},
        {"empty zoom target: the form's package and module", "f_1",
         [&] { c().setText(ctl::txtFieldZoomTo, ""); }, "qxlmd200_2", false, "tcdem" + pad("", 8)},
        {"session target split 2, 3 and 8", "f_1", [&] { c().setText(ctl::txtFieldZoomTo, "tcdem2100m000"); },
         "qxlmd200_2", false, "tcdem2100m000"},
        {"short target leaves the code's end blank", "f_1",
         [&] { c().setText(ctl::txtFieldZoomTo, "tcdem21"); }, "qxlmd200_2", false, "tcdem" + pad("21", 8)},
        {"menu target with the parallel menus", "f_1",
         [&] {
             // An empty target still takes its full width: "2tcdem" and eight blanks are 14
             // characters, which puts the menu number at character 15.
             c().setText(ctl::txtFieldZoomTo, "");
             c().setText(ctl::txtZoomToParallelMenus, "3");
         },
         "qxlmd360_2", false, "2tcdem" + pad("", 8) + "3"},
        {"the form's own session", "f_1", [] {}, "qxlmd200_1", false, "tcdem1100m000" + tableVrc},
        {"the form", "f_1", [] {}, "qxlmd300_1", false, "2tcdem1100m0001" + tableVrc},
        {"the form for the form picker", "f_1", [] {}, "qxlmd300", false, "2tcdem1100m0001" + tableVrc},
        {"the program script", "f_1", [] { setDemoFormScript(); }, "qxlmd230_1", false, "tcdem1100m000 "},
        {"field name zoom on a name of its own table", "f_1",
         [&] { c().setText(ctl::txtFieldName, "tcdem002.x"); }, "qxlmd422_2", true,
         "tcdem002" + tableVrc + pad("", 8)},
        {"field name zoom with a digit before the table number", "f_1",
         [&] { c().setText(ctl::txtFieldName, "tc1em002.x"); }, "qxlmd422_2", true,
         "tcdem001" + tableVrc + pad("", 8)},
        {"field name zoom on a short name", "f_1", [&] { c().setText(ctl::txtFieldName, "abc"); },
         "qxlmd422_2", true, "tcdem001" + tableVrc + pad("", 8)},
        {"return field zoom", "f_1",
         [&] {
             // The table part of the record comes from this global. The text box adds only what
             // follows the dot, "desc" filled to eight characters.
             msZoomSessionTable = "tcdem002";
             c().setText(ctl::txtZoomReturnField, "tcdem002.desc");
         },
         "qxlmd422_2", false, "tcdem002" + tableVrc + pad("desc", 8)},
        {"a table the server does not know takes the form's version", "f_1",
         [&] {
             msZoomSessionTable = "zzabc009";
             c().setText(ctl::txtZoomReturnField, "");
         },
         "qxlmd422_2", false, "zzabc009" + tableVrc + pad("", 8)},
        {"search description of a field that refers to no table", "f_1", [] {}, "searchdesc", false,
         pad("", 8) + tableVrc + pad("", 8)},
    };
    // Set before the loop because the rows for the form and its own session build on them. The
    // name ends in a blank, yet those rows expect 1100m000 directly followed by the next column.
    gsScriptModule = "dem";
    gsScriptName = "1100m000 ";
    for (const Row& row : rows) {
        // Names the row in a failure message. The check below is an EXPECT, so the remaining rows
        // still run after a mismatch.
        SCOPED_TRACE(row.name);
        open(row.open);
        row.set();
        const QString result = record(row.key, row.zoomFieldName);
        EXPECT_EQ(result, row.expected);
        // Cancel drops what the row typed, so that the next row opening the same node does not
        // start from it.
        props().cmdCancel_Click();
    }
    // A name outside the table leaves the buffer as it was.
    QString buffer = "kept";
    props().mSetKeyInBuf("qxlmd420_1", buffer, false);
    EXPECT_EQ(buffer, "kept");
}

TEST_F(PropStartRecords, ColumnsLandAtTheirPlace) {
    open("f_1");
    QString buffer = "abcdefghijklmnopqrstuvwxyz";
    // The column overwrites letters 4 to 20, d to t, and the call returns its width of 17. The
    // text before and behind it stays, so the buffer keeps its 26 characters.
    EXPECT_EQ(props().mFillRecBuf("qxlmd140", "clab", 1, buffer, "code", "", true), 17);
    EXPECT_EQ(buffer, "abc" + pad("code", 17) + "uvwxyz");
    QString shortBuffer;
    // A buffer that ends before the column is first filled with blanks: 22 of them, then "+07" at
    // characters 23 to 25.
    props().mFillRecBuf("qxlmd140", "leng", 0, shortBuffer, "", "7", true);
    EXPECT_EQ(shortBuffer, pad("", 22) + "+07");
}

}  // namespace
}  // namespace propstest
