#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/IniSettings.h"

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

class SettingsFiles : public ::testing::Test {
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
    EXPECT_EQ(machine.valueNames(kProgramKey), (QStringList{"LOGGING", "odd = name", "WindowState"}));
    EXPECT_FALSE(machine.keyExists(kProgramKey + "\\Window"));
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
