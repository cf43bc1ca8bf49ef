// Texts the server does not have: a user language it holds no texts in, or one status text deleted.
// The load reads the demo form's fields in blocks, the next one fetched while one is read, and shows its
// progress between them; the form loads whole all the same, saves, and is dumped, unattended and in the
// window. What has no text shows its code.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QTreeView>

#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "e2e/program_run.h"
#include "editor/server_process_fixture.h"
#include "engine/ControlLibrary.h"
#include "engine/Journal.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

using e2e::labelledRows;
using e2e::Result;
using e2e::storedDesign;

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
const QString kFetchedAhead = "fetched ahead";
const QString kUnknownAnswer = "??????????";

// The demo line in a user language (column 22) and an access mode (column 48).
QString demoLine(QChar language, QChar mode) {
    QString line = kDemoLine;
    line[21] = language;
    line[47] = mode;
    return line;
}

int formDumps(const QString& database) {
    return labelledRows(database, "", "SELECT count(*) FROM zz_form_dumps").value(0).toInt();
}

int storedFields(const QString& database) {
    return labelledRows(
               database, "",
               "SELECT count(*) FROM qxlmd301 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'")
        .value(0)
        .toInt();
}

// A field moved off the place the alignment gives it: the save has something to store.
const char* const kMoveAField =
    "UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2";

struct TextsCase {
    const char* name;
    QChar language;
    const char* deleted;  // the rows of the server's texts deleted first; nullptr for none
    const char* code;     // a code the run shows in place of its text
};

const TextsCase kCases[] = {
    {"UserLanguageWithoutTexts", '3', nullptr, "qxqvms0201"},
    {"LoadStatusDeleted", '2', "DELETE FROM qxlmd450 WHERE cmes = 'qvms0405'", nullptr},
    {"StoreStatusDeleted", '2', "DELETE FROM qxlmd450 WHERE cmes = 'qvms0410'", nullptr},
};

void PrintTo(const TextsCase& c, std::ostream* os) {
    *os << c.name;
}

class MissingTextsRun : public testing::TestWithParam<TextsCase> {};

// Unattended (access mode a, no display): the form loads whole, the moved field is stored back, the
// form is dumped and the run ends 0. No box speaks of a read cut short or of the server's answer for a
// message it does not know.
TEST_P(MissingTextsRun, TheFormLoadsWholeSavesAndIsDumped) {
    const TextsCase& c = GetParam();
    const e2e::ProgramRun run;
    const QStringList seeded = storedDesign(run.demo());
    if (c.deleted) run.demo().exec(c.deleted);
    run.demo().exec(kMoveAField);
    const Result result = run.calvoro(demoLine(c.language, 'a'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains(kFetchedAhead)) << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains(kUnknownAnswer)) << result.errors.toStdString();
    if (c.code) {
        EXPECT_TRUE(result.errors.contains(c.code)) << result.errors.toStdString();
    }
    EXPECT_EQ(storedDesign(run.demo()), seeded) << "the moved field is not stored back";
    EXPECT_EQ(formDumps(run.database()), 1);
}

INSTANTIATE_TEST_SUITE_P(Texts, MissingTextsRun, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TextsCase>& info) { return info.param.name; });

// A get.label call that fails, in the real programs: its box names the call and what the server said, and
// the caption is no missing label (no box says it does not exist); the form is stored and dumped as in any
// other run.
TEST(MissingTextsFailedCall, AFailedLabelCallIsToldAsTheCallNotAsAMissingLabel) {
    const e2e::ProgramRun run;
    const QString serverClass = "Software\\Classes\\Zarn.Application";
    const auto set = [&](const QString& name, const platform::SettingValue& value) {
        run.setMachine(serverClass, name, value);
    };
    set("Program", platform::SettingValue::fromText(e2e::binDir() + "/calvoro-devserver"));
    set("TestMode", platform::SettingValue::fromNumber(1));  // adds --headless --test
    const QStringList arguments{
        "--db", run.database(), "--fault",
        devserver::control::addFault("get.label", 1, devserver::FaultKind::Error, "7")};
    for (int i = 0; i < arguments.size(); ++i)
        set(QString("Argument%1").arg(i + 1), platform::SettingValue::fromText(arguments[i]));
    const QStringList seeded = storedDesign(run.demo());
    run.demo().exec(kMoveAField);
    const Result result = run.calvoro(demoLine('2', 'a'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(
        R"(box 1 (16): The server could not execute get.label("2","qx","qzfrm.Editor)"))
        << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains("(error 7).")) << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains("does not exist")) << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains("box 2 ")) << result.errors.toStdString();
    EXPECT_EQ(storedDesign(run.demo()), seeded) << "the moved field is not stored back";
    EXPECT_EQ(formDumps(run.database()), 1);
}

// A get.label reply that cannot be read (no text, length and height handed back) is no missing label
// either: its box names the call and what came back, and the form is stored and dumped as in any other run.
TEST(MissingTextsFailedCall, ALabelReplyThatCannotBeReadIsToldAsTheCallNotAsAMissingLabel) {
    const e2e::ProgramRun run;
    const QString serverClass = "Software\\Classes\\Zarn.Application";
    run.setMachine(serverClass, "Program",
                   platform::SettingValue::fromText(e2e::binDir() + "/calvoro-devserver"));
    run.setMachine(serverClass, "TestMode", platform::SettingValue::fromNumber(1));
    const QStringList arguments{
        "--db", run.database(), "--fault",
        devserver::control::addFault("get.label", 1, devserver::FaultKind::ReturnCall, "get.label()")};
    for (int i = 0; i < arguments.size(); ++i)
        run.setMachine(serverClass, QString("Argument%1").arg(i + 1),
                       platform::SettingValue::fromText(arguments[i]));
    const QStringList seeded = storedDesign(run.demo());
    run.demo().exec(kMoveAField);
    const Result result = run.calvoro(demoLine('2', 'a'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(
        result.errors.count("box 1 (16): The server's answer to get.label is no answer: it returned 0 and "
                            "handed back get.label(), without out-argument 4. Nothing of it was read."),
        1)
        << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains("does not exist")) << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains("box 2 ")) << result.errors.toStdString();
    EXPECT_EQ(storedDesign(run.demo()), seeded) << "the moved field is not stored back";
    EXPECT_EQ(formDumps(run.database()), 1);
}

// In the window, against the server process as the editor starts it (which fetches the next rows ahead):
// the form opens for editing, whole, and Ctrl+S stores the moved field back and has the form dumped. The
// load asks for its status text once.
class MissingTextsWindow : public ServerProcessWindowTest {
  protected:
    // Each test is a run of its own: its first caption without text is told, whatever ran before.
    void SetUp() override {
        ServerProcessWindowTest::SetUp();
        gZGLOB_ResetTexts();
    }
    void TearDown() override {
        gZGLOB_ResetTexts();
        ServerProcessWindowTest::TearDown();
    }
    // The calls the server executed since the journal was last emptied.
    QStringList serverCalls() {
        const qint32 result =
            goZarnObject->execute(devserver::library::kControl, devserver::control::readJournal());
        EXPECT_EQ(result, 0);
        QStringList calls;
        for (const auto& entry : devserver::Journal::fromText(goZarnObject->returnValue())
                                     .value_or(QList<devserver::JournalEntry>{}))
            if (entry.op == devserver::JournalEntry::Op::Execute) calls << entry.callText;
        return calls;
    }
};

TEST_F(MissingTextsWindow, TheFormOpensWholeForEditingAndSaves) {
    struct Case {
        const char* name;
        QChar language;
        const char* deleted;
        QStringList boxes;  // shown while the window opens, each by a text it holds
    };
    const Case cases[] = {
        {"user language without texts", '3', nullptr, {"qxqvms0201:"}},
        {"load status deleted", '2', "DELETE FROM qxlmd450 WHERE cmes = 'qvms0405'", {}},
    };
    const QStringList seeded = storedDesign(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        window = std::make_unique<frm_Calvoro>();
        if (c.deleted) db.exec(c.deleted);
        db.exec(kMoveAField);
        db.exec("DELETE FROM zz_form_dumps");
        for (const QString& box : c.boxes) dialogs().expectBoxContaining(box, platform::Ok);
        startForEditing(demoLine(c.language, 'n'), true);
        dialogs().verifyAllShown();
        EXPECT_FALSE(gbDefinitionsIncomplete) << gsDefinitionsIncompleteReason.toStdString();
        EXPECT_EQ(gsAccessMode, "n");
        EXPECT_FALSE(window->windowTitle().contains("[")) << window->windowTitle().toStdString();
        EXPECT_EQ(giNrOfFields, storedFields(db.path()));
        EXPECT_EQ(serverCalls().filter("get.message(\"qxqvms0405\"").size(), 1)
            << "the load's status text is asked for once";
        for (const QString& shown : dialogs().statusTexts)
            EXPECT_FALSE(shown.contains(kUnknownAnswer)) << shown.toStdString();
        const auto shownBefore = dialogs().shown.size();
        QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
        dialogs().verifyAllShown();
        EXPECT_EQ(dialogs().shown.size(), shownBefore) << "the save shows no box";
        EXPECT_FALSE(gbModified);
        EXPECT_EQ(storedDesign(db), seeded);
        EXPECT_EQ(formDumps(db.path()), 1);
        gDD_ResetState();
    }
}

// Questions against the server process, in the language without texts: each is asked by its code with
// the caller's buttons, and answered. Del deletes on Yes; File > Exit then discards the deletion on No,
// and the stored form stays as it was.
TEST_F(MissingTextsWindow, AQuestionWithoutTextIsAskedByItsCodeAndAnswered) {
    const QStringList seeded = storedDesign(db);
    dialogs().expectBoxContaining("qxqvms0201:", platform::Ok);
    startForEditing(demoLine('3', 'n'), true);
    dialogs().verifyAllShown();
    DesignNode field;
    for (DesignNode node : window->tree().nodesInDisplayOrder())
        if (window->tree().key(node).startsWith("f_") && window->tree().childCount(node) == 0) field = node;
    ASSERT_TRUE(field);
    const QString key = window->tree().key(field);
    clickNode(field);
    dialogs().expectBoxContaining("qxqvms0007:", platform::Yes);
    QTest::keyClick(window->tvwGroups(), Qt::Key_Delete);
    dialogs().verifyAllShown();
    EXPECT_FALSE(window->tree().find(key)) << "Yes deleted the field";
    ASSERT_TRUE(gbModified);

    dialogs().expectBox("qxqvms0003", platform::BoxStyle::YesNoCancel + platform::BoxStyle::Exclamation,
                        "Calvoro", platform::No);
    QMenu* file = window->menu("mnuFile");
    file->popup(window->mapToGlobal(QPoint(20, 20)));
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(window->item("mnuFExit")).center());
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    dialogs().verifyAllShown();
    EXPECT_EQ(goZarnObject, nullptr) << "the exit ended the server session";
    EXPECT_EQ(storedDesign(db), seeded) << "the discarded deletion is not stored";
}

}  // namespace
