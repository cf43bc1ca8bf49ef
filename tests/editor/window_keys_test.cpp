#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeView>
#include <functional>

#include "window_fixture.h"

namespace {

// The tree's keys, with the window shown and the tree focused; every command the window runs is
// recorded instead of acting.
class WindowKeysTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        gaGroups[0].lChildGroup = 2;
        group(1, 1).lFirstField = 10;
        field(1, 2);
        fillTree();
        gCVR_Services().runCommand = [this](const QString& name) { commands << name; };
        window->show();
        QApplication::setActiveWindow(window.get());
        window->tvwGroups()->setFocus();
        QApplication::processEvents();
    }
    void enable(const QStringList& names, bool on) {
        for (const QString& name : names) window->item(name)->setEnabled(on);
    }
    QStringList commands;
};

constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;

TEST_F(WindowKeysTest, TheKeyTable) {
    const QStringList switches{"mnuEPaste", "mnuECut",  "mnuECopy", "mnuEProperties", "mnuMove",
                               "mnuMUp",    "mnuMDown", "mnuMLeft", "mnuMRight"};
    struct Row {
        const char* name;
        int key;
        int shift;
        QStringList enabled;  // of the switches above; the others are off
        bool selection;
        QStringList expected;
        bool consumed;
    } rows[] = {
        {"Shift+6 exports", '6', kShift, {}, true, {"mnuEdit", "debugExport"}, true},
        {"Shift+Insert pastes", Qt::Key_Insert, kShift, {"mnuEPaste"}, true, {"mnuEdit", "mnuEPaste"}, true},
        {"Shift+Insert without paste", Qt::Key_Insert, kShift, {}, true, {"mnuEdit"}, false},
        {"Shift+Delete cuts", Qt::Key_Delete, kShift, {"mnuECut"}, true, {"mnuEdit", "mnuECut"}, true},
        {"Shift+Delete without cut", Qt::Key_Delete, kShift, {"mnuECopy"}, true, {"mnuEdit"}, false},
        {"Shift+other key", 'A', kShift, {"mnuEPaste", "mnuECut"}, true, {"mnuEdit"}, false},
        {"Shift+Ctrl+Insert counts as Shift",
         Qt::Key_Insert,
         kShift | kCtrl,
         {"mnuECopy"},
         true,
         {"mnuEdit"},
         false},
        {"Ctrl+Insert copies", Qt::Key_Insert, kCtrl, {"mnuECopy"}, true, {"mnuEdit", "mnuECopy"}, true},
        {"Ctrl+Insert without copy", Qt::Key_Insert, kCtrl, {}, true, {"mnuEdit"}, false},
        {"Ctrl+Delete", Qt::Key_Delete, kCtrl, {"mnuECut"}, true, {"mnuEdit"}, false},
        {"Alt+Enter opens properties",
         Qt::Key_Return,
         kAlt,
         {"mnuEProperties"},
         true,
         {"mnuEProperties"},
         false},
        {"Alt+Enter without properties", Qt::Key_Return, kAlt, {}, true, {}, false},
        {"Alt+Enter with nothing selected", Qt::Key_Return, kAlt, {"mnuEProperties"}, false, {}, false},
        {"Alt+Up moves up", Qt::Key_Up, kAlt, {"mnuMove", "mnuMUp"}, true, {"mnuMUp"}, true},
        {"Alt+Down moves down", Qt::Key_Down, kAlt, {"mnuMove", "mnuMDown"}, true, {"mnuMDown"}, true},
        {"Alt+Left moves left", Qt::Key_Left, kAlt, {"mnuMove", "mnuMLeft"}, true, {"mnuMLeft"}, true},
        {"Alt+Right moves right", Qt::Key_Right, kAlt, {"mnuMove", "mnuMRight"}, true, {"mnuMRight"}, true},
        {"Alt+Up with the move off but Move on", Qt::Key_Up, kAlt, {"mnuMove", "mnuMDown"}, true, {}, true},
        {"Alt+Up without Move", Qt::Key_Up, kAlt, {"mnuMUp"}, true, {}, false},
        {"Alt+Up with nothing selected", Qt::Key_Up, kAlt, {"mnuMove", "mnuMUp"}, false, {}, false},
        {"Alt+other key", 'A', kAlt, {"mnuMove"}, true, {}, false},
        {"no modifier", Qt::Key_Insert, 0, switches, true, {}, false},
        {"Shift+F10 without drop highlight", Qt::Key_F10, kShift, {}, false, {"mnuEdit"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        enable(switches, false);
        enable(row.enabled, true);
        if (row.selection) {
            window->tree().setSelected(window->tree().find("f_1"));
            window->tree().setDropHighlight(window->tree().find("f_1"));
        } else {
            window->tree().setSelected({});
            window->tree().setDropHighlight({});
        }
        commands.clear();
        EXPECT_EQ(window->Form_KeyDown(row.key, row.shift), row.consumed ? 0 : row.key);
        EXPECT_EQ(commands, row.expected);
    }
}

TEST_F(WindowKeysTest, F5RetextsEveryNodeAndRunsNothing) {
    DesignTree& tree = window->tree();
    tree.setText(tree.find("f_1"), "stale");
    tree.setText(tree.find("g_1"), "stale");
    EXPECT_EQ(window->Form_KeyDown(Qt::Key_F5, 0), int(Qt::Key_F5));
    EXPECT_EQ(tree.text(tree.find("f_1")), window->msFieldProps(1, "f_1"));
    EXPECT_EQ(tree.text(tree.find("g_1")), window->msGroupProps(1));
    EXPECT_TRUE(commands.isEmpty());
    tree.setText(tree.find("f_1"), "stale");
    window->Form_KeyDown(Qt::Key_F5, kShift);  // with a modifier F5 is an ordinary key
    EXPECT_EQ(tree.text(tree.find("f_1")), "stale");
}

TEST_F(WindowKeysTest, KeysOutsideTheTreeOrWhileThePropertiesAreOpenAreLeftAlone) {
    window->item("mnuECopy")->setEnabled(true);
    window->tvwGroups()->clearFocus();
    window->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(window->tvwGroups()->hasFocus());
    EXPECT_EQ(window->Form_KeyDown(Qt::Key_Insert, kCtrl), int(Qt::Key_Insert));
    EXPECT_TRUE(commands.isEmpty());

    window->tvwGroups()->setFocus();
    gbPropertiesLoaded = true;
    window->mToggleEnablingCVR();  // the property window holds the commands
    commands.clear();
    EXPECT_EQ(window->Form_KeyDown(Qt::Key_Insert, kCtrl), int(Qt::Key_Insert));
    EXPECT_EQ(commands, QStringList{"focusProperties"});
    window->mToggleEnablingCVR();
}

}  // namespace
