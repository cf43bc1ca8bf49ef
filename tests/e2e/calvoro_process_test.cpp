// The calvoro and calvoro-devserver programs as they are started: their own processes, a temporary
// database, a private settings folder and no display. Without a display the editor runs only the
// unattended modes, on the offscreen platform, and writes every box it meets to standard error with
// the answer it took; so a run never waits for a person.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "core/mod_Registry.h"
#include "e2e/program_run.h"
#include "e2e/sweep.h"
#include "editor/picker_fixture.h"
#include "platform/ExitCodes.h"
#include "platform/IniSettings.h"
#include "support/TestDatabase.h"

namespace {

using namespace e2e;

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";

// The demo command line with another letter in the access-mode column; every other column stays.
QString demoLineInMode(QChar mode) {
    QString line = kDemoLine;
    line[47] = mode;
    return line;
}

// One row of the failure table: how the run is prepared, the program and its arguments ("%db" is the
// database of the run), and what it must end with. Every run leaves its database as it found it.
struct FailureCase {
    const char* name;
    std::function<void(ProgramRun&)> prepare;
    QString program;
    QString arguments;  // calvoro: the command line; calvoro-devserver: split at blanks
    int status;
    QStringList errors;  // texts standard error must hold ("%db" is the database of the run)
};
void nothing(ProgramRun&) {}

void emptyDatabase(ProgramRun& run) {
    run.useDatabase(run.scratch("empty.db"));
    writeFile(run.database(), QByteArray());
}

void textDatabase(ProgramRun& run) {
    run.useDatabase(run.scratch("notes.db"));
    writeFile(run.database(), "These are notes, not a database.\n");
}

void databaseWithoutGroups(ProgramRun& run) {
    run.demo().exec("DROP TABLE qxlmd315");
}

// The built-in class takes its database from the editor's data folder when none is named.
void missingDatabaseInDataFolder(ProgramRun& run) {
    run.useDatabase(run.scratch("data/demo.db"));
    run.env().remove("CALVORO_DEVSERVER_DB");
    run.env().insert("CALVORO_DATA_DIR", run.scratch("data"));
}

void noServerProgram(ProgramRun& run) {
    run.setMachine("Software\\Classes\\Zarn.Application", "Program",
                   platform::SettingValue::fromText("no-such-server"));
}

void otherInterfaceVersion(ProgramRun& run) {
    run.demo().setSetting("interface_version", "w100");
}

void newerRevision(ProgramRun& run) {
    run.demo().exec("UPDATE qxlmd315 SET za_revi = 9 WHERE cpac = 'tc' AND cfrm = '1100m0001'");
}

// A field moved off its place makes the save store it; the server refuses every stored field row.
void refusedStore(ProgramRun& run) {
    run.demo().exec(
        "UPDATE qxlmd301 SET xpos = 1 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2;"
        "CREATE TRIGGER refuse_changed BEFORE UPDATE ON qxlmd301 "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"
        "CREATE TRIGGER refuse_new BEFORE INSERT ON qxlmd301 "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
}

void linkTooWideForItsField(ProgramRun& run) {
    run.demo().exec("UPDATE qxlmd308 SET pare = 40000 WHERE cpac = 'tc' AND cfrm = '1100m0001'");
}

// One change of the demo form's rows, made in SQL: "%t" stands for the demo form's condition.
std::function<void(ProgramRun&)> demoRows(QString sql) {
    sql.replace("%t", "cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'");
    return [sql](ProgramRun& run) { run.demo().exec(sql); };
}

// A demo form whose rows disagree, with the reason the unattended run must end with.
FailureCase disagreeingRows(const char* name, const QString& sql, const QString& reason) {
    return FailureCase{name,
                       demoRows(sql),
                       "calvoro",
                       demoLineInMode('a'),
                       kExitLoadIncomplete,
                       {"could not be loaded completely: " + reason + "."}};
}

class FailureTable : public ::testing::TestWithParam<SweepRow<FailureCase>> {};

// Each case prepared in turn and run, several at a time.
TEST_P(FailureTable, EndsWithItsStatusAndReasonAndLeavesTheDatabaseAlone) {
    const std::vector<FailureCase>& cases = GetParam().cases;
    std::vector<std::unique_ptr<ProgramRun>> runs;
    std::vector<QByteArray> before;
    for (const FailureCase& c : cases) {
        runs.push_back(std::make_unique<ProgramRun>(sharedSeed(RunSeed::Settings::None)));
        c.prepare(*runs.back());
        before.push_back(contentsOf(runs.back()->database()));
    }
    const std::vector<Result> results = sweepRuns(cases.size(), [&](std::size_t i) {
        const FailureCase& c = cases[i];
        const ProgramRun& run = *runs[i];
        QString arguments = c.arguments;
        arguments.replace("%db", run.database());
        return c.program == "calvoro" ? run.calvoro(arguments)
                                      : run.run(c.program, arguments.split(' ', Qt::SkipEmptyParts));
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FailureCase& c = cases[i];
        const Result& result = results[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(result.finished) << "the run did not end: " << result.errors.toStdString();
        if (!result.finished) continue;
        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        for (QString text : c.errors) {
            text.replace("%db", runs[i]->database());
            EXPECT_TRUE(result.errors.contains(text)) << "no \"" << text.toStdString() << "\" in:\n"
                                                      << result.errors.toStdString();
        }
        EXPECT_EQ(contentsOf(runs[i]->database()), before[i]) << "the run changed its database";
    }
}

const QString kMustStart = "This application must be started from within the Zarn Application";
const QString kNoConnection = "No connection could be made (error:  1001: The server process has ended";

std::vector<FailureCase> failureCases() {
    return {
        FailureCase{"NoCommandLine", nothing, "calvoro", "", kExitCommandLine, {"calvoro: " + kMustStart}},
        FailureCase{"ShortCommandLine", nothing, "calvoro", "tc dem", kExitCommandLine, {kMustStart}},
        FailureCase{
            "MistypedCommandLine",
            nothing,
            "calvoro",
            "tc  dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items",
            kExitCommandLine,
            {"calvoro: The command line's columns have moved: columns 4-6, the module, hold \" de\", "
             "with a blank before its first character. A blank was lost or added at or before column 6"}},
        FailureCase{"VersionNotANumber",
                    nothing,
                    "calvoro",
                    demoLineInMode('a').replace("7.0 ", "7.x "),
                    kExitCommandLine,
                    {"columns 24-27 (version)"}},
        FailureCase{"NoDisplayForAnEditingRun",
                    nothing,
                    "calvoro",
                    kDemoLine,
                    kExitNoDisplay,
                    {"calvoro: there is no display"}},
        FailureCase{"EmptyDatabase",
                    emptyDatabase,
                    "calvoro",
                    demoLineInMode('a'),
                    kExitServerUnavailable,
                    {kNoConnection, "the database file %db is empty"}},
        FailureCase{"DatabaseNotSqlite",
                    textDatabase,
                    "calvoro",
                    demoLineInMode('i'),
                    kExitServerUnavailable,
                    {kNoConnection, "the file %db is not an SQLite database"}},
        FailureCase{"DatabaseLackingATable",
                    databaseWithoutGroups,
                    "calvoro",
                    demoLineInMode('a'),
                    kExitServerUnavailable,
                    {kNoConnection, "the database %db lacks the table qxlmd315"}},
        FailureCase{
            "MissingDatabaseOfTheDataFolder",
            missingDatabaseInDataFolder,
            "calvoro",
            demoLineInMode('a'),
            kExitServerUnavailable,
            {kNoConnection, "the database file %db does not exist",
             "make the demo database with scripts/demo, or with calvoro-devserver --create-demo --db %db"}},
        FailureCase{"NoServerProgram",
                    noServerProgram,
                    "calvoro",
                    demoLineInMode('a'),
                    kExitServerUnavailable,
                    {"Unable to create OLE-object!", "no-such-server\" does not exist"}},
        FailureCase{"ServerOfAnotherVersion",
                    otherInterfaceVersion,
                    "calvoro",
                    demoLineInMode('a'),
                    kExitServerVersion,
                    {"box 1 (0): Wrong version of Calvoro."}},
        FailureCase{"FormOfANewerEditor",
                    newerRevision,
                    "calvoro",
                    demoLineInMode('a'),
                    kExitFormRefused,
                    {"box 1 (48): "}},
        FailureCase{"LinkTooWideForItsField",
                    linkTooWideForItsField,
                    "calvoro",
                    demoLineInMode('a'),
                    kExitLoadIncomplete,
                    {"could not be loaded completely", "qxlmd308.pare = 40000"}},
        disagreeingRows("FieldRowWithoutItsLayoutRow", "DELETE FROM qxlmd308 WHERE %t AND sequ = 13",
                        "qxlmd301 sequ 13 has no qxlmd308 row"),
        disagreeingRows("LayoutRowWithoutItsFieldRow", "DELETE FROM qxlmd301 WHERE %t AND sequ = 13",
                        "a qxlmd308 row has no qxlmd301 row"),
        disagreeingRows("FieldIdZero",
                        "UPDATE qxlmd301 SET sequ = 0 WHERE %t AND sequ = 21;"
                        "UPDATE qxlmd308 SET sequ = 0 WHERE %t AND sequ = 21",
                        "qxlmd301 sequ = 0 names no field"),
        disagreeingRows("OrderNumberZero", "UPDATE qxlmd301 SET omod = 0 WHERE %t AND sequ = 13",
                        "qxlmd301 sequ 13 has order number 0"),
        disagreeingRows("OrderNumberTwice", "UPDATE qxlmd301 SET omod = 120 WHERE %t AND sequ = 13",
                        "qxlmd301 sequ 13 omod = 120 is the order number of sequ 12 too"),
        disagreeingRows("FieldLinkNamingNoOrderNumber",
                        "UPDATE qxlmd308 SET next = 135 WHERE %t AND sequ = 12",
                        "qxlmd308 sequ 12 next = 135 names no order number"),
        disagreeingRows("FieldInNoGroup", "UPDATE qxlmd308 SET grpi = 9 WHERE %t AND sequ = 12",
                        "qxlmd308 sequ 12 grpi = 9 names no group"),
        disagreeingRows("GroupNumberZero", "UPDATE qxlmd315 SET grpi = 0 WHERE %t AND grpi = 8",
                        "qxlmd315 grpi = 0 names no group"),
        disagreeingRows("GroupLinkNamingNoGroup", "UPDATE qxlmd315 SET next = 9 WHERE %t AND grpi = 5",
                        "qxlmd315 grpi 5 next = 9 names no group"),
        disagreeingRows("GroupFirstFieldNamingNoOrderNumber",
                        "UPDATE qxlmd315 SET fld1 = 15 WHERE %t AND grpi = 2",
                        "qxlmd315 grpi 2 fld1 = 15 names no order number"),
        disagreeingRows(
            "GroupItsOwnParent", "UPDATE qxlmd315 SET pare = 2 WHERE %t AND grpi = 2",
            "qxlmd315 grpi 2 pare = 2 makes a loop back to grpi 2 and does not agree with qxlmd315 grpi 1 "
            "chld = 2"),
        disagreeingRows(
            "GroupItsOwnFirstChild", "UPDATE qxlmd315 SET chld = 3 WHERE %t AND grpi = 3",
            "qxlmd315 grpi 8 pare = 3 does not agree with qxlmd315 grpi 3 chld = 3, which makes a loop "
            "back to grpi 3"),
        disagreeingRows(
            "FieldChainLoopingBack", "UPDATE qxlmd308 SET next = 10 WHERE %t AND sequ = 2",
            "qxlmd308 sequ 3 grpi = 2 does not agree with qxlmd308 sequ 2 next = 10, which makes a loop "
            "back to sequ 1"),
        disagreeingRows(
            "FieldChainIntoAnotherGroup", "UPDATE qxlmd308 SET next = 60 WHERE %t AND sequ = 1",
            "qxlmd308 sequ 2 grpi = 2 does not agree with qxlmd308 sequ 1 next = 60, which leads to sequ "
            "6 of another group"),
        // Links without a loop that would move records: the record's own anchor against the link
        // that leads to it.
        disagreeingRows(
            "GroupBehindAGroupThatStandsElsewhere", "UPDATE qxlmd315 SET prev = 7 WHERE %t AND grpi = 4",
            "qxlmd315 grpi 4 prev = 7 makes a loop back to grpi 4 and does not agree with qxlmd315 grpi 8 "
            "next = 4"),
        disagreeingRows("GroupUnderAnotherParent", "UPDATE qxlmd315 SET pare = 2 WHERE %t AND grpi = 7",
                        "qxlmd315 grpi 7 pare = 2 does not agree with qxlmd315 grpi 6 chld = 7"),
        disagreeingRows("FieldClaimedAsAnotherFieldsFollowUp",
                        "UPDATE qxlmd308 SET pare = 70 WHERE %t AND sequ = 10",
                        "qxlmd308 sequ 10 pare = 70 does not agree with qxlmd308 sequ 8 next = 100"),
        disagreeingRows("ChildGroupClaimedByAGroupWithChildrenOfItsOwn",
                        "UPDATE qxlmd315 SET chld = 7 WHERE %t AND grpi = 3",
                        "qxlmd315 grpi 7 pare = 6 does not agree with qxlmd315 grpi 3 chld = 7"),
        disagreeingRows(
            "VirtualGroupItsOwnNext", "UPDATE qxlmd315 SET next = 8 WHERE %t AND grpi = 8",
            "qxlmd315 grpi 4 prev = 8 does not agree with qxlmd315 grpi 8 next = 8, which makes a loop "
            "back to grpi 8"),
        disagreeingRows(
            "FollowUpItsOwnParent", "UPDATE qxlmd308 SET pare = 90 WHERE %t AND sequ = 9",
            "qxlmd308 sequ 9 pare = 90 makes a loop back to sequ 9 and does not agree with qxlmd308 sequ 8 "
            "chld = 90"),
        disagreeingRows("DefaultRowWithoutItsField", "UPDATE qxlmd302 SET sequ = 22 WHERE %t AND sequ = 15",
                        "qxlmd302 sequ 22 has no field"),
        disagreeingRows("FormCommandOfUnknownKind", "UPDATE qxlmd316 SET btyp = 9 WHERE %t AND sern = 4",
                        "qxlmd316 sern 4 btyp = 9 names no kind of form command"),
        disagreeingRows("FieldCommandNamingNoOrderNumber",
                        "UPDATE qxlmd316 SET sequ = 111 WHERE %t AND sern = 5",
                        "qxlmd316 sern 5 sequ = 111 names no order number"),
        disagreeingRows("GroupCommandNamingNoGroup", "UPDATE qxlmd316 SET sequ = 9 WHERE %t AND sern = 2",
                        "qxlmd316 sern 2 sequ = 9 names no group"),
        FailureCase{"UnattendedStoreRefused",
                    refusedStore,
                    "calvoro",
                    demoLineInMode('a'),
                    kExitSaveNotDone,
                    {"HUlm error occurred : 5\r\nA rule of a table of the server's database refused a row"}},
        FailureCase{"ServerOnAnEmptyDatabase",
                    emptyDatabase,
                    "calvoro-devserver",
                    "--db %db",
                    devserver::kExitStartFailed,
                    {"calvoro-devserver: the database file %db is empty"}},
        FailureCase{"ServerOnANonSqliteFile",
                    textDatabase,
                    "calvoro-devserver",
                    "--db %db --headless",
                    devserver::kExitStartFailed,
                    {"is not an SQLite database"}},
        FailureCase{"ServerOnADatabaseLackingATable",
                    databaseWithoutGroups,
                    "calvoro-devserver",
                    "--db %db",
                    devserver::kExitStartFailed,
                    {"lacks the table qxlmd315"}},
        FailureCase{"ServerWithoutDatabase",
                    nothing,
                    "calvoro-devserver",
                    "--headless",
                    devserver::kExitUsage,
                    {"--db FILE is needed", "usage: calvoro-devserver"}},
        FailureCase{"ServerCreatingOverADatabase",
                    nothing,
                    "calvoro-devserver",
                    "--db %db --create-demo",
                    devserver::kExitStartFailed,
                    {"already exists"}}};
}

// A row for the editor's runs on a demo form whose load is refused, one for its other runs, and one for
// the server's own runs.
INSTANTIATE_TEST_SUITE_P(Runs, FailureTable,
                         ::testing::ValuesIn(sweepRowsBy(failureCases(),
                                                         [](const FailureCase& c) -> std::string {
                                                             if (c.program != "calvoro") return "TheServer";
                                                             return c.status == kExitLoadIncomplete
                                                                        ? "TheEditorRefusingTheLoad"
                                                                        : "TheEditor";
                                                         })),
                         [](const auto& info) { return info.param.name; });

// Settings files that stand for another program's file or a pipe are refused by name, once each; the
// unattended run goes on with the default settings, ends as it would, and touches neither.
TEST(CalvoroProcess, SettingsPathsThatAreNoFilesAreRefusedByNameAndTheRunGoesOn) {
    const ProgramRun run;
    const QString machine = run.scratch("machine.ini");
    const QString user = run.scratch("user.ini");
    const QString victim = run.scratch("other-program.conf");
    writeFile(victim, "[other]\nkeep=1\n");
    ASSERT_TRUE(QFile::link(victim, machine));
    ASSERT_EQ(::mkfifo(QFile::encodeName(user).constData(), 0600), 0);
    const Result result = run.calvoro(demoLineInMode('a'));
    ASSERT_TRUE(result.finished) << "a read of the pipe hung the run: " << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("The settings file " + machine + " is a symbolic link"), 1)
        << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("The settings file " + user + " is a named pipe (FIFO)"), 1)
        << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains("Could't set Registry Entry")) << result.errors.toStdString();
    EXPECT_EQ(contentsOf(victim), "[other]\nkeep=1\n");
    EXPECT_TRUE(QFileInfo(machine).isSymLink());
    struct stat pipe {};
    ASSERT_EQ(::lstat(QFile::encodeName(user).constData(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
}

// Lines written by hand in machine.ini without quotes are read by the real program: the user language
// "j" is the language of the texts it shows and caches. Every line outlives the run's writes: the
// texts as texts, and a line that cannot be read as it stood, told once by the file and its line.
TEST(CalvoroProcess, SettingsWrittenByHandWithoutQuotesAreReadAndEveryLineIsKept) {
    const ProgramRun run;
    copyTextsToLanguage(run.demo(), "j", "J ");
    const QString machine = run.scratch("machine.ini");
    writeFile(machine,
              "[Software\\Zarn\\Calvoro]\n"
              "Note=kept by hand\n"
              "UserLanguage=j\n"
              "Mode=\"never closed\n");
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        // Named by the line where it stands: the first run's write kept it after its section's entries.
        const int lineNumber = int(contentsOf(machine).split('\n').indexOf("Mode=\"never closed")) + 1;
        ASSERT_GT(lineNumber, 0);
        const Result result = run.calvoro(demoLineInMode('a'));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count("The settings file " + machine + " has lines that cannot be read"), 1)
            << result.errors.toStdString();
        EXPECT_EQ(result.errors.count("Mode=\"never closed"), 1) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(QString("line %1: Mode=\"never closed").arg(lineNumber)))
            << result.errors.toStdString();

        const platform::IniMachineSettings settings(machine);
        EXPECT_EQ(settings.value(gsProgramKey, "Note"), platform::SettingValue::fromText("kept by hand"));
        EXPECT_EQ(settings.value(gsProgramKey, "UserLanguage"), platform::SettingValue::fromText("j"));
        EXPECT_FALSE(settings.value(gsProgramKey, "Mode").has_value());
        const QStringList cached = settings.valueNames(gsProgramKey + "\\Language.j");
        ASSERT_FALSE(cached.isEmpty()) << contentsOf(machine).toStdString();
        for (const QString& code : cached) {
            const auto text = settings.value(gsProgramKey + "\\Language.j", code);
            ASSERT_TRUE(text.has_value());
            EXPECT_TRUE(text->text.startsWith("J "))
                << code.toStdString() << ": " << text->text.toStdString();
        }
        EXPECT_FALSE(settings.keyExists(gsProgramKey + "\\Language.2"));
        EXPECT_TRUE(contentsOf(machine).contains("\nMode=\"never closed\n")) << contentsOf(machine).data();
    }
}

int formDumps(const TestDatabase& db) {
    return db.rows("SELECT count(*) FROM zz_form_dumps WHERE cpac = 'tc' AND cfrm = '1100m0001'")
        .value(0)
        .value(0)
        .toInt();
}

// The demo form is stored as the alignment places it: an unattended run stores nothing, has the form
// dumped and ends; a field moved off its place is stored back where it belongs.
TEST(CalvoroProcess, AnUnattendedRunStoresOnlyWhatTheAlignmentMoves) {
    const ProgramRun run;
    const TestDatabase& db = run.demo();
    const QStringList seeded = storedDesign(db);
    const Result untouched = run.calvoro(demoLineInMode('a'));
    ASSERT_TRUE(untouched.finished) << untouched.errors.toStdString();
    EXPECT_EQ(untouched.status, 0) << untouched.errors.toStdString();
    EXPECT_EQ(formDumps(db), 1);
    EXPECT_EQ(storedDesign(db), seeded) << "the seed's demo form is not stored aligned";

    db.exec("UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2");
    const Result moved = run.calvoro(demoLineInMode('a'));
    ASSERT_TRUE(moved.finished) << moved.errors.toStdString();
    EXPECT_EQ(moved.status, 0) << moved.errors.toStdString();
    EXPECT_EQ(storedDesign(db), seeded);
    EXPECT_EQ(formDumps(db), 2);
}

// A loop at the end of a chain, a last next link into another group, a parent link behind a previous
// group, or a second claim on a record that stands elsewhere by its own row leaves every record where
// its links put it: the run tells each such link in one box, mends it and stores the form as it was
// before.
TEST(CalvoroProcess, ALoopAtTheEndOfAChainIsMendedWithoutMovingARecord) {
    const struct {
        const char* sql;
        const char* link;
    } cases[] = {
        {"UPDATE qxlmd308 SET next = 10 WHERE %t AND sequ = 4", "qxlmd308 sequ 4 next = 10 becomes 0"},
        {"UPDATE qxlmd308 SET next = 60 WHERE %t AND sequ = 4", "qxlmd308 sequ 4 next = 60 becomes 0"},
        {"UPDATE qxlmd315 SET next = 2 WHERE %t AND grpi = 5", "qxlmd315 grpi 5 next = 2 becomes 0"},
        {"UPDATE qxlmd315 SET pare = 4 WHERE %t AND grpi = 4", "qxlmd315 grpi 4 pare = 4 becomes 3"},
        {"UPDATE qxlmd315 SET chld = 2 WHERE %t AND grpi = 2", "qxlmd315 grpi 2 chld = 2 becomes 0"},
        {"UPDATE qxlmd315 SET chld = 7 WHERE %t AND grpi = 2", "qxlmd315 grpi 2 chld = 7 becomes 0"},
        {"UPDATE qxlmd308 SET chld = 90 WHERE %t AND sequ = 7", "qxlmd308 sequ 7 chld = 90 becomes 0"},
    };
    // Several runs at a time, each starting with the texts an earlier run cached.
    const RunSeed& seed = sharedSeed(RunSeed::Settings::AfterOneRun);
    const QStringList seeded = storedDesign(seed.demo());
    struct Mended {
        Result result;
        QStringList stored;
    };
    const std::vector<Mended> runs = sweepRuns(std::size(cases), [&](std::size_t i) {
        ProgramRun run(seed);
        demoRows(cases[i].sql)(run);
        Mended mended{run.calvoro(demoLineInMode('a')), {}};
        mended.stored = storedDesign(run.demo());
        return mended;
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const Result& result = runs[i].result;
        SCOPED_TRACE(c.sql);
        EXPECT_TRUE(result.finished) << result.errors.toStdString();
        if (!result.finished) continue;
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count("stored mended at the next save"), 1) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(QString("save:\r\n") + c.link + "\n") ||
                    result.errors.contains(QString("save:\n") + c.link + "\n"))
            << result.errors.toStdString();
        EXPECT_EQ(runs[i].stored, seeded);
    }
}

// A field whose domain the server does not hold keeps its own lengths and format: the box names the
// domain, and the form stays as it is stored.
TEST(CalvoroProcess, AFieldWhoseDomainTheServerLacksKeepsItsOwnValues) {
    const ProgramRun run;
    const TestDatabase& db = run.demo();
    db.exec("DELETE FROM qxlmd400 WHERE cpac = 'tc' AND cdom = 'dsca'");
    const QStringList seeded = storedDesign(db);
    const Result result = run.calvoro(demoLineInMode('a'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains("tcdsca")) << result.errors.toStdString();
    EXPECT_EQ(storedDesign(db), seeded);
    EXPECT_EQ(formDumps(db), 1);
}

// The server reads its settings at most calls, on each connection it opens: a length factor it refuses
// is said once in the run all the same, and the run goes on with the factor 1.
TEST(CalvoroProcess, ARefusedLengthFactorIsSaidOnceARun) {
    const ProgramRun run;
    run.demo().setSetting("length_factor", "3");
    const Result result = run.calvoro(demoLineInMode('a'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("calvoro-devserver: length_factor \"3\" is not 1 or 2; using 1\n"), 1)
        << result.errors.toStdString();
    EXPECT_EQ(formDumps(run.demo()), 1);
}

// A display of the test's own: Xvfb on a free display number, which it tells on its standard output.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        xvfb_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        if (!xvfb_.waitForStarted(kTimeoutMs)) return;
        while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(kTimeoutMs)) {
        }
        const QByteArray number = xvfb_.readLine().trimmed();
        if (!number.isEmpty()) name_ = ":" + QString::fromLatin1(number);
    }
    ~VirtualDisplay() {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(kTimeoutMs)) xvfb_.kill();
    }
    const QString& name() const { return name_; }

  private:
    QProcess xvfb_;
    QString name_;
};

// Every entry of a folder with its contents, one text each.
QStringList filesIn(const QString& folder) {
    QStringList files;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        files << entry.fileName() + ": " +
                     QString::fromUtf8(entry.isFile() ? contentsOf(entry.filePath()) : "<not a file>");
    return files;
}

// The column a refusal of moved columns names, with what it holds and needs.
QString movedFault(const QString& refusal) {
    const QString from = "columns have moved: ";
    const qsizetype start = refusal.indexOf(from);
    if (start < 0) return refusal;
    return refusal.mid(start + from.size(), refusal.indexOf(". ", start) - start - from.size());
}

struct SplitLineCase {
    const char* name;
    QStringList arguments;
    bool onADisplay;
    int status;
    QString said;  // on standard error
};
void PrintTo(const SplitLineCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitCommandLine : public ::testing::TestWithParam<SplitLineCase> {};

// A command line typed without quotes comes as the shell's words, which the editor joins with single
// blanks: where the line held two blanks its columns have moved, and read as they stand they name a
// form nobody asked for. Such a line is refused before a server, a setting or a window exists, on
// standard error without a display and in a box on one; so is a line in one argument in which a lost
// or added blank has moved a column. A line in several arguments whose columns stay where they were
// is read as the line in one argument is.
TEST_P(SplitCommandLine, IsRefusedBeforeAnythingIsReadOrWrittenUnlessItsColumnsStay) {
    const SplitLineCase& c = GetParam();
    ProgramRun run;
    std::optional<VirtualDisplay> display;
    if (c.onADisplay) {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it): no display to run on";
        display.emplace();
        ASSERT_FALSE(display->name().isEmpty()) << "Xvfb gave no display";
        run.env().insert("DISPLAY", display->name());
        // The keyboard library under Qt's X11 platform copies counted, unterminated names with strndup,
        // which is sound C but which the address sanitizer's strict string check reads to a terminator
        // that is not there. Only this run of the editor goes through that library: it alone is spared
        // the strict check, every other check stands.
        if (const QString asan = run.env().value("ASAN_OPTIONS"); !asan.isEmpty())
            run.env().insert("ASAN_OPTIONS", asan + ":strict_string_checks=0");
        run.setMachine(gsProgramKey + "\\Testing", "AnswerBoxes", platform::SettingValue::fromNumber(1));
    }
    const QString serverStarted = run.scratch("server-started");
    if (c.status != 0) {
        // A server that leaves a mark, where the run would start one.
        const QString server = "Software\\Classes\\Zarn.Application";
        const QStringList program{"/bin/sh", "-c", "echo > \"$0\"", serverStarted};
        run.setMachine(server, "Program", platform::SettingValue::fromText(program[0]));
        for (int i = 1; i < program.size(); ++i)
            run.setMachine(server, QString("Argument%1").arg(i),
                           platform::SettingValue::fromText(program[i]));
    }
    const QString settings = QFileInfo(run.scratch("machine.ini")).absolutePath();
    const QStringList settingsBefore = filesIn(settings);
    const QStringList seeded = storedDesign(run.demo());
    const QByteArray databaseBefore = contentsOf(run.database());

    const Result result = run.run("calvoro", c.arguments);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(c.said)) << "no \"" << c.said.toStdString() << "\" in:\n"
                                                << result.errors.toStdString();
    if (c.status != 0) {
        EXPECT_EQ(filesIn(settings), settingsBefore) << "a setting was written";
        EXPECT_FALSE(QFile::exists(serverStarted)) << "a server was started";
        EXPECT_EQ(contentsOf(run.database()), databaseBefore);
    } else {
        EXPECT_EQ(formDumps(run.demo()), 1) << "the demo form was not the one opened and saved";
        EXPECT_EQ(storedDesign(run.demo()), seeded);
    }
    if (c.arguments.size() > 1) {
        // One rule however the line came: the same text in one argument ends the same way, and where it
        // is refused, for the same column.
        const Result whole = run.calvoro(c.arguments.join(' '));
        ASSERT_TRUE(whole.finished) << whole.errors.toStdString();
        EXPECT_EQ(whole.status, result.status) << whole.errors.toStdString();
        const QString same = c.status == kExitCommandLine ? movedFault(c.said) : c.said;
        EXPECT_TRUE(whole.errors.contains(same)) << "no \"" << same.toStdString() << "\" in:\n"
                                                 << whole.errors.toStdString();
    }
}

const QString kSplitDemoLine =
    "The command line came as 12 arguments, which are joined with single blanks, so its columns have moved: "
    "column 28, the blank after the version, holds \"b\". Quote the whole line as one argument to keep its "
    "blanks";

// The identity quoted as one argument, the rest of the line typed behind it.
const QStringList kQuotedIdentity{kDemoLine.left(44)};
const QString kSplitFormType =
    "The command line came as %1 arguments, which are joined with single blanks, so its columns have moved: "
    "columns 46-47, the form type, hold \"1r\" where a number is needed. Quote the whole line as one "
    "argument "
    "to keep its blanks";

// The refusal of a line in one argument whose access mode (column %1) holds %2.
const QString kMovedMode =
    "The command line's columns have moved: column %1, the access mode, holds \"%2\" where an access mode "
    "is needed, not a digit, \",\" or \";\". A blank was lost or added at or before column %1";
// The refusal of a line in one argument whose first moved column is a blank (%1, the blank after %2)
// that holds %3.
const QString kMovedBlank =
    "The command line's columns have moved: column %1, the blank after the %2, holds \"%3\". A blank was "
    "lost or added at or before column %1";

// The refusal of a line in one argument whose identity column (columns %1, the %2) holds %3, which begins
// with a blank; %4 is its last column.
const QString kRightAligned =
    "The command line's columns have moved: columns %1, the %2, hold \"%3\", with a blank before its first "
    "character. A blank was lost or added at or before column %4";

// The demo line in mode a with an init argument: the form type in column 46, the ";" in 47, the
// number 12 in 48-50 and the access mode in 52.
const QString kInitLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001 1;12  a,Demo items";

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCommandLine,
    ::testing::Values(
        SplitLineCase{"TypedWithoutQuotes", kDemoLine.split(' ', Qt::SkipEmptyParts), false, kExitCommandLine,
                      "calvoro: " + kSplitDemoLine},
        SplitLineCase{"TypedWithoutQuotesOnADisplay", kDemoLine.split(' ', Qt::SkipEmptyParts), true,
                      kExitCommandLine, "box 1 (0): " + kSplitDemoLine},
        // Behind a quoted identity the blank before the form type is lost: the form type
        // takes the access mode, and the mode the separator.
        SplitLineCase{"IdentityQuotedAlone", kQuotedIdentity + QStringList{"1r,Demo", "items"}, false,
                      kExitCommandLine, "calvoro: " + kSplitFormType.arg(3)},
        SplitLineCase{"IdentityQuotedAloneOnADisplay", kQuotedIdentity + QStringList{"1r,Demo", "items"},
                      true, kExitCommandLine, "box 1 (0): " + kSplitFormType.arg(3)},
        SplitLineCase{"UnattendedIdentityQuotedAlone", kQuotedIdentity + QStringList{"1a,Demo", "items"},
                      false, kExitCommandLine, "calvoro: " + kSplitFormType.arg(3).replace("1r", "1a")},
        SplitLineCase{"UnattendedModeWithoutDescriptionIdentityQuotedAlone",
                      kQuotedIdentity + QStringList{"1a"}, false, kExitCommandLine,
                      "calvoro: " + kSplitFormType.arg(2).replace("1r", "1a")},
        // Every identity column full: only the blank before the form type is lost.
        SplitLineCase{"FullIdentityTypedWithoutQuotes",
                      QString("tc dem 1100m0001 2 2 2 10.0 b2 dev2 tcdem001  1a,Demo items")
                          .split(' ', Qt::SkipEmptyParts),
                      false, kExitCommandLine, "calvoro: " + kSplitFormType.arg(12).replace("1r", "1a")},
        // The shell split the description only: every column stays where it was.
        SplitLineCase{"DescriptionTypedWithoutQuotes",
                      {demoLineInMode('a').chopped(QString(" items").size()), "items"},
                      false,
                      0,
                      ""},
        // Split where the line keeps its blanks: the columns stay too.
        SplitLineCase{
            "SplitWhereTheColumnsStay", {kDemoLine.left(45), demoLineInMode('a').mid(46)}, false, 0, ""},
        // A blank access mode (edit) and the description split: the columns stay, and the line runs as
        // in one argument, which without a display is told that it needs one.
        SplitLineCase{"BlankModeDescriptionTypedWithoutQuotes",
                      {demoLineInMode(' ').chopped(QString(" items").size()), "items"},
                      false,
                      kExitNoDisplay,
                      "calvoro: there is no display to show the editor's window on"},
        // The same line typed without quotes behind its identity: the lost blank before the form type
        // moves the separator into the access mode's column.
        SplitLineCase{
            "BlankModeIdentityQuotedAlone", kQuotedIdentity + QStringList{"1", ",Demo", "items"}, false,
            kExitCommandLine,
            "calvoro: The command line came as 4 arguments, which are joined with single blanks, so "
            "its columns have moved: column 48, the access mode, holds \",\" where an access mode is "
            "needed, not a digit, \",\" or \";\"."},
        // In one argument, a blank lost or added left of the access mode puts the separator or a digit
        // of the form type there: a read-only line must not open for editing, nor an unattended one
        // wait in a window.
        SplitLineCase{"OneArgumentReadOnlyBlankLost",
                      {demoLineInMode('r').replace("7.0  b", "7.0 b")},
                      false,
                      kExitCommandLine,
                      "calvoro: " + kMovedBlank.arg(28).arg("version", "b")},
        SplitLineCase{"OneArgumentReadOnlyBlankLostOnADisplay",
                      {demoLineInMode('r').replace("7.0  b", "7.0 b")},
                      true,
                      kExitCommandLine,
                      "box 1 (0): " + kMovedBlank.arg(28).arg("version", "b")},
        SplitLineCase{"OneArgumentUnattendedBlankAdded",
                      {demoLineInMode('a').replace("tcdem001  1", "tcdem001   1")},
                      false,
                      kExitCommandLine,
                      "calvoro: " + kMovedMode.arg(48).arg("1")},
        SplitLineCase{"OneArgumentUnattendedBlankLostOnADisplay",
                      {demoLineInMode('a').replace("dev  tcdem001", "dev tcdem001")},
                      true,
                      kExitCommandLine,
                      "box 1 (0): " + kMovedBlank.arg(36).arg("customization", "t")},
        // The init argument's ";" moved out of column 47 leaves the mode in 48; a blank lost behind it
        // moves the mode into 51, the blank after the number.
        SplitLineCase{"OneArgumentInitArgumentBlankAdded",
                      {QString(kInitLine).replace("tcdem001 1;", "tcdem001  1;")},
                      false,
                      kExitCommandLine,
                      "calvoro: " + kMovedMode.arg(48).arg(";")},
        SplitLineCase{"OneArgumentInitArgumentBlankLostOnADisplay",
                      {QString(kInitLine).replace("1;12  a", "1;12 a")},
                      true,
                      kExitCommandLine,
                      "box 1 (0): " + kMovedBlank.arg(51).arg("init argument", "a")},
        // Two moves that cancel out: a blank lost before the release, one added before the main table.
        SplitLineCase{"OneArgumentTwoMovesThatCancelOut",
                      {"tc dem 1100m0001 2 2 2 7.0 b  dev   tcdem001  1a,Demo items"},
                      false,
                      kExitCommandLine,
                      "calvoro: " + kMovedBlank.arg(28).arg("version", "b")},
        SplitLineCase{"OneArgumentTwoMovesAroundTheCustomization",
                      {"tc dem 1100m0001 2 2 2 7.0  b  dev tcdem001   1a,Demo items"},
                      false,
                      kExitCommandLine,
                      "calvoro: " + kMovedBlank.arg(36).arg("customization", "t")},
        // A column of the identity written right-aligned: a blank added before the release and one lost
        // behind it would store the design under release " b".
        SplitLineCase{"OneArgumentUnattendedReleaseRightAligned",
                      {demoLineInMode('a').replace("7.0  b  dev", "7.0   b dev")},
                      false,
                      kExitCommandLine,
                      "calvoro: " + kRightAligned.arg("29-30", "release", " b", "30")},
        SplitLineCase{"OneArgumentUnattendedReleaseRightAlignedOnADisplay",
                      {demoLineInMode('a').replace("7.0  b  dev", "7.0   b dev")},
                      true,
                      kExitCommandLine,
                      "box 1 (0): " + kRightAligned.arg("29-30", "release", " b", "30")},
        SplitLineCase{
            "OneArgumentUnattendedMainTableCutShort",
            {demoLineInMode('a').replace("tcdem001  1a", "tcdem01   1a")},
            false,
            kExitCommandLine,
            "calvoro: The command line's columns have moved: columns 37-44, the main table, hold "
            "\"tcdem01 \" where a table's name of eight characters or blanks are needed. A blank was "
            "lost or added at or before column 44"},
        // Digits other than 0-9 name no version.
        SplitLineCase{
            "OneArgumentUnattendedVersionInArabicIndicDigits",
            {demoLineInMode('a').replace("7.0", "\u0667.\u0660")},
            false,
            kExitCommandLine,
            "calvoro: The command line names no form: columns 24-27 (version) hold \"\u0667.\u0660 \" "
            "where a number of digits 0-9 with a point (such as 7.0) is needed."},
        // A line that ends before its mode column, a blank lost before the form type: read-only must not
        // open for editing, nor an unattended one wait in a window.
        SplitLineCase{"OneArgumentReadOnlyEndsBeforeItsModeOnADisplay",
                      {kDemoLine.left(44) + " 1r"},
                      true,
                      kExitCommandLine,
                      "box 1 (0): The command line's columns have moved: columns 46-47, the form type, hold "
                      "\"1r\" where a number is needed. A blank was lost or added at or before column 47"},
        SplitLineCase{"OneArgumentUnattendedEndsBeforeItsMode",
                      {kDemoLine.left(44) + " 1a"},
                      false,
                      kExitCommandLine,
                      "calvoro: The command line's columns have moved: columns 46-47, the form type, hold "
                      "\"1a\""},
        SplitLineCase{"OneArgumentInitArgumentEndsBeforeItsMode",
                      {kDemoLine.left(44) + " 1;12 a"},
                      false,
                      kExitCommandLine,
                      "calvoro: " + kMovedBlank.arg(51).arg("init argument", "a")},
        // Blanks up to the end are the line's end: an edit line so padded is read as edit, and without a
        // display told that it needs one; an unattended line runs.
        SplitLineCase{"OneArgumentEditLinePadded",
                      {kDemoLine.left(44) + "  1   "},
                      false,
                      kExitNoDisplay,
                      "calvoro: there is no display to show the editor's window on"},
        SplitLineCase{"OneArgumentUnattendedLinePadded", {demoLineInMode('a') + "   "}, false, 0, ""},
        SplitLineCase{"OneArgumentInitArgument", {kInitLine}, false, 0, ""},
        // Without a display only the unattended modes run; the mode of this line stands in column 52.
        SplitLineCase{"OneArgumentInitArgumentInEditMode",
                      {QString(kInitLine).replace("1;12  a", "1;12  n")},
                      false,
                      kExitNoDisplay,
                      "only the unattended access modes a and i run (column 52 of the command line)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The database refuses the dump of a form that the unattended run stored: the save stands, the box says
// that the form could not be dumped, and the run ends with the status of a dump that failed. A form with
// nothing to store, whose dump is refused, ends the same way.
TEST(CalvoroProcess, AnUnattendedRunWhoseDumpFailsKeepsItsSaveAndEndsWithItsOwnStatus) {
    const ProgramRun run;
    const TestDatabase& db = run.demo();
    const QStringList seeded = storedDesign(db);
    db.exec(
        "UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2;"
        "CREATE TRIGGER refuse_dump BEFORE INSERT ON zz_form_dumps "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    for (const char* what : {"the moved field is stored", "nothing left to store"}) {
        SCOPED_TRACE(what);
        const Result result = run.calvoro(demoLineInMode('a'));
        ASSERT_TRUE(result.finished) << result.errors.toStdString();
        EXPECT_EQ(result.status, kExitDumpFailed) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count("The form could not be dumped."), 1) << result.errors.toStdString();
        EXPECT_EQ(storedDesign(db), seeded) << "the save did not stand";
        EXPECT_EQ(formDumps(db), 0);
    }
}

// Every form of the seed that the editor stores is stored as it stores it: opened and saved
// unattended without a change, none of its rows changes.
TEST(CalvoroProcess, EverySeedFormSavedUnchangedKeepsItsRows) {
    // The demo form 1100m0001 has a test of its own, which also moves a field.
    const QStringList lines = {
        QString("tc dem 1200m0001 2 2 2 7.0  b  dev  tcdem001  2a,Demo item selection"),
        QString("tc dem 1300m0001 2 2 2 7.0  b  dev  tcdem001  4a,Demo item attachments"),
        QString("tc dem 1400m0001 2 2 2 7.0  b  dev            1a,Demo dashboard"),
        QString("tc dem 1600m0001 2 2 2 6.1  a  std  tcdem002  1a,Demo groups")};
    // Several runs at a time, each as the editor's first on a copy of the seed.
    const RunSeed& seed = sharedSeed(RunSeed::Settings::None);
    struct Saved {
        QStringList seeded;
        Result result;
        QStringList stored;
    };
    const std::vector<Saved> runs = sweepRuns(lines.size(), [&](std::size_t i) {
        const QString form = lines[int(i)].mid(7, 9);
        const ProgramRun run(seed);
        Saved saved{storedDesign(run.demo(), form), {}, {}};
        saved.result = run.calvoro(lines[int(i)]);
        saved.stored = storedDesign(run.demo(), form);
        return saved;
    });
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(lines[int(i)].mid(7, 9).toStdString());
        const Result& result = runs[i].result;
        EXPECT_FALSE(runs[i].seeded.isEmpty());
        EXPECT_TRUE(result.finished) << result.errors.toStdString();
        if (!result.finished) continue;
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(runs[i].stored, runs[i].seeded);
    }
}

// Without a display the silent mode runs on the offscreen platform, asks for no dump and, on a form
// stored aligned, writes nothing at all.
TEST(CalvoroProcess, ASilentRunWithoutADisplayEndsAndLeavesTheDatabaseAsItWas) {
    ProgramRun run;
    // Outside a desktop session nothing names the runtime folder: a normal start warns of nothing.
    run.env().remove("XDG_RUNTIME_DIR");
    const QByteArray before = contentsOf(run.database());
    const Result result = run.calvoro(demoLineInMode('i'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(contentsOf(run.database()), before);
    EXPECT_FALSE(result.errors.contains("box")) << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains("XDG_RUNTIME_DIR")) << result.errors.toStdString();
}

// A run that died while it wrote the enumeration cache left the file cut short, also inside the form
// command types or their mark. The next run must fetch them again: without them a save that renumbers
// the fields leaves a form command on the order number its field had, which is now another field's.
TEST(CalvoroProcess, AnEnumerationCacheCutShortIsFetchedAgainAndCommandsKeepTheirFields) {
    QByteArray cache;
    {
        const ProgramRun fill(sharedSeed(RunSeed::Settings::None));
        ASSERT_EQ(fill.calvoro(demoLineInMode('i')).status, 0) << "the run that fills the cache";
        cache = contentsOf(fill.scratch("user.ini"));
    }
    // Behind the heading of the command types, behind their "1=" and "2=" lines, behind their last
    // line (before the mark) and behind the first line of the mark.
    const qsizetype heading = cache.indexOf("][lmd.btyp]");
    const qsizetype count = cache.indexOf("\ncount=");
    ASSERT_TRUE(heading > 0 && count > heading) << cache.toStdString();
    const auto nextLine = [&cache](qsizetype from) { return cache.indexOf('\n', from) + 1; };
    const qsizetype one = nextLine(heading);
    const qsizetype two = nextLine(one);
    ASSERT_TRUE(cache.mid(one).startsWith("1=") && cache.mid(two).startsWith("2=")) << cache.toStdString();

    // Each cut prepared in turn, then run several at a time, each as the editor's first run on a copy
    // of the seed.
    const std::vector<qsizetype> cuts = {one, two, nextLine(two), cache.lastIndexOf('\n', count - 1) + 1,
                                         nextLine(count + 1)};
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const qsizetype cut : cuts) {
        runs.push_back(std::make_unique<ProgramRun>(sharedSeed(RunSeed::Settings::None)));
        const TestDatabase& db = runs.back()->demo();
        writeFile(runs.back()->scratch("user.ini"), cache.left(cut));

        // Order numbers closer than the editor keeps them, and fields off their places: the save
        // renumbers.
        const QString closer = "CASE %1 WHEN 50 THEN 45 ELSE %1 - 10 END";
        const QString form = " WHERE cpac = 'tc' AND cfrm = '1100m0001' AND %1 >= 50";
        for (const auto& [table, column] : {std::pair{"qxlmd301", "omod"},
                                            {"qxlmd308", "next"},
                                            {"qxlmd308", "pare"},
                                            {"qxlmd308", "chld"},
                                            {"qxlmd315", "fld1"}})
            db.exec(QString("UPDATE %1 SET %2 = ").arg(table, column) + closer.arg(column) +
                    form.arg(column));
        db.exec("UPDATE qxlmd316 SET sequ = " + closer.arg("sequ") + form.arg("sequ") + " AND btyp = 3");
        db.exec("UPDATE qxlmd301 SET ypos = sequ WHERE cpac = 'tc' AND cfrm = '1100m0001'");
    }
    const std::vector<Result> results =
        sweepRuns(cuts.size(), [&](std::size_t i) { return runs[i]->calvoro(demoLineInMode('i')); });

    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const qsizetype cut = cuts[i];
        SCOPED_TRACE("cut before: " + cache.mid(cut, cache.indexOf('\n', cut) - cut).toStdString());
        const ProgramRun& run = *runs[i];
        const TestDatabase& db = run.demo();
        const Result& result = results[i];
        EXPECT_TRUE(result.finished) << result.errors.toStdString();
        if (!result.finished) continue;
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(contentsOf(run.scratch("user.ini")), cache) << "fetched again and cached whole";
        const auto omodOf = [&db](int sequ) {
            return db
                .rows(QString(
                          "SELECT omod FROM qxlmd301 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = %1")
                          .arg(sequ))
                .value(0)
                .value(0);
        };
        EXPECT_EQ(omodOf(6), "60") << "the save renumbered the fields";
        const QString commandField =
            db.rows("SELECT sequ FROM qxlmd316 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sern = 5")
                .value(0)
                .value(0);
        EXPECT_EQ(commandField, omodOf(11)) << "the field command find.item.group moved to another field";
    }
}

// The stand-in server needs a display only for its session windows.
TEST(DevserverProcess, HelpAndCreatingADatabaseNeedNoDisplay) {
    const ProgramRun run;
    const Result help = run.run("calvoro-devserver", {"--help"});
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.status, devserver::kExitOk);
    EXPECT_TRUE(help.out.startsWith("usage: calvoro-devserver --db FILE")) << help.out.toStdString();
    // What a deleted database left is moved aside, never removed (CreateDemo tests).
    EXPECT_TRUE(help.out.simplified().contains("-shm or -journal, is moved aside")) << help.out.toStdString();
    EXPECT_FALSE(help.out.contains("removed")) << help.out.toStdString();

    const QString created = run.scratch("created.db");
    const Result create = run.run("calvoro-devserver", {"--db", created, "--create-demo"});
    ASSERT_TRUE(create.finished);
    EXPECT_EQ(create.status, devserver::kExitOk) << create.errors.toStdString();
    EXPECT_TRUE(contentsOf(created).startsWith("SQLite format 3"));

    // Serving without a display: sessions would answer as cancelled; a client that closes at once
    // ends the server normally.
    const Result serve = run.run("calvoro-devserver", {"--db", created});
    ASSERT_TRUE(serve.finished);
    EXPECT_EQ(serve.status, devserver::kExitOk) << serve.errors.toStdString();
    EXPECT_TRUE(serve.errors.contains("no display")) << serve.errors.toStdString();
}

// A generated form holds fields of the tables its main table refers to. Stored, it must come back as
// it was shown, in this process and in a new one, and a new editor that saves it without a change
// must find nothing to write.
class GeneratedFormReopened : public PickerWindowTest {
  protected:
    QStringList treeTexts() {
        QStringList texts;
        for (const DesignNode node : design().nodesInDisplayOrder()) texts << design().text(node);
        return texts;
    }
};

TEST_F(GeneratedFormReopened, ShowsTheSameAndASaveWithoutAChangeInANewProcessWritesNothing) {
    open(kTwoViewForm);
    window->item("mnuOGenerateForm")->trigger();
    window->tvwGroups()->setFocus();
    QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(gbModified) << messages.join(' ').toStdString();
    const QStringList saved = treeTexts();
    ASSERT_TRUE(std::any_of(saved.begin(), saved.end(),
                            [](const QString& text) { return text.startsWith("tcdem002.desc"); }))
        << "a field of a referenced table was generated: " << saved.join(" | ").toStdString();

    open(kTwoViewForm);
    EXPECT_EQ(treeTexts(), saved) << "the reopened form shows what was saved";
    window.reset();

    ProgramRun run;
    run.useDatabase(db.path());
    const QStringList stored = storedDesign(db);
    const QByteArray before = contentsOf(db.path());
    const Result result = run.calvoro(demoLineInMode('i'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(storedDesign(db), stored);
    EXPECT_TRUE(contentsOf(db.path()) == before) << "the save of a new editor without a change wrote";
}

}  // namespace
