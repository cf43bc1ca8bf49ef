// Record texts and keys of the design tables, checked against texts written out by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>

#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "storage/mod_DesignDefinitions_Columns.h"

namespace {

// Design records holding a value in every column, each at its width.
struct Group : GroupDefinition {
    // The columns are assigned in the body because members inherited from GroupDefinition cannot
    // be named in this initializer list. Each test builds its own copy and changes only the
    // columns it is about.
    Group() {
        Grpi = 3;
        bRepeatingGroup = true;
        lGroupLevel = 2;
        sLabelCode = QStringLiteral("qxlmd.grp");
        bShowGroupBox = false, bGroupInSingleOcc = true, bGroupInMultiOcc = false;
        // The links differ from one another where they are set, so two swapped columns would show
        // in the text. The alignment group 0 is expected as 1 in algr, since that column never
        // holds the plain number.
        lParentGroup = 1, lPreviousGroup = 2, lNextGroup = 4, lFirstField = 10, lAlignmentGroupId = 0;
        bVirtualGroup = false;
        lChildGroup = 0, iGroupWidth = 40;
        bCheckBoxesOnly = false, bNewPage = true, bPlaceBeside = false;
        // These three flags share the one column za_misc. With rich view off the other two give 5,
        // and with all three on the value is 7, so rich view accounts for 2.
        bCheckOnGroupBox = true, bRichView = false, bNewPageMO = true;
    }
};

struct Field : FieldDefinition {
    Field() {
        // The id 7 becomes the sequ value that closes the record key. The y position of -1 checks
        // that a negative number is written with its sign.
        lFieldId = 7, iFieldXPos = 12, iFieldYPos = -1;
        sFieldName = QStringLiteral("qxlmd301.fldn");
        iElement = 3;
        // Both flags stay off here so that the element, package and domain reach the text
        // unchanged; FieldDefinitionValueRules turns on one at a time to see them replaced.
        bMultiCurrency = false, bIsTableField = false;
        sDomainPackage = QStringLiteral("qx"), sDomainCode = QStringLiteral("lmd.cdom");
        lFieldType = 255;
        // The inner quotes test the escaping: each one must come out as four in the finished text.
        sDisplayFormat = QStringLiteral("say \"x\"");
        bLinkDisplFormatToDomain = true;
        iMinInpLen = 0, iMaxDispLen = 20;
        bLinkMaxDisplLenToDomain = false;
        iMaxInpLen = 18;
        bLinkMaxInpLenToDomain = true;
        iStartPosOfString = 1, nZoomField = 2;
        // The 7 must not appear in the record: with a zoom target set, zopm is expected as the
        // text 1.
        sZoomTo = QStringLiteral("qxlmd3100s000"), sZoomToParallelMenus = QStringLiteral("7");
        sZoomReturnField.clear();
        bDefault = true;
        sMessage = QStringLiteral("qvms0001");
        bEchoField = false;
        iFieldLength = 20, nOmod = 150;
        bMandatoryInput = true;
        sLanguageUnitExpression = QStringLiteral("a + b"), sLabelCode = QStringLiteral("qxlmd.fldn");
        // qxlmd308
        Grpi = 3, lNextField = 160, lChildField = 0;
        bFollowUp = false, bImmediateBehind = true, bFieldInSingleOcc = true, bFieldInMultiOcc = false;
        nLabelAlignment = 2;
        nLabelXPos = 1;
        bDependent = false;
        // 70000 does not fit in 16 bits, so a conversion to a short integer on the way to lpos
        // would change the expected text.
        lLabelPosition = 70000;
        iLabelLengthSO = 10, iLabelHeightSO = 1, iLabelLengthMO = 8, iLabelHeightMO = 2, lParentField = 0;
        nFieldEndPos = 31, iColumnId = 4;
        lOptions = -2;
        iFieldHeight = 1;
        bIsViewField = true;
        iYesValue = 1;
        // An empty text still gets its column, with nothing between the doubled quotes.
        sSearchField.clear();
        iLinkedConst = 0;
        sIconName = QStringLiteral("icon");
        iZoomIndex = 5;
        lControl = 4;
        iDataAli = 2;
        bAutoEnable = false, bInGrid = true, bOccIndependentViewField = true;
        // qxlmd302
        sInpRefExpr = QStringLiteral("1"), sDefaultValue.clear();
        bSyncField = true;
    }
};

struct Command : SpecificCommandDefinition {
    // Only these two members are set because the command text holds nothing else: the type goes to
    // btyp and the link to sequ.
    Command() {
        nCommandType = 3;
        lLinkId = 150;
    }
};

// A pair as the server will read it: name and text value between doubled quotes.
QString q(const QString& text) {
    // The text is not escaped here. A caller whose value contains a quote must pass it already
    // written as four quotes, as the expected difo value does.
    return "\"\"" + text + "\"\"";
}

// The expected pairs of a record, each a column and its value as written, joined the way the server
// reads them.
QString joined(std::initializer_list<std::pair<const char*, QString>> pairs) {
    QStringList out;
    // The column name is quoted here but the value is taken as it stands, so numbers stay bare and
    // texts must come through q. For example, sequ with 7 gives ""sequ"", 7.
    for (const auto& [column, value] : pairs) out << q(QString::fromLatin1(column)) + ", " + value;
    return out.join(", ");
}

// The raw strings hold the doubled quotes exactly as they must appear. The values match the
// identity assigned in SetUp, including the trailing blanks of version, release and customization,
// so a change there needs the same change here.
const QString kPrefix = R"(""cpac"", ""qx"", ""cmod"", ""lmd"", ""cfrm"", ""frm001"", ""clan"", ""2"", )"
                        R"(""vers"", ""7.0 "", ""rele"", ""b "", ""cust"", ""dev "")";

// The key functions take the form's identity from global variables, not from arguments. The
// fixture therefore gives every test the same known identity, and a test that needs another one
// overwrites single globals.
class DictColumns : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before the assignments so that nothing it does can undo the identity set
        // below.
        gGLOB_ResetRunState();
        gsPackage = "qx";
        gsModule = "lmd";
        gsFormCode = "frm001";
        gsFormLanguage = "2";
        gsVersion = "7.0 ";
        gsRelease = "b ";
        gsCustomization = "dev ";
    }
    // Tests leave changed globals behind, such as the form code in DocumentationKey and the log
    // settings in BuildingLogsTheLinks. Doing the reset here covers them even when an assertion
    // ends the test early.
    void TearDown() override { gGLOB_ResetRunState(); }
};

TEST_F(DictColumns, KeyPrefixAndIdKeys) {
    EXPECT_EQ(gDD_BuildKeyPrefix(), kPrefix);
    // Groups are addressed by an index from 0 but stored under a number from 1, so index 0 gives
    // grpi 1.
    EXPECT_EQ(groupRecordKey(0), kPrefix + R"(, ""grpi"", 1)");
    // A field key takes the field's id itself, without the shift that group keys have.
    EXPECT_EQ(fieldRecordKey(42), kPrefix + R"(, ""sequ"", 42)");
    // The command key holds the same identity pairs in another order, beginning with the language,
    // so it cannot be compared through kPrefix. The sequence number keeps its sign.
    EXPECT_EQ(table316Key(-3),
              R"(""clan"", ""2"", ""cpac"", ""qx"", ""vers"", ""7.0 "", ""rele"", ""b "", )"
              R"(""cust"", ""dev "", ""cmod"", ""lmd"", ""cfrm"", ""frm001"", ""sern"", -3)");
}

TEST_F(DictColumns, IdentityValuesArePaddedButNeverCut) {
    // The package is filled with blanks to two characters and the version to four, so q becomes "q
    // " and 7 becomes "7   ". The form code of ten characters must come through whole.
    gsPackage = "q";
    gsVersion = "7";
    gsFormCode = "formcode12";
    EXPECT_TRUE(
        gDD_BuildKeyPrefix().startsWith(R"(""cpac"", ""q "", ""cmod"", ""lmd"", ""cfrm"", ""formcode12"")"));
    EXPECT_TRUE(gDD_BuildKeyPrefix().contains(R"(""vers"", ""7   "")"));
}

// The prefix is kept between records; a form opened or renamed since must never get the old one.
TEST_F(DictColumns, TheKeyPrefixFollowsEveryChangeOfTheFormIdentity) {
    // Each case points at the global it changes, so one loop can serve the whole identity. The new
    // values already have their full width, "8.1 " for instance, so that padding does not alter
    // the expected pair.
    struct Case {
        QString* value;
        const char* changed;
        const char* pair;
    } const cases[] = {
        {&gsPackage, "tc", R"(""cpac"", ""tc"")"},           {&gsModule, "dem", R"(""cmod"", ""dem"")"},
        {&gsFormCode, "f2", R"(""cfrm"", ""f2"")"},          {&gsFormLanguage, "4", R"(""clan"", ""4"")"},
        {&gsVersion, "8.1 ", R"(""vers"", ""8.1 "")"},       {&gsRelease, "c ", R"(""rele"", ""c "")"},
        {&gsCustomization, "cus ", R"(""cust"", ""cus "")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair);
        // Building the prefix before the change matters: it puts the old prefix in the cache,
        // which is what a missed change would return. From the second pass on it also shows that
        // restoring a value is noticed.
        EXPECT_EQ(gDD_BuildKeyPrefix(), kPrefix);
        // The old value is kept and put back at the end of the pass, so each case differs from
        // kPrefix in one value only.
        const QString kept = std::exchange(*c.value, QString::fromLatin1(c.changed));
        EXPECT_TRUE(gDD_BuildKeyPrefix().contains(QLatin1String(c.pair)));
        // Record keys are checked as well as the bare prefix, since they must not hold on to an
        // older one either.
        EXPECT_TRUE(fieldRecordKey(1).contains(QLatin1String(c.pair)));
        *c.value = kept;
    }
    // The loop checks a restored value only at the start of the next pass, so the last case needs
    // this check after it.
    EXPECT_EQ(fieldRecordKey(42), kPrefix + R"(, ""sequ"", 42)");
}

TEST_F(DictColumns, DocumentationKey) {
    const QString tail = R"(, ""hdre"", 2)";
    // This key has no cmod or cfrm pair, because module and form code are part of the rkey value
    // instead.
    const QString head =
        R"(""cpac"", ""qx"", ""vers"", ""7.0 "", ""rele"", ""b "", ""cust"", ""dev "", ""ktex"", 4, )";
    // The rkey value joins module, form code and name. The form code is filled to nine characters,
    // so frm001 is followed by three blanks before fldn.
    EXPECT_EQ(table150Key("fldn"), head + R"(""rkey"", ""lmdfrm001   fldn"")" + tail);
    // A code of exactly nine characters leaves no blanks before the name. The quote in the name
    // becomes four, here too.
    gsFormCode = "frm000001";
    EXPECT_EQ(table150Key("a\"b"), head + R"(""rkey"", ""lmdfrm000001a""""b"")" + tail);
}

TEST_F(DictColumns, GroupRecordText) {
    const Group g;
    // Flags are written as 1 for true and 2 for false, so a 0 never stands for a flag that is off:
    // fram is 2 and inso is 1.
    const QString expected =
        kPrefix + ", " +
        joined({{"grpi", "3"},    {"repe", "1"},    {"levl", "2"},    {"labl", q("qxlmd.grp")},
                {"fram", "2"},    {"inso", "1"},    {"inmo", "2"},    {"pare", "1"},
                {"prev", "2"},    {"next", "4"},    {"fld1", "10"},   {"algr", "1"},
                {"virt", "2"},    {"chld", "0"},    {"wdth", "40"},   {"za_revi", "8"},
                {"za_cbox", "2"}, {"za_newp", "1"}, {"za_besi", "2"}, {"za_misc", "5"}});
    // Comparing the whole text fixes the order of the columns as well as their values.
    EXPECT_EQ(table315Text(g), expected);
    // The group number 3 belongs to index 2, so the record must open with the key for that index.
    EXPECT_TRUE(table315Text(g).startsWith(groupRecordKey(2)));
}

TEST_F(DictColumns, GroupValueEncodings) {
    struct Case {
        int16_t alignment;
        const char* algr;
    } const cases[] = {{0, "1"}, {-3, "-4"}, {2, "3"}, {-1, "-2"}};
    // The alignment number moves one away from zero and keeps its sign: 2 becomes 3 and -3 becomes
    // -4. Zero becomes 1, which keeps it apart from -1, stored as -2.
    for (const Case& c : cases) {
        Group g;
        g.lAlignmentGroupId = c.alignment;
        // The pattern includes the comma after the number, so an expected 1 cannot be satisfied by
        // a longer number such as 10.
        EXPECT_TRUE(table315Text(g).contains(QString(R"(""algr"", %1, )").arg(c.algr))) << c.alignment;
    }
    Group root;
    root.Grpi = 1;
    root.lGroupLevel = -8;
    root.sLabelCode.clear();
    root.bRichView = true;
    root.bCheckOnGroupBox = root.bNewPageMO = true;
    const QString text = table315Text(root);
    // The pattern runs on to the next column to prove that an empty label leaves an empty quoted
    // text and does not drop the pair. The level -8 is written unchanged.
    EXPECT_TRUE(text.contains(R"(""levl"", -8, ""labl"", """", ""fram"")"));
    // The value is the same 8 that GroupRecordText expects with rich view off, so this column does
    // not follow the flag.
    EXPECT_TRUE(text.contains(R"(""za_revi"", 8, )"));
    EXPECT_TRUE(text.endsWith(R"(""za_misc"", 7)"));
}

TEST_F(DictColumns, FieldDefinitionText) {
    const Field f;
    const QString expected = kPrefix + ", " +
                             joined({{"sequ", "7"},
                                     {"xpos", "12"},
                                     {"ypos", "-1"},
                                     {"fldn", q("qxlmd301.fldn")},
                                     {"elem", "3"},
                                     {"pacd", q("qx")},
                                     {"cdom", q("lmd.cdom")},
                                     {"typf", "255"},
                                     {"difo", q("say \"\"\"\"x\"\"\"\"")},
                                     {"difl", "1"},
                                     {"mini", "0"},
                                     {"maxd", "20"},
                                     {"mxdl", "2"},
                                     {"maxi", "18"},
                                     {"mxil", "1"},
                                     {"sttp", "1"},
                                     {"mult", "2"},
                                     {"zoom", "2"},
                                     {"zprg", q("qxlmd3100s000")},
                                     {"zopm", q("1")},
                                     {"zret", q("")},
                                     {"zcsp", "0"},
                                     {"defa", "1"},
                                     {"cmes", q("qvms0001")},
                                     {"echo", "2"},
                                     {"flen", "20"},
                                     {"omod", "150"},
                                     {"mand", "1"},
                                     {"dcex", q("a + b")},
                                     {"labl", q("qxlmd.fldn")}});
    EXPECT_EQ(table301Text(f), expected);
    EXPECT_TRUE(table301Text(f).startsWith(fieldRecordKey(7)));
}

TEST_F(DictColumns, FieldDefinitionValueRules) {
    Field multi;
    // A multi-currency field is stored with element -1, and the 9 it holds must not reach the
    // text.
    multi.bMultiCurrency = true;
    multi.iElement = 9;
    EXPECT_TRUE(table301Text(multi).contains(R"(""elem"", -1, )"));

    Field tableField;
    // For a table field, package and domain are written empty although the record still holds qx
    // and lmd.cdom. The pattern ends at typf to show that both pairs keep their place.
    tableField.bIsTableField = true;
    EXPECT_TRUE(table301Text(tableField).contains(R"(""pacd"", """", ""cdom"", """", ""typf"")"));

    // whatever parallel menus the record holds, a menu target is stored with "1"
    Field menu;
    menu.sZoomToParallelMenus = "3";
    EXPECT_TRUE(table301Text(menu).contains(R"(""zopm"", ""1"", )"));
}

TEST_F(DictColumns, FieldLayoutText) {
    const Field f;
    const QString expected =
        kPrefix + ", " +
        joined({{"sequ", "7"},      {"grpi", "3"},    {"next", "160"},        {"fwup", "2"},
                {"behi", "1"},      {"inso", "1"},    {"chld", "0"},          {"inmo", "2"},
                {"aggr", "2"},      {"lali", "2"},    {"lxpo", "1"},          {"depe", "2"},
                {"lpos", "70000"},  {"llso", "10"},   {"lhso", "1"},          {"llmo", "8"},
                {"lhmo", "2"},      {"pare", "0"},    {"xend", "31"},         {"colu", "4"},
                {"optx", "-2"},     {"za_hght", "1"}, {"za_view", "1"},       {"za_yesv", "1"},
                {"za_srch", q("")}, {"za_cnst", "0"}, {"za_icon", q("icon")}, {"za_zind", "5"},
                {"ctrl", "4"},      {"za_adju", "2"}, {"za_able", "2"},       {"za_misc", "3"}});
    // The layout text repeats the same key and sequ 7 as the definition text, then carries its own
    // columns.
    EXPECT_EQ(table308Text(f), expected);
}

TEST_F(DictColumns, FieldDefaultsText) {
    Field f;
    // A single quote becomes four, and q adds two on each side, so the defa value is eight quotes
    // in a row.
    f.sDefaultValue = "\"";
    const QString expected = kPrefix + ", " +
                             joined({{"sequ", "7"},
                                     {"conv", "0"},
                                     {"adju", "0"},
                                     {"ille", q("")},
                                     {"lega", q("")},
                                     {"divf", "0"},
                                     {"rndm", "0"},
                                     {"rang", q("")},
                                     {"ranm", q("")},
                                     {"itfo", q("")},
                                     {"inpc", q("1")},
                                     {"defa", q("\"\"\"\"")},
                                     {"cnow", q("")},
                                     {"za_prop", "1"},
                                     {"zb_mgui", "1"},
                                     {"zc_mcur", "2"}});
    EXPECT_EQ(table302Text(f), expected);
}

TEST_F(DictColumns, FormCommandTextCarriesKindAndLinkOnly) {
    const Command c;
    // It goes on behind its key in the batch, hence the separator in front.
    EXPECT_EQ(table316Text(c), R"(, ""btyp"", 3, ""sequ"", 150)");
    // The texts of the other tables open with their own key, but this one does not. The caller has
    // to put table316Key in front, and the two parts must join without a missing or doubled
    // separator.
    EXPECT_EQ(
        table316Key(12) + table316Text(c),
        R"(""clan"", ""2"", ""cpac"", ""qx"", ""vers"", ""7.0 "", ""rele"", ""b "", ""cust"", ""dev "", )"
        R"(""cmod"", ""lmd"", ""cfrm"", ""frm001"", ""sern"", 12, ""btyp"", 3, ""sequ"", 150)");
}

TEST_F(DictColumns, BuildingLogsTheLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("log"));
    gsBaseDir = dir.path();
    gbLogging = true;
    // The new-log flag is on for the first line only. The lines that follow must join it in the
    // same file, which is why start is expected at the head of the list.
    gbNewLog = true;
    gGLOB_WriteLog("start");
    gbNewLog = false;
    // The returned texts are dropped, since only the log lines written while building them matter
    // here.
    table315Text(Group{});
    table308Text(Field{});
    gGLOB_ResetLog();

    QFile file(dir.path() + "/log/OmbrelEd.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList texts;
    // Everything up to the first ") - " of a line is cut off and the rest kept whole. A line
    // without that mark would turn into an empty entry and fail the comparison.
    for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts))
        texts << line.section(") - ", 1);
    // The first five lines after start come from the group and the other five from the field. The
    // differing blanks before the colons are part of the expected texts.
    EXPECT_EQ(texts, (QStringList{"start", "\tPrevious : 2", "\tNext: 4", "\tParent: 1", "\tChild: 0",
                                  "\tFirstField: 10", "\tGroup: 3", "\tNext : 160", "\tChild: 0",
                                  "\tParent: 0", "\tFollowUp: False"}));
}

}  // namespace
