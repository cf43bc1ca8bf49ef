// Two editors on one form. Editor A is the real window against a server in this process; editor B is
// a calvoro process on the same database that stores the form while A still shows it as it loaded it.
// A's save must then store nothing and say why, instead of writing its stale design over B's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "core/mod_Global_State.h"
#include "e2e/program_run.h"
#include "editor/DesignTreeModel.h"
#include "editor/demo_fixture.h"
#include "engine/Journal.h"
#include "engine/Store.h"
#include "server/mod_External_Hulm.h"

namespace {

class TwoEditorsTest : public DemoWindowTest {
  public:
    void SetUp() override {
        DemoWindowTest::SetUp();
        startForEditing(kDemoLine, true);
        other.useDatabase(db.path());
    }
    DesignNode nodeWithText(const QString& text) const {
        for (const DesignNode node : window->tree().nodesInDisplayOrder())
            if (window->tree().text(node).contains(text)) return node;
        ADD_FAILURE() << "no node " << text.toStdString();
        return {};
    }
    void click(DesignNode node) { clickNode(node); }
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->tvwGroups(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }

    e2e::ProgramRun other;
};

// What editor A changes in its view of the form after B has stored it.
struct Change {
    const char* name;
    std::function<void(TwoEditorsTest&)> apply;
};
void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

class TwoEditorsChange : public TwoEditorsTest, public ::testing::WithParamInterface<Change> {};

// B stores the form (an unattended run that puts back a field the test moved off its place); A then
// makes its change and saves.
TEST_P(TwoEditorsChange, ASaveOverAFormAnotherEditorStoredSinceIsRefusedAndStoresNothing) {
    db.exec("UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2");
    const e2e::Result b = other.calvoro(demoLineInMode('a'));
    ASSERT_TRUE(b.finished) << b.errors.toStdString();
    ASSERT_EQ(b.status, 0) << b.errors.toStdString();
    const QStringList storedByB = e2e::storedDesign(db);

    GetParam().apply(*this);
    dialogs().expectBoxContaining(
        "Another editor has stored form tcdem1100m0001 since it was opened here. "
        "Nothing was stored",
        platform::Ok);
    press(Qt::Key_S, Qt::ControlModifier);
    dialogs().verifyAllShown();
    EXPECT_TRUE(gbModified) << "the changes are still there to be copied";
    EXPECT_EQ(e2e::storedDesign(db), storedByB) << "the form is as the other editor left it";
    EXPECT_EQ(db.rows("SELECT stmp FROM zzstm001 WHERE cpac = 'tc' AND cfrm = '1100m0001'"),
              QList<QStringList>{{"1"}})
        << "stamped once, by the other editor's store";
}

// A save that the database cannot take says why, keeps the edits in the window, and the save after the
// cause is mended stores them.
TEST_F(TwoEditorsTest, ASaveTheDatabaseCannotTakeSaysWhyAndTheNextSaveStores) {
    const QStringList before = e2e::storedDesign(db);
    devserver::Store& server = factory->last->engine()->state().store;
    // A database file the server may only read (root writes every file: the connection is made so).
    server.execScript("PRAGMA query_only = 1");
    click(nodeWithText("tcdem001.dsca"));
    press(Qt::Key_Down, Qt::AltModifier);
    dialogs().expectBoxContaining(
        "Form tcdem1100m0001 was not saved: the server's database file is read-only: " +
            QFileInfo(db.path()).absoluteFilePath() +
            ".\r\n"
            "Nothing was stored, and your changes are still in this window. Make the file "
            "writable, then save again.",
        platform::Ok);
    press(Qt::Key_S, Qt::ControlModifier);
    dialogs().verifyAllShown();
    EXPECT_TRUE(gbModified);
    EXPECT_EQ(e2e::storedDesign(db), before);

    server.execScript("PRAGMA query_only = 0");
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(gbModified);
    EXPECT_NE(e2e::storedDesign(db), before);
}

// An application server that keeps no stamps, as `calvoro-devserver --no-stamps` stands for it.
class NoStampsFactory : public platform::AutomationFactory {
  public:
    explicit NoStampsFactory(QString file) : file_(std::move(file)) {}
    std::unique_ptr<platform::AutomationObject> create(const QString&) override {
        auto server = std::make_unique<devserver::InProcessAutomation>(
            file_, devserver::ServerOptions{.testMode = true, .headless = true, .keepsStamps = false});
        last = server.get();
        return server;
    }
    devserver::InProcessAutomation* last = nullptr;

  private:
    QString file_;
};

class NoStampsServer : public DemoWindowTest {};

// The window says once, where it stays, that a second editor's store is not guarded against; a save
// stores without a stamp.
TEST_F(NoStampsServer, TheStatusBarSaysOnceThatASecondEditorIsNotGuardedAndASaveStores) {
    auto owned = std::make_unique<NoStampsFactory>(db.path());
    NoStampsFactory& servers = *owned;
    platform::install(std::move(owned));
    startForEditing();
    EXPECT_EQ(dialogs().statusTexts.count(gEXT_NoStampsNotice()), 1);
    ASSERT_FALSE(dialogs().statusTexts.isEmpty());
    EXPECT_EQ(dialogs().statusTexts.last(), gEXT_NoStampsNotice()) << "what the status bar shows";

    const QStringList before = e2e::storedDesign(db);
    window->show();
    QApplication::setActiveWindow(window.get());
    window->tvwGroups()->setFocus();
    QApplication::processEvents();
    clickNode([this] {
        for (const DesignNode node : window->tree().nodesInDisplayOrder())
            if (window->tree().text(node).contains("tcdem001.dsca")) return node;
        return DesignNode{};
    }());
    QTest::keyClick(window->tvwGroups(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs().shown.isEmpty());
    EXPECT_FALSE(gbModified);
    EXPECT_NE(e2e::storedDesign(db), before);
    EXPECT_TRUE(db.rows("SELECT stmp FROM zzstm001").isEmpty()) << "no stamp was sent";
    for (const devserver::JournalEntry& entry : servers.last->engine()->state().journal.entries())
        EXPECT_FALSE(entry.callText.contains("zzstm001")) << entry.callText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Changes, TwoEditorsChange,
                         ::testing::Values(Change{"CopyItemDataAndPasteItOnItemDetails",
                                                  [](TwoEditorsTest& t) {
                                                      t.click(t.nodeWithText("Item Data"));
                                                      t.press(Qt::Key_C, Qt::ControlModifier);
                                                      t.click(t.nodeWithText("Item Details"));
                                                      t.press(Qt::Key_V, Qt::ControlModifier);
                                                  }},
                                           Change{"MoveAFieldDown",
                                                  [](TwoEditorsTest& t) {
                                                      t.click(t.nodeWithText("tcdem001.dsca"));
                                                      t.press(Qt::Key_Down, Qt::AltModifier);
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
