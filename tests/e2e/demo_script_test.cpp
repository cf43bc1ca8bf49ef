// scripts/demo-open, which scripts/demo runs once it has built, on a machine without a display: it
// makes the demo database, runs the demo form unattended, says so in one line and ends with the
// editor's status. It runs the editor of this build, so nothing is built here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "e2e/program_run.h"
#include "support/RealConditions.h"

namespace {

using e2e::labelledRows;
using e2e::Result;
using e2e::storedDesign;

QProcessEnvironment demoEnvironment(const QString& data, const QString& config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CALVORO_DEVSERVER_DB"})
        env.remove(name);
    env.insert("CALVORO_DATA_DIR", data);
    env.insert("CALVORO_CONFIG_DIR", config);
    env.insert("CALVORO_BUILD_DIR", QFileInfo(e2e::binDir()).absolutePath());
    return env;
}

Result runDemoOpen(const QString& data, const QString& config, const QString& display = {}) {
    QProcessEnvironment env = demoEnvironment(data, config);
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    return e2e::runProcess("bash", {CALVORO_SOURCE_DIR "/scripts/demo-open"}, env);
}

// The script run by the user nobody, for whom a folder's mode bits bind, from a copy of it in a
// checkout of its own below folder (the checkout's own folder may be closed to others).
Result runDemoOpenAsNobody(const QString& folder, const QString& data) {
    Result result;
    const QString scripts = folder + "/checkout/scripts";
    if (!QDir().mkpath(scripts) ||
        !QFile::copy(CALVORO_SOURCE_DIR "/scripts/demo-open", scripts + "/demo-open")) {
        result.errors = "cannot copy the script to " + scripts;
        return result;
    }
    QProcess process;
    process.setProcessEnvironment(demoEnvironment(data, folder + "/config"));
    // The caller's folder is one that nobody can reach (FolderForNobody); were it not, this says so.
    if (const QString why = testsupport::startAsNobody(process, folder); !why.isEmpty()) {
        result.errors = why;
        return result;
    }
    return e2e::runToEnd(process, "bash", {scripts + "/demo-open"});
}

// The hint that ends the script's line: the README's recipe for the window on a virtual display, with
// the display's number and the key file without which a screenshot cannot reach it.
const QString kVirtualDisplayHint =
    "to see its window, run scripts/demo on a desktop, or on a virtual display as xvfb-run -n 99 -f "
    "\"$HOME/.calvoro-xvfb.auth\" scripts/demo and take a screenshot from another terminal with "
    "DISPLAY=:99 XAUTHORITY=\"$HOME/.calvoro-xvfb.auth\" import -window root shot.png\n";

TEST(DemoScript, TheVirtualDisplayHintIsTheReadmesRecipe) {
    QFile readme(CALVORO_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    for (const QString& line :
         {QString("xvfb-run -n 99 -f \"$HOME/.calvoro-xvfb.auth\" scripts/demo"),
          QString("DISPLAY=:99 XAUTHORITY=\"$HOME/.calvoro-xvfb.auth\" import -window root "
                  "shot.png")}) {
        EXPECT_TRUE(text.contains("\n  " + line + "\n")) << "README.md lacks the line " << line.toStdString();
        EXPECT_TRUE(kVirtualDisplayHint.contains(line)) << line.toStdString();
    }
}

// Run twice, as a user runs the demo again: the first run makes the database, each run has the form
// loaded, saved (the seed's form is stored aligned, so the save stores no change) and dumped, and
// nothing but the one line is printed.
TEST(DemoScript, WithoutADisplayRunsTheDemoFormUnattendedSaysSoInOneLineAndIsHarmlessTwice) {
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString data = scratch.filePath("data");  // not there yet: the script makes it
    const QString database = data + "/demo.db";
    const QStringList seeded = storedDesign(TestDatabase());
    for (int run = 1; run <= 2; ++run) {
        const Result result = runDemoOpen(data, scratch.filePath("config"));
        ASSERT_TRUE(result.finished) << "run " << run << ": " << result.errors.toStdString();
        EXPECT_EQ(result.status, 0) << "run " << run << ": " << result.errors.toStdString();
        EXPECT_EQ(result.errors, "") << "run " << run;
        EXPECT_EQ(result.out.count('\n'), 1) << result.out.toStdString();
        EXPECT_TRUE(
            result.out.startsWith("scripts/demo: no display, so the demo form is loaded, saved and "
                                  "closed unattended; "))
            << result.out.toStdString();
        EXPECT_TRUE(result.out.endsWith(kVirtualDisplayHint)) << result.out.toStdString();
        ASSERT_TRUE(QFileInfo(database).isFile()) << "run " << run;
        EXPECT_EQ(labelledRows(database, "dumps: ",
                               "SELECT count(*) FROM zz_form_dumps WHERE cpac = 'tc' AND cfrm = '1100m0001'"),
                  QStringList{QString("dumps: %1").arg(run)});
        EXPECT_EQ(storedDesign(database), seeded) << "run " << run;
    }
}

// DISPLAY naming an X server that is not there is no display: the editor refuses the window with its
// own sentence, before it reads or writes anything, and the script runs the demo form unattended.
TEST(DemoScript, ADisplayThatCannotBeOpenedRunsTheDemoFormUnattended) {
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString data = scratch.filePath("data");
    const QString display = e2e::unusedDisplay();
    const Result result = runDemoOpen(data, scratch.filePath("config"), display);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("DISPLAY=" + display + " names a display that could not be opened"), 1)
        << result.errors.toStdString();
    EXPECT_EQ(result.out,
              "scripts/demo: the display named could not be opened, so the demo form is loaded, saved and "
              "closed unattended; " +
                  kVirtualDisplayHint);
    EXPECT_EQ(labelledRows(data + "/demo.db", "dumps: ",
                           "SELECT count(*) FROM zz_form_dumps WHERE cpac = 'tc' AND cfrm = '1100m0001'"),
              QStringList{"dumps: 1"});
    EXPECT_EQ(storedDesign(data + "/demo.db"), storedDesign(TestDatabase()));
}

// A data folder that cannot be made is named in one sentence with the way to choose another, and the
// script ends before anything is made: below a file (for anyone), and below a folder the user may read
// but not write (as nobody, for whom the folder's mode binds).
TEST(DemoScript, ADataFolderThatCannotBeMadeIsNamedWithTheWayToChooseAnother) {
    const auto expectNamed = [](const Result& result, const QString& data, const char* why) {
        ASSERT_TRUE(result.finished) << result.errors.toStdString();
        EXPECT_EQ(result.status, 1) << result.errors.toStdString();
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.errors, "scripts/demo: the data folder " + data + " cannot be made (" + why +
                                     "); choose another with CALVORO_DATA_DIR, for example "
                                     "CALVORO_DATA_DIR=/tmp/calvoro-data scripts/demo\n");
        EXPECT_FALSE(QFileInfo::exists(data));
    };
    {
        SCOPED_TRACE("below a file");
        const QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        e2e::writeFile(scratch.filePath("notes"), "a file, not a folder");
        const QString data = scratch.filePath("notes/calvoro");
        expectNamed(runDemoOpen(data, scratch.filePath("config")), data, "Not a directory");
    }
    {
        SCOPED_TRACE("below a folder nobody may not write");
        const testsupport::FolderForNobody folder;
        if (!folder.failure().isEmpty()) GTEST_SKIP() << folder.failure().toStdString();
        // Made by root, and left with its mode 0755: nobody may look in but make nothing there.
        const QString closed = folder.path() + "/closed";
        ASSERT_TRUE(QDir().mkpath(closed));
        ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        const QString data = closed + "/share/calvoro";
        expectNamed(runDemoOpenAsNobody(folder.path(), data), data, "Permission denied");
    }
}

}  // namespace
