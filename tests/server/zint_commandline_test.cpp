#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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

// Whether a line can start the editor is decided on the line alone, before any setting, log or
// server is touched; a refusal names the column and what it needs.
TEST(CommandLineRefusal, OnlyALineThatCanNameAFormPasses) {
    const QString demo = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
    const auto with = [&demo](int column, const QString& text) {
        return demo.left(column - 1) + text + demo.mid(column - 1 + text.size());
    };
    const QString mustStart = gsMustStartFromZarn;
    const std::pair<QString, QString> cases[] = {
        {demo, ""},
        {"-mopvald", ""},
        {with(20, " "), ""},  // no linked language
        {with(22, "j"), ""},  // a user language of a letter
        {with(24, "10.1"), ""},
        {demo.left(46) + ";12  a,Zarn.Application,Demo", ""},  // init argument: mode in column 52
        {"", mustStart},
        {"tc dem", mustStart},
        {"-mopvalx", mustStart},
        {with(1, "  "), "columns 1-2 (package) hold \"  \" where a package is needed"},
        {with(4, "   "), "columns 4-6 (module) hold \"   \" where a module is needed"},
        {with(8, "         "), "columns 8-16 (form code)"},
        {with(18, "x"), "column 18 (form key language) holds \"x\" where a digit is needed"},
        {with(20, "x"), "column 20 (linked language) holds \"x\" where a digit or a blank is needed"},
        {with(22, " "), "column 22 (user language)"},
        {with(24, "7,0 "), "columns 24-27 (version) hold \"7,0 \" where a number with a point"},
        {with(24, "7.  "), "columns 24-27 (version)"},
        {with(24, "    "), "columns 24-27 (version)"},
        {with(29, "b'"), "columns 29-30 (release) hold a quote or a control character"},
        {with(48, QString(QChar(0x7f))), "its access mode is a quote or a control character"},
        // One blank too many after the package moves every column behind it.
        {"tc  dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items", "column 18 (form key language)"},
    };
    for (const auto& [line, refusal] : cases) {
        SCOPED_TRACE(line.toStdString());
        expectRefusal(gZINT_CommandLineRefusal(line, "-mopvald"), refusal);
    }
    EXPECT_EQ(gZINT_AccessModeOf(demo), "n");
    EXPECT_EQ(gZINT_AccessModeOf(demo.left(46) + ";12  a,Zarn.Application,Demo"), "a");
}

// A line typed without quotes comes as the shell's words, joined again with single blanks: where the
// line held two blanks its columns move, and the first blank between two identity columns that holds
// something else is named. A line whose joined columns stand where they must is read as it stands.
TEST(CommandLineRefusal, ALineTheShellSplitIsRefusedWhereItsColumnsMoved) {
    const QString demo = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
    const auto typedWithoutQuotes = [](const QString& line) { return line.split(' ', Qt::SkipEmptyParts); };
    const std::pair<QStringList, QString> cases[] = {
        {typedWithoutQuotes(demo),
         "The command line came as 12 arguments, which are joined with single blanks, so its columns have "
         "moved: column 28, the blank after the version, holds \"b\". Quote the whole line as one argument"},
        {typedWithoutQuotes(QString(demo).replace("7.0 ", "10.1")), "column 31, the blank after the release"},
        {typedWithoutQuotes("tcx dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo"),
         "column 3, the blank after the package"},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev", "tcdem001  1n,Demo"},
         "column 36, the blank after the customization"},
        {{"tc dem", "1100m0001\t2 2 2 7.0  b  dev  tcdem001  1n,Demo"},
         "column 17, the blank after the form code, holds a quote or a control"},
        // Behind the identity the tail moves one column left where the blank before the form type went.
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001", "1r,Demo", "items"},
         "The command line came as 3 arguments, which are joined with single blanks, so its columns have "
         "moved: columns 46-47, the form type, hold \"1r\" where a number is needed. Quote the whole line"},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001", "1a,Demo", "items"},
         "columns 46-47, the form type"},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001", "1a"}, "columns 46-47, the form type, hold \"1a\""},
        {typedWithoutQuotes("tc dem 1100m0001 2 2 2 10.0 b2 dev2 tcdem001  1a,Demo items"),
         "came as 12 arguments, which are joined with single blanks, so its columns have moved: columns "
         "46-47, the form type, hold \"1a\" where a number is needed"},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  ", "1a,Demo"},
         "column 48, the access mode, holds \"1\""},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1", "a,Demo"},
         "column 48, the access mode, holds \" \" where an access mode is needed"},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1'", "Demo"},
         "column 48, the access mode, holds a quote or a control character"},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a", "Demo"},
         "column 49, the separator after the access mode, holds \" \" where \",\" or \";\" is needed"},
        // After the init argument the access mode and its separator stand four columns further right.
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001 1;12", "a,Zarn.Application,Demo"},
         "column 52, the access mode, holds \",\" where an access mode is needed, not a digit"},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001 x;12  a,Demo", "items"},
         "column 46, the form type, holds \"x\" where a number is needed"},
        // In one argument the line is held to its access mode alone: a blank lost before the form type
        // moves the separator there.
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001 1r,Demo items"},
         "The command line's columns have moved: column 48, the access mode, holds \",\""},
        // Read as now: one argument, none, the developer switch, and a split the columns do not see.
        {{demo}, ""},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001 1;12  a,Zarn.Application,Demo", "items"}, ""},
        {{demo.left(46) + ";12  a,Zarn.Application,Demo", "items"}, ""},  // no form type: the server's
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo", "", "items"}, ""},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001 ", "1"}, ""},
        {{}, ""},
        {{"-mopvald"}, ""},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo", "items"}, ""},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001 ", "1n,Demo items"}, ""},
        {{"tc", "dem"}, ""},
        // A blank access mode is read as the line in one argument reads it: edit. Typed without quotes,
        // the lost blank before the form type moves the separator into the mode's column.
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1 ,Demo", "items"}, ""},
        {{"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001", "1", ",Demo", "items"},
         "column 48, the access mode, holds \",\" where an access mode is needed, not a digit"},
        // Behind a full identity with no main table, the lost blanks move the tail into the table's columns.
        {typedWithoutQuotes("tc dem 1100m0001 2 2 2 10.0 b2 dev2          1r,D"),
         "columns 37-44, the main table, hold \"1r,D\" where a table's name or blanks are needed"},
        // In one argument the same line has lost the blank before its form type too; with it, it is read.
        {{"tc dem 1100m0001 2 2 2 10.0 b2 dev2          1r,D"}, "column 48, the access mode, holds \",\""},
        {{"tc dem 1100m0001 2 2 2 10.0 b2 dev2           1r,D"}, ""},
    };
    for (const auto& [arguments, refusal] : cases) {
        SCOPED_TRACE(arguments.join('|').toStdString());
        expectRefusal(gZINT_SplitCommandLineRefusal(arguments.join(' '), int(arguments.size())), refusal);
    }
}

// A split line is held to each column of its tail that it reaches, and to none that it does not: each
// line ends at the column it tests (after a ";" in column 47 the access mode and its separator stand
// in 52 and 53), the refused ones with what a lost blank puts there.
TEST(CommandLineRefusal, ASplitLineIsHeldToEachTailColumnItReaches) {
    const QString identity = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001";  // columns 1-44
    const std::pair<QString, QString> cases[] = {
        {identity + " ", ""},
        {identity + " 1", ""},
        {identity + " x", "columns 46-47, the form type, hold \"x \" where a number is needed"},
        {identity + "  1", ""},
        {identity + " 1x", "columns 46-47, the form type, hold \"1x\""},
        {identity + "  1n", ""},
        {identity + "  1-", ""},  // any mode but what a lost blank puts there
        {identity + "  1 ", ""},
        {identity + "  15",
         "column 48, the access mode, holds \"5\" where an access mode is needed, not a digit, \",\" or "
         "\";\""},
        {identity + "  1,", "column 48, the access mode, holds \",\""},
        {identity + "  1;", "column 48, the access mode, holds \";\""},
        {identity + "  1n,", ""},
        {identity + "  1 ,", ""},
        {identity + "  1 ;", ""},
        {identity + "  1nx",
         "column 49, the separator after the access mode, holds \"x\" where \",\" or \";\""},
        {identity + "  1 x",
         "column 48, the access mode, holds \" \" where an access mode is needed (a blank only before \",\" "
         "or "
         "\";\", or at the line's end)"},
        {identity + " 1;12  ", ""},
        {identity + " 1;12  a", ""},
        {identity + " 1;12   ", ""},
        {identity + " 1;12  5", "column 52, the access mode, holds \"5\""},
        {identity + " 1;12  a,", ""},
        {identity + " 1;12  ax", "column 53, the separator after the access mode, holds \"x\""},
        {identity + " 1;12   x", "column 52, the access mode, holds \" \""},
    };
    for (const auto& [line, refusal] : cases) {
        SCOPED_TRACE(line.toStdString() + "| ends at column " + std::to_string(line.size()));
        expectRefusal(gZINT_SplitCommandLineRefusal(line, 2), refusal);
    }
}

// The line in one argument with one blank lost from, or added to, a run of blanks between column 18
// and its access mode (the run's first column), each way.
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

// A line in one argument is read as the server's environment wrote it, but a blank lost or added left
// of its access mode puts there what that environment never writes: the separator, a digit of the form
// type, or the init argument's ";". Such a line is refused, as a split line is, in every mode (r must
// not become a write, a must not open a window); a well-formed line runs, the init argument's too.
TEST(CommandLineRefusal, ALineInOneArgumentWhoseAccessModeMovedIsRefused) {
    const QString demo = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
    const QString init = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001 1;12  a,Demo items";
    const auto inMode = [](QString line, int column, QChar mode) {
        line[column - 1] = mode;
        return line;
    };
    // Each moved line is refused once: by the identity check where the blank moved a column of the
    // identity out of its rule (it names that column, nearer the blank), by its access mode otherwise.
    // Behind the version's digits the identity has no rule a blank can break: the mode tells.
    int refused = 0;
    const auto expectRefusedOnce = [&refused](const MovedLine& moved, int column, const QString& held) {
        SCOPED_TRACE(moved.line.toStdString());
        const QString byIdentity = gZINT_CommandLineRefusal(moved.line, "-mopvald");
        const QString byMode = gZINT_SplitCommandLineRefusal(moved.line, 1);
        if (moved.gap < 27 && !byIdentity.isEmpty()) {
            EXPECT_EQ(byMode, "");
        } else {
            EXPECT_EQ(byIdentity, "");
            expectRefusal(byMode, QString("column %1, the access mode, holds \"%2\"").arg(column).arg(held));
        }
        ++refused;
    };
    for (const QChar mode : {QChar('r'), QChar('a'), QChar('e')}) {
        for (const MovedLine& moved : movedAtEachGap(inMode(demo, 48, mode), 47))
            expectRefusedOnce(moved, 48, moved.lost ? "," : "1");
    }
    // Moved before column 47 the ";" leaves it and the mode is read in 48; moved behind, in 52.
    for (const MovedLine& moved : movedAtEachGap(init, 51)) {
        const bool behind = moved.gap > 47;
        expectRefusedOnce(moved, behind ? 52 : 48,
                          behind ? (moved.lost ? "," : " ") : (moved.lost ? "2" : ";"));
    }
    EXPECT_EQ(refused, 3 * 14 + 16) << "a run of blanks between column 18 and the mode was not moved";

    const QString lost = QString(demo).replace("7.0  b", "7.0 b");
    EXPECT_EQ(
        gZINT_SplitCommandLineRefusal(lost, 1),
        "The command line's columns have moved: column 48, the access mode, holds \",\" where an access "
        "mode is needed, not a digit, \",\" or \";\". A blank was lost or added to the left of column 48; "
        "give each column where the server's environment writes it, as in: calvoro \"tc dem 1100m0001 2 "
        "2 2 7.0  b  dev  tcdem001  1n,Demo items\"");

    // Well-formed lines run; a blank mode is read only before the separator or at the line's end.
    const std::pair<QString, QString> others[] = {
        {demo, ""},
        {inMode(demo, 48, 'r'), ""},
        {inMode(demo, 48, 'a'), ""},
        {inMode(demo, 48, '-'), ""},
        {inMode(demo, 48, ' '), ""},       // blank before the separator: edit
        {demo.left(47), ""},               // ends before the mode
        {demo.left(47) + " ", ""},         // a blank mode at the line's end
        {demo.left(45) + "12r,Demo", ""},  // a form type of two digits
        {demo.left(45) + "1 r,Demo", ""},  // the form type's number, then a blank
        {init, ""},                        // the init argument: mode in 52
        {inMode(init, 52, 'r'), ""},
        {demo.left(46) + ";ab  r,Demo", ""},                   // no number in 48-50: still 52
        {demo.left(46) + ";123 r,Zarn.Application,Demo", ""},  // 51 is not read
        {inMode(demo, 48, '\''), ""},                          // the identity check's to tell
        {"-mopvald", ""},
        {"", ""},
        {inMode(demo, 48, ' ').left(48) + "r,Demo",  // a blank added right of the form type
         "column 48, the access mode, holds \" \" where an access mode is needed (a blank only before"},
        {demo.left(46) + ";12   r,Demo", "column 52, the access mode, holds \" \""},
        {demo.left(46) + ";12 ", ""},  // ends before the mode
    };
    for (const auto& [line, refusal] : others) {
        SCOPED_TRACE(line.toStdString());
        expectRefusal(gZINT_SplitCommandLineRefusal(line, 1), refusal);
    }
    // No argument at all is the missing line, told by the start-up.
    EXPECT_EQ(gZINT_SplitCommandLineRefusal("", 0), "");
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
