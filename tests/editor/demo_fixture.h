#pragma once
// The main window started on a command line against the stand-in server in this process, on a
// temporary copy of the demo database, with scripted dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <optional>

#include "clipboard/mod_Clipboard.h"
#include "core/mod_Global.h"
#include "core/mod_Registry.h"
#include "editor/DesignTreeModel.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Save.h"
#include "platform/ProgramExit.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/InProcessFactory.h"
#include "support/TestDatabase.h"

// The command line that opens the demo form for editing.
inline const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";

// The demo command line with another letter in the access-mode column.
inline QString demoLineInMode(QChar mode) {
    QString line = kDemoLine;
    line[47] = mode;
    return line;
}

class DemoWindowTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gGLOB_ResetCoreState();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gCVR_ResetSaveState();
        gCLIP_ResetState();  // the debug view numbers its files from 1, as in a new run
        auto owned = std::make_unique<InProcessFactory>(db.path());
        factory = owned.get();
        platform::install(std::move(owned));
        window = std::make_unique<frm_Calvoro>();
    }
    void TearDown() override {
        // A command that ended the program has asked the event loop to end; that request must not
        // end a loop of a later test.
        QApplication::processEvents();
        window.reset();
        gCVR_ResetSaveState();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        gCLIP_ResetState();
        PlatformTest::TearDown();
    }
    void setMachine(const QString& name, const platform::SettingValue& value) {
        machine().setValue(gsProgramKey, name, value);
    }
    // The start-up on a command line: the exit code when it ended the program, none when it
    // returned with the window open for editing.
    std::optional<int> start(const QString& commandLine) {
        gZINT_SetCommandLine(commandLine);
        try {
            window->Form_Load();
        } catch (const platform::ProgramExit& e) {
            return e.code;
        }
        return std::nullopt;
    }
    bool enabled(Command item) const { return window->item(item)->isEnabled(); }
    // Starts on the demo form and makes the window the active one with the tree focused; shown, when
    // asked, as the user sees it.
    void startForEditing(const QString& commandLine = kDemoLine, bool shown = false) {
        ASSERT_EQ(start(commandLine), std::nullopt);
        if (shown) window->show();
        QApplication::setActiveWindow(window.get());
        window->tvwGroups()->setFocus();
        QApplication::processEvents();
    }
    // A click on a menu's item, as the developer chooses it: the menu pops up and takes the click.
    void clickMenuItem(Command name) {
        QAction* action = window->item(name);
        QMenu* menu = window->menu(*window->command(name).parent);
        menu->popup(window->mapToGlobal(QPoint(20, 20)));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    // A click on the node's line of the design tree, as the developer selects it.
    void clickNode(DesignNode node) {
        ASSERT_TRUE(node);
        window->tree().ensureVisible(node);
        QApplication::processEvents();
        const auto* model = qobject_cast<const DesignTreeModel*>(window->tvwGroups()->model());
        const QRect rect = window->tvwGroups()->visualRect(model->indexOf(node));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(window->tvwGroups()->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_EQ(window->tree().selected(), node);
    }

    TestDatabase db;
    InProcessFactory* factory = nullptr;
    std::unique_ptr<frm_Calvoro> window;
};
