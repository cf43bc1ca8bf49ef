// Every command of the command table, started through its menu item, its toolbar button and its
// shortcut on the real window: it runs its handler when it may, and is shown disabled otherwise.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <functional>
#include <set>

#include "core/mod_Calvoro_Records.h"
#include "editor/DesignTreeModel.h"
#include "editor/demo_fixture.h"
#include "support/UserDocs.h"

namespace {

enum class Way { Menu, Toolbar, Shortcut };

const char* wayName(Way way) {
    return way == Way::Menu ? "menu" : way == Way::Toolbar ? "toolbar" : "shortcut";
}

class CommandTableTest : public DemoWindowTest {
  protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        previousDomain = qgetenv("USERDOMAIN");
        qputenv("USERDOMAIN", "ZARNDEV");  // one of the style guide's default domains
    }
    void TearDown() override {
        closePopups();
        qputenv("USERDOMAIN", previousDomain);
        DemoWindowTest::TearDown();
    }
    // Every built command records its run instead of acting.
    void recordRuns() {
        for (const CalvoroCommand& row : gCVR_CommandTable()) {
            if (row.kind != CommandKind::Item || !window->command(row.id).handler) continue;
            const QString name = gCVR_CommandName(row.id);
            window->command(row.id).handler = [this, name](frm_Calvoro&) { ran << name; };
        }
        window->mApplyCommandStates();
    }
    static void closePopups() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    // Starts the command one way; false when it has no such way.
    bool start(const CalvoroCommand& row, Way way) {
        window->tvwGroups()->setFocus();
        switch (way) {
            case Way::Menu: {
                QMenu* menu = window->menu(*row.parent);
                QAction* action = window->item(row.id);
                if (!action->isVisible()) return false;
                menu->popup(window->mapToGlobal(QPoint(20, 20)));
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                closePopups();
                return true;
            }
            case Way::Toolbar: {
                QAction* button = window->button(row.id);
                if (!button) return false;
                QTest::mouseClick(window->Toolbar1()->widgetForAction(button), Qt::LeftButton);
                return true;
            }
            case Way::Shortcut: {
                if (row.shortcut.isEmpty()) return false;
                const QKeyCombination key = row.shortcut[0];
                QTest::keyClick(window->tvwGroups(), key.key(), key.keyboardModifiers());
                return true;
            }
        }
        return false;
    }
    // Whether the user sees the way open: the item with the menus above it, or the button.
    bool shownEnabled(const CalvoroCommand& row, Way way) {
        if (way == Way::Toolbar)
            return window->button(row.id)->isEnabled() && window->Toolbar1()->isEnabled();
        for (std::optional<CommandId> id = row.id; id; id = window->command(*id).parent)
            if (!window->item(*id)->isEnabled()) return false;
        return true;
    }
    // Starts every item of the table every way it has; each must run exactly when expected says so
    // (what it runs may be another command: the read-only save-and-exit button runs the exit).
    void checkEveryWay(const std::map<QString, std::set<Way>>& expected,
                       const QMap<QString, QString>& runs = {}) {
        for (const CalvoroCommand& row : gCVR_CommandTable()) {
            if (row.kind != CommandKind::Item) continue;
            for (Way way : {Way::Menu, Way::Toolbar, Way::Shortcut}) {
                const QString name = gCVR_CommandName(row.id);
                SCOPED_TRACE(name.toStdString() + " by " + wayName(way));
                ran.clear();
                if (!start(row, way)) continue;
                const auto it = expected.find(name);
                const bool runs_ = it != expected.end() && it->second.count(way);
                const QString ranAs = way == Way::Toolbar ? runs.value(name, name) : name;
                EXPECT_EQ(ran, runs_ ? QStringList{ranAs} : QStringList{});
                EXPECT_EQ(shownEnabled(row, way), runs_);
            }
        }
    }
    QByteArray previousDomain;
    QStringList ran;
};

const std::set<Way> kAll{Way::Menu, Way::Toolbar, Way::Shortcut};

std::map<QString, std::set<Way>> allWays(std::initializer_list<const char*> names) {
    std::map<QString, std::set<Way>> m;
    for (const char* name : names) m[name] = kAll;
    return m;
}

const std::initializer_list<const char*> kViews{
    "mnuVDefault",       "mnuVGeneral", "mnuVLabel", "mnuVPosition",    "mnuVDisplay",
    "mnuVMiscellaneous", "mnuVZoom",    "mnuVEnums", "mnuVDefGrpProps", "mnuVExtGrpProps"};
const std::initializer_list<const char*> kHelp{"mnuHSearch", "mnuHContents", "mnuHGlossary", "mnuHStyle"};
// What read-only mode leaves of the starts, the tools sessions and About (the form-data entry is
// hidden on a form whose type was checked).
const std::initializer_list<const char*> kSessionsAndAbout{"mnuOSO",   "mnuOMO",   "mnu_Tprs", "mnu_Tscr",
                                                           "mnu_Tdal", "mnu_Tstc", "mnu_Tcmd", "mnu_Tses",
                                                           "mnu_Tind", "mnuHAbout"};

// What runs on a freshly started form: the built commands, except the insert-picture command,
// which nothing switches on.
std::map<QString, std::set<Way>> editingCommands() {
    auto expected = allWays(kViews);
    for (const auto& [name, ways] : allWays(kHelp)) expected[name] = ways;
    for (const auto& [name, ways] : allWays(kSessionsAndAbout)) expected[name] = ways;
    for (const char* name :
         {"mnuFSave", "mnuFSaveExit", "mnuFExit", "mnuEInsertGroup", "mnuEInsertField", "mnuEProperties",
          "mnuOPreview", "mnuOPreviewMO", "mnuOOneTableField", "mnuOGenerateForm"})
        expected[name] = kAll;
    return expected;
}

TEST_F(CommandTableTest, WhileEditingTheBuiltCommandsRunAndTheOthersAreDisabled) {
    startForEditing();
    recordRuns();
    checkEveryWay(editingCommands());
}

// What the menu bar shows: each menu's title with the texts of its items and submenus, without their
// mnemonics and the shortcuts behind a tab.
QMap<QString, QStringList> shownMenus(const QMenuBar& bar) {
    QMap<QString, QStringList> menus;
    const auto shown = [](const QString& text) { return text.section('\t', 0, 0).remove('&'); };
    std::function<void(const QString&, const QList<QAction*>&)> walk = [&](const QString& title,
                                                                           const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (action->isSeparator()) continue;
            if (!title.isEmpty()) menus[title] << shown(action->text());
            if (action->menu()) walk(shown(action->menu()->title()), action->menu()->actions());
        }
    };
    walk({}, bar.actions());
    return menus;
}

// The README and the pages of docs/ name the window's menus and items as the window shows them, with
// the seed's labels: every "Menu > Item" (and "Menu > Submenu > Item") they write is there.
TEST_F(CommandTableTest, TheReadmeNamesTheMenusAndItemsAsTheWindowShowsThem) {
    startForEditing();
    const QMap<QString, QStringList> menus = shownMenus(*window->menuBar());
    QString text;
    for (const QString& path : userDocs()) {
        QFile doc(path);
        ASSERT_TRUE(doc.open(QIODevice::ReadOnly)) << path.toStdString();
        // Each page on its own: a path never runs from the end of one into the next.
        text += QString::fromUtf8(doc.readAll()).simplified() + QStringLiteral(" .\n");
    }
    const QString words = "[A-Z][A-Za-z]*(?: [A-Z][A-Za-z]*)*";
    const QRegularExpression path(QString("\\b(?:%1 > )+%1").arg(words));
    QStringList paths;
    for (const QRegularExpressionMatch& match : path.globalMatch(text)) {
        paths << match.captured();
        const QStringList steps = match.captured().split(" > ");
        for (qsizetype i = 1; i < steps.size(); ++i)
            EXPECT_TRUE(menus.value(steps[i - 1]).contains(steps[i]))
                << match.captured().toStdString() << ": the menu \"" << steps[i - 1].toStdString()
                << "\" shows " << menus.value(steps[i - 1]).join(", ").toStdString();
    }
    EXPECT_TRUE(paths.contains("Insert > One Table Field")) << paths.join(" | ").toStdString();
}

// A new group at the end of the form holds two new fields; the second is selected.
TEST_F(CommandTableTest, OnAFieldTheEditCommandsAndTheMovesItAllowsRun) {
    startForEditing();
    window->mnuEInsertGroup_Click();
    window->mnuEInsertField_Click();
    window->mnuEInsertField_Click();
    recordRuns();
    auto expected = editingCommands();
    for (const char* name : {"mnuEDelete", "mnuECopy", "mnuECut", "mnuMUp", "mnuMLeft", "mnuMRight"})
        expected[name] = kAll;
    checkEveryWay(expected);
}

// With a copied group on the clipboard, the paste runs on the selected group.
TEST_F(CommandTableTest, WithACopiedGroupThePasteRuns) {
    startForEditing();
    window->mnuEInsertGroup_Click();
    window->mnuEInsertField_Click();
    QString group = "g_0";
    const DesignTree& tree = window->tree();
    for (const DesignNode n : tree.nodesInDisplayOrder())
        if (gCALV_bIsGroupKey(tree.key(n)) && tree.key(n) != "g_0") group = tree.key(n);
    window->SetFocusToNode(group);
    QTest::keyClick(window->tvwGroups(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_FALSE(platform_.clipboard->text().isEmpty());
    recordRuns();
    auto expected = editingCommands();
    for (const char* name : {"mnuEDelete", "mnuECopy", "mnuECut", "mnuEPaste", "mnuMUp", "mnuMRight"})
        expected[name] = kAll;
    checkEveryWay(expected);
}

TEST_F(CommandTableTest, ReadOnlyLeavesTheExitTheViewsThePropertiesThePreviewsAndHelp) {
    startForEditing(demoLineInMode('r'));
    recordRuns();
    auto expected = allWays(kViews);
    for (const auto& [name, ways] : allWays(kHelp)) expected[name] = ways;
    for (const auto& [name, ways] : allWays(kSessionsAndAbout)) expected[name] = ways;
    for (const char* name : {"mnuFExit", "mnuEProperties", "mnuOPreview", "mnuOPreviewMO"})
        expected[name] = kAll;
    expected["mnuFSaveExit"] = {Way::Toolbar};  // its button stays and runs the exit
    checkEveryWay(expected, {{"mnuFSaveExit", "mnuFExit"}});
}

TEST_F(CommandTableTest, WhileAChildWindowIsOpenNothingRuns) {
    startForEditing();
    recordRuns();
    window->mToggleEnablingCVR();
    checkEveryWay({});
    for (const CalvoroCommand& row : gCVR_CommandTable()) {
        if (row.kind == CommandKind::Menu && !row.parent) {
            EXPECT_FALSE(window->item(row.id)->isEnabled()) << commandName(row.id);
        }
    }
    window->mToggleEnablingCVR();
    checkEveryWay(editingCommands());
}

// A click on a node of each kind sets every command enabled by selection as its row's rule says,
// and the key commands as the developer sees them on that node of the demo form.
TEST_F(CommandTableTest, AClickOnEachKindOfNodeEnablesTheCommandsItsRowsName) {
    startForEditing();
    const DesignTree& tree = window->tree();
    QTreeView* view = window->tvwGroups();
    view->expandAll();
    QApplication::processEvents();
    // The first node of a kind that the filter accepts.
    const auto first = [&](const std::function<bool(DesignNode)>& accepts) {
        for (const DesignNode n : tree.nodesInDisplayOrder())
            if (accepts(n)) return n;
        return DesignNode{};
    };
    const auto keyOf = [&](DesignNode n) { return tree.key(n); };
    const DesignNode root = tree.find("g_0");
    const DesignNode groupUnderRoot =
        first([&](DesignNode n) { return gCALV_bIsGroupKey(keyOf(n)) && tree.parent(n) == root; });
    const DesignNode fieldInAGroup = first([&](DesignNode n) {
        return keyOf(n).startsWith("f_") && tree.parent(n) != root &&
               gCALV_bIsGroupKey(keyOf(tree.parent(n)));
    });
    const DesignNode picture = first([&](DesignNode n) { return keyOf(n).startsWith("p_"); });
    struct Case {
        const char* what;
        DesignNode node;
        std::map<CommandId, bool> shown;  // the item as the developer sees it
    };
    const std::vector<Case> cases{
        {"the form",
         root,
         {{cmd::mnuEDelete, false},
          {cmd::mnuMove, false},
          {cmd::mnuEInsertGroup, true},
          {cmd::mnuEInsertField, true}}},
        {"a group under the form",
         groupUnderRoot,
         {{cmd::mnuEDelete, true},
          {cmd::mnuMove, true},
          {cmd::mnuMLeft, false},
          {cmd::mnuEInsertGroup, true}}},
        {"a field in a group",
         fieldInAGroup,
         {{cmd::mnuEDelete, true},
          {cmd::mnuMove, true},
          {cmd::mnuMLeft, true},
          {cmd::mnuEInsertGroup, true}}},
        {"a picture", picture, {{cmd::mnuEDelete, true}, {cmd::mnuMove, true}}},
        {"the form again", root, {{cmd::mnuEDelete, false}, {cmd::mnuMove, false}, {cmd::mnuMLeft, false}}},
    };
    const auto* model = qobject_cast<const DesignTreeModel*>(view->model());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.node) << "the demo form has no such node";
        std::map<CommandId, CommandSwitches> before;
        for (const CalvoroCommand& row : gCVR_CommandTable())
            before[row.id] = {window->mbItemOnByRules(row.id), window->mbButtonOnByRules(row.id)};
        const QRect rect = view->visualRect(model->indexOf(c.node));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_EQ(tree.selected(), c.node);
        const SelectedNode node = window->selectedNode(c.node);
        for (const CalvoroCommand& row : gCVR_CommandTable()) {
            SCOPED_TRACE(commandName(row.id));
            const CommandSwitches expected =
                row.selection ? gCVR_ApplySelectionRule(*row.selection, node, before[row.id])
                              : before[row.id];
            EXPECT_EQ(window->mbItemOnByRules(row.id), expected.item);
            if (window->button(row.id)) {
                EXPECT_EQ(window->mbButtonOnByRules(row.id), expected.button);
            }
        }
        for (const auto& [id, on] : c.shown) EXPECT_EQ(window->item(id)->isEnabled(), on) << commandName(id);
    }
}

}  // namespace
