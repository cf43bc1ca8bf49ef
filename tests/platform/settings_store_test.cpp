#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/IniSettings.h"
#include "support/FakePlatform.h"

namespace platform {
// A failed comparison shows the kind and the value, not the bytes of the struct.
void PrintTo(const SettingValue& v, std::ostream* os) {
    if (v.kind == SettingValue::Kind::Number)
        *os << "number " << v.number;
    else
        *os << "text \"" << v.text.toStdString() << '"';
}
}  // namespace platform

using platform::IniMachineSettings;
using platform::IniUserSettings;
using platform::SettingValue;

namespace {

const QString kProgramKey = QStringLiteral("Software\\Zarn\\Calvoro");

QString withChar(const char* text, char16_t c) {
    return QString::fromUtf8(text) + QChar(c) + QStringLiteral("x");
}

// Texts that break naive INI writers: separators, comment starts, quotes, line breaks, blanks at
// the ends, escapes written literally, control characters, non-Latin text, half a surrogate pair.
QStringList awkwardTexts() {
    return {QStringLiteral("a=b=c"),
            QStringLiteral("; not a comment"),
            QStringLiteral("# nor this"),
            QStringLiteral("\"quoted\" and \"\""),
            QStringLiteral("line1\nline2\r\nline3\r"),
            QStringLiteral("   leading blanks"),
            QStringLiteral("trailing blanks   "),
            QStringLiteral("tab\there\t"),
            QStringLiteral("back\\slash\\"),
            QStringLiteral("\\n \\u0041 \\\" literally"),
            QStringLiteral("[section]"),
            QString::fromUtf8("非拉丁 текст ελληνικά 😀"),
            QString(),
            QStringLiteral(" "),
            withChar("nul", 0),
            withChar("del", 0x7f),
            withChar("lone", 0xd800),
            withChar("bell", 0x07)};
}

class SettingsFiles : public PlatformTest {
  protected:
    QTemporaryDir dir_;
    QString machinePath() const { return dir_.filePath("machine.ini"); }
    QString userPath() const { return dir_.filePath("user.ini"); }
    QByteArray machineFile() const {
        QFile f(machinePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeMachineFile(const QByteArray& text) {
        QFile f(machinePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

TEST_F(SettingsFiles, AwkwardTextsAndNamesSurviveAFreshRead) {
    const QStringList texts = awkwardTexts();
    {
        IniMachineSettings machine(machinePath());
        IniUserSettings user(userPath());
        for (int i = 0; i < texts.size(); ++i) {
            ASSERT_TRUE(machine.setValue(kProgramKey, QStringLiteral("v%1").arg(i),
                                         SettingValue::fromText(texts[i])));
            // The same texts as names of values and of user keys, applications and sections.
            ASSERT_TRUE(machine.setValue(kProgramKey + "\\Names", texts[i], SettingValue::fromNumber(i)));
            ASSERT_TRUE(user.setValue(texts[i], QStringLiteral("lmd.adju"), QStringLiteral("1"), texts[i]));
            ASSERT_TRUE(
                user.setValue(QStringLiteral("Calvoro\\Enums\\Language.2"), texts[i], texts[i], texts[i]));
        }
    }
    const IniMachineSettings machine(machinePath());
    const IniUserSettings user(userPath());
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const auto v = machine.value(kProgramKey, QStringLiteral("v%1").arg(i));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, SettingValue::fromText(texts[i]));
        EXPECT_EQ(machine.value(kProgramKey + "\\Names", texts[i]), SettingValue::fromNumber(i));
        EXPECT_EQ(user.value(texts[i], QStringLiteral("lmd.adju"), QStringLiteral("1"), QStringLiteral("?")),
                  texts[i]);
        EXPECT_EQ(
            user.value(QStringLiteral("Calvoro\\Enums\\Language.2"), texts[i], texts[i], QStringLiteral("?")),
            texts[i]);
    }
    EXPECT_EQ(machine.valueNames(kProgramKey + "\\Names"), texts);
}

TEST_F(SettingsFiles, NumbersAndTextsKeepTheirKind) {
    const QList<qint64> numbers{0,
                                1,
                                -1,
                                2147483647,
                                -2147483648LL,
                                std::numeric_limits<qint64>::max(),
                                std::numeric_limits<qint64>::min()};
    {
        IniMachineSettings machine(machinePath());
        for (int i = 0; i < numbers.size(); ++i)
            ASSERT_TRUE(machine.setValue(kProgramKey, QStringLiteral("n%1").arg(i),
                                         SettingValue::fromNumber(numbers[i])));
        ASSERT_TRUE(machine.setValue(kProgramKey, "LOGGING", SettingValue::fromText("1")));
        ASSERT_TRUE(machine.setValue(kProgramKey, "Empty", SettingValue::fromText("")));
    }
    const IniMachineSettings machine(machinePath());
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(machine.value(kProgramKey, QStringLiteral("n%1").arg(i)),
                  SettingValue::fromNumber(numbers[i]));
    EXPECT_EQ(machine.value(kProgramKey, "LOGGING"), SettingValue::fromText("1"));
    EXPECT_EQ(machine.value(kProgramKey, "Empty"), SettingValue::fromText(""));  // empty, not missing
    EXPECT_FALSE(machine.value(kProgramKey, "Missing").has_value());
}

TEST_F(SettingsFiles, KeysAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    IniMachineSettings machine(machinePath());
    EXPECT_FALSE(machine.keyExists(kProgramKey));
    ASSERT_TRUE(machine.setValue(kProgramKey, "ShowProp", SettingValue::fromNumber(3)));
    ASSERT_TRUE(machine.setValue("SOFTWARE\\zarn\\CALVORO", "SHOWPROP", SettingValue::fromNumber(4)));
    ASSERT_TRUE(machine.createKey("software\\ZARN\\calvoro\\Window"));
    ASSERT_TRUE(machine.setValue("\\Software\\Zarn\\Calvoro\\Language.2\\", "qzmnu.File",
                                 SettingValue::fromText("File")));
    ASSERT_TRUE(machine.createKey("Software\\Zarn\\Other"));

    EXPECT_EQ(machine.value("software\\zarn\\calvoro", "showprop"), SettingValue::fromNumber(4));
    EXPECT_EQ(machine.valueNames(kProgramKey), QStringList{"ShowProp"});
    EXPECT_TRUE(machine.keyExists("software"));
    EXPECT_TRUE(machine.keyExists("Software\\Zarn\\calvoro\\window"));
    EXPECT_FALSE(machine.keyExists("Software\\Zarn\\Calvoro\\Win"));
    EXPECT_FALSE(machine.keyExists(""));
    EXPECT_EQ(machine.subKeys("SOFTWARE\\ZARN"), (QStringList{"Calvoro", "Other"}));
    EXPECT_EQ(machine.subKeys(kProgramKey), (QStringList{"Window", "Language.2"}));
    EXPECT_TRUE(machine.subKeys(kProgramKey + "\\Window").isEmpty());
    EXPECT_EQ(machine.value(kProgramKey + "\\language.2", "QZMNU.FILE"), SettingValue::fromText("File"));

    // An empty key path is refused without touching the file.
    EXPECT_FALSE(machine.setValue("", "x", SettingValue::fromNumber(1)));
    EXPECT_FALSE(machine.createKey("\\"));
    EXPECT_TRUE(machine.deleteValue(kProgramKey, "showPROP"));
    EXPECT_FALSE(machine.deleteValue(kProgramKey, "ShowProp"));
    EXPECT_TRUE(machine.keyExists(kProgramKey));

    const IniMachineSettings reread(machinePath());
    EXPECT_EQ(reread.subKeys(kProgramKey), (QStringList{"Window", "Language.2"}));
    EXPECT_TRUE(reread.valueNames(kProgramKey).isEmpty());
}

TEST_F(SettingsFiles, UserSectionsKeepTheOrderOfFirstWrite) {
    const QString app = QStringLiteral("Calvoro\\Enums\\Language.2");
    {
        IniUserSettings user(userPath());
        for (const char* key : {"3", "1", "10", "2"})
            ASSERT_TRUE(user.setValue(app, "lmd.typf", key, QStringLiteral("name%1 desc").arg(key)));
        ASSERT_TRUE(user.setValue(app, "LMD.TYPF", "1", "input          Input field"));
        ASSERT_TRUE(user.setValue(app, "lmd.zoom", "1", "session"));
    }
    const IniUserSettings user(userPath());
    const QList<QPair<QString, QString>> want{
        {"3", "name3 desc"}, {"1", "input          Input field"}, {"10", "name10 desc"}, {"2", "name2 desc"}};
    EXPECT_EQ(user.section(app.toUpper(), "lmd.typf"), want);
    EXPECT_EQ(user.section(app, "lmd.zoom").size(), 1);
    EXPECT_TRUE(user.section(app, "lmd.adju").isEmpty());
    EXPECT_EQ(user.value(app, "lmd.adju", "1", "none"), "none");
}

TEST_F(SettingsFiles, ReplacedSectionsHoldExactlyTheirNewPairsAndTheRestStays) {
    const QString app = QStringLiteral("Calvoro\\Enums\\Language.2");
    {
        IniUserSettings user(userPath());
        ASSERT_TRUE(user.setValue(app, "lmd.typf", "1", "stale"));
        ASSERT_TRUE(user.setValue(app, "lmd.typf", "9", "gone"));
        ASSERT_TRUE(user.setValue(app, "lmd.zoom", "1", "kept"));
        ASSERT_TRUE(user.setValue("Other", "lmd.typf", "1", "other application"));
        ASSERT_TRUE(user.replaceSections(
            app, {{"LMD.TYPF", {{"2", "two"}, {"1", "one"}}}, {"lmd.btyp", {{"3", "field"}}}}));
    }
    const IniUserSettings user(userPath());
    EXPECT_EQ(user.section(app, "lmd.typf"), (QList<QPair<QString, QString>>{{"2", "two"}, {"1", "one"}}));
    EXPECT_EQ(user.section(app, "lmd.btyp"), (QList<QPair<QString, QString>>{{"3", "field"}}));
    EXPECT_EQ(user.value(app, "lmd.zoom", "1"), "kept");
    EXPECT_EQ(user.value("Other", "lmd.typf", "1"), "other application");
}

// Replacing a section edited by hand keeps it as the person left it, as every other write does: the
// comments where they stand, both lines of a name set twice (the value written to the one read), a value
// changed within its line. A new value follows the value before it (the first one follows the header), a
// value gone takes its lines with it, and a value moved by hand before one it must follow is written anew
// in its place: the section reads back exactly as its pairs, in their order.
TEST_F(SettingsFiles, AReplacedSectionKeepsEveryLineOfThePersonWhereItStands) {
    const QString app = QStringLiteral("Calvoro\\Enums\\Language.2");
    QFile file(userPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[Calvoro\\Enums\\Language.2][lmd.typf]\n"
        "; the field types\n"
        "1=\"input  Input\"\n"
        "; set twice: the second is read\n"
        "2=\"display  Display\"\n"
        "2=\"changed by hand\"\n"
        "9=\"gone\"\n"
        "; moved up by hand\n"
        "4=\"display.alone  Display alone\"\n"
        "3=\"input.alone  Input alone\"\n"
        "\n"
        "[Calvoro\\Enums\\Language.2][lmd.zoom]\n"
        "; no value yet\n");
    file.close();
    const QList<QPair<QString, QString>> typf{{"0", "first"},
                                              {"1", "input  Input"},
                                              {"2", "display  Display"},
                                              {"3", "input.alone  Input alone"},
                                              {"4", "display.alone  Display alone"},
                                              {"5", "last"}};
    const QList<QPair<QString, QString>> zoom{{"1", "none  No zoom"}};
    {
        IniUserSettings user(userPath());
        ASSERT_TRUE(user.replaceSections(app, {{"lmd.typf", typf}, {"lmd.zoom", zoom}}));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              "[Calvoro\\Enums\\Language.2][lmd.typf]\n"
              "0=\"first\"\n"
              "; the field types\n"
              "1=\"input  Input\"\n"
              "; set twice: the second is read\n"
              "2=\"display  Display\"\n"
              "2=\"display  Display\"\n"
              "; moved up by hand\n"
              "3=\"input.alone  Input alone\"\n"
              "4=\"display.alone  Display alone\"\n"
              "5=\"last\"\n"
              "\n"
              "[Calvoro\\Enums\\Language.2][lmd.zoom]\n"
              "1=\"none  No zoom\"\n"
              "; no value yet\n");
    file.close();
    const IniUserSettings user(userPath());
    EXPECT_EQ(user.section(app, "lmd.typf"), typf);
    EXPECT_EQ(user.section(app, "lmd.zoom"), zoom);
}

TEST_F(SettingsFiles, FileIsReadableAndHandEditsAreRead) {
    {
        IniMachineSettings machine(machinePath());
        ASSERT_TRUE(machine.setValue(kProgramKey, "LOGGING", SettingValue::fromNumber(1)));
        ASSERT_TRUE(machine.setValue(kProgramKey, "Mode", SettingValue::fromText("two\nlines")));
    }
    const QByteArray written = machineFile();
    EXPECT_TRUE(written.contains("\n[Software\\Zarn\\Calvoro]\nLOGGING=1\nMode=\"two\\nlines\"\n"))
        << written.data();

    // Blanks, comments, quoted names, merged sections, and lines that do not parse (skipped).
    writeMachineFile(
        "; edited by hand\n"
        "[software\\zarn\\calvoro]\n"
        "  LOGGING = 0  \n"
        "\"odd = name\" = \"x\"\n"
        "Broken=\"no end\n"
        "Float=1.5\n"
        "Bare=text\n"
        "Esc=\"\\q\"\n"
        "[Software\\Zarn\\Calvoro\\Window] [junk\n"
        "Lost=1\n"
        "[SOFTWARE\\ZARN\\CALVORO]\r\n"
        "WindowState=\"2\"\r\n");
    const IniMachineSettings machine(machinePath());
    EXPECT_EQ(machine.value(kProgramKey, "logging"), SettingValue::fromNumber(0));
    EXPECT_EQ(machine.value(kProgramKey, "Odd = Name"), SettingValue::fromText("x"));
    EXPECT_EQ(machine.value(kProgramKey, "WindowState"), SettingValue::fromText("2"));
    // Values without quotes that are no numbers were left unread before; they are texts.
    EXPECT_EQ(machine.value(kProgramKey, "Float"), SettingValue::fromText("1.5"));
    EXPECT_EQ(machine.value(kProgramKey, "Bare"), SettingValue::fromText("text"));
    EXPECT_EQ(machine.valueNames(kProgramKey),
              (QStringList{"LOGGING", "odd = name", "Float", "Bare", "WindowState"}));
    EXPECT_FALSE(machine.keyExists(kProgramKey + "\\Window"));
}

// A value typed without quotes is read as any INI reader reads it: a number where it is spelt as the
// writer spells one, else the text as it stands. A setting reads a value as the kind it needs when the
// value spells that kind (UserLanguage=3 as the text "3", LOGGING="1" as the number 1); any other
// value is told, naming the file and the line, and gives nothing. Whatever is read is written back
// and read the same; what cannot be read (bytes that are no UTF-8 too) is kept byte for byte and told
// in one box, a comment is kept and not told.
TEST_F(SettingsFiles, ValuesAreReadAsTheKindTheirSettingNeedsOrTold) {
    struct Case {
        const char* line;
        std::optional<SettingValue> read;  // none: no value (the line cannot be read, or is a comment)
        std::optional<QString> asText;     // as a text setting reads it; none: told (or no value)
        std::optional<qint64> asNumber;    // as a 32-bit number setting reads it; none: told (or no value)
    };
    const auto text = [](const char* t) { return SettingValue::fromText(QString::fromUtf8(t)); };
    const auto number = [](qint64 n) { return SettingValue::fromNumber(n); };
    const QString unicode = QString::fromUtf8("caf\u00e9 \u6587");
    const std::nullopt_t told = std::nullopt;
    const QList<Case> cases{
        {"Note=kept by hand", text("kept by hand"), "kept by hand", told},
        {"UserLanguage=j", text("j"), "j", told},
        {"  Spaced  =   inner  blanks   ", text("inner  blanks"), "inner  blanks", told},
        {"Empty=", text(""), "", told},
        {"Path=C:\\dir\\new \\u0041", text("C:\\dir\\new \\u0041"), "C:\\dir\\new \\u0041", told},
        {"Equals=a=b", text("a=b"), "a=b", told},
        {"Inner=say \"hi\"", text("say \"hi\""), "say \"hi\"", told},
        {"Semicolon=;no comment", text(";no comment"), ";no comment", told},
        {"Latin=caf\u00e9 \u6587", text("caf\u00e9 \u6587"), unicode, told},
        {"Fraction=1.5", text("1.5"), "1.5", told},
        {"Plus=+5", text("+5"), "+5", told},
        {"Dash=-", text("-"), "-", told},
        {"Hex=0x10", text("0x10"), "0x10", told},
        {"OtherDigits=\u0663", text("\u0663"), QString::fromUtf8("\u0663"), told},
        {"Logging=1", number(1), "1", 1},
        {"UserLanguage3=3", number(3), "3", 3},
        {"Negative=-7", number(-7), "-7", -7},
        {"Zeros=007", number(7), "007", 7},
        {"Largest=9223372036854775807", number(std::numeric_limits<qint64>::max()), "9223372036854775807",
         told},
        {"QuotedDigits=\"1\"", text("1"), "1", 1},
        {"QuotedNegative=\"-2147483648\"", text("-2147483648"), "-2147483648", -2147483648LL},
        {"QuotedUnsigned=\"4294967295\"", text("4294967295"), "4294967295", 4294967295LL},
        {"QuotedBeyond=\"4294967296\"", text("4294967296"), "4294967296", told},
        {"QuotedWord=\"yes\"", text("yes"), "yes", told},
        {"QuotedBlank=\" 1\"", text(" 1"), " 1", told},
        {"QuotedEmpty=\"\"", text(""), "", told},
        {"TooLarge=9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
        {"Unclosed=\"no end", std::nullopt, std::nullopt, std::nullopt},
        {"AfterQuote=\"a\" b", std::nullopt, std::nullopt, std::nullopt},
        {"UnknownEscape=\"\\q\"", std::nullopt, std::nullopt, std::nullopt},
        {"NotUtf8=caf\xE9", std::nullopt, std::nullopt, std::nullopt},
        {"NotUtf8Quoted=\"\xFF\xFE\"", std::nullopt, std::nullopt, std::nullopt},
        {"=no name", std::nullopt, std::nullopt, std::nullopt},
        {"no equals sign", std::nullopt, std::nullopt, std::nullopt},
        {"; my notes", std::nullopt, std::nullopt, std::nullopt},
        {"# more notes = not a value", std::nullopt, std::nullopt, std::nullopt},
    };
    QByteArray file = "[Software\\Zarn\\Calvoro]\n";
    for (const Case& c : cases) file += QByteArray(c.line) + '\n';
    writeMachineFile(file);
    platform::showHeldSettingsNotices();  // as the program does once it can show boxes
    const QString shownPath = QDir::toNativeSeparators(machinePath());

    // A value of the wrong kind is told once a run: read again at the same line, it is not told again.
    const auto check = [&](const char* when, bool wrongKindsTold) {
        SCOPED_TRACE(when);
        const QList<QByteArray> lines = machineFile().split('\n');
        // Where a line kept byte for byte stands, and where the value of a name stands (written anew).
        const auto lineOf = [&](const char* line) { return int(lines.indexOf(QByteArray(line))) + 1; };
        const auto lineOfName = [&](const QString& name) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (QString::fromUtf8(lines[i]).section(u'=', 0, 0).trimmed() == name) return int(i) + 1;
            return 0;
        };
        const IniMachineSettings machine(machinePath());
        // The lines that cannot be read are told in one box at the first read, each by its number.
        dialogs().expectBoxContaining("The settings file " + shownPath + " has lines that cannot be read",
                                      platform::Ok);
        EXPECT_TRUE(machine.keyExists(kProgramKey));
        dialogs().verifyAllShown();
        ASSERT_FALSE(dialogs().shown.isEmpty());
        const QString unreadBox = dialogs().shown.last().prompt;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            const QString name = QString::fromUtf8(c.line).section(u'=', 0, 0).trimmed();
            if (c.read) {
                const int at = lineOfName(name);
                EXPECT_EQ(machine.value(kProgramKey, name), c.read);
                EXPECT_EQ(platform::readTextSetting(machine, kProgramKey, name), c.asText);
                if (!c.asNumber && wrongKindsTold)
                    dialogs().expectBoxContaining(
                        QStringLiteral("The setting %1 in %2, line %3, holds").arg(name, shownPath).arg(at),
                        platform::Ok);
                EXPECT_EQ(platform::readNumberSetting(machine, kProgramKey, name,
                                                      std::numeric_limits<qint32>::min(),
                                                      std::numeric_limits<quint32>::max()),
                          c.asNumber);
                dialogs().verifyAllShown();
                continue;
            }
            const int at = lineOf(c.line);
            EXPECT_GT(at, 0) << "kept byte for byte";
            const bool comment = c.line[0] == ';' || c.line[0] == '#';
            EXPECT_EQ(unreadBox.contains(QStringLiteral("line %1: ").arg(at)), !comment)
                << unreadBox.toStdString();
            if (QByteArray(c.line).startsWith("NotUtf8")) {
                const QString named =
                    QStringLiteral("line %1: %2 (not UTF-8)").arg(at).arg(QString::fromUtf8(c.line));
                EXPECT_TRUE(unreadBox.contains(named)) << unreadBox.toStdString();
            }
            if (!comment && !name.isEmpty()) {
                EXPECT_FALSE(machine.value(kProgramKey, name).has_value());
                EXPECT_FALSE(platform::readTextSetting(machine, kProgramKey, name).has_value());
            }
        }
    };
    check("as written by hand", true);
    ASSERT_TRUE(
        IniMachineSettings(machinePath()).setValue(kProgramKey, "SHOWPROP", SettingValue::fromNumber(3)));
    // Only the value set is new, after the last value its section reads: every line typed by hand is as
    // it was typed (Note=kept by hand and Zeros=007 too), every line left unread where it stood.
    QByteArray want = file;
    want.replace("\nQuotedEmpty=\"\"\n", "\nQuotedEmpty=\"\"\nSHOWPROP=3\n");
    EXPECT_EQ(machineFile(), want);
    check("after the editor wrote the file", false);
}

// Lines that cannot be read are told once, by the file and their line numbers, and every write keeps
// them, byte for byte, where they stood: above the sections, under a good header, and a broken header
// with the lines under it.
TEST_F(SettingsFiles, LinesThatCannotBeReadAreToldOnceAndKeptInTheirSection) {
    const QByteArray handWritten =
        "stray before any section\n"
        "[Software\\Zarn\\Calvoro]\n"
        "LOGGING=1\n"
        "Mode=\"unclosed\n"
        "Note=kept by hand\n"
        "[Software\\Zarn\\Calvoro\\Window] [junk\n"
        "WindowState=2\r\n"
        "[Other]\n"
        "Value=\"x\"\n";
    writeMachineFile(handWritten);
    IniMachineSettings machine(machinePath());
    EXPECT_EQ(machine.value(kProgramKey, "LOGGING"), SettingValue::fromNumber(1));
    EXPECT_EQ(machine.value(kProgramKey, "Note"), SettingValue::fromText("kept by hand"));
    EXPECT_FALSE(machine.value(kProgramKey, "Mode").has_value());
    EXPECT_FALSE(machine.keyExists(kProgramKey + "\\Window"));

    dialogs().expectBoxContaining(
        "The settings file " + QDir::toNativeSeparators(machinePath()) + " has lines that cannot be read",
        platform::Ok);
    platform::showHeldSettingsNotices();
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 1);
    const QString told = dialogs().shown[0].prompt;
    for (const char* line : {"line 1: stray before any section", "line 4: Mode=\"unclosed",
                             "line 6: [Software\\Zarn\\Calvoro\\Window] [junk", "line 7: WindowState=2\n"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(line))) << line << " in " << told.toStdString();

    ASSERT_TRUE(machine.setValue(kProgramKey, "SHOWPROP", SettingValue::fromNumber(2)));
    ASSERT_TRUE(machine.setValue("Other", "Added", SettingValue::fromText("y")));
    // Each line that cannot be read stays where it stood; the values set follow their sections' last.
    const QByteArray written = machineFile();
    EXPECT_EQ(written,
              "stray before any section\n"
              "[Software\\Zarn\\Calvoro]\n"
              "LOGGING=1\n"
              "Mode=\"unclosed\n"
              "Note=kept by hand\n"
              "SHOWPROP=2\n"
              "[Software\\Zarn\\Calvoro\\Window] [junk\n"
              "WindowState=2\r\n"
              "[Other]\n"
              "Value=\"x\"\n"
              "Added=\"y\"\n");

    // Read again after the write, and after another program changed the file, nothing is told twice.
    platform::ini::noteUserAction();
    EXPECT_EQ(machine.value(kProgramKey, "SHOWPROP"), SettingValue::fromNumber(2));
    writeMachineFile(written + "[Other]\nLOGGING=3\n");
    platform::ini::noteUserAction();
    EXPECT_EQ(machine.value("Other", "LOGGING"), SettingValue::fromNumber(3));
    EXPECT_EQ(machine.value(kProgramKey, "Note"), SettingValue::fromText("kept by hand"));
    EXPECT_EQ(dialogs().shown.size(), 1);
    // What a store has told is its own (before, a second store of the file kept silent on what the
    // first had told, which tests in one process leant on): a store made anew tells the file's lines.
    dialogs().expectBoxContaining("stray before any section", platform::Ok);
    EXPECT_EQ(IniMachineSettings(machinePath()).value(kProgramKey, "Note"),
              SettingValue::fromText("kept by hand"));
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 2);

    // A new line that cannot be read is told by itself.
    writeMachineFile(written + "[Other]\nanother stray\n");
    platform::ini::noteUserAction();
    dialogs().expectBoxContaining("another stray", platform::Ok);
    EXPECT_EQ(machine.value("Other", "Value"), SettingValue::fromText("x"));
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 3);
    EXPECT_FALSE(dialogs().shown[2].prompt.contains("stray before any section"));
}

// A file edited by hand is kept byte for byte, except the values the editor writes: comments, blank
// lines, lines that cannot be read, a header as spelt, the line ending and a byte-order mark stay; a
// value changed changes in its line, a value removed takes its line away, a new value follows the last
// value of its section, a new section comes at the end. The editor's own comment is found where it
// stands and written anew there, once. Each write is repeated by a store made anew: the same bytes.
TEST_F(SettingsFiles, HandEditedFilesKeepEveryByteButTheValuesWritten) {
    // The editor's own comments, as it writes them at the top of a file it makes.
    const auto ownComment = [&](bool user) {
        QTemporaryDir fresh;
        const QString at = fresh.filePath("fresh.ini");
        if (user)
            (void)IniUserSettings(at).setValue("a", "b", "c", "d");
        else
            (void)IniMachineSettings(at).setValue("a", "b", SettingValue::fromNumber(1));
        QFile f(at);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        return bytes.left(bytes.indexOf("\n\n") + 1);
    };
    const QByteArray ownMachine = ownComment(false);
    const QByteArray ownUser = ownComment(true);
    ASSERT_TRUE(ownMachine.startsWith("; Calvoro machine settings")) << ownMachine.data();
    ASSERT_TRUE(ownUser.startsWith("; Calvoro user settings")) << ownUser.data();
    // An earlier version's comment of user.ini, which called its numbers bare digits.
    QByteArray formerUser = ownUser;
    formerUser.replace(
        ownUser.split('\n')[1],
        "; Numbers are bare digits; texts are in double quotes, with the escapes \\\\ \\\" "
        "\\n \\r \\t \\uXXXX.\n; A value without quotes that is no number is a text as it stands.");

    const auto set = [](const char* name, const SettingValue& value, const QString& key = kProgramKey) {
        return [=](const QString& path) { (void)IniMachineSettings(path).setValue(key, name, value); };
    };
    const auto both = [](auto first, auto second) {
        return [=](const QString& path) {
            first(path);
            second(path);
        };
    };
    const QString window = kProgramKey + "\\Window";
    // Comments above the first header, among a section's values, at its end, above a header and under a
    // broken one, around the one line that changes.
    const QByteArray commented =
        "; my notes at the top\n"
        "[Software\\Zarn\\Calvoro]\n"
        "; why logging is on\r\n"
        "LOGGING=1\n"
        "  # indented, caf\xE9 in Latin-1\n";
    const QByteArray belowIt =
        "; at the section's end\n"
        "\n"
        "; about the window\n"
        "[Software\\Zarn\\Calvoro\\Window]\n"
        "WindowTop=\"10\"\n"
        "[broken\n"
        "; under the broken header\n"
        "Lost=1\n";
    struct Case {
        const char* what;
        QByteArray before;
        std::function<void(const QString& path)> write;
        QByteArray after;
        bool user = false;
    };
    const QList<Case> cases{
        // SHOWPROP is written after Mode, the section's last value then, which is removed after it.
        {"comments, blank lines and a value removed", commented + "Mode=\"Quartz\"\n" + belowIt,
         both(set("SHOWPROP", SettingValue::fromNumber(2)),
              [](const QString& path) { (void)IniMachineSettings(path).deleteValue(kProgramKey, "Mode"); }),
         commented + "SHOWPROP=2\n" + belowIt},
        {"a name set twice: the line read changes",
         "[Software\\Zarn\\Calvoro]\nSHOWPROP=1\n; between\nSHOWPROP=2\n",
         set("showprop", SettingValue::fromNumber(5)),
         "[Software\\Zarn\\Calvoro]\nSHOWPROP=1\n; between\nSHOWPROP=5\n"},
        {"CRLF: new lines and a new section take it, a value changes within its blanks",
         "; by hand\r\n[Software\\Zarn\\Calvoro]\r\n  LOGGING = 0  \r\n",
         both(both(set("LOGGING", SettingValue::fromNumber(1)), set("SHOWPROP", SettingValue::fromNumber(2))),
              set("WindowTop", SettingValue::fromText("10"), window)),
         "; by hand\r\n[Software\\Zarn\\Calvoro]\r\n  LOGGING = 1  \r\nSHOWPROP=2\r\n\r\n"
         "[Software\\Zarn\\Calvoro\\Window]\r\nWindowTop=\"10\"\r\n"},
        {"a byte-order mark before a header", "\xEF\xBB\xBF[Software\\Zarn\\Calvoro]\nLOGGING=1\n",
         set("SHOWPROP", SettingValue::fromNumber(2)),
         "\xEF\xBB\xBF[Software\\Zarn\\Calvoro]\nLOGGING=1\nSHOWPROP=2\n"},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF; mine\n[Software\\Zarn\\Calvoro]\nLOGGING=1\n",
         set("LOGGING", SettingValue::fromNumber(0)),
         "\xEF\xBB\xBF; mine\n[Software\\Zarn\\Calvoro]\nLOGGING=0\n"},
        {"a header's trailing blanks; window keys follow the last key, not the comments after it",
         "[Software\\Zarn\\Calvoro\\Window]  \t\nWindowState=\"0\"\n; the section's last "
         "comment\n\n[Other]\nx=1\n",
         both(set("WindowLeft", SettingValue::fromText("7"), window),
              set("WindowTop", SettingValue::fromText("8"), window)),
         "[Software\\Zarn\\Calvoro\\Window]  \t\nWindowState=\"0\"\nWindowLeft=\"7\"\nWindowTop=\"8\"\n"
         "; the section's last comment\n\n[Other]\nx=1\n"},
        {"a section without values: new ones follow its header",
         "[Software\\Zarn\\Calvoro\\Window] \n; only a comment\n",
         set("WindowTop", SettingValue::fromText("8"), window),
         "[Software\\Zarn\\Calvoro\\Window] \nWindowTop=\"8\"\n; only a comment\n"},
        {"a hand comment above the editor's own",
         "; mine\n" + ownMachine + "\n[Software\\Zarn\\Calvoro]\nLOGGING=1\n",
         set("SHOWPROP", SettingValue::fromNumber(2)),
         "; mine\n" + ownMachine + "\n[Software\\Zarn\\Calvoro]\nLOGGING=1\nSHOWPROP=2\n"},
        {"the editor's own comment twice, as an earlier version left it",
         "; mine\n" + ownMachine + "; mine again\n" + ownMachine + "[Software\\Zarn\\Calvoro]\nLOGGING=1\n",
         set("LOGGING", SettingValue::fromNumber(0)),
         "; mine\n" + ownMachine + "; mine again\n[Software\\Zarn\\Calvoro]\nLOGGING=0\n"},
        {"an earlier version's comment of user.ini is written anew",
         formerUser + "\n[Calvoro\\Enums\\Language.2][lmd.typf]\n1=\"input\"\n",
         [](const QString& path) {
             (void)IniUserSettings(path).setValue("Calvoro\\Enums\\Language.2", "lmd.typf", "1", "output");
         },
         ownUser + "\n[Calvoro\\Enums\\Language.2][lmd.typf]\n1=\"output\"\n", true},
        {"the last line without a line end keeps none", "[Software\\Zarn\\Calvoro]\nLOGGING=1",
         set("LOGGING", SettingValue::fromNumber(0)), "[Software\\Zarn\\Calvoro]\nLOGGING=0"},
        {"a line after the last one gives it the file's line end", "[Software\\Zarn\\Calvoro]\r\nLOGGING=1",
         set("SHOWPROP", SettingValue::fromNumber(2)),
         "[Software\\Zarn\\Calvoro]\r\nLOGGING=1\r\nSHOWPROP=2\r\n"},
        {"a file made anew starts with the editor's own comment", "",
         set("LOGGING", SettingValue::fromNumber(1)),
         ownMachine + "\n[Software\\Zarn\\Calvoro]\nLOGGING=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.user ? userPath() : machinePath();
        QFile::remove(path);
        if (!c.before.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        c.write(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        EXPECT_EQ(written.toStdString(), c.after.toStdString());
        f.close();
        c.write(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), written.toStdString()) << "written again";
    }
}

// A name that its section sets twice is told once with the lines that cannot be read, saying which line
// is read (the last); both lines stay, the one read takes what the editor sets, and a removed value
// takes every line of its name with it, so that no earlier line comes back in its place.
TEST_F(SettingsFiles, ANameSetTwiceIsToldWithTheLineReadAndBothLinesStay) {
    writeMachineFile("[Software\\Zarn\\Calvoro]\nSHOWPROP=1\n; between\nSHOWPROP=2\nLOGGING=1\n");
    platform::showHeldSettingsNotices();
    dialogs().expectBoxContaining(
        "line 2: SHOWPROP=1 (its name is set again on line 4, which is the one read)", platform::Ok);
    IniMachineSettings machine(machinePath());
    EXPECT_EQ(machine.value(kProgramKey, "SHOWPROP"), SettingValue::fromNumber(2));
    EXPECT_EQ(machine.valueNames(kProgramKey), (QStringList{"SHOWPROP", "LOGGING"}));
    dialogs().verifyAllShown();

    ASSERT_TRUE(machine.setValue(kProgramKey, "SHOWPROP", SettingValue::fromNumber(5)));
    EXPECT_EQ(machineFile(), "[Software\\Zarn\\Calvoro]\nSHOWPROP=1\n; between\nSHOWPROP=5\nLOGGING=1\n");
    platform::ini::noteUserAction();
    EXPECT_EQ(machine.value(kProgramKey, "SHOWPROP"), SettingValue::fromNumber(5));
    EXPECT_EQ(dialogs().shown.size(), 1) << "told once";

    ASSERT_TRUE(machine.deleteValue(kProgramKey, "SHOWPROP"));
    EXPECT_EQ(machineFile(), "[Software\\Zarn\\Calvoro]\n; between\nLOGGING=1\n");
    EXPECT_FALSE(IniMachineSettings(machinePath()).value(kProgramKey, "SHOWPROP").has_value());
}

// A settings folder that cannot be made fails the writes of both files for one cause: one box says it,
// naming the folder, what stands in its way and both files.
TEST_F(SettingsFiles, ASettingsFolderThatCannotBeMadeIsToldOnceForBothFiles) {
    const QString file = dir_.filePath("a-file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::showHeldSettingsNotices();
    for (const QString& folder : {file, file + "/below"}) {
        SCOPED_TRACE(folder.toStdString());
        const qsizetype shownBefore = dialogs().shown.size();
        IniMachineSettings machine(folder + "/machine.ini");
        IniUserSettings user(folder + "/user.ini");
        dialogs().expectBoxContaining(
            QStringLiteral(
                "The settings folder %1 cannot be made (%2 is a file, not a folder), so the settings "
                "files machine.ini and user.ini in it cannot be written")
                .arg(folder, file),
            platform::Ok);
        EXPECT_FALSE(user.setValue("a", "s", "k", "v"));
        EXPECT_FALSE(machine.setValue(kProgramKey, "LOGGING", SettingValue::fromNumber(1)));
        EXPECT_FALSE(machine.createKey(kProgramKey + "\\Window"));
        dialogs().verifyAllShown();
        EXPECT_EQ(dialogs().shown.size(), shownBefore + 1);
    }
}

// A running store reads from memory; it looks at the disk again once after each user action, and
// before every write, which keeps what another program wrote meanwhile.
TEST_F(SettingsFiles, ChangesOnDiskAreSeenByARunningStoreAfterTheNextUserAction) {
    IniMachineSettings machine(machinePath());
    ASSERT_TRUE(machine.setValue(kProgramKey, "LOGGING", SettingValue::fromNumber(0)));
    {
        IniMachineSettings other(machinePath());
        ASSERT_TRUE(other.setValue(kProgramKey, "LOGGING", SettingValue::fromNumber(12345)));
        ASSERT_TRUE(other.setValue(kProgramKey, "Other", SettingValue::fromNumber(7)));
    }
    EXPECT_EQ(machine.value(kProgramKey, "LOGGING"), SettingValue::fromNumber(0)) << "read from memory";
    platform::ini::noteUserAction();
    EXPECT_EQ(machine.value(kProgramKey, "LOGGING"), SettingValue::fromNumber(12345));
    {
        IniMachineSettings other(machinePath());
        ASSERT_TRUE(other.setValue(kProgramKey, "Other", SettingValue::fromNumber(8)));
    }
    ASSERT_TRUE(machine.setValue(kProgramKey, "SHOWPROP", SettingValue::fromNumber(2)));
    EXPECT_EQ(IniMachineSettings(machinePath()).value(kProgramKey, "LOGGING"),
              SettingValue::fromNumber(12345));
    EXPECT_EQ(IniMachineSettings(machinePath()).value(kProgramKey, "Other"), SettingValue::fromNumber(8))
        << "the write kept the other program's value";
}

// Every write reports a store that cannot be written, and leaves what was stored as it was.
TEST(SettingsFileFailures, WritesFailAndChangeNothing) {
    struct Case {
        const char* what;
        bool needsNonRoot;                                    // root writes through file modes
        std::function<QString(const QString& root)> prepare;  // returns the config folder
    };
    const auto makeFolder = [](const QString& root) {
        QDir(root).mkpath("cfg");
        return root + "/cfg";
    };
    const QList<Case> cases{
        {"folder is a file", false,
         [](const QString& root) {
             QFile f(root + "/cfg");
             (void)f.open(QIODevice::WriteOnly);
             return root + "/cfg/sub";
         }},
        {"settings files are folders", false,
         [&](const QString& root) {
             const QString cfg = makeFolder(root);
             QDir(cfg).mkpath("machine.ini");
             QDir(cfg).mkpath("user.ini");
             return cfg;
         }},
        {"read-only folder", true,
         [&](const QString& root) {
             const QString cfg = makeFolder(root);
             QFile::setPermissions(cfg, QFile::ReadOwner | QFile::ExeOwner);
             return cfg;
         }},
        {"read-only files", true,
         [&](const QString& root) {
             const QString cfg = makeFolder(root);
             for (const char* name : {"/machine.ini", "/user.ini"}) {
                 QFile f(cfg + name);
                 (void)f.open(QIODevice::WriteOnly);
                 f.write(name[1] == 'm' ? "[Software\\Zarn\\Calvoro]\nLOGGING=7\n" : "[a][s]\nk=\"v\"\n");
                 f.close();
                 f.setPermissions(QFile::ReadOwner);
             }
             return cfg;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNonRoot && geteuid() == 0) continue;
        QTemporaryDir root;
        const QString cfg = c.prepare(root.path());
        IniMachineSettings machine(cfg + "/machine.ini");
        IniUserSettings user(cfg + "/user.ini");
        const auto loggingBefore = machine.value(kProgramKey, "LOGGING");
        EXPECT_FALSE(machine.setValue(kProgramKey, "LOGGING", SettingValue::fromNumber(1)));
        EXPECT_FALSE(machine.createKey(kProgramKey + "\\Window"));
        EXPECT_FALSE(user.setValue("a", "s", "k", "new"));
        EXPECT_FALSE(user.replaceSections("a", {{"s", {{"k", "new"}}}}));
        EXPECT_EQ(machine.value(kProgramKey, "LOGGING"), loggingBefore);
        EXPECT_FALSE(machine.keyExists(kProgramKey + "\\Window"));
        EXPECT_NE(user.value("a", "s", "k"), "new");
        QFile::setPermissions(cfg, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

}  // namespace
