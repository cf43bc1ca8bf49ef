// scripts/demo-open, which scripts/demo runs once it has built, on a machine without a display: it
// makes the demo database, runs the demo form unattended, says so in one line and ends with the
// editor's status. It runs the editor of this build, so nothing is built here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "e2e/program_run.h"

namespace {

using e2e::labelledRows;
using e2e::Result;
using e2e::storedDesign;

Result runDemoOpen(const QString& data, const QString& config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CALVORO_DEVSERVER_DB"})
        env.remove(name);
    env.insert("CALVORO_DATA_DIR", data);
    env.insert("CALVORO_CONFIG_DIR", config);
    env.insert("CALVORO_BUILD_DIR", QFileInfo(e2e::binDir()).absolutePath());
    return e2e::runProcess("bash", {CALVORO_SOURCE_DIR "/scripts/demo-open"}, env);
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
        EXPECT_TRUE(result.out.contains("xvfb-run -a scripts/demo")) << result.out.toStdString();
        ASSERT_TRUE(QFileInfo(database).isFile()) << "run " << run;
        EXPECT_EQ(labelledRows(database, "dumps: ",
                               "SELECT count(*) FROM zz_form_dumps WHERE cpac = 'tc' AND cfrm = '1100m0001'"),
                  QStringList{QString("dumps: %1").arg(run)});
        EXPECT_EQ(storedDesign(database), seeded) << "run " << run;
    }
}

}  // namespace
