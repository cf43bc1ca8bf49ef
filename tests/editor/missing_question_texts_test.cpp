// Questions in a user language the server holds no texts in: each is asked by its code and what it
// names, with the caller's own buttons, and the user's answer is what the editor acts on. Without that,
// Del never deletes, Exit never discards, and a form with a structure problem can be neither saved nor
// closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/demo_fixture.h"
#include "server/mod_ZarnGlobal_Texts.h"

namespace {

using platform::No;
using platform::Ok;
using platform::Yes;

constexpr int kYesNoExclamation = platform::BoxStyle::YesNo + platform::BoxStyle::Exclamation;
constexpr int kYesNoCancelWarning = platform::BoxStyle::YesNoCancel + platform::BoxStyle::Exclamation;

const QString kFormRows =
    " WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' AND clan = '2' AND vers = '7.0'";

// The demo line in user language 3, of which the server holds no texts.
QString languageWithoutTexts() {
    QString line = kDemoLine;
    line[21] = QLatin1Char('3');
    return line;
}

class MissingQuestionTextsTest : public DemoWindowTest {
  protected:
    void TearDown() override {
        gZGLOB_ResetTexts();  // the next test is a new run, whose first missing caption is told again
        DemoWindowTest::TearDown();
    }
    // The window opened for editing in language 3; the first caption without text is told once.
    void open() {
        gZGLOB_ResetTexts();  // a new run: its first missing caption is told again
        dialogs().expectBoxContaining("qxqvms0201:", Ok);
        startForEditing(languageWithoutTexts(), true);
        dialogs().verifyAllShown();
        ASSERT_EQ(gsUserLanguage, "3");
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        window->tvwGroups()->setFocus();
        QTest::keyClick(window->tvwGroups(), key, modifiers);
    }
    void clickMenuItem(Command name) {
        DemoWindowTest::clickMenuItem(name);
        QApplication::processEvents();
    }
    // The last field of the form without follow-ups (0 for none): the demo's form commands belong to
    // earlier fields, whose delete asks about them too.
    size_t childlessField() const {
        for (size_t index = gaFields.size() - 1; index > 0; --index) {
            if (gaFields[index].lFieldId < 0) continue;
            const DesignNode node = window->tree().find(gaFields[index].sNodeKey);
            if (node && window->tree().childCount(node) == 0) return index;
        }
        return 0;
    }
    QList<QStringList> storedFields() const {
        return db.rows("SELECT sequ, fldn, xpos, ypos FROM qxlmd301" + kFormRows);
    }
    QList<QStringList> storedGroups() const { return db.rows("SELECT grpi, labl FROM qxlmd315" + kFormRows); }
};

// Del on a field asks by the question's code, with the field behind it, under its title's code and with
// Yes and No: Yes deletes the field, No keeps it.
TEST_F(MissingQuestionTextsTest, DelAsksByCodeAndYesDeletes) {
    open();
    for (const int answer : {No, Yes}) {
        SCOPED_TRACE(answer == Yes ? "Yes" : "No");
        const size_t index = childlessField();
        ASSERT_GT(index, 0u) << "a field without follow-ups";
        const QString key = gaFields[index].sNodeKey;
        clickNode(window->tree().find(key));
        const QString what =
            window->msDefaultFieldName(int(index)) + " - " + gaFields[index].sLabelDescSO.trimmed();
        dialogs().expectBox("qxqvms0007:" + what + ", ,", kYesNoExclamation, "qzfrm.DelField", answer);
        gbModified = false;
        press(Qt::Key_Delete);
        dialogs().verifyAllShown();
        EXPECT_EQ(window->tree().find(key) == DesignNode{}, answer == Yes);
        EXPECT_EQ(gaFields[index].lFieldId < 0, answer == Yes);
        EXPECT_EQ(gbModified, answer == Yes);
    }
}

// File > Exit with a change asks whether to save it, by the question's code with Yes, No and Cancel: No
// discards the change and ends the session, and nothing is stored.
TEST_F(MissingQuestionTextsTest, ExitCanDiscardAChange) {
    open();
    const QList<QStringList> fields = storedFields();
    const size_t index = childlessField();
    ASSERT_GT(index, 0u);
    clickNode(window->tree().find(gaFields[index].sNodeKey));
    dialogs().expectBoxContaining("qxqvms0007:", Yes);
    press(Qt::Key_Delete);
    ASSERT_TRUE(gbModified);
    dialogs().expectBox("qxqvms0003", kYesNoCancelWarning, "Calvoro", platform::Cancel);
    clickMenuItem("mnuFExit");
    dialogs().verifyAllShown();
    ASSERT_NE(goZarnObject, nullptr) << "Cancel keeps the editor open";
    EXPECT_TRUE(gbModified);
    dialogs().expectBox("qxqvms0003", kYesNoCancelWarning, "Calvoro", No);
    clickMenuItem("mnuFExit");
    dialogs().verifyAllShown();
    EXPECT_EQ(goZarnObject, nullptr) << "the exit ended the server session";
    EXPECT_EQ(storedFields(), fields);
}

// A form whose structure check finds a problem (pages, the first without a label):
// the save asks whether to store all the same, by the question's code. No stores nothing and keeps the
// editor open; the exit's No then closes it without storing, and the exit's Yes with the structure
// question's Yes stores the form and closes it.
TEST_F(MissingQuestionTextsTest, AFormWithAStructureProblemCanBeSavedOrClosed) {
    for (const int saveAnyway : {No, Yes}) {
        SCOPED_TRACE(saveAnyway == Yes ? "stored" : "discarded");
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gCVR_ResetSaveState();
        gGLOB_ResetCoreState();
        window = std::make_unique<frm_Calvoro>();
        open();
        // Pages, of which the first has no label: an edit the structure check finds.
        GroupDefinition& root = gaGroups[0];
        root.bNewPage = true;
        ASSERT_GT(root.lChildGroup, 1);
        GroupDefinition& page = gaGroups[size_t(root.lChildGroup - 1)];
        page.sLabelCode.clear();
        page.bGroupInSingleOcc = true;
        page.bRepeatingGroup = false;
        gbModified = true;
        const QList<QStringList> groups = storedGroups();

        dialogs().expectBox("qxqvms0013", kYesNoCancelWarning, "Calvoro", No);
        press(Qt::Key_S, Qt::ControlModifier);
        dialogs().verifyAllShown();
        ASSERT_NE(goZarnObject, nullptr);
        EXPECT_TRUE(gbModified) << "nothing was stored";

        dialogs().expectBox("qxqvms0003", kYesNoCancelWarning, "Calvoro", saveAnyway);
        if (saveAnyway == Yes) dialogs().expectBox("qxqvms0013", kYesNoCancelWarning, "Calvoro", Yes);
        clickMenuItem("mnuFExit");
        dialogs().verifyAllShown();
        EXPECT_EQ(goZarnObject, nullptr) << "the exit ended the server session";
        if (saveAnyway == No) {
            EXPECT_EQ(storedGroups(), groups);
        } else {
            EXPECT_FALSE(gbModified) << "the form was stored";
        }
    }
}

}  // namespace
