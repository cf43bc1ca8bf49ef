#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "core/mod_Registry.h"
#include "platform/IniSettings.h"
#include "support/FakePlatform.h"
#include "support/RealConditions.h"

namespace {

using platform::SettingValue;

const QString kKey = gsProgramKey;
const QString kWindowKey = gsProgramKey + "\\Window";

class RegistryTest : public PlatformTest {
  protected:
    void expectWarning() { dialogs().expectBox("Could't set Registry Entry", 48, "Calvoro", platform::Ok); }
};

TEST_F(RegistryTest, ReadOfMissingKeyGivesDefaultAndCreatesNothing) {
    EXPECT_EQ(gREG_GetDword(HKEY_LOCAL_MACHINE, kKey, "LOGGING", "0"), 0);
    EXPECT_EQ(gREG_GetString(HKEY_LOCAL_MACHINE, kKey, "Mode", "0"), "0");
    EXPECT_FALSE(machine().keyExists(kKey));
    EXPECT_TRUE(dialogs().shown.isEmpty());
}

// Each row: what is stored under the value name, and what the two reads give with defaults
// "7" (number) and "dflt" (text). A value that spells the kind a read needs is read as that kind; any
// other value is told, naming the value, and gives the default.
struct StoredCase {
    const char* what;
    std::optional<SettingValue> stored;
    qint32 dword;
    QString text;
    bool dwordTold = false;  // the number read tells the value it cannot use
};
void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.what;
}

class RegistryTypesTest : public RegistryTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(RegistryTypesTest, AValueIsReadAsTheKindItSpellsOrToldAndTheDefaultKept) {
    platform::showHeldSettingsNotices();  // as the program does once it can show boxes
    machine().createKey(kKey);
    if (GetParam().stored) machine().setValue(kKey, "V", *GetParam().stored);
    if (GetParam().dwordTold)
        dialogs().expectBoxContaining(
            "The setting V in the machine settings, key " + kKey + ", value V, holds", platform::Ok);
    EXPECT_EQ(gREG_GetDword(HKEY_LOCAL_MACHINE, kKey, "V", "7"), GetParam().dword);
    EXPECT_EQ(gREG_GetString(HKEY_LOCAL_MACHINE, kKey, "V", "dflt"), GetParam().text);
}

SettingValue spelt(qint64 n, const char* digits) {
    SettingValue v = SettingValue::fromNumber(n);
    v.digits = digits;
    return v;
}

// The rows "digits as text" and "dword" read as the other kind gave the default in silence before
// (LOGGING="1" wrote no log, UserLanguage=3 was no language); that silence was the fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryTypesTest,
    ::testing::Values(
        StoredCase{"missing", std::nullopt, 7, "dflt"},
        StoredCase{"dword", SettingValue::fromNumber(5), 5, "5"},
        StoredCase{"negative", SettingValue::fromNumber(-3), -3, "-3"},
        StoredCase{"unsigned max", SettingValue::fromNumber(0xFFFFFFFFll), -1, "4294967295"},
        StoredCase{"wider than 4 bytes", SettingValue::fromNumber(0x100000000ll), 7, "4294967296", true},
        StoredCase{"digits as typed", spelt(7, "007"), 7, "007"},
        StoredCase{"digits as text", SettingValue::fromText("1"), 1, "1"},
        StoredCase{"negative digits as text", SettingValue::fromText("-12"), -12, "-12"},
        StoredCase{"digits as text beyond 4 bytes", SettingValue::fromText("4294967296"), 7, "4294967296",
                   true},
        StoredCase{"word as text", SettingValue::fromText("yes"), 7, "yes", true},
        StoredCase{"digits with a blank", SettingValue::fromText(" 1"), 7, " 1", true},
        StoredCase{"plus sign", SettingValue::fromText("+1"), 7, "+1", true},
        StoredCase{"empty text", SettingValue::fromText(""), 7, "", true},
        StoredCase{"NUL inside", SettingValue::fromText(QString("ab") + QChar(0) + "cd"), 7, "ab", true}),
    [](const auto& info) {
        QString name = QString(info.param.what).replace(' ', '_');
        return name.toStdString();
    });

TEST_F(RegistryTest, LoggingStoredAsDigitsInQuotesIsOn) {
    machine().setValue(kKey, "LOGGING", SettingValue::fromText("1"));
    EXPECT_EQ(gREG_GetDword(HKEY_LOCAL_MACHINE, kKey, "LOGGING", "0"), 1);
}

TEST_F(RegistryTest, WritesCreateTheKeyPathAndReadBack) {
    EXPECT_TRUE(gREG_SetString(HKEY_LOCAL_MACHINE, kWindowKey, "WindowTop", "1200"));
    EXPECT_TRUE(gREG_SetDword(HKEY_LOCAL_MACHINE, kKey, "SHOWPROP", 3));
    EXPECT_TRUE(
        gREG_SetString(HKEY_LOCAL_MACHINE, kKey + "\\Language.2", "qvms0001", QString::fromUtf8("Größe é")));
    EXPECT_EQ(gREG_GetString(HKEY_LOCAL_MACHINE, kWindowKey, "WindowTop", ""), "1200");
    EXPECT_EQ(gREG_GetDword(HKEY_LOCAL_MACHINE, kKey, "SHOWPROP", "0"), 3);
    EXPECT_EQ(gREG_GetString(HKEY_LOCAL_MACHINE, kKey + "\\language.2", "QVMS0001", ""),
              QString::fromUtf8("Größe é"));
    // A number read as a text gives its digits (before, it gave the default without a word).
    EXPECT_EQ(gREG_GetString(HKEY_LOCAL_MACHINE, kKey, "SHOWPROP", "none"), "3");
}

TEST_F(RegistryTest, EmptyKeyPathWritesNothingAndShowsNoBox) {
    EXPECT_FALSE(gREG_SetString(HKEY_LOCAL_MACHINE, "", "X", "y"));
    EXPECT_FALSE(gREG_SetDword(HKEY_LOCAL_MACHINE, "", "X", 1));
    EXPECT_TRUE(dialogs().shown.isEmpty());
}

// A folder that cannot be written fails every write of the run: one box, then the log.
TEST_F(RegistryTest, UnwritableStoreWarnsOnceInARunThenLogsAndChangesNothing) {
    machine().setValue(kKey, "Mode", SettingValue::fromText("old"));
    machine().failWrites = true;
    QTemporaryDir base;
    ASSERT_TRUE(QDir(base.path()).mkdir("log"));
    gsBaseDir = base.path();
    gbLogging = true;
    expectWarning();
    EXPECT_FALSE(gREG_SetString(HKEY_LOCAL_MACHINE, kKey, "Mode", "new"));
    EXPECT_FALSE(gREG_SetDword(HKEY_LOCAL_MACHINE, kKey, "SHOWPROP", 1));
    EXPECT_FALSE(gREG_SetString(HKEY_LOCAL_MACHINE, kWindowKey, "WindowTop", "1"));
    gbLogging = false;
    gGLOB_ResetLog();
    EXPECT_EQ(dialogs().shown.size(), 1);
    QFile log(base.path() + "/log/OmbrelEd.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(" - Could't set Registry Entry\r\n"), 2);
    EXPECT_EQ(gREG_GetString(HKEY_LOCAL_MACHINE, kKey, "Mode", ""), "old");
}

TEST_F(RegistryTest, OtherHiveCannotBeOpenedOrWritten) {
    machine().setValue(kKey, "LOGGING", SettingValue::fromNumber(1));
    const qint32 currentUser = static_cast<qint32>(0x80000001u);
    EXPECT_EQ(gREG_GetDword(currentUser, kKey, "LOGGING", "0"), 0);
    expectWarning();
    EXPECT_FALSE(gREG_SetDword(currentUser, kKey, "LOGGING", 2));
    EXPECT_EQ(gREG_GetDword(HKEY_LOCAL_MACHINE, kKey, "LOGGING", "0"), 1);
}

TEST_F(RegistryTest, DeveloperSwitchAndWriteModeHaveDefaultsAndCanBeChanged) {
    EXPECT_EQ(gREG_DeveloperSwitch(), "-mopvald");
    EXPECT_EQ(gREG_WriteModeValue(), "Quartz");
    machine().setValue(kKey, "DeveloperSwitch", SettingValue::fromText("-devstart"));
    machine().setValue(kKey, "WriteMode", SettingValue::fromText("Opal"));
    EXPECT_EQ(gREG_DeveloperSwitch(), "-devstart");
    EXPECT_EQ(gREG_WriteModeValue(), "Opal");
}

// A machine settings file that is a link is refused with its own box, once, which names it: no
// "Could't set Registry Entry" box follows at a write, and the reads give their defaults.
TEST_F(RegistryTest, ARefusedSettingsFileIsToldOnceInsteadOfTheWarning) {
    QTemporaryDir dir;
    const QString path = dir.filePath("machine.ini");
    ASSERT_TRUE(QFile::link(dir.filePath("absent.ini"), path));
    platform::install(std::make_unique<platform::IniMachineSettings>(path));
    platform::showHeldSettingsNotices();  // as the program does once it can show boxes
    dialogs().expectBoxContaining(
        "The settings file " + QDir::toNativeSeparators(path) + " is a symbolic link", platform::Ok);
    EXPECT_EQ(gREG_GetString(HKEY_LOCAL_MACHINE, kKey, "Mode", "dflt"), "dflt");
    EXPECT_FALSE(gREG_SetString(HKEY_LOCAL_MACHINE, kKey, "Mode", "new"));
    EXPECT_FALSE(gREG_SetDword(HKEY_LOCAL_MACHINE, kWindowKey, "WindowTop", 1));
    EXPECT_EQ(dialogs().shown.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("absent.ini")));
}

// Settings under a folder that the user may not search cannot be looked at: that is said once, naming
// the folder, for both files, in place of the write's warning; the reads give their defaults and nothing
// is made there. Produced as an ordinary user, for whom the folder's mode binds.
TEST_F(RegistryTest, SettingsUnderAFolderThatMayNotBeSearchedAreToldOnceByTheFolder) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked");
    const QString config = locked + "/calvoro";
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0700), 0);
    const testsupport::AsNobody ran = testsupport::runAsNobody(dir.path(), [&]() -> QString {
        QStringList failed;
        platform::install(std::make_unique<platform::IniMachineSettings>(config + "/machine.ini"));
        platform::install(std::make_unique<platform::IniUserSettings>(config + "/user.ini"));
        dialogs().expectBoxContaining("The folder " + locked + " may not be searched", platform::Ok);
        platform::showHeldSettingsNotices();
        if (gREG_GetString(HKEY_LOCAL_MACHINE, kKey, "Mode", "dflt") != "dflt")
            failed << "the read was no default";
        if (gREG_SetString(HKEY_LOCAL_MACHINE, kKey, "Mode", "new")) failed << "the write was taken";
        if (platform::userSettings().setValue("app", "section", "key", "v"))
            failed << "the user write was taken";
        if (platform::userSettings().value("app", "section", "key", "dflt") != "dflt")
            failed << "the user read was no default";
        // The one box is the folder's: no second one for the other file, no warning at the writes.
        if (dialogs().shown.size() != 1 || !dialogs().shown.front().prompt.contains(locked)) {
            failed << QStringLiteral("%1 boxes, not the folder's one:").arg(dialogs().shown.size());
            for (const auto& box : dialogs().shown) failed << box.prompt;
        }
        return failed.join('\n');
    });
    if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
    EXPECT_TRUE(ran.failure.isEmpty()) << ran.failure.toStdString();
    EXPECT_TRUE(QDir(config).isEmpty()) << "something was made under the folder";
}

// Settings files that the user may not write are each told by name, with why, at the first write
// that fails, in place of the write's warning; every later write fails in silence, the reads give what
// the files hold, and the files stay as they were. Produced as an ordinary user, for whom the modes bind.
TEST_F(RegistryTest, SettingsFilesThatMayNotBeWrittenAreToldOnceByName) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const QString config = dir.filePath("calvoro");
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0755), 0);
    const QString machinePath = config + "/machine.ini";
    const QString userPath = config + "/user.ini";
    const QByteArray machineText = "[Software\\Zarn\\Calvoro]\nMode=\"old\"\n";
    const QByteArray userText = "[app][section]\nkey=\"old\"\n";
    for (const auto& [path, text] : {std::pair{machinePath, machineText}, std::pair{userPath, userText}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        ASSERT_TRUE(
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
    }
    const testsupport::AsNobody ran = testsupport::runAsNobody(dir.path(), [&]() -> QString {
        QStringList failed;
        platform::install(std::make_unique<platform::IniMachineSettings>(machinePath));
        platform::install(std::make_unique<platform::IniUserSettings>(userPath));
        platform::showHeldSettingsNotices();
        for (const QString& path : {machinePath, userPath})
            dialogs().expectBoxContaining(
                "The settings file " + path + " cannot be written (Permission denied)", platform::Ok);
        if (gREG_GetString(HKEY_LOCAL_MACHINE, kKey, "Mode", "dflt") != "old")
            failed << "the read was no value";
        if (gREG_SetString(HKEY_LOCAL_MACHINE, kKey, "Mode", "new")) failed << "the write was taken";
        if (gREG_SetDword(HKEY_LOCAL_MACHINE, kWindowKey, "WindowTop", 1)) failed << "the new key was taken";
        if (platform::userSettings().setValue("app", "section", "key", "new"))
            failed << "the user write was taken";
        if (platform::userSettings().replaceSections("app", {{"section", {{"key", "new"}}}}))
            failed << "the user sections were taken";
        if (platform::userSettings().value("app", "section", "key", "dflt") != "old")
            failed << "the user read was no value";
        if (gREG_GetString(HKEY_LOCAL_MACHINE, kKey, "Mode", "dflt") != "old") failed << "memory was changed";
        const auto& shown = dialogs().shown;
        if (shown.size() != 2 || !shown[0].prompt.contains(machinePath) ||
            !shown[1].prompt.contains(userPath)) {
            failed << QStringLiteral("%1 boxes, not one for each file:").arg(shown.size());
            for (const auto& box : dialogs().shown) failed << box.prompt;
        }
        return failed.join('\n');
    });
    if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
    EXPECT_TRUE(ran.failure.isEmpty()) << ran.failure.toStdString();
    QFile machine(machinePath), user(userPath);
    ASSERT_TRUE(machine.open(QIODevice::ReadOnly) && user.open(QIODevice::ReadOnly));
    EXPECT_EQ(machine.readAll(), machineText);
    EXPECT_EQ(user.readAll(), userText);
    EXPECT_EQ(QDir(config).entryList(QDir::Files | QDir::Hidden), (QStringList{"machine.ini", "user.ini"}));
}

}  // namespace
