#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <limits>
#include <vector>

#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "core/mod_Registry.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"

namespace {

using platform::SettingValue;

// A command line with texts placed at 1-based columns, blanks between them.
QString columns(std::initializer_list<std::pair<int, QString>> parts) {
    QString line;
    for (const auto& [column, text] : parts) {
        if (line.size() < column - 1) line += QString(column - 1 - line.size(), ' ');
        line = line.left(column - 1) + text;
    }
    return line;
}

// An empty expected refusal: the line is read; any other: the refusal says it.
void expectRefusal(const QString& answer, const QString& refusal) {
    if (refusal.isEmpty()) {
        EXPECT_EQ(answer, "");
    } else {
        EXPECT_TRUE(answer.contains(refusal)) << answer.toStdString();
    }
}

// The fixed part of a full command line, up to and including column 47.
QString identity(const QString& table = "qxlmd301", const QString& formType = " 1") {
    return columns({{1, "qx"},
                    {4, "lmd"},
                    {8, "pemmo1d"},
                    {18, "2"},
                    {20, "3"},
                    {22, "4"},
                    {24, "7.0a"},
                    {29, "b1"},
                    {32, "dev1"},
                    {37, table},
                    {46, formType}});
}

class CommandLineTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
    }
    void TearDown() override {
        gZINT_ResetState();
        PlatformTest::TearDown();
    }
    bool parse(const QString& line) {
        gZINT_SetCommandLine(line);
        return mZINT_ParseCommandLine();
    }
};

TEST_F(CommandLineTest, FullLineFillsTheIdentity) {
    ASSERT_TRUE(parse(identity() + "n,Customer form, with comma"));
    EXPECT_EQ(gsPackage, "qx");
    EXPECT_EQ(gsModule, "lmd");
    EXPECT_EQ(gsFormCode, "pemmo1d");
    EXPECT_EQ(gsFormKeyLanguage, "2");
    EXPECT_EQ(gsLinkedLanguage, "3");
    EXPECT_EQ(gsUserLanguage, "4");
    EXPECT_EQ(gsVersion, "7.0a");
    EXPECT_EQ(gsRelease, "b1");
    EXPECT_EQ(gsCustomization, "dev1");
    EXPECT_EQ(gsTableName, "qxlmd301");
    EXPECT_EQ(giFormType, 1);
    EXPECT_EQ(giInitArgument, 0);
    EXPECT_EQ(gsAccessMode, "n");
    EXPECT_EQ(gsFormDescription, "Customer form, with comma");
    EXPECT_EQ(gsAutomationClass, "Zarn.Application");
}

TEST_F(CommandLineTest, LineEndingAfterColumn16LeavesBlanksAndEmpties) {
    ASSERT_TRUE(parse("qx lmd pemmo1d  "));
    EXPECT_EQ(gsFormCode, "pemmo1d");
    EXPECT_EQ(gsFormKeyLanguage, " ");
    EXPECT_EQ(gsLinkedLanguage, " ");
    EXPECT_EQ(gsUserLanguage, "");
    EXPECT_EQ(gsVersion, "    ");
    EXPECT_EQ(gsRelease, "  ");
    EXPECT_EQ(gsCustomization, "    ");
    EXPECT_EQ(gsTableName, "");
    EXPECT_EQ(giFormType, 0);
    EXPECT_EQ(gsAccessMode, " ");
    EXPECT_EQ(gsFormDescription, "");
    EXPECT_EQ(gsAutomationClass, "Zarn.Application");
}

struct TailCase {
    const char* name;
    QString fromColumn46;  // columns 46 and on
    int16_t formType;
    int16_t initArgument;
    QString accessMode;
    QString automationClass;
    QString description;
};
void PrintTo(const TailCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineTailTest : public CommandLineTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(CommandLineTailTest, FormTypeInitArgumentAccessModeAndTail) {
    const TailCase& c = GetParam();
    ASSERT_TRUE(parse(identity().left(45) + c.fromColumn46));
    EXPECT_EQ(giFormType, c.formType);
    EXPECT_EQ(giInitArgument, c.initArgument);
    EXPECT_EQ(gsAccessMode, c.accessMode);
    EXPECT_EQ(gsAutomationClass, c.automationClass);
    EXPECT_EQ(gsFormDescription, c.description);
}

// Columns 46.. : form type (46-47), ";" marker at 47 with a number in 48-50 and column 51 unread,
// access mode at 48 (52), separator at 49 (53), tail from 50 (54).
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTailTest,
    ::testing::Values(TailCase{"TwoDigitType", "12r,Desc", 12, 0, "r", "Zarn.Application", "Desc"},
                      TailCase{"BlankThenDigit", " 4a,", 4, 0, "a", "Zarn.Application", ""},
                      TailCase{"LettersGiveZero", "x1i,D", 0, 0, "i", "Zarn.Application", "D"},
                      TailCase{"NegativeType", "-3n,D", -3, 0, "n", "Zarn.Application", "D"},
                      TailCase{"MarkerWithNumber", "1;123xw,Desc", 1, 123, "w", "Zarn.Application", "Desc"},
                      TailCase{"MarkerWithShortNumber", "2;7   r,D", 2, 7, "r", "Zarn.Application", "D"},
                      TailCase{"MarkerWithLetters", "1;abc r,D", 1, 0, "r", "Zarn.Application", "D"},
                      TailCase{"ClassCommaDescription", " 1n;Zarn.Application.runner,My form", 1, 0, "n",
                               "Zarn.Application.runner", "My form"},
                      TailCase{"ClassWithoutComma", " 1n;Zarn.Other", 1, 0, "n", "Zarn.Other", ""},
                      TailCase{"ShiftedClass", "1;  5 n;Zarn.X,After, all", 1, 5, "n", "Zarn.X",
                               "After, all"},
                      TailCase{"EmptyClassBeforeComma", " 1n;,D", 1, 0, "n", "", "D"},
                      TailCase{"EmptyClassAtEnd", " 1n;", 1, 0, "n", "", ""},
                      TailCase{"OtherSeparator", " 1n:ignored", 1, 0, "n", "Zarn.Application", ""},
                      TailCase{"EndsAtAccessMode", " 1n", 1, 0, "n", "Zarn.Application", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLineTest, MainTableNeedsExactlyEightCharacters) {
    const std::pair<QString, QString> cases[] = {{"qxlmd301", "qxlmd301"},
                                                 {"qxlmd30 ", ""},
                                                 {" qxlmd30", ""},
                                                 {"        ", ""},
                                                 {"qx md301", "qx md301"}};
    for (const auto& [columns37to44, expected] : cases) {
        ASSERT_TRUE(parse(identity(columns37to44) + "n,"));
        EXPECT_EQ(gsTableName, expected) << columns37to44.toStdString();
    }
}

TEST_F(CommandLineTest, RegistryUserLanguageReplacesOnlyWhenOneCharacter) {
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "4"}, {"j", "j"}, {"  j ", "j"}, {"jp", "4"}, {"", "4"}, {"   ", "4"}};
    for (const auto& [stored, expected] : cases) {
        machine().deleteValue(gsProgramKey, "UserLanguage");
        if (stored) machine().setValue(gsProgramKey, "UserLanguage", SettingValue::fromText(*stored));
        ASSERT_TRUE(parse(identity() + "n,"));
        EXPECT_EQ(gsUserLanguage, expected) << stored.value_or("<missing>").toStdString();
    }
}

TEST_F(CommandLineTest, DeveloperSwitchAsksForTheClassAndReadsAnEmptyLine) {
    dialogs().expectInput("Zarn.Application.runner");
    ASSERT_TRUE(parse("-mopvald"));
    EXPECT_EQ(dialogs().inputPrompts, QStringList{"Automation Class"});
    EXPECT_EQ(gsAutomationClass, "Zarn.Application.runner");
    EXPECT_EQ(gsPackage, "  ");
    EXPECT_EQ(gsModule, "   ");
    EXPECT_EQ(gsFormCode, "");
    EXPECT_EQ(giFormType, 0);
    EXPECT_EQ(gsAccessMode, " ");
}

TEST_F(CommandLineTest, DeveloperSwitchIsTheMachineSetting) {
    machine().setValue(gsProgramKey, "DeveloperSwitch", SettingValue::fromText("-devstrt"));
    ASSERT_TRUE(parse("-mopvald"));  // now an ordinary (short) command line: no input box
    EXPECT_EQ(gsPackage, "-m");
    dialogs().expectInput("");  // cancelled: no class
    ASSERT_TRUE(parse("-devstrt"));
    EXPECT_EQ(gsAutomationClass, "");
}

TEST_F(CommandLineTest, IdentityWithQuoteOrControlCharacterIsRefused) {
    const std::pair<QString, QString> cases[] = {
        {columns({{1, "qx"}, {4, "lmd"}, {8, "pem\"mo"}}), "form code"},
        {columns({{1, "qx"}, {4, "lmd"}, {8, "pem'mo"}}), "form code"},
        {columns({{1, "q\t"}, {4, "lmd"}, {8, "pemmo"}}), "package"},
        {identity().left(23) + "7'0a", "version"},
        {identity("qxlmd'01"), "main table"},
        {identity() + QChar(0x7f) + ",D", "access mode"},
    };
    for (const auto& [line, field] : cases) {
        const QString box =
            "The command line cannot be used: its " + field + " holds a quote or a control character.";
        dialogs().expectBox(box, 16, "Calvoro", platform::Ok);
        EXPECT_FALSE(parse(line)) << line.toStdString();
        dialogs().verifyAllShown();
    }
}

TEST_F(CommandLineTest, QuoteFromRegistryLanguageIsRefusedButDescriptionMayHoldOne) {
    ASSERT_TRUE(parse(identity() + "n,The \"main\" form's layout"));
    EXPECT_EQ(gsFormDescription, "The \"main\" form's layout");
    machine().setValue(gsProgramKey, "UserLanguage", SettingValue::fromText("'"));
    dialogs().expectBox(
        "The command line cannot be used: its user language holds a quote or a control character.", 16,
        "Calvoro", platform::Ok);
    EXPECT_FALSE(parse(identity() + "n,D"));
}

TEST_F(CommandLineTest, ParseIsLogged) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("log");
    gsBaseDir = dir.path();
    gbLogging = gbNewLog = true;
    gGLOB_ResetLog();
    ASSERT_TRUE(parse(identity() + "n;Zarn.Application.runner,Customer form"));
    QFile log(dir.path() + "/log/OmbrelEd.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll())
            .contains(" - Table,userlang,header, configname, tools version: qxlmd301, 4,Customer form,"
                      "Zarn.Application.runner\r\n"));
    gGLOB_ResetLog();
}

// What a refusal of moved columns names: the column, what it holds and what it needs; the whole
// refusal where it is of another kind, and empty where the line is read.
QString movedFault(const QString& refusal) {
    const QString from = "columns have moved: ";
    const qsizetype start = refusal.indexOf(from);
    if (start < 0) return refusal;
    const qsizetype end = refusal.indexOf(". ", start);
    return refusal.mid(start + from.size(), end - start - from.size());
}

// The last column a fault names: 28 in "column 28, ...", 47 in "columns 46-47, ...".
int lastColumnNamed(const QString& fault) {
    const QRegularExpressionMatch named = QRegularExpression("^columns? (\\d+)(?:-(\\d+))?").match(fault);
    if (!named.hasMatch()) return 0;
    return (named.captured(2).isEmpty() ? named.captured(1) : named.captured(2)).toInt();
}

// An empty fault: the line is read; any other: the refusal names it first, and says that a blank was
// lost or added at or before its last column.
void expectMoved(const QString& refusal, const QString& fault) {
    if (fault.isEmpty()) {
        EXPECT_EQ(refusal, "");
        return;
    }
    EXPECT_TRUE(movedFault(refusal).startsWith(fault)) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(
        QString("lank was lost or added at or before column %1").arg(lastColumnNamed(fault))))
        << refusal.toStdString();
}

// What the start-up refuses the arguments for, in its order: a line whose columns moved, then a line
// that names no form. Empty: the line is read.
QString startRefusal(const QStringList& arguments) {
    const QString line = arguments.join(' ');
    const QString moved = gZINT_MovedColumnsRefusal(line, int(arguments.size()), "-mopvald");
    return moved.isEmpty() ? gZINT_CommandLineRefusal(line, "-mopvald") : moved;
}

const QString kDemo = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
const QString kIdentity = kDemo.left(44);  // columns 1-44
// The demo line with text written over it from a column on.
QString demoWith(int column, const QString& text) {
    return kDemo.left(column - 1) + text + kDemo.mid(column - 1 + text.size());
}
// The identity quoted as one argument, the rest typed behind it: rest begins with the blank between.
QStringList behindQuotedIdentity(const QString& rest) {
    return {kIdentity, rest.mid(1)};
}

// Typed without quotes, the demo's identity loses the blank before its release.
const QString kTypedDemo = "column 28, the blank after the version, holds \"b\"";
// A split refused for what the same text in one argument is refused for.
const QString kAsWhole = "<as in one argument>";

// One line, as the server's environment or a person gives it.
struct LineCase {
    QString line;   // the line in one argument
    QString whole;  // what it is refused for in one argument; empty: it is read
    QString split;  // what it is refused for as the shell splits it
    // How the shell split it where a part of it was quoted; empty: at each run of blanks.
    QStringList arguments = {};
};

// A line is held to one rule however it came. Each line runs as one argument and as the shell splits
// it; what decides is the text that arrives, so the text a split gives, put in one argument, is refused
// for the same column. A refusal of moved columns says where a blank went and, for a split line, that
// the line must be quoted; one of a line that names no form names the column and what it needs.
TEST(CommandLineRefusal, ALineIsHeldToTheSameColumnsHoweverItCame) {
    const QString mustStart = gsMustStartFromZarn;
    const LineCase cases[] = {
        // What the server's environment writes, in each access mode, and the developer switch.
        {kDemo, "",
         "The command line came as 12 arguments, which are joined with single blanks, so its columns have "
         "moved: column 28, the blank after the version, holds \"b\". Quote the whole line as one argument"},
        {kIdentity + "  1r,Demo items", "", kTypedDemo},
        {kIdentity + "  1a,Demo items", "", kTypedDemo},
        {kIdentity + "  1i,Demo items", "", kTypedDemo},
        {kIdentity + "  1 ,Demo items", "", kTypedDemo},
        {kIdentity + " 1;12  a,Demo items", "", kTypedDemo},
        {kIdentity + " 1;12  r;Zarn.Application,Demo items", "", kTypedDemo},
        {"-mopvald", "", ""},
        {demoWith(20, " "), "",
         "column 23, the blank after the user language, holds \".\""},  // no linked language
        {demoWith(22, "j"), "", kTypedDemo},                            // a user language of a letter
        {demoWith(24, "10.1"), "", "column 31, the blank after the release"},
        {"tc dem 1100m0001 2 2 2 10.0 b2 dev2 tcdem001 12a,Demo items", "", ""},
        // A form type of two digits, or of one and a blank; no number behind the ";", or three and
        // column 51 blank.
        {kIdentity + " 12r,Demo", "", kTypedDemo},
        {kIdentity + " 1 r,Demo", "", kTypedDemo},
        {kIdentity + "  ;ab  r,Demo", "", kTypedDemo},
        {kIdentity + "  ;123 r,Zarn.Application,Demo", "", kTypedDemo},
        {kIdentity + "  ;12 ", "", kTypedDemo},
        // Blanks up to the end are the line's end.
        {kIdentity + "  1   ", "", kTypedDemo},
        {kIdentity + "  1a,Demo items   ", "", kTypedDemo},
        // Lines that stop early: after column 16, after the customization, the table and the form type.
        {"tc dem 1100m0001", "column 18 (form key language) holds \" \" where a digit 0-9 is needed",
         kAsWhole},
        {"tc dem 1100m0001 2 2 2 7.0  b  dev", "", kTypedDemo},
        {kIdentity, "", kTypedDemo},
        {kIdentity + "  1", "", kTypedDemo},
        // Too short for a form, and no line at all.
        {"", mustStart, mustStart},
        {"tc dem", mustStart, mustStart},
        {"-mopvalx", mustStart, mustStart},

        // The shell split only where the line held one blank: the columns stay.
        {kIdentity + " 1;12  a,Zarn.Application,Demo items",
         "",
         "",
         {kIdentity + " 1;12  a,Zarn.Application,Demo", "items"}},
        {kDemo.left(46) + ";12  a,Zarn.Application,Demo items",
         "",
         "",
         {kDemo.left(46) + ";12  a,Zarn.Application,Demo", "items"}},  // no form type: the server's
        {kIdentity + "  1a,Demo  items", "", "", {kIdentity + "  1a,Demo", "", "items"}},
        {kIdentity + "  1", "", "", behindQuotedIdentity("  1")},
        {kDemo, "", "", {kDemo.left(52), "items"}},
        {kDemo, "", "", behindQuotedIdentity("  1n,Demo items")},
        {kIdentity + "  1 ,Demo items", "", "", {kIdentity + "  1 ,Demo", "items"}},

        // A blank lost between the identity's columns: the first blank that holds something else.
        {"tcx dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo",
         "column 3, the blank after the package, holds \"x\"", kAsWhole},
        {kDemo,
         "",
         "column 36, the blank after the customization",
         {"tc dem 1100m0001 2 2 2 7.0  b  dev", "tcdem001  1n,Demo items"}},
        {"tc dem 1100m0001\t2 2 2 7.0  b  dev  tcdem001  1n,Demo",
         "column 17, the blank after the form code, holds a quote or a control",
         kAsWhole,
         {"tc dem", "1100m0001\t2 2 2 7.0  b  dev  tcdem001  1n,Demo"}},
        {"tc  dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items",
         "columns 4-6, the module, hold \" de\", with a blank before its first character", kTypedDemo},
        // Two moves that cancel out are caught where the first one put something else in a blank.
        {"tc dem 1100m0001 2 2 2 7.0 b  dev   tcdem001  1a,Demo items", kTypedDemo, kTypedDemo},
        {"tc dem 1100m0001 2 2 2 7.0  b  dev tcdem001   1a,Demo items",
         "column 36, the blank after the customization, holds \"t\"", kTypedDemo},

        // A text column of the identity written right-aligned: a blank before its first character.
        {"tc dem 1100m0001 2 2 2 7.0   b dev  tcdem001  1a,Demo items",
         "columns 29-30, the release, hold \" b\", with a blank before its first character", kTypedDemo},
        {"tc dem 1100m0001 2 2 2  7.0 b  dev  tcdem001  1a,Demo items",
         "columns 24-27, the version, hold \" 7.0\", with a blank before its first character", kTypedDemo},
        {"tc dem 1100m0001 2 2 2 7.0  b   dev tcdem001  1a,Demo items",
         "columns 32-35, the customization, hold \" dev\", with a blank before its first character",
         kTypedDemo},
        {"tc dem  1100m001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items",
         "columns 8-16, the form code, hold \" 1100m001\", with a blank before its first character",
         "column 17, the blank after the form code, holds \"2\""},
        {"tc  de 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items",
         "columns 4-6, the module, hold \" de\", with a blank before its first character",
         "column 7, the blank after the module, holds \"1\""},
        {" t dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items",
         "columns 1-2, the package, hold \" t\", with a blank before its first character",
         "column 3, the blank after the package, holds \"d\""},
        // The main table: eight characters, or blanks for none.
        {"tc dem 1100m0001 2 2 2 7.0  b  dev   tcdem01  1a,Demo items",
         "columns 37-44, the main table, hold \" tcdem01\", with a blank before its first character",
         kTypedDemo},
        {"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem01   1a,Demo items",
         "columns 37-44, the main table, hold \"tcdem01 \" where a table's name of eight characters or "
         "blanks are needed",
         kTypedDemo},
        {"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem", "columns 37-44, the main table, hold \"tcdem\"",
         kTypedDemo},
        {demoWith(37, "        "), "", kTypedDemo},
        // Behind a full identity with no main table, the lost blanks move the tail into the table's
        // columns; in one argument the same line has lost the blank before its form type too.
        {"tc dem 1100m0001 2 2 2 10.0 b2 dev2          1r,D", "columns 46-47, the form type, hold \"1r\"",
         "columns 37-44, the main table, hold \"1r,D\" where a table's name of eight characters or blanks "
         "are needed"},
        {"tc dem 1100m0001 2 2 2 10.0 b2 dev2           1r,D", "",
         "columns 37-44, the main table, hold \"1r,D\" where a table's name of eight characters or blanks "
         "are needed"},

        // Columns that cannot name a form.
        {demoWith(1, "  "), "columns 1-2 (package) hold \"  \" where a package is needed",
         "column 3, the blank after the package, holds \"m\""},
        {demoWith(4, "   "), "columns 4-6 (module) hold \"   \" where a module is needed",
         "column 7, the blank after the module, holds \"0\""},
        {demoWith(8, "         "), "columns 8-16 (form code)",
         "column 21, the blank after the linked language"},
        {demoWith(18, "x"), "column 18 (form key language) holds \"x\" where a digit 0-9 is needed",
         kTypedDemo},
        {demoWith(20, "x"), "column 20 (linked language) holds \"x\" where a digit 0-9 or a blank is needed",
         kTypedDemo},
        {demoWith(22, " "), "column 22 (user language)",
         "column 23, the blank after the user language, holds \".\""},
        {demoWith(22, "\u0662"),
         "column 22 (user language) holds \"\u0662\" where a letter or a digit 0-9 is needed", kTypedDemo},
        {demoWith(24, "7,0 "),
         "columns 24-27 (version) hold \"7,0 \" where a number of digits 0-9 with a point", kTypedDemo},
        {demoWith(24, "7.  "), "columns 24-27 (version)",
         "column 31, the blank after the release, holds \"v\""},
        {demoWith(24, "    "), "columns 24-27 (version)",
         "column 28, the blank after the version, holds \"v\""},
        {demoWith(24, "\u0667.\u0660 "),
         "columns 24-27 (version) hold \"\u0667.\u0660 \" where a number of digits 0-9 with a point",
         kTypedDemo},
        {demoWith(29, "b'"), "columns 29-30 (release) hold a quote or a control character", kTypedDemo},
        {demoWith(48, QString(QChar(0x7f))),
         "column 48, the access mode, holds a quote or a control character", kTypedDemo},
        {kIdentity + "  1',Demo", "column 48, the access mode, holds a quote or a control character",
         kTypedDemo},
        {kIdentity + "  1'",
         "column 48, the access mode, holds a quote or a control character",
         kAsWhole,
         {kIdentity + "  1'", "Demo"}},
        // A line feed, bytes that are not UTF-8 and a control character in the main table: eight
        // characters that stand where they belong, but name no table.
        {QString::fromUtf8(
             "tc dem 1100m0001 2 2 2 7.0  b  dev0 \n\xff\xff\xff\xff\xff\xff\x0e  1a,Demo items"),
         "The command line names no form: columns 37-44 (main table) hold a quote or a control character.",
         kTypedDemo},
        // A character that shows as nothing or as a blank is named, alone or among others.
        {demoWith(3, "\u00A0"), "column 3, the blank after the package, holds U+00A0 (a no-break space)",
         kAsWhole},
        {demoWith(28, "\u200B"), "column 28, the blank after the version, holds U+200B (a zero-width space)",
         kAsWhole},
        {demoWith(18, "\u00A0"),
         "column 18 (form key language) holds U+00A0 (a no-break space) where a digit 0-9 is needed",
         kTypedDemo},
        {demoWith(24, "7.0\uFEFF"),
         "columns 24-27 (version) hold \"7.0<U+FEFF>\" where a number of digits 0-9 with a point",
         "column 31, the blank after the release, holds \"d\""},
        {kIdentity + "  1\u2003,Demo",
         "column 48, the access mode, holds U+2003 (a space other than the blank) where an access mode is "
         "needed: a letter",
         kTypedDemo},
        {kIdentity + " \u00A0\U0001F600,Demo",
         "columns 46-47, the form type, hold \"<U+00A0><U+D83D>\" where a number is needed", kTypedDemo},

        // Behind the identity: the form type, the access mode and its separator, each where the line
        // reaches it. A blank lost before the form type moves the access mode into it.
        {kIdentity + " ", "", kAsWhole, behindQuotedIdentity(" ")},
        {kIdentity + " 1", "", kAsWhole, behindQuotedIdentity(" 1")},
        {kIdentity + " x", "columns 46-47, the form type, hold \"x \" where a number is needed", kAsWhole,
         behindQuotedIdentity(" x")},
        {kIdentity + " 1x", "columns 46-47, the form type, hold \"1x\"", kAsWhole,
         behindQuotedIdentity(" 1x")},
        {kIdentity + " 1r", "columns 46-47, the form type, hold \"1r\" where a number is needed", kTypedDemo},
        {kIdentity + " 1a", "columns 46-47, the form type, hold \"1a\" where a number is needed", kAsWhole,
         behindQuotedIdentity(" 1a")},
        {kIdentity + " 1r,Demo items",
         "columns 46-47, the form type, hold \"1r\"",
         "The command line came as 3 arguments, which are joined with single blanks, so its columns have "
         "moved: columns 46-47, the form type, hold \"1r\" where a number is needed. Quote the whole line",
         {kIdentity, "1r,Demo", "items"}},
        {kIdentity + " 1a,Demo items",
         "columns 46-47, the form type",
         kAsWhole,
         {kIdentity, "1a,Demo", "items"}},
        {"tc dem 1100m0001 2 2 2 10.0 b2 dev2 tcdem001  1a,Demo items", "",
         "came as 12 arguments, which are joined with single blanks, so its columns have moved: columns "
         "46-47, the form type, hold \"1a\" where a number is needed"},
        {"tc dem 1100m0001 2 2 2 10.0 b2 dev2 tcdem001 1a,Demo items",
         "columns 46-47, the form type, hold \"1a\"", "columns 46-47, the form type, hold \"1a\""},
        {kIdentity + "  1n", "", kAsWhole, behindQuotedIdentity("  1n")},
        {kIdentity + "  1-",
         "column 48, the access mode, holds \"-\" where an access mode is needed: a letter", kAsWhole,
         behindQuotedIdentity("  1-")},
        {kIdentity + "  1-,Demo",
         "column 48, the access mode, holds \"-\" where an access mode is needed: a letter", kTypedDemo},
        {kIdentity + "  1 ", "", kAsWhole, behindQuotedIdentity("  1 ")},
        {kIdentity + "  15",
         "column 48, the access mode, holds \"5\" where an access mode is needed, not a digit, \",\" or "
         "\";\"",
         kAsWhole, behindQuotedIdentity("  15")},
        {kIdentity + "  1,", "column 48, the access mode, holds \",\"", kAsWhole,
         behindQuotedIdentity("  1,")},
        {kIdentity + "  1;", "column 48, the access mode, holds \";\"", kAsWhole,
         behindQuotedIdentity("  1;")},
        {kIdentity + "   1a,Demo",
         "column 48, the access mode, holds \"1\"",
         kAsWhole,
         {kIdentity + "  ", "1a,Demo"}},
        {kIdentity + "  1 a,Demo",
         "column 48, the access mode, holds \" \" where an access mode is needed",
         kAsWhole,
         {kIdentity + "  1", "a,Demo"}},
        {kIdentity + "  1 r,Demo",
         "column 48, the access mode, holds \" \" where an access mode is needed (a blank only before \",\" "
         "or \";\", or at the line's end)",
         kTypedDemo},
        {kIdentity + "  1 x",
         "column 48, the access mode, holds \" \" where an access mode is needed (a blank only before",
         kAsWhole, behindQuotedIdentity("  1 x")},
        {kIdentity + "  1n,", "", kAsWhole, behindQuotedIdentity("  1n,")},
        {kIdentity + "  1 ,", "", kAsWhole, behindQuotedIdentity("  1 ,")},
        {kIdentity + "  1 ;", "", kAsWhole, behindQuotedIdentity("  1 ;")},
        {kIdentity + "  1 ,Demo items",
         "",
         "column 48, the access mode, holds \",\" where an access mode is needed, not a digit",
         {kIdentity, "1", ",Demo", "items"}},
        {kIdentity + "  1nx",
         "column 49, the separator after the access mode, holds \"x\" where \",\" or \";\"", kAsWhole,
         behindQuotedIdentity("  1nx")},
        {kIdentity + "  1n Demo",
         "column 49, the separator after the access mode, holds \" \" where \",\" or \";\" is needed",
         kAsWhole,
         {kIdentity + "  1n", "Demo"}},
        // After the init argument the access mode and its separator stand four columns further right,
        // behind a blank in column 51.
        {kIdentity + " 1;12  ", "", kAsWhole, behindQuotedIdentity(" 1;12  ")},
        {kIdentity + " 1;12  a", "", kAsWhole, behindQuotedIdentity(" 1;12  a")},
        {kIdentity + " 1;12   ", "", kAsWhole, behindQuotedIdentity(" 1;12   ")},
        {kIdentity + " 1;12  a,", "", kAsWhole, behindQuotedIdentity(" 1;12  a,")},
        {kIdentity + " 1;12 a", "column 51, the blank after the init argument, holds \"a\"", kTypedDemo},
        {kIdentity + " 1;12  a,Zarn.Application,Demo",
         "",
         "column 51, the blank after the init argument, holds \"a\"",
         {kIdentity + " 1;12", "a,Zarn.Application,Demo"}},
        {kIdentity + " 1;12  5", "column 52, the access mode, holds \"5\"", kAsWhole,
         behindQuotedIdentity(" 1;12  5")},
        {kIdentity + " 1;12  ,Zarn.Application,Demo",
         "column 52, the access mode, holds \",\" where an access mode is needed, not a digit",
         kAsWhole,
         {kIdentity + " 1;12 ", ",Zarn.Application,Demo"}},
        {kIdentity + " 1;12   x", "column 52, the access mode, holds \" \"", kAsWhole,
         behindQuotedIdentity(" 1;12   x")},
        {kIdentity + "  ;12   r,Demo", "column 52, the access mode, holds \" \"", kTypedDemo},
        {kIdentity + " 1;12  ax", "column 53, the separator after the access mode, holds \"x\"", kAsWhole,
         behindQuotedIdentity(" 1;12  ax")},
        {kIdentity + " x;12  a,Demo items",
         "column 46, the form type, holds \"x\" where a number is needed",
         kAsWhole,
         {kIdentity + " x;12  a,Demo", "items"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QString whole = startRefusal({c.line});
        expectRefusal(whole, c.whole);
        // The window's own check of the line it was given refuses it for the same.
        EXPECT_EQ(gZINT_CommandLineRefusal(c.line, "-mopvald"), whole);
        const QStringList words = c.arguments.isEmpty() ? c.line.split(' ', Qt::SkipEmptyParts) : c.arguments;
        SCOPED_TRACE("split: " + words.join('|').toStdString());
        const QString split = startRefusal(words);
        if (c.split == kAsWhole) {
            EXPECT_EQ(movedFault(split), movedFault(whole));
        } else {
            expectRefusal(split, c.split);
        }
        const QString arrived = words.join(' ');
        EXPECT_EQ(movedFault(split), movedFault(startRefusal({arrived})));
        for (const QString& refusal : {whole, split}) {
            const QString fault = movedFault(refusal);
            if (fault != refusal) {
                expectMoved(refusal, fault);
            }
        }
        if (movedFault(split) != split && words.size() > 1) {
            EXPECT_TRUE(split.startsWith(QString("The command line came as %1 arguments").arg(words.size())))
                << split.toStdString();
        }
    }
}

// The whole of each refusal of moved columns: where a blank went, and what to give instead.
TEST(CommandLineRefusal, AMovedLineIsToldWhereABlankWentAndWhatToGive) {
    EXPECT_EQ(gZINT_MovedColumnsRefusal("tc dem 1100m0001 2 2 2 7.0 b  dev   tcdem001  1a,Demo items", 1,
                                        "-mopvald"),
              "The command line's columns have moved: column 28, the blank after the version, holds \"b\". A "
              "blank was lost or added at or before column 28; give each column where the server's "
              "environment writes it, as in: calvoro \"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo "
              "items\"");
    EXPECT_EQ(
        gZINT_MovedColumnsRefusal(kIdentity + " 1r,Demo", 2, "-mopvald"),
        "The command line came as 2 arguments, which are joined with single blanks, so its columns have "
        "moved: columns 46-47, the form type, hold \"1r\" where a number is needed. Quote the whole line "
        "as one argument to keep its blanks, as in: calvoro \"tc dem 1100m0001 2 2 2 7.0  b  dev  "
        "tcdem001  1n,Demo items\". Where it was quoted, a blank was lost or added at or before column "
        "47.");
    // The developer switch is the machine's own: any other short word is the start-up's to tell, a
    // longer one is held to the columns.
    EXPECT_EQ(gZINT_MovedColumnsRefusal("-devstart", 1, "-devstart"), "");
    expectMoved(gZINT_MovedColumnsRefusal("-devstart", 1, "-mopvald"),
                "column 3, the blank after the package, holds \"e\"");
    EXPECT_EQ(gZINT_MovedColumnsRefusal("-devstrt", 1, "-mopvald"), "");
    EXPECT_EQ(gZINT_MovedColumnsRefusal("", 0, "-mopvald"), "");
    // The access mode the start-up decides by stands where the init argument puts it.
    EXPECT_EQ(gZINT_AccessModeOf(kDemo), "n");
    EXPECT_EQ(gZINT_AccessModeOf(kDemo.left(46) + ";12  a,Zarn.Application,Demo"), "a");
}

// The line with one blank lost from, or added to, a run of blanks between column 18 and its access
// mode (the run's first column), each way.
struct MovedLine {
    QString line;
    int gap;
    bool lost;
};
std::vector<MovedLine> movedAtEachGap(const QString& line, int lastColumn) {
    std::vector<MovedLine> moved;
    for (int column = 19; column <= lastColumn; ++column) {
        if (line[column - 1] != ' ' || line[column - 2] == ' ') continue;
        moved.push_back({line.left(column - 1) + line.mid(column), column, true});
        moved.push_back({line.left(column - 1) + ' ' + line.mid(column - 1), column, false});
    }
    return moved;
}

// A blank lost or added anywhere left of the access mode moves a column the server's environment
// fills: the line is refused in every mode (r must not become a write, a must not open a window),
// for a column at or behind the blank, and for the same column however the same text came.
TEST(CommandLineRefusal, ABlankLostOrAddedBeforeTheModeIsRefusedHoweverTheLineCame) {
    const QString demo = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
    const QString init = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001 1;12  a,Demo items";
    // The runs of blanks between column 18 and the mode: in the demo line before columns 19, 21, 23,
    // 27, 30, 35 and 45; the init line has one more, between its number and its mode.
    constexpr int kDemoGaps = 7;
    constexpr int kInitGaps = kDemoGaps + 1;
    const QChar modes[] = {QChar('r'), QChar('a'), QChar('e')};
    int checked = 0;
    const auto expectRefused = [&checked](const MovedLine& moved) {
        SCOPED_TRACE(moved.line.toStdString());
        const QString whole = gZINT_MovedColumnsRefusal(moved.line, 1, "-mopvald");
        const QString fault = movedFault(whole);
        ASSERT_NE(fault, "");
        EXPECT_GE(lastColumnNamed(fault), moved.gap) << "a column left of the moved blank is named";
        expectMoved(whole, fault);
        // The same text in two arguments, split at the blank of column 3, is refused for the same.
        const QString split = gZINT_MovedColumnsRefusal(moved.line, 2, "-mopvald");
        EXPECT_EQ(movedFault(split), fault);
        ++checked;
    };
    for (const QChar mode : modes) {
        QString line = demo;
        line[47] = mode;
        for (const MovedLine& moved : movedAtEachGap(line, 47)) expectRefused(moved);
    }
    for (const MovedLine& moved : movedAtEachGap(init, 51)) expectRefused(moved);
    EXPECT_EQ(checked, int(std::size(modes)) * 2 * kDemoGaps + 2 * kInitGaps)
        << "a run of blanks between column 18 and the mode was not moved";
}

TEST(CommandLineHelpers, LengthToComma) {
    const std::tuple<QString, qint32, qint32> cases[] = {{"abc,def", 1, 3}, {"abc", 1, 3}, {"ab,c", 3, 0},
                                                         {"abc,", 4, 0},    {"abc", 5, 0}, {"a,b,c", 3, 1}};
    for (const auto& [text, start, length] : cases)
        EXPECT_EQ(mZINT_lLengthToComma(text, start), length) << text.toStdString() << " from " << start;
}

TEST(CommandLineHelpers, LeadingWholeRoundsHalvesToEven) {
    constexpr qint32 lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
    const std::pair<QString, qint32> cases[] = {{"2.5", 2},
                                                {"3.5", 4},
                                                {"-2.5", -2},
                                                {"-3.5", -4},
                                                {"2.50001", 3},
                                                {"2.4999", 2},
                                                {"0.5", 0},
                                                {".5", 0},
                                                {"1.5", 2},
                                                {" 12,", 12},
                                                {"1,5", 1},
                                                {"+7)", 7},
                                                {"abc", 0},
                                                {"", 0},
                                                {"-", 0},
                                                {"007", 7},
                                                {"5x3", 5},
                                                {"2147483647", hi},
                                                {"2147483648", 0},
                                                {"-2147483648", lo},
                                                {"99999999999999999999", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(mZINT_lLeadingWhole(text, lo, hi), value) << text.toStdString();
    EXPECT_EQ(mZINT_lLeadingWhole("40000", -32768, 32767), 0);
}

}  // namespace
