// An unattended save (access mode a) without a display whose store is refused: there is no window to
// keep the run's changes, so the box says what becomes of them (the run ends without saving and the
// next run makes them again) and what to do (mend the cause, start the run again). The editor and its
// server run as their own processes; a folder's mode binds the user nobody, not root.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "core/FormStamp.h"
#include "e2e/program_run.h"
#include "engine/Store.h"
#include "platform/ExitCodes.h"
#include "support/RealConditions.h"

namespace {

using e2e::Result;

const QString kDemoLineA = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";
// A field out of the place that the alignment gives it: the unattended save has something to store.
const QString kMovedField =
    "UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2";

void expectEndsUnsavedWithoutAWindow(const Result& result, const QString& box) {
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, kExitSaveNotDone) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count(box), 1) << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains("window")) << result.errors.toStdString();
}

// The database file is nobody's, its folder root's (mode 0755): the server, run as nobody with the
// editor, serves it read-only, since it cannot keep the log of its writes beside it.
TEST(UnattendedRefusal, AFolderTheServerCannotWriteInEndsTheRunAndSaysToStartItAgain) {
    const testsupport::FolderForNobody room;
    if (!room.failure().isEmpty()) GTEST_SKIP() << room.failure().toStdString();
    // The editor finds its server beside it: where nobody cannot run them from the build, both are
    // copied.
    QString why;
    const QString editor = testsupport::programForNobody(e2e::binDir() + "/calvoro", room.path() + "/bin",
                                                         why, {"calvoro-devserver"});
    if (editor.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString folder = room.path() + "/data";
    const QString config = room.path() + "/config";
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(config));
    ASSERT_TRUE(QFile::setPermissions(
        folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    e2e::ProgramRun run;
    const QString database = folder + "/demo.db";
    ASSERT_TRUE(QFile::copy(run.database(), database));
    run.useDatabase(database);
    run.env().insert("CALVORO_CONFIG_DIR", config);
    devserver::Store(database).execScript(kMovedField);
    ASSERT_TRUE(testsupport::giveToNobody(database) && testsupport::giveToNobody(config));
    const QStringList before = e2e::storedDesign(database);

    QProcess process;
    process.setProcessEnvironment(run.env());
    ASSERT_EQ(testsupport::startAsNobody(process, config), QString());
    expectEndsUnsavedWithoutAWindow(
        e2e::runToEnd(process, editor, {kDemoLineA}),
        "Form tcdem1100m0001 was not saved: the server cannot write in the folder of its database file, " +
            folder +
            ", where it keeps the log of its writes.\r\nNothing was stored, and this run ends without "
            "saving; the next run makes its changes to the form again. Make the folder writable, then "
            "start the run again.");
    EXPECT_EQ(e2e::storedDesign(database), before);
}

// The form's stamp at the highest a form can have refuses the store before anything is sent.
TEST(UnattendedRefusal, AStampAtItsLimitEndsTheRunAndSaysWhatStartsItAgain) {
    const e2e::ProgramRun run;
    run.demo().exec(kMovedField +
                    QString(";INSERT INTO zzstm001 (clan, cpac, vers, rele, cust, cmod, cfrm, stmp) "
                            "VALUES ('2', 'tc', '7.0', 'b', 'dev', 'dem', '1100m0001', %1)")
                        .arg(kMaxFormStamp));
    const QStringList before = e2e::storedDesign(run.demo());
    expectEndsUnsavedWithoutAWindow(
        run.calvoro(kDemoLineA),
        QString(
            "Form tcdem1100m0001 was not saved: its stamp on the server has reached %1, the highest a form "
            "can have, and every save moves it on by one. Nothing was stored, and this run ends without "
            "saving; the next run makes its changes to the form again.\r\nWhoever keeps the server's "
            "database can set the form's stamp in table zzstm001 back to 1; the run, started again, then "
            "saves the form.")
            .arg(kMaxFormStamp));
    EXPECT_EQ(e2e::storedDesign(run.demo()), before);
}

// After the store, the dump: the database refuses the dump's row. What was stored stays; the run ends
// with the status of a failed dump, and what is done again is the run.
TEST(UnattendedRefusal, ADumpTheDatabaseRefusesSaysToStartTheRunAgain) {
    const e2e::ProgramRun run;
    run.demo().exec(kMovedField + QString(";CREATE TRIGGER refuse_dump BEFORE INSERT ON zz_form_dumps "
                                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    const Result result = run.calvoro(kDemoLineA);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, kExitDumpFailed) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("The form could not be dumped. A check of the server's database refused a "
                                  "value (the server's messages name it) (error 9016).\r\nCorrect the value, "
                                  "then start the run again."),
              1)
        << result.errors.toStdString();
}

}  // namespace
