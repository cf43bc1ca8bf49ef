// The calvoro program as a developer's server starts it: its own process, the stand-in server
// process behind it, a temporary demo database and a private settings folder. Boxes are answered
// by the editor's unattended mode (a machine setting of the private folder), which reports each on
// standard error, so a run never waits for a person.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <optional>

#include "core/mod_Registry.h"
#include "platform/IniSettings.h"
#include "support/TestDatabase.h"

namespace {

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
constexpr int kTimeoutMs = 60000;

struct RunResult {
    bool finished = false;
    int exitCode = -1;
    QString errors;  // standard error: one line per answered box
};

// One run of the editor on a fresh copy of the demo database.
class CalvoroRun {
  public:
    CalvoroRun() {
        platform::IniMachineSettings machine(config_.filePath("machine.ini"));
        machine.setValue(gsProgramKey + "\\Testing", "AnswerBoxes", platform::SettingValue::fromNumber(1));
    }
    const TestDatabase& database() const { return db_; }
    // The editor's arguments are the command line split at blanks, as a shell would pass them.
    RunResult run(const QString& commandLine) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("CALVORO_CONFIG_DIR", config_.path());
        env.insert("CALVORO_DEVSERVER_DB", db_.path());
        process.setProcessEnvironment(env);
        process.start(binDir() + "/calvoro", commandLine.split(' '));
        RunResult result;
        result.finished = process.waitForFinished(kTimeoutMs);
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.errors = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

  private:
    static QString binDir() {
        const QString dir = qEnvironmentVariable("CALVORO_BIN_DIR");
        return dir.isEmpty() ? QStringLiteral(CALVORO_BINARY_DIR "/bin") : dir;
    }
    TestDatabase db_;
    QTemporaryDir config_;
};

TEST(CalvoroProcess, ACommandLineNotFromTheServerEndsAfterItsBox) {
    const CalvoroRun calvoro;
    const RunResult result = calvoro.run("tc dem");
    ASSERT_TRUE(result.finished) << "the run did not end: a box waited for an answer";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.errors.contains(
        "box 1 (0): This application must be started from within the Zarn Application"))
        << result.errors.toStdString();
}

TEST(CalvoroProcess, AServerOfAnotherInterfaceVersionIsRefusedAndTheRunEnds) {
    const CalvoroRun calvoro;
    calvoro.database().setSetting("interface_version", "w100");
    const RunResult result = calvoro.run(kDemoLine);
    ASSERT_TRUE(result.finished) << "the run did not end";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.errors.contains("box 1 (0): Wrong version of Calvoro."))
        << result.errors.toStdString();
}

// The demo command line with another letter in the access-mode column; every other column stays.
QString demoLineInMode(QChar mode) {
    QString line = kDemoLine;
    line[47] = mode;
    return line;
}

// Everything of the demo form's design as stored: groups, fields with their layout, defaults and
// form commands, one text per row.
QStringList storedDesign(const TestDatabase& db) {
    QStringList rows;
    for (const char* table : {"qxlmd315", "qxlmd301", "qxlmd308", "qxlmd302", "qxlmd316"}) {
        for (const QStringList& row :
             db.rows(QString("SELECT * FROM %1 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' "
                             "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8").arg(table)))
            rows << QString(table) + ": " + row.join('|');
    }
    return rows;
}

int formDumps(const TestDatabase& db) {
    return db.rows("SELECT count(*) FROM zz_form_dumps WHERE cpac = 'tc' AND cfrm = '1100m0001'").value(0).value(0).toInt();
}

QList<QStringList> fieldPositions(const TestDatabase& db) {
    return db.rows("SELECT sequ, xpos, ypos FROM qxlmd301 WHERE cpac = 'tc' AND cfrm = '1100m0001' ORDER BY sequ");
}

TEST(CalvoroProcess, AnUnattendedRunSavesTheAlignedFormHasItDumpedAndEnds) {
    const CalvoroRun calvoro;
    const TestDatabase& db = calvoro.database();
    const QList<QStringList> seeded = fieldPositions(db);
    const RunResult first = calvoro.run(demoLineInMode('a'));
    ASSERT_TRUE(first.finished) << "the run did not end: " << first.errors.toStdString();
    EXPECT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(formDumps(db), 1) << first.errors.toStdString();
    const QList<QStringList> aligned = fieldPositions(db);
    EXPECT_NE(aligned, seeded) << "the aligned positions were not stored";

    const QStringList before = storedDesign(db);
    const RunResult second = calvoro.run(demoLineInMode('a'));
    ASSERT_TRUE(second.finished) << second.errors.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_EQ(storedDesign(db), before) << "a second run of an aligned form stored something";
    EXPECT_EQ(fieldPositions(db), aligned);
}

TEST(CalvoroProcess, ASilentRunAsksForNoDumpAndEnds) {
    const CalvoroRun calvoro;
    const RunResult result = calvoro.run(demoLineInMode('i'));
    ASSERT_TRUE(result.finished) << "the run did not end: " << result.errors.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(formDumps(calvoro.database()), 0);
}

}  // namespace
