// The save and the exit against the stand-in server in this process: the dump, the abort of a
// failed store, the close of the query object set and the quit are the real calls.
#include <gtest/gtest.h>

#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Save.h"
#include "engine/ControlLibrary.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "platform/Display.h"
#include "platform/ExitCodes.h"
#include "platform/ProgramExit.h"
#include "save_fixture.h"
#include "server/mod_ZarnInterface.h"
#include "support/DemoForm.h"
#include "support/TestDatabase.h"

namespace {

class SaveServerTest : public SaveWindowTest {
  protected:
    void SetUp() override {
        SaveWindowTest::SetUp();
        setDemoFormIdentity();  // a form of the demo package
        gZINT_SetCommandLine("tcdem1100m0001 command line");
        auto object = std::make_unique<devserver::InProcessAutomation>(
            db.path(), devserver::ServerOptions{.testMode = true});
        engine = object->engine();
        goZarnObject = std::move(object);
        gGLOB_SetMessageHandler(
            [this](int kind, int number, int, const QString&, const QString&, const QString&) {
                if (kind != 4) shown << QString("%1/%2").arg(kind).arg(number);
                return int(platform::Ok);
            });
        // Only what needs the design's contents is faked.
        SaveServices& s = gCVR_SaveServices();
        s.align = [](const DesignTree&) {};
        s.updateStructure = [] { return true; };
        s.checkStructure = [](const DesignTree&, DesignNode, const MessageListAccess&) { return true; };
        // As the real store does at its commit, one that stored keeps the design as it stored it.
        s.store = [this] {
            if (storeSucceeds) gDD_KeepStoredDesign();
            return StoreResult::succeededIf(storeSucceeds);
        };
    }
    void TearDown() override {
        gZINT_ResetState();
        SaveWindowTest::TearDown();
    }
    QStringList calls() const {
        QStringList out;
        for (const devserver::JournalEntry& e : engine->state().journal.entries())
            out << (e.op == devserver::JournalEntry::Op::Quit ? QString("quit") : e.callText);
        return out;
    }
    void fault(const QString& function, const QString& value,
               devserver::FaultKind kind = devserver::FaultKind::ReturnValue) {
        engine->execute(devserver::library::kControl, devserver::control::addFault(function, 1, kind, value));
    }

    TestDatabase db;
    devserver::Engine* engine = nullptr;
    QStringList shown;
    bool storeSucceeds = true;
};

TEST_F(SaveServerTest, SaveAsksTheServerToDumpTheForm) {
    mSaveCVR(*window);
    EXPECT_EQ(calls(), QStringList({R"(ext.dump.form("tc","dem","1100m0001","2","7.0 ","b ","dev "))"}));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" ").toStdString();
}

TEST_F(SaveServerTest, RefusedDumpIsReported) {
    fault("ext.dump.form", "1");
    gbModified = true;
    mSaveCVR(*window);
    EXPECT_EQ(shown, QStringList({"3/4"}));  // "qvms0202"
    EXPECT_FALSE(gbModified);
}

// However the dump fails, a save with nothing to store says once that the form could not be dumped, and
// an unattended run ends with the status of a failed dump. A database that failed under the dump is told
// in one box, in the user's words, with its cause; any other server error keeps the server's box, which
// names the call, and the message of the dump follows it.
TEST_F(SaveServerTest, AFailedDumpIsToldOnceWhateverFailed) {
    struct Case {
        const char* what;
        devserver::FaultKind kind;
        const char* value;
        QStringList messages;  // of the message service
        QString box;           // the box of the dump's database failure, none when empty
    };
    const QList<Case> cases = {
        {"a non-zero answer", devserver::FaultKind::ReturnValue, "1", {"3/4"}, {}},
        {"a server error of another kind", devserver::FaultKind::Error, "77", {"3/3", "3/4"}, {}},
        {"a read-only database file",
         devserver::FaultKind::Error,
         "9012",
         {},
         "The form could not be dumped. The server's database file is read-only (error 9012).\r\nMake the "
         "file writable, then save again."},
        {"a value the database refused",
         devserver::FaultKind::Error,
         "9016",
         {},
         "The form could not be dumped. A check of the server's database refused a value (the server's "
         "messages name it) (error 9016).\r\nCorrect the value, then save again."},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"w", "a"}) {
            SCOPED_TRACE(std::string(c.what) + " in access mode " + mode);
            gsAccessMode = mode;
            platform::setPendingExitStatus(0);
            shown.clear();
            fault("ext.dump.form", c.value, c.kind);
            if (!c.box.isEmpty())
                dialogs().expectBox(c.box, platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation,
                                    "Calvoro", platform::Ok);
            mSaveCVR(*window);
            dialogs().verifyAllShown();
            EXPECT_EQ(shown, c.messages);
            EXPECT_EQ(platform::pendingExitStatus(), *mode == 'a' ? kExitDumpFailed : 0);
        }
    }
    platform::setPendingExitStatus(0);
}

TEST_F(SaveServerTest, FailedStoreAbortsTheTransactionAndAsksForNoDump) {
    storeSucceeds = false;
    gbModified = true;
    mSaveCVR(*window);
    EXPECT_EQ(calls(), QStringList({"am_abort_transaction()"}));
    EXPECT_EQ(shown, QStringList({"3/15"}));  // "qvms0217"
    EXPECT_TRUE(gbModified);
}

// A store whose box named why it stored nothing gets no second box saying only that nothing was stored;
// one that failed without a word gets that box (above).
TEST_F(SaveServerTest, AStoreThatToldItsCauseGetsNoSecondBox) {
    gCVR_SaveServices().store = [] { return StoreResult::failedAndTold(); };
    gbModified = true;
    mSaveCVR(*window);
    EXPECT_EQ(calls(), QStringList({"am_abort_transaction()"}));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" ").toStdString();
    EXPECT_TRUE(gbModified);
}

TEST_F(SaveServerTest, ExitClosesTheQueryObjectSetAndQuitsTheServer) {
    glQueryObjectSet = 7;
    QStringList beforeQuit;
    const auto unload = gCVR_SaveServices().unloadMainWindow;
    gCVR_SaveServices().unloadMainWindow = [&] {
        beforeQuit = calls();
        unload();
    };
    EXPECT_THROW(mExitCVR(*window), platform::ProgramExit);
    EXPECT_EQ(beforeQuit, QStringList({"am_close_object_set(7)"}));
    EXPECT_EQ(goZarnObject, nullptr);
}

}  // namespace
