// The register of record layouts at length factors 1 and 2, its lookups and the table-field name check.
#include <gtest/gtest.h>

#include <QSet>

#include "core/mod_Global_State.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_ZarnGlobal_Layouts.h"

namespace {

// Registers the record layouts at a chosen length factor and checks the lengths, starts and ends
// the lookups then give. Registration fills global stores that the tests share, so the fixture
// registers again at factor 1 around each test. The factor multiplies the width of multibyte
// columns and leaves string columns as they are. Lookups of a table or column that is not
// registered throw, while the table-field name check at the end judges plain text.
void registerAtFactor(int16_t factor) {
    giLengthFactor = factor;
    gZGLOB_InitTableLayouts();
    giLengthFactor = 1;  // the register keeps the factor of its registration
}

int16_t recordLength(const char* table) {
    int16_t length = 0;
    mZGLOB_RecordLength(QString::fromLatin1(table), length);
    return length;
}

class DictLayouts : public ::testing::Test {
  protected:
    void SetUp() override { registerAtFactor(1); }
    // Runs after a failed ASSERT too, so a factor set in the middle of a test does not reach the
    // next one.
    void TearDown() override { registerAtFactor(1); }
};

// Every layout: its index, number of columns and record length at factors 1 and 2.
struct LayoutCase {
    const char* name;
    // The layout's row in gasLayoutColumns.
    int16_t index;
    int columns;
    int16_t lengthAt1;
    // Exceeds lengthAt1 by the multibyte widths at factor 1. For qxlmd302 these are two columns of
    // 65, so 140 becomes 270.
    int16_t lengthAt2;
};

const LayoutCase kLayouts[] = {
    {"qxlmd315", 4, 20, 69, 69},        {"qxlmd301", 5, 28, 214, 214},   {"qxlmd308", 7, 30, 123, 123},
    {"qxlmd302", 6, 5, 140, 270},       {"qxlmd316", 3, 4, 38, 38},      {"labelset", 28, 5, 96, 166},
    {"grouplabelset", 18, 4, 161, 301}, {"tabelveldset", 19, 7, 67, 97}, {"domainset", 20, 10, 63, 63},
    {"enum set", 32, 6, 77, 117},       {"enum descs", 31, 4, 59, 99},   {"qxlmd422fields", 17, 14, 96, 126},
    {"qxlmd400", 1, 11, 129, 189},      {"qxlmd422", 2, 27, 139, 169},   {"qxlmd140", 9, 11, 118, 198},
    {"qxlmd450", 11, 8, 159, 291},      {"qxlmd200", 12, 12, 46, 46},    {"qxlmd300", 16, 9, 87, 147},
    {"qxlmd360", 13, 8, 25, 25},        {"qxlmd401", 14, 3, 31, 31},     {"qxlmd402", 15, 1, 41, 81},
    {"qxlmd420", 30, 6, 18, 18},        {"qxlmd230", 29, 6, 24, 24},     {"qxdsk903", 33, 2, 32, 32},
    {"qxlmd400_2", 27, 2, 14, 14},      {"qxlmd422_2", 25, 4, 16, 16},   {"qxlmd140_2", 26, 3, 22, 22},
    {"qxlmd450_2", 22, 1, 12, 12},      {"qxlmd200_2", 23, 6, 21, 21},   {"qxlmd360_2", 24, 4, 14, 14},
};

TEST_F(DictLayouts, CatalogueHoldsThirtyLayoutsOfTwoHundredSixtyOneColumns) {
    const QList<TableLayout>& catalogue = gZGLOB_LayoutCatalogue();
    ASSERT_EQ(catalogue.size(), 30);
    int columns = 0;
    QSet<int16_t> indexes;
    for (const TableLayout& layout : catalogue) {
        columns += layout.columns.size();
        indexes.insert(layout.index);
        for (const LayoutColumn& c : layout.columns)
            EXPECT_TRUE(c.dataType == kDataTypeString || c.dataType == kDataTypeMultibyte)
                << c.name.toStdString();
    }
    EXPECT_EQ(columns, 261);
    // Thirty different values for thirty layouts: no two share an index and so overwrite each
    // other's columns.
    EXPECT_EQ(indexes.size(), 30);
    // Together with the thirty used ones these fill the range 0 to 33. The scratch table of a
    // later test relies on 8 being free.
    for (int16_t unused : {0, 8, 10, 21}) EXPECT_FALSE(indexes.contains(unused));
}

TEST_F(DictLayouts, RecordLengthsAtFactorsOneAndTwo) {
    for (int16_t factor : {1, 2}) {
        registerAtFactor(factor);
        for (const LayoutCase& c : kLayouts) {
            const QString name = QString::fromLatin1(c.name);
            EXPECT_EQ(gcolTableIndex.value(name), c.index) << c.name;
            EXPECT_EQ(recordLength(c.name), factor == 1 ? c.lengthAt1 : c.lengthAt2)
                << c.name << " factor " << factor;
            int columns = 0;
            // Column names stand from position 1 on without gaps, so the first empty one ends the
            // count. The bound is tested first, which keeps a full row from being read past its
            // last position.
            while (columns < kMaxLayoutPosition && !gasLayoutColumns[c.index][columns + 1].isEmpty())
                ++columns;
            EXPECT_EQ(columns, c.columns) << c.name;
            EXPECT_EQ(gCALV_lDictFieldStart(name, gasLayoutColumns[c.index][1], false), 1) << c.name;
        }
    }
}

TEST_F(DictLayouts, StartsAndEndsAroundMultibyteColumns) {
    const QString t302 = QStringLiteral("qxlmd302");
    // One extra position follows each multibyte column. The string columns take 1 to 8, inpc takes
    // 9 to 73 and its extra position is 74, so defa starts at 75.
    EXPECT_EQ(gCALV_lDictFieldStart(t302, QStringLiteral("inpc"), false), 9);
    EXPECT_EQ(gCALV_lDictFieldStart(t302, QStringLiteral("defa"), false), 75);
    // With the flag set the start is one lower.
    EXPECT_EQ(gCALV_lDictFieldStart(t302, QStringLiteral("defa"), true), 74);
    // The end of a multibyte column includes the extra position, 9 + 65 = 74, although its length
    // below stays 65.
    EXPECT_EQ(gCALV_lDictFieldEnd(t302, QStringLiteral("inpc")), 74);
    EXPECT_EQ(gCALV_lDictFieldEnd(t302, QStringLiteral("defa")), 140);
    EXPECT_EQ(gCALV_lDictFieldEnd(t302, QStringLiteral("za_prop")),
              8);  // a string column ends on its last character
    EXPECT_EQ(gCALV_lDictFieldLength(t302, QStringLiteral("inpc")), 65);
    EXPECT_EQ(gCALV_lDictFieldStart(QStringLiteral("qxlmd400"), QStringLiteral("leng"), false), 86);

    registerAtFactor(2);
    EXPECT_EQ(gCALV_lDictFieldLength(t302, QStringLiteral("inpc")), 130);
    EXPECT_EQ(gCALV_lDictFieldLength(t302, QStringLiteral("cpac")), 2);
    EXPECT_EQ(gCALV_lDictFieldStart(QStringLiteral("qxlmd400"), QStringLiteral("leng"), false), 146);
    // Only the width is multiplied, not the extra position: 8 + 130 + 1 = 139, so defa starts at
    // 140 and this flagged start is one lower.
    EXPECT_EQ(gCALV_lDictFieldStart(t302, QStringLiteral("defa"), true), 139);
    EXPECT_EQ(gCALV_lDictFieldEnd(t302, QStringLiteral("defa")), 270);
}

TEST_F(DictLayouts, KeysOfTheColumnStore) {
    // spos is the column's place in the layout, not a character position; inpc is fourth, as
    // gasLayoutColumns[6][4] shows below.
    EXPECT_EQ(gcolColumnInfo.value(QStringLiteral("qxlmd302.inpc.spos")), 4);
    EXPECT_EQ(gcolColumnInfo.value(QStringLiteral("qxlmd302.inpc.flen")), 65);
    EXPECT_EQ(gcolColumnInfo.value(QStringLiteral("qxlmd302.inpc.dtyp")), 11);
    EXPECT_EQ(gcolColumnInfo.value(QStringLiteral("enum set.edes.dtyp")), 11);
    EXPECT_EQ(gasLayoutColumns[6][4], QStringLiteral("inpc"));
    EXPECT_TRUE(gasLayoutColumns[0][1].isEmpty());
    // Columns are counted from 1, so place 0 stays empty even in a layout that is in use.
    EXPECT_TRUE(gasLayoutColumns[6][0].isEmpty());
    EXPECT_TRUE(gasLayoutColumns[8][1].isEmpty());
}

TEST_F(DictLayouts, AddColumnGivesBackTheMultipliedLength) {
    giLengthFactor = 3;
    // Passed by reference: the call writes the multiplied width back, 40 * 3 = 120. The string
    // column's 40 comes back unchanged.
    int32_t length = 40;
    gcolTableIndex.insert(QStringLiteral("scratch"), 8);  // an index the catalogue leaves free
    mZGLOB_AddColumn(QStringLiteral("scratch"), QStringLiteral("edes"), 1, length, kDataTypeMultibyte);
    int32_t plain = 40;
    mZGLOB_AddColumn(QStringLiteral("scratch"), QStringLiteral("name"), 2, plain, kDataTypeString);
    giLengthFactor = 1;
    EXPECT_EQ(length, 120);
    EXPECT_EQ(plain, 40);
    // Still computed with factor 3 although the global is back at 1, since the widths were fixed
    // when the columns were added: 120, one extra position, then 40 give 161.
    EXPECT_EQ(gCALV_lDictFieldEnd(QStringLiteral("scratch"), QStringLiteral("name")), 161);
}

// A column's width is one rule at every factor the server may answer: the width a member row declares
// for a column outside the register is the width the register gives a column of its kind.
TEST_F(DictLayouts, DeclaredAndRegisteredWidthsAgreeAtEveryFactor) {
    for (const int16_t factor : {0, 1, 2, 3}) {
        SCOPED_TRACE(factor);
        registerAtFactor(factor);
        // registerAtFactor has put the global back to 1. It is set again because a column outside
        // the register takes the current factor, while a registered one keeps the factor of its
        // registration. At factor 0 both multibyte widths are 0.
        giLengthFactor = factor;
        EXPECT_EQ(gZGLOB_ColumnWidth("qxlmd140", "desc", 70, true), 70 * factor);  // registered
        EXPECT_EQ(gZGLOB_ColumnWidth("qxlmd140", "undeclared", 70, true), 70 * factor);
        EXPECT_EQ(gZGLOB_ColumnWidth("qxlmd140", "undeclared", 70, false), 70);
        giLengthFactor = 1;
    }
}

TEST_F(DictLayouts, UnregisteredNamesRaiseToTheCaller) {
    const QString t302 = QStringLiteral("qxlmd302");
    EXPECT_THROW(gCALV_lDictFieldLength(QStringLiteral("qxlmd999"), QStringLiteral("cpac")),
                 LayoutLookupError);
    EXPECT_THROW(gCALV_lDictFieldLength(t302, QStringLiteral("nope")), LayoutLookupError);
    EXPECT_THROW(gCALV_lDictFieldStart(t302, QStringLiteral("nope"), false), LayoutLookupError);
    // Table names are matched with their case, so the capitals miss a layout that exists.
    EXPECT_THROW(gCALV_lDictFieldEnd(QStringLiteral("QXLMD302"), QStringLiteral("cpac")), LayoutLookupError);
    // A value no lookup has set, to show that a throw leaves the caller's variable alone.
    int16_t length = 7;
    EXPECT_THROW(mZGLOB_RecordLength(QStringLiteral("enum_set"), length), LayoutLookupError);
    EXPECT_EQ(length, 7);
}

TEST_F(DictLayouts, TableFieldNameCheck) {
    // The name needs a number at characters 6 to 8, a dot at 9 and something other than blanks
    // behind it. The number may have a leading blank or sign, as in " 12" and "-01". Zero passes
    // as "000" but not as " 00" or "+0 ".
    struct Case {
        const char* text;
        bool passes;
    } const cases[] = {
        {"qxlmd301.fldn", true},   {"qxlmd000.f", true},
        {"qxlmd301.", false},      {"qxlmd301", false},
        {"qxlmd301x fldn", false}, {"qxlmd301.   ", false},
        {"qxlmd 00.fldn", false},  {"qxlmd+0 .fldn", false},
        {"qxlmd 12.fldn", true},   {"qxlmd-01.fldn", true},
        {"qxlmdabc.fldn", false},  {"qxlmd1a2.fldn", false},
        {"qxlmd301.  x", true},    {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gCALV_bIsTableFieldName(QString::fromLatin1(c.text)), c.passes) << c.text;
}

}  // namespace
