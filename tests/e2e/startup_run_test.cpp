// What a new user meets first, before the form: a display that cannot be opened, and a server
// program that machine.ini names and that cannot be started.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "e2e/program_run.h"
#include "platform/ExitCodes.h"

namespace {

using e2e::contentsOf;
using e2e::labelledRows;
using e2e::ProgramRun;
using e2e::Result;
using e2e::writeFile;

// The demo line in an access mode (column 48).
QString demoLine(QChar mode) {
    QString line = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
    line[47] = mode;
    return line;
}

int formDumps(const QString& database) {
    return labelledRows(database, "", "SELECT count(*) FROM zz_form_dumps").value(0).toInt();
}

// DISPLAY naming an X server that is not there: the display cannot be opened, so the run is one
// without a display. Qt left to open it would abort the editor (status 134) in every access mode.
TEST(DisplayThatIsNotThere, RunsTheUnattendedModesAndRefusesTheWindowsOnesAsWithoutADisplay) {
    const QString display = e2e::unusedDisplay();
    struct Case {
        QChar mode;
        int status;
        int dumps;
        QString said;
    };
    const QString noDisplay =
        "calvoro: there is no display to show the editor's window on; without one only the unattended "
        "access modes a and i run (column 48 of the command line). DISPLAY=" +
        display + " names a display that could not be opened";
    const Case cases[] = {
        {'a', 0, 1, ""},
        {'i', 0, 0, ""},
        {'n', kExitNoDisplay, 0, noDisplay},
        {'r', kExitNoDisplay, 0, noDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("access mode ") + char(c.mode.unicode()));
        ProgramRun run;
        run.env().insert("DISPLAY", display);
        const QByteArray before = contentsOf(run.database());
        const Result result = run.calvoro(demoLine(c.mode));
        ASSERT_TRUE(result.finished) << result.errors.toStdString();
        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        EXPECT_EQ(formDumps(run.database()), c.dumps);
        if (c.said.isEmpty()) {
            EXPECT_FALSE(result.errors.contains("display")) << result.errors.toStdString();
        } else {
            EXPECT_EQ(result.errors.count(c.said), 1) << result.errors.toStdString();
            EXPECT_EQ(contentsOf(run.database()), before) << "a refused run changed its database";
        }
    }
}

// QT_QPA_PLATFORM naming a platform that Qt cannot start (one it has no plugin of, a frame buffer that
// is not there) is no display either: Qt left to start it would abort the editor (status 134) with its
// own words alone, in every access mode. The run says which platform and what Qt said, and ends as a run
// without a display ends.
TEST(PlatformThatCannotStart, IsToldAndTheRunEndsAsWithoutADisplay) {
    struct Case {
        QString platform;
        QString qtSaid;
        QChar mode;
        int status;
        int dumps;
    };
    const QString noPlugin = "Could not find the Qt platform plugin \"foo\"";
    const QString noFrameBuffer = "Failed to open framebuffer /nonexistent/fb0";
    const Case cases[] = {
        {"foo", noPlugin, 'a', 0, 1},
        {"foo", noPlugin, 'i', 0, 0},
        {"foo", noPlugin, 'n', kExitNoDisplay, 0},
        {"foo", noPlugin, 'r', kExitNoDisplay, 0},
        {"linuxfb:fb=/nonexistent/fb0", noFrameBuffer, 'a', 0, 1},
        {"linuxfb:fb=/nonexistent/fb0", noFrameBuffer, 'n', kExitNoDisplay, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("QT_QPA_PLATFORM=%1, access mode %2").arg(c.platform).arg(c.mode).toStdString());
        ProgramRun run;
        run.env().insert("QT_QPA_PLATFORM", c.platform);
        const QByteArray before = contentsOf(run.database());
        const Result result = run.calvoro(demoLine(c.mode));
        ASSERT_TRUE(result.finished) << result.errors.toStdString();
        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        EXPECT_EQ(formDumps(run.database()), c.dumps);
        const QString told =
            "Qt could not start the platform that QT_QPA_PLATFORM=" + c.platform + " names (Qt: " + c.qtSaid;
        EXPECT_EQ(result.errors.count(told), 1) << result.errors.toStdString();
        if (c.status == kExitNoDisplay) {
            EXPECT_TRUE(result.errors.startsWith(
                "calvoro: there is no display to show the editor's window on; without one only the "
                "unattended access modes a and i run (column 48 of the command line). " +
                told))
                << result.errors.toStdString();
            EXPECT_EQ(contentsOf(run.database()), before) << "a refused run changed its database";
        } else {
            EXPECT_TRUE(result.errors.startsWith("calvoro: " + told)) << result.errors.toStdString();
            EXPECT_TRUE(
                result.errors.contains("; the run goes on without a display, on Qt's offscreen platform"))
                << result.errors.toStdString();
        }
    }
}

// The write mode set in machine.ini (Mode equal to WriteMode, whose default it is here) is the access
// of a run that opens the window: a run started to save and end saves and ends as without it, where
// before it became a window's run that, without a display, ended 10 without a word.
TEST(WriteModeSetting, LeavesTheUnattendedModesToSaveAndEnd) {
    const struct {
        QChar mode;
        int dumps;
    } cases[] = {{'a', 1}, {'i', 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("access mode ") + char(c.mode.unicode()));
        ProgramRun run;
        run.setMachine("Software\\Zarn\\Calvoro", "Mode", platform::SettingValue::fromText("Quartz"));
        const QStringList seed = e2e::storedDesign(run.database());
        const Result result = run.calvoro(demoLine(c.mode));
        ASSERT_TRUE(result.finished) << result.errors.toStdString();
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(formDumps(run.database()), c.dumps);
        EXPECT_EQ(e2e::storedDesign(run.database()), seed);
    }
}

// A server program that machine.ini names and that cannot be started is shown in the box the editor
// always showed; the line on standard error says why, and where to mend it: the file, its section
// and the setting as written there.
TEST(ServerProgramOfMachineIni, ThatCannotBeStartedIsToldWithTheFileAndTheSetting) {
    struct Case {
        const char* what;
        QString program;  // "%s": the run's scratch folder
        QString why;
    };
    const Case cases[] = {
        {"missing", "no-such-server", "\"" + e2e::binDir() + "/no-such-server\" does not exist"},
        {"not executable", "%s/server.sh", "\"%s/server.sh\" is not a file that can be run"},
        {"a folder", "%s", "\"%s\" is not a file that can be run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        const QString scratch = QDir::cleanPath(run.scratch(""));
        writeFile(run.scratch("server.sh"), "#!/bin/sh\n");
        QString program = c.program;
        program.replace("%s", scratch);
        QString why = c.why;
        why.replace("%s", scratch);
        run.setMachine("Software\\Classes\\Zarn.Application", "Program",
                       platform::SettingValue::fromText(program));
        const QByteArray before = contentsOf(run.database());
        const Result result = run.calvoro(demoLine('a'));
        ASSERT_TRUE(result.finished) << result.errors.toStdString();
        EXPECT_EQ(result.status, kExitServerUnavailable) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count("box 1 (16): Unable to create OLE-object!\n"), 1)
            << result.errors.toStdString();
        const QString line = "calvoro: The server program " + why + ". machine.ini names it: Program=\"" +
                             program + "\" in the section [Software\\Classes\\Zarn.Application] of " +
                             scratch +
                             "/machine.ini. Mend that line, or remove the section to have the "
                             "editor start its own server\n";
        EXPECT_EQ(result.errors.count(line), 1) << "no \"" << line.toStdString() << "\" in:\n"
                                                << result.errors.toStdString();
        EXPECT_EQ(contentsOf(run.database()), before);
    }
}

}  // namespace
