// The main window while a call to the stand-in server process takes long: the runtime start shows
// the server's window until it is closed, and the editor waits for the call's reply. What the user
// types meanwhile must not act on the editor afterwards.
#include <QKeyEvent>
#include <QTimer>

#include "editor/server_process_fixture.h"
#include "engine/ControlLibrary.h"
#include "engine/Journal.h"

namespace {

// Long enough that the editor's wait turns long and the window gets its events meanwhile.
const QString kSessionDelayMs = QString::number(platform::kLongWaitMs * 6);

class ServerWaitTest : public ServerProcessWindowTest {
  protected:
    QStringList sessionCalls() {
        goZarnObject->execute(devserver::library::kControl, devserver::control::readJournal());
        QStringList calls;
        for (const auto& e : devserver::Journal::fromText(goZarnObject->returnValue())
                                 .value_or(QList<devserver::JournalEntry>{}))
            if (e.callText.startsWith("start.zarn.session(")) calls << e.callText;
        return calls;
    }
};

// Del on a field asks whether to delete it. Pressed while the runtime start waits for the server, it
// is dropped: no box comes during the call or after it, and the field stays.
TEST_F(ServerWaitTest, InputDuringTheRuntimeStartIsDroppedNotReplayed) {
    startForEditing();
    ASSERT_NE(dynamic_cast<platform::ProcessAutomationObject*>(goZarnObject.get()), nullptr);
    control(
        devserver::control::addFault("start.zarn.session", 1, devserver::FaultKind::Delay, kSessionDelayMs));
    control(devserver::control::resetJournal());
    const DesignNode field = window->tree().find("f_1");
    clickNode(field);
    const int nodes = window->tree().count();

    bool pressedDuringCall = false;
    int pointerDuringCall = -1;
    QTimer::singleShot(0, [&] {
        pressedDuringCall = true;
        pointerDuringCall = dialogs().mousePointer();
        // As the window system hands a key to the window, and as a key already queued for it.
        QTest::keyClick(window->tvwGroups(), Qt::Key_Delete);
        QCoreApplication::postEvent(window->tvwGroups(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        QTest::keyClick(window->tvwGroups(), Qt::Key_F3, Qt::ControlModifier);
    });
    QTest::keyClick(window->tvwGroups(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_TRUE(pressedDuringCall) << "the keys came after the call";
    EXPECT_EQ(pointerDuringCall, platform::PointerHourglass);
    QApplication::processEvents();

    EXPECT_TRUE(dialogs().shown.isEmpty()) << dialogs().shown.front().prompt.toStdString();
    EXPECT_EQ(window->tree().count(), nodes);
    EXPECT_TRUE(window->tree().contains(field));
    EXPECT_EQ(window->tree().selected(), field);
    EXPECT_EQ(sessionCalls().size(), 1) << "the second Ctrl+F3 started a second runtime";
    EXPECT_EQ(dialogs().mousePointer(), platform::PointerDefault);

    // Once the call is over the keys act again.
    dialogs().expectBoxContaining("Delete", platform::No);
    QTest::keyClick(window->tvwGroups(), Qt::Key_Delete);
    dialogs().verifyAllShown();
}

}  // namespace
