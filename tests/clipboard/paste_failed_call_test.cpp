// A paste reads the table columns of the pasted table fields from the server. When that call fails,
// failed by the real stand-in server process, the paste is refused as the failed call it is, never as
// a column the server does not know: the call's own box names what the server said, the paste's box
// that nothing was pasted, and the form is as before. Once the server answers, the same paste goes in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "clipboard/mod_Clipboard.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "editor/server_process_fixture.h"
#include "engine/ControlLibrary.h"
#include "platform_qt/QtShell.h"
#include "support/DesignInMemory.h"
#include "support/DesignTreeDump.h"

namespace {

using devserver::FaultKind;

class PasteAgainstTheServerProcess : public ServerProcessWindowTest {
  protected:
    void press(int key) {
        QTest::keyClick(window->tvwGroups(), Qt::Key(key), Qt::ControlModifier);
        QApplication::processEvents();
    }
};

TEST_F(PasteAgainstTheServerProcess, AFailedReadOfTheTableColumnsIsToldAsTheCallAndPastesNothing) {
    platform::install(std::make_unique<platform::QtClipboard>());
    QClipboard* system = QGuiApplication::clipboard();
    startForEditing(kDemoLine, true);
    clickNode(window->tree().find("f_17"));
    press(Qt::Key_C);
    ASSERT_TRUE(system->text().contains("<sfieldname>tcdem001.time</sfieldname>"));
    ASSERT_TRUE(system->text().contains("<bistablefield>True</bistablefield>"));
    clickNode(window->tree().find("g_0"));
    const QStringList tree = dump::designTree(window->tree());
    const QStringList memory = testsupport::designInMemory();

    control(devserver::control::addFault("get.tablefield.set", 1, FaultKind::Error, "7"));
    dialogs()
        .expectBoxContaining("get.tablefield.set", platform::Ok)
        .expectBox(
            "The paste was refused: the server's call get.tablefield.set, which reads the table "
            "columns of the pasted fields, failed.\r\nNothing was pasted. Paste again once the "
            "server answers that call.",
            platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, "Calvoro", platform::Ok);
    press(Qt::Key_V);
    dialogs().verifyAllShown();
    EXPECT_EQ(dump::designTree(window->tree()), tree);
    EXPECT_EQ(testsupport::designInMemory(), memory);
    EXPECT_FALSE(gbModified);

    // The server answers the next call: the same text pastes the field, a table field of its table.
    const int count = window->tree().count();
    press(Qt::Key_V);
    dialogs().verifyAllShown();
    ASSERT_EQ(window->tree().count(), count + 1);
    EXPECT_TRUE(gbModified);
    const FieldDefinition& pasted = gaFields[size_t(giNrOfFields)];
    EXPECT_EQ(pasted.sFieldName, "tcdem001.time");
    EXPECT_TRUE(pasted.bIsTableField);
}

}  // namespace
