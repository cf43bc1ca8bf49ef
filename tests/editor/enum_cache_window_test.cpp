// The enumeration cache across runs of the real window on the demo form: a cache that a run left
// cut short is fetched again, and the save that follows keeps the form commands as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "server/mod_Enumerate_Fill.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/InProcessFactory.h"
#include "support/TestDatabase.h"

namespace {

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
// The order matters: the test copies the first five back with mid(0, 5) and treats the last,
// lmd.btyp, as the one that is lost.
const QStringList kEnumerations = {"lmd.typf", "lmd.zoom", "lmd.adju", "lmd.lpos", "lmd.type", "lmd.btyp"};

// Each open() stands for a new run within one process: the window and the global state start
// afresh, while the database and the installed user settings carry over, so the second run finds
// the cache the test prepared.
class EnumCacheWindowTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::install(std::make_unique<InProcessFactory>(db.path()));
    }
    void TearDown() override {
        window.reset();
        // The handler captures this, so it must not outlive the fixture.
        gGLOB_SetMessageHandler({});
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        PlatformTest::TearDown();
    }
    // A new run of the editor on the demo form, its boxes answered OK.
    void open() {
        window.reset();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString&, const QString&, const QString&) {
                // Boxes of kind 4 are answered but not recorded; any other is kept as kind/code,
                // so kind 2 with code 15 would give "2/15".
                if (kind != 4) messages << QString("%1/%2").arg(kind).arg(code);
                return int(platform::Ok);
            });
        window = std::make_unique<frm_Calvoro>();
        gZINT_SetCommandLine(kDemoLine);
        window->Form_Load();
        window->show();
        // save() sends Ctrl+S to the tree as a key press, so the window is made active and the
        // tree focused first.
        QApplication::setActiveWindow(window.get());
        window->tvwGroups()->setFocus();
        QApplication::processEvents();
    }
    void save() {
        QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // Ordering by sern lets two results be compared row by row.
    QList<QStringList> formCommands() const {
        return db.rows(
            "SELECT sern, btyp, sequ FROM qxlmd316 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' "
            "AND clan = '2' ORDER BY sern");
    }
    // The store is looked up at each call, so after the test installs another one this reads the
    // new one.
    static QList<QPair<QString, QString>> cached(const QString& enumeration) {
        return platform::userSettings().section(gENUM_CacheApplication(), enumeration);
    }

    TestDatabase db;
    std::unique_ptr<frm_Calvoro> window;
    // open() does not clear this list, so the check at the end of the test covers both runs.
    QStringList messages;
};

TEST_F(EnumCacheWindowTest, ACacheCutShortIsFetchedAgainAndTheSaveKeepsTheFormCommands) {
    open();
    // The baseline is what a save with a whole cache stores, so the test compares one save with
    // another.
    save();
    const QList<QStringList> stored = formCommands();
    ASSERT_FALSE(stored.isEmpty());
    QList<QPair<QString, QList<QPair<QString, QString>>>> whole;
    for (const QString& enumeration : kEnumerations) {
        whole.append({enumeration, cached(enumeration)});
        // An empty list here would let the later comparison of lmd.btyp pass with nothing cached.
        ASSERT_FALSE(whole.back().second.isEmpty()) << enumeration.toStdString();
    }

    // A run that died while writing the cache left every enumeration but the command types.
    platform::install(std::make_unique<fake::UserSettings>());
    // The new store gets indexes 0 to 4 of the six; index 5, lmd.btyp, stays out.
    for (const auto& [enumeration, pairs] : whole.mid(0, 5))
        for (const auto& [key, value] : pairs)
            platform::userSettings().setValue(gENUM_CacheApplication(), enumeration, key, value);

    open();
    EXPECT_EQ(cached("lmd.btyp"), whole.back().second) << "fetched again and cached whole";
    // Stops the test before index 3 is read from a list that is too short.
    ASSERT_GT(gaCommandTypes.size(), 3u);
    EXPECT_EQ(gaCommandTypes[3].sName, "field");
    save();
    EXPECT_EQ(formCommands(), stored);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
}

}  // namespace
