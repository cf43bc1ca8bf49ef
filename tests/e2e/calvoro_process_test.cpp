// The calvoro and calvoro-devserver programs as they are started: their own processes, a temporary
// database, a private settings folder and no display. Without a display the editor runs only the
// unattended modes, on the offscreen platform, and writes every box it meets to standard error with
// the answer it took; so a run never waits for a person.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "core/mod_Registry.h"
#include "editor/picker_fixture.h"
#include "platform/ExitCodes.h"
#include "platform/IniSettings.h"
#include "support/TestDatabase.h"

namespace {

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
constexpr int kTimeoutMs = 60000;

// The demo command line with another letter in the access-mode column; every other column stays.
QString demoLineInMode(QChar mode) {
    QString line = kDemoLine;
    line[47] = mode;
    return line;
}

QString binDir() {
    const QString dir = qEnvironmentVariable("CALVORO_BIN_DIR");
    return dir.isEmpty() ? QStringLiteral(CALVORO_BINARY_DIR "/bin") : dir;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct Result {
    bool finished = false;
    int status = -1;  // -1 when the process crashed
    QString out;
    QString errors;
};

// One run of a program on a fresh copy of the demo database, with a private settings folder and
// an environment without a display.
class ProgramRun {
  public:
    ProgramRun() {
        env_ = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CALVORO_DATA_DIR"})
            env_.remove(name);
        env_.insert("CALVORO_CONFIG_DIR", config_.path());
        useDatabase(db_.path());
    }
    const TestDatabase& demo() const { return db_; }
    const QString& database() const { return database_; }
    QString scratch(const QString& name) const { return config_.filePath(name); }
    QProcessEnvironment& env() { return env_; }
    // Points the stand-in server at another database file.
    void useDatabase(const QString& path) {
        database_ = path;
        env_.insert("CALVORO_DEVSERVER_DB", path);
    }
    void setMachine(const QString& key, const QString& name, const platform::SettingValue& value) const {
        platform::IniMachineSettings(config_.filePath("machine.ini")).setValue(key, name, value);
    }

    Result run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(binDir() + "/" + program, arguments);
        process.closeWriteChannel();
        Result result;
        result.finished = process.waitForFinished(kTimeoutMs);
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.errors = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    // The editor's arguments are the command line as one argument, as the server's environment
    // passes it.
    Result calvoro(const QString& commandLine) const {
        return run("calvoro", commandLine.isEmpty() ? QStringList{} : QStringList{commandLine});
    }

  private:
    TestDatabase db_;
    QTemporaryDir config_;
    QProcessEnvironment env_;
    QString database_;
};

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
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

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

class FailureTable : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTable, EndsWithItsStatusAndReasonAndLeavesTheDatabaseAlone) {
    const FailureCase& c = GetParam();
    ProgramRun run;
    c.prepare(run);
    const QByteArray before = contentsOf(run.database());
    QString arguments = c.arguments;
    arguments.replace("%db", run.database());
    const Result result = c.program == "calvoro"
                              ? run.calvoro(arguments)
                              : run.run(c.program, arguments.split(' ', Qt::SkipEmptyParts));
    ASSERT_TRUE(result.finished) << "the run did not end: " << result.errors.toStdString();
    EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
    for (QString text : c.errors) {
        text.replace("%db", run.database());
        EXPECT_TRUE(result.errors.contains(text)) << "no \"" << text.toStdString() << "\" in:\n"
                                                  << result.errors.toStdString();
    }
    EXPECT_EQ(contentsOf(run.database()), before) << "the run changed its database";
}

const QString kMustStart = "This application must be started from within the Zarn Application";
const QString kNoConnection = "No connection could be made (error:  1001: The server process has ended";

INSTANTIATE_TEST_SUITE_P(
    Runs, FailureTable,
    ::testing::Values(
        FailureCase{"NoCommandLine", nothing, "calvoro", "", kExitCommandLine, {"calvoro: " + kMustStart}},
        FailureCase{"ShortCommandLine", nothing, "calvoro", "tc dem", kExitCommandLine, {kMustStart}},
        FailureCase{"MistypedCommandLine",
                    nothing,
                    "calvoro",
                    "tc  dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items",
                    kExitCommandLine,
                    {"calvoro: The command line names no form: column 18 (form key language)"}},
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
        FailureCase{"MissingDatabaseOfTheDataFolder",
                    missingDatabaseInDataFolder,
                    "calvoro",
                    demoLineInMode('a'),
                    kExitServerUnavailable,
                    {kNoConnection, "the database file %db does not exist"}},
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
        FailureCase{"LinkTooWideForItsField", linkTooWideForItsField, "calvoro", demoLineInMode('a'),
                    kExitLoadIncomplete, {"could not be loaded completely", "qxlmd308.pare = 40000"}},
        FailureCase{"UnattendedStoreRefused",
                    refusedStore,
                    "calvoro",
                    demoLineInMode('a'),
                    kExitSaveNotDone,
                    {"HUlm error occurred", "box 1 (48): "}},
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
                    {"already exists"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Everything of the demo form's design as stored: groups, fields with their layout, defaults and
// form commands, one text per row.
QStringList storedDesign(const TestDatabase& db) {
    QStringList rows;
    for (const char* table : {"qxlmd315", "qxlmd301", "qxlmd308", "qxlmd302", "qxlmd316"}) {
        for (const QStringList& row :
             db.rows(QString("SELECT * FROM %1 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' "
                             "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8")
                         .arg(table)))
            rows << QString(table) + ": " + row.join('|');
    }
    return rows;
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

// Without a display the silent mode runs on the offscreen platform, asks for no dump and, on a form
// stored aligned, writes nothing at all.
TEST(CalvoroProcess, ASilentRunWithoutADisplayEndsAndLeavesTheDatabaseAsItWas) {
    const ProgramRun run;
    const QByteArray before = contentsOf(run.database());
    const Result result = run.calvoro(demoLineInMode('i'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(contentsOf(run.database()), before);
    EXPECT_FALSE(result.errors.contains("box")) << result.errors.toStdString();
}

// A run that died while it wrote the enumeration cache left the file cut short, before the form
// command types. The next run must fetch them again: without them a save that renumbers the fields
// leaves a form command on the order number its field had, which is now another field's.
TEST(CalvoroProcess, AnEnumerationCacheCutShortIsFetchedAgainAndCommandsKeepTheirFields) {
    const ProgramRun run;
    const TestDatabase& db = run.demo();
    ASSERT_EQ(run.calvoro(demoLineInMode('i')).status, 0) << "the run that fills the cache";
    const QString userFile = run.scratch("user.ini");
    const QByteArray cache = contentsOf(userFile);
    const qsizetype cut = cache.indexOf("[lmd.btyp]");
    ASSERT_GT(cut, 0) << cache.toStdString();
    writeFile(userFile, cache.left(cache.lastIndexOf('\n', cut) + 1));

    // Order numbers closer than the editor keeps them, and fields off their places: the save renumbers.
    const QString closer = "CASE %1 WHEN 50 THEN 45 ELSE %1 - 10 END";
    const QString form = " WHERE cpac = 'tc' AND cfrm = '1100m0001' AND %1 >= 50";
    for (const auto& [table, column] : {std::pair{"qxlmd301", "omod"},
                                        {"qxlmd308", "next"},
                                        {"qxlmd308", "pare"},
                                        {"qxlmd308", "chld"},
                                        {"qxlmd315", "fld1"}})
        db.exec(QString("UPDATE %1 SET %2 = ").arg(table, column) + closer.arg(column) + form.arg(column));
    db.exec("UPDATE qxlmd316 SET sequ = " + closer.arg("sequ") + form.arg("sequ") + " AND btyp = 3");
    db.exec("UPDATE qxlmd301 SET ypos = sequ WHERE cpac = 'tc' AND cfrm = '1100m0001'");

    const Result result = run.calvoro(demoLineInMode('i'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    const auto omodOf = [&db](int sequ) {
        return db
            .rows(QString("SELECT omod FROM qxlmd301 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = %1")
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

// The stand-in server needs a display only for its session windows.
TEST(DevserverProcess, HelpAndCreatingADatabaseNeedNoDisplay) {
    const ProgramRun run;
    const Result help = run.run("calvoro-devserver", {"--help"});
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.status, devserver::kExitOk);
    EXPECT_TRUE(help.out.startsWith("usage: calvoro-devserver --db FILE")) << help.out.toStdString();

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
