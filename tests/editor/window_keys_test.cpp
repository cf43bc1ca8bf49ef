// The tree's keys as key presses on the real window: the window's key filter sees them before the
// tree, hands them to Form_KeyDown and keeps the ones it takes from the tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include "editor/demo_fixture.h"
#include "properties/PropertiesDialog.h"
#include "window_fixture.h"

namespace {

// The keys that reach the tree after the window's key filter.
class KeySpy : public QObject {
  public:
    // Key codes in the order the tree saw them; press() empties the list before it sends a key.
    QList<int> keys;

  protected:
    // The answer is false in every case, so the spy only listens and the tree still handles the
    // key as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // QTest::keyClick() with a modifier first sends a press of the modifier key itself.
        // Recording that would make press() report a key as passed on even when the window took
        // it.
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt) keys << key;
        return false;
    }
};

// The commands that these keys run are recorded instead of acting; the Edit menu's opening is
// recorded too and leaves the states as each case sets them.
class WindowKeysTest : public WindowTest {
  protected:
    // Builds g_0(g_1(f_1)) and then puts recording handlers in place of the real ones, so that a
    // key shows which command it runs without the command changing the tree or opening a window.
    void SetUp() override {
        WindowTest::SetUp();
        // A group link holds a Grpi, which is the array index plus one: 2 means gaGroups[1], the
        // node g_1. The 10 on the next line is the nOmod of field 1.
        gaGroups[0].lChildGroup = 2;
        group(1, 1).lFirstField = 10;
        field(1, 2);
        fillTree();
        for (const CommandId id :
             {cmd::mnuEdit, cmd::mnuEPaste, cmd::mnuECut, cmd::mnuECopy, cmd::mnuEProperties, cmd::mnuMUp,
              cmd::mnuMDown, cmd::mnuMLeft, cmd::mnuMRight, cmd::cvrDebugView}) {
            // The name is copied into the handler, because the handler runs long after this loop
            // has ended.
            const QString recorded = gCVR_CommandName(id);
            window->command(id).handler = [this, recorded](frm_Calvoro&) { commands << recorded; };
        }
        window->mApplyCommandStates();
        // The window must be shown, active and have its focus in the tree, since keys pressed
        // elsewhere are left alone. The events are processed at the end so that showing and
        // activation are done before the first key.
        window->show();
        QApplication::setActiveWindow(window.get());
        window->tvwGroups()->setFocus();
        window->tvwGroups()->installEventFilter(&spy);
        QApplication::processEvents();
    }
    // The spy comes off while the tree still exists, because the base class destroys the window.
    void TearDown() override {
        window->tvwGroups()->removeEventFilter(&spy);
        WindowTest::TearDown();
    }
    // Switches commands by their names as text, so that the rows of the key table stay readable. A
    // name that no row of the command table has changes nothing.
    void enable(const QStringList& names, bool on) {
        for (const QString& name : names)
            for (const CalvoroCommand& row : gCVR_CommandTable())
                if (gCVR_CommandName(row.id) == name) window->mSetItemEnabled(row.id, on);
    }
    // Sets the selection and the drop highlight to the same node, or clears both for nullptr. Both
    // matter: the Alt keys are tried without a selection and Shift+F10 without a highlight.
    void select(const char* key) {
        DesignTree& tree = window->tree();
        tree.setSelected(key ? tree.find(key) : DesignNode());
        tree.setDropHighlight(key ? tree.find(key) : DesignNode());
    }
    // Presses the key on the tree; true when the window kept it from the tree.
    bool press(int key, Qt::KeyboardModifiers modifiers) {
        // Emptied first, so that what is left after the click comes from this key alone. The click
        // also sends a release, which the spy does not count.
        spy.keys.clear();
        QTest::keyClick(window->tvwGroups(), Qt::Key(key), modifiers);
        return spy.keys.isEmpty();
    }
    // Names of the commands that ran, in running order. A case that looks at one key has to clear
    // the list first.
    QStringList commands;
    KeySpy spy;
};

const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// Runs each row on the same window: switches, selection and focus are set, the key is pressed, and
// the commands run and the fate of the key are compared separately. In the rows with Shift or
// Ctrl, mnuEdit comes first in the list even if no command follows; the rows with Alt alone never
// have it.
TEST_F(WindowKeysTest, TheKeyTable) {
    // mnuMove is the switch above the four moves and has no recording handler. With mnuMove on and
    // mnuMUp off, Alt+Up runs nothing but is still taken; with mnuMove off, the key goes on to the
    // tree even though mnuMUp is on.
    const QStringList switches{"mnuEPaste", "mnuECut",  "mnuECopy", "mnuEProperties", "mnuMove",
                               "mnuMUp",    "mnuMDown", "mnuMLeft", "mnuMRight"};
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList enabled;  // of the switches above; the others are off
        bool selection;
        QStringList expected;
        // Independent of the commands: Alt+Enter runs mnuEProperties and still reaches the tree,
        // while Ctrl+Insert without copy runs no copy and is kept from it.
        bool taken;
    } rows[] = {
        {"Shift+6 views the node", Qt::Key_6, kShift, {}, true, {"mnuEdit", "cvrDebugView"}, true},
        {"Shift+6 as the layout's symbol",
         Qt::Key_AsciiCircum,
         kShift,
         {},
         true,
         {"mnuEdit", "cvrDebugView"},
         true},
        {"Shift+Insert pastes", Qt::Key_Insert, kShift, {"mnuEPaste"}, true, {"mnuEdit", "mnuEPaste"}, true},
        {"Shift+Insert without paste", Qt::Key_Insert, kShift, {}, true, {"mnuEdit"}, false},
        {"Shift+Delete cuts", Qt::Key_Delete, kShift, {"mnuECut"}, true, {"mnuEdit", "mnuECut"}, true},
        {"Shift+Delete without cut", Qt::Key_Delete, kShift, {"mnuECopy"}, true, {"mnuEdit"}, false},
        {"Shift+other key", Qt::Key_A, kShift, {"mnuEPaste", "mnuECut"}, true, {"mnuEdit"}, false},
        {"Shift+Ctrl+Insert counts as Shift",
         Qt::Key_Insert,
         kShift | kCtrl,
         {"mnuECopy"},
         true,
         {"mnuEdit"},
         false},
        {"Ctrl+Insert copies", Qt::Key_Insert, kCtrl, {"mnuECopy"}, true, {"mnuEdit", "mnuECopy"}, true},
        // The tree has no copy of its own: the key is kept from it even where copying may not run.
        {"Ctrl+Insert without copy", Qt::Key_Insert, kCtrl, {}, true, {"mnuEdit"}, true},
        {"Ctrl+Delete", Qt::Key_Delete, kCtrl, {"mnuECut"}, true, {"mnuEdit"}, false},
        {"Alt+Enter opens properties",
         Qt::Key_Return,
         kAlt,
         {"mnuEProperties"},
         true,
         {"mnuEProperties"},
         false},
        {"Alt+Enter on the keypad", Qt::Key_Enter, kAlt, {"mnuEProperties"}, true, {"mnuEProperties"}, false},
        {"Alt+Enter without properties", Qt::Key_Return, kAlt, {}, true, {}, false},
        {"Alt+Enter with nothing selected", Qt::Key_Return, kAlt, {"mnuEProperties"}, false, {}, false},
        {"Alt+Up moves up", Qt::Key_Up, kAlt, {"mnuMove", "mnuMUp"}, true, {"mnuMUp"}, true},
        {"Alt+Down moves down", Qt::Key_Down, kAlt, {"mnuMove", "mnuMDown"}, true, {"mnuMDown"}, true},
        {"Alt+Left moves left", Qt::Key_Left, kAlt, {"mnuMove", "mnuMLeft"}, true, {"mnuMLeft"}, true},
        {"Alt+Right moves right", Qt::Key_Right, kAlt, {"mnuMove", "mnuMRight"}, true, {"mnuMRight"}, true},
        {"Alt+Up with the move off but Move on", Qt::Key_Up, kAlt, {"mnuMove", "mnuMDown"}, true, {}, true},
        {"Alt+Up without Move", Qt::Key_Up, kAlt, {"mnuMUp"}, true, {}, false},
        {"Alt+Up with nothing selected", Qt::Key_Up, kAlt, {"mnuMove", "mnuMUp"}, false, {}, false},
        {"Alt+other key", Qt::Key_A, kAlt, {"mnuMove"}, true, {}, false},
        {"no modifier", Qt::Key_Insert, Qt::NoModifier, switches, true, {}, false},
        {"Shift+F10 without drop highlight", Qt::Key_F10, kShift, {}, false, {"mnuEdit"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The states stay on the window from row to row, so all switches go off before the row's
        // own go on.
        enable(switches, false);
        enable(row.enabled, true);
        select(row.selection ? "f_1" : nullptr);
        window->tvwGroups()->setFocus();
        // Cleared last before the key, so that nothing from the preparation or the previous row is
        // counted.
        commands.clear();
        EXPECT_EQ(press(row.key, row.modifiers), row.taken);
        EXPECT_EQ(commands, row.expected);
        EXPECT_TRUE(window->tvwGroups()->hasFocus());
    }
}

TEST_F(WindowKeysTest, ShiftF10PopsUpTheEditMenuWithPropertiesAsItsDefault) {
    select("f_1");
    // The key still reaches the tree, and the press returns while the menu is open, so the menu
    // can be examined here.
    EXPECT_FALSE(press(Qt::Key_F10, kShift));
    QMenu* edit = window->menu("mnuEdit");
    EXPECT_EQ(QApplication::activePopupWidget(), edit);
    EXPECT_EQ(edit->defaultAction(), window->item("mnuEProperties"));
    // Closed by hand, so that no popup is left open when the window is destroyed.
    edit->close();
}

// The stale texts are written to the tree only, and the records stay as they are. F5 must
// therefore bring back exactly what the text functions make of field 1 and group 1.
TEST_F(WindowKeysTest, F5RetextsEveryNode) {
    DesignTree& tree = window->tree();
    tree.setText(tree.find("f_1"), "stale");
    tree.setText(tree.find("g_1"), "stale");
    EXPECT_FALSE(press(Qt::Key_F5, Qt::NoModifier));
    EXPECT_EQ(tree.text(tree.find("f_1")), window->msFieldProps(1, "f_1"));
    EXPECT_EQ(tree.text(tree.find("g_1")), window->msGroupProps(1));
    EXPECT_TRUE(commands.isEmpty());
    tree.setText(tree.find("f_1"), "stale");
    press(Qt::Key_F5, kShift);  // with a modifier F5 is an ordinary key
    EXPECT_EQ(tree.text(tree.find("f_1")), "stale");
}

TEST_F(WindowKeysTest, KeysOutsideTheTreeAreLeftAlone) {
    // Copy is switched on so that an empty command list can only come from the focus, not from a
    // command that is off.
    window->mSetItemEnabled("mnuECopy", true);
    window->tvwGroups()->clearFocus();
    window->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(window->tvwGroups()->hasFocus());
    QTest::keyClick(window.get(), Qt::Key_Insert, kCtrl);
    EXPECT_TRUE(commands.isEmpty());
}

// While the property window is open it takes the focus and every key of the main window.
class PropertyWindowKeysTest : public DemoWindowTest {};

TEST_F(PropertyWindowKeysTest, AnOpenPropertyWindowTakesTheFocusAndTheKey) {
    startForEditing();
    QString key = "f_1";
    window->SetFocusToNode(key);
    // Ctrl+F5 on the selected field opens the property window, which the next lines need.
    QTest::keyClick(window->tvwGroups(), Qt::Key_F5, kCtrl);
    ASSERT_TRUE(window->propertiesLoaded());
    QWidget* properties = window->properties().dialog();
    ASSERT_TRUE(properties && properties->isVisible());

    DesignTree& tree = window->tree();
    // The stale text is the marker: a plain F5 that reached the main window would replace it.
    tree.setText(tree.find("f_1"), "stale");
    QApplication::setActiveWindow(window.get());
    window->tvwGroups()->setFocus();
    QTest::keyClick(window->tvwGroups(), Qt::Key_F5);
    EXPECT_EQ(tree.text(tree.find("f_1")), "stale");
    // The window system may activate a window later than the call that asks for it, so the test
    // waits instead of checking at once.
    EXPECT_TRUE(QTest::qWaitForWindowActive(properties));

    // Coming back to the main window passes the focus on while the property window is open.
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(properties));
}

}  // namespace
