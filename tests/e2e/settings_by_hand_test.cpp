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
    EXPECT_TRUE(
        written.contains("\n; my notes\n[Software\\Zarn\\Calvoro]\nUserLanguage=3\n"
                         "; why the properties are shown\nSHOWPROP=\"yes\"\n"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("\nNote=caf\xE9\n")) << written.toStdString();
}

}  // namespace
