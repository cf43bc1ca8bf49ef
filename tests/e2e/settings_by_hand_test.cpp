// machine.ini as a person writes it, read by the real editor: a value is read as the kind its setting
// needs when it spells it, a value that does not is told by the file and the line, and the run's writes
// keep the person's comments and a line whose bytes are no UTF-8 as they stood.
#include <gtest/gtest.h>

#include "core/mod_Registry.h"
#include "e2e/program_run.h"
#include "platform/IniSettings.h"

namespace {

using namespace e2e;

// The demo command line, unattended.
const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";

TEST(SettingsByHand, DigitsWithoutQuotesAreALanguageAndAWordWhereANumberIsNeededIsToldByLine) {
    const ProgramRun run;
    copyTextsToLanguage(run.demo(), "3", "L3 ");
    const QString machine = run.scratch("machine.ini");
    writeFile(machine,
              "; my notes\n"
              "[Software\\Zarn\\Calvoro]\n"
              "UserLanguage=3\n"
              "; why the properties are shown\n"
              "SHOWPROP=\"yes\"\n"
              "Note=caf\xE9\n");
    const Result result = run.calvoro(kDemoLine);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("The setting SHOWPROP in " + machine + ", line 5, holds \"yes\""), 1)
        << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("The settings file " + machine + " has lines that cannot be read"), 1)
        << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(QString::fromUtf8("line 6: Note=caf\uFFFD (not UTF-8)")))
        << result.errors.toStdString();

    // Language 3 was the run's: the texts it cached are the server's texts in language 3.
    const platform::IniMachineSettings settings(machine);
    const QStringList cached = settings.valueNames(gsProgramKey + "\\Language.3");
    ASSERT_FALSE(cached.isEmpty()) << contentsOf(machine).toStdString();
    for (const QString& code : cached) {
        const auto text = settings.value(gsProgramKey + "\\Language.3", code);
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->text.startsWith("L3 ")) << code.toStdString() << ": " << text->text.toStdString();
    }
    EXPECT_FALSE(settings.keyExists(gsProgramKey + "\\Language.2"));

    // Every line the person wrote is where it stood, the comments and the line of Latin-1 byte for byte.
    const QByteArray written = contentsOf(machine);
    // (Before, the editor put its own comment above them, in a file it had not made.)
    EXPECT_TRUE(
        written.startsWith("; my notes\n[Software\\Zarn\\Calvoro]\nUserLanguage=3\n"
                           "; why the properties are shown\nSHOWPROP=\"yes\"\nNote=caf\xE9\n\n["))
        << written.toStdString();
}

// A machine.ini edited by hand in CRLF, with a byte-order mark before a comment, a header with blanks
// after it and a name set twice: the real run reads the last of the two (language 3), tells the first
// once with the line read, and writes its cache of texts as a new section at the end, in CRLF; every
// byte the person wrote stays where it was.
TEST(SettingsByHand, AFileEditedByHandKeepsEveryByteAndANameSetTwiceIsToldWithTheLineRead) {
    const ProgramRun run;
    copyTextsToLanguage(run.demo(), "3", "L3 ");
    const QString machine = run.scratch("machine.ini");
    const QByteArray byHand =
        "\xEF\xBB\xBF; my settings\r\n"
        "[Software\\Zarn\\Calvoro]   \r\n"
        "UserLanguage=2\r\n"
        "; between\r\n"
        "UserLanguage=3\r\n"
        "\r\n"
        "; the end\r\n";
    writeFile(machine, byHand);
    const Result result = run.calvoro(kDemoLine);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count(
                  "line 3: UserLanguage=2 (its name is set again on line 5, which is the one read)"),
              1)
        << result.errors.toStdString();

    const QByteArray written = contentsOf(machine);
    ASSERT_TRUE(written.startsWith(byHand)) << written.toStdString();
    const QByteArray added = written.mid(byHand.size());
    EXPECT_TRUE(added.startsWith("\r\n[Software\\Zarn\\Calvoro\\Language.3]\r\n")) << added.toStdString();
    EXPECT_EQ(added.count("\n"), added.count("\r\n")) << "every line written in the file's CRLF";
    const platform::IniMachineSettings settings(machine);
    EXPECT_FALSE(settings.valueNames(gsProgramKey + "\\Language.3").isEmpty());
    EXPECT_FALSE(settings.keyExists(gsProgramKey + "\\Language.2"));
}

// A settings folder that cannot be made (CALVORO_CONFIG_DIR names a file) fails the writes of both
// settings files for one cause: one box says so, naming the folder and both files, and the run goes on.
TEST(SettingsByHand, ASettingsFolderThatIsAFileIsToldOnce) {
    ProgramRun run;
    const QString folder = run.scratch("not-a-folder");
    writeFile(folder, "");
    run.env().insert("CALVORO_CONFIG_DIR", folder);
    const Result result = run.calvoro(kDemoLine);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("box "), 1) << result.errors.toStdString();
    EXPECT_EQ(
        result.errors.count("The settings folder " + folder + " cannot be made (" + folder +
                            " is a file, not a folder), so the settings files machine.ini and user.ini in it "
                            "cannot be written"),
        1)
        << result.errors.toStdString();
    EXPECT_EQ(contentsOf(folder), "");
}

// The enumeration cache of user.ini edited by hand: a comment above a value and between two, a value set
// twice, and the value read changed, so that the cache no longer matches its mark. The real run reads the
// enumerations from the server again and rewrites the cache as the rest of the file is written: the value
// is set back on the line that is read, and every other byte stays where the person left it.
TEST(SettingsByHand, AnEnumerationCacheEditedByHandKeepsItsLinesWhenItIsFetchedAgain) {
    const ProgramRun run;
    Result result = run.calvoro(kDemoLine);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    ASSERT_EQ(result.status, 0) << result.errors.toStdString();
    const QString user = run.scratch("user.ini");
    const QByteArray written = contentsOf(user);
    const QByteArray section =
        "[Calvoro\\Enums\\Language.2][lmd.typf]\n1=\"input          Input\"\n"
        "2=\"display        Display\"\n";
    ASSERT_TRUE(written.contains(section)) << written.toStdString();
    QByteArray byHand = written;
    byHand.replace(section,
                   "[Calvoro\\Enums\\Language.2][lmd.typf]\n; the kinds of field\n"
                   "1=\"input          Input\"\n; shown, not typed\n2=\"display        Display\"\n"
                   "2=\"changed by hand\"\n");
    writeFile(user, byHand);

    result = run.calvoro(kDemoLine);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    QByteArray expected = byHand;
    expected.replace("2=\"changed by hand\"", "2=\"display        Display\"");
    EXPECT_EQ(contentsOf(user).toStdString(), expected.toStdString());
}

}  // namespace
