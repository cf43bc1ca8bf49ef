// A command line that names a form the database does not hold (here the demo's released form 1600m0001,
// which is 6.1/a/std, named with release b and customization dev): the editor opens an empty design,
// a save stores it, and the stand-in server, whose table of forms lacks the form, refuses its dump. The
// user is told once, in the user's words, that the design is saved, why the dump was refused and which
// columns of the line to check; the run of an unattended save ends with the status of a failed dump.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QTreeView>

#include "core/mod_Global_State.h"
#include "e2e/program_run.h"
#include "editor/server_process_fixture.h"
#include "platform/ExitCodes.h"

namespace {

using e2e::labelledRows;
using e2e::Result;

const QString kNotHeldLine = "tc dem 1600m0001 2 2 2 6.1  b  dev  tcdem002  1n,Item groups";
const QString kHeldLine = "tc dem 1600m0001 2 2 2 6.1  a  std  tcdem002  1n,Item groups";

QString inMode(QString line, QChar mode) {
    line[47] = mode;
    return line;
}

const QString kNotHeldBox =
    "The design of form tcdem1600m0001 is saved, but the form could not be dumped: the server's table of "
    "forms (qxlmd300) holds no form tcdem1600m0001 in form key language 2, version 6.1, release b and "
    "customization dev, as the command line names it.\r\nCheck those columns of the line (18, 24-27, 29-30 "
    "and 32-35) against the forms the database holds, then start the editor again on the corrected line.";

// The groups stored of form 1600m0001 in one version, release and customization.
QStringList groupsIn(const QString& database, const QString& vers, const QString& rele, const QString& cust) {
    return labelledRows(database, "",
                        QString("SELECT grpi FROM qxlmd315 WHERE cpac = 'tc' AND cfrm = '1600m0001' AND "
                                "vers = '%1' AND rele = '%2' AND cust = '%3' ORDER BY grpi")
                            .arg(vers, rele, cust));
}

QStringList dumpsOf(const QString& database) {
    return labelledRows(database, "", "SELECT vers, rele, cust FROM zz_form_dumps WHERE cfrm = '1600m0001'");
}

// Unattended (access mode a) without a display: the box is written to standard error, once, and
// nothing else says that the dump failed; a second run, with nothing left to store, says the same.
// The corrected line dumps the form and ends 0.
TEST(FormNotHeld, AnUnattendedRunSavesTheDesignSaysOnceWhyTheDumpIsRefusedAndEndsWithItsStatus) {
    const e2e::ProgramRun run;
    const QString database = run.database();
    for (const char* which : {"first run: the empty design is stored", "second run: nothing to store"}) {
        SCOPED_TRACE(which);
        const Result result = run.calvoro(inMode(kNotHeldLine, 'a'));
        ASSERT_TRUE(result.finished) << result.errors.toStdString();
        EXPECT_EQ(result.status, kExitDumpFailed) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count(kNotHeldBox), 1) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count("could not be dumped"), 1) << result.errors.toStdString();
        EXPECT_EQ(groupsIn(database, "6.1", "b", "dev"), QStringList{"1"}) << "the design is stored";
        EXPECT_EQ(dumpsOf(database), QStringList{});
    }
    const Result corrected = run.calvoro(inMode(kHeldLine, 'a'));
    ASSERT_TRUE(corrected.finished) << corrected.errors.toStdString();
    EXPECT_EQ(corrected.status, 0) << corrected.errors.toStdString();
    EXPECT_EQ(dumpsOf(database), QStringList{"6.1|a|std"});
}

// In the window, Ctrl+S shows the same box, once, and leaves nothing to save: the design is stored. The
// form the line should have named saves and dumps without a box.
class FormNotHeldWindow : public ServerProcessWindowTest {};

TEST_F(FormNotHeldWindow, CtrlSShowsOneBoxThatSaysTheDesignIsSavedAndWhatToCheck) {
    startForEditing(kNotHeldLine, true);
    // For a person to look at: the empty design that such a line opens.
    const QString shots = QStringLiteral(CALVORO_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(window->grab().save(shots + "/form_not_held.png"));
    for (const char* which : {"the empty design is stored", "nothing to store"}) {
        SCOPED_TRACE(which);
        const auto shownBefore = dialogs().shown.size();
        dialogs().expectBox(kNotHeldBox, platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation,
                            "Calvoro", platform::Ok);
        QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
        dialogs().verifyAllShown();
        EXPECT_EQ(dialogs().shown.size(), shownBefore + 1) << "one box, not one more";
        EXPECT_FALSE(gbModified);
        EXPECT_EQ(groupsIn(db.path(), "6.1", "b", "dev"), QStringList{"1"});
    }
    EXPECT_EQ(dumpsOf(db.path()), QStringList{});
}

TEST_F(FormNotHeldWindow, TheFormTheLineShouldHaveNamedSavesAndDumpsWithoutABox) {
    startForEditing(kHeldLine, true);
    const auto shownBefore = dialogs().shown.size();
    QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
    dialogs().verifyAllShown();
    EXPECT_EQ(dialogs().shown.size(), shownBefore);
    EXPECT_EQ(dumpsOf(db.path()), QStringList{"6.1|a|std"});
}

}  // namespace
