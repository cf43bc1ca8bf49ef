#pragma once
// A run of the editor against the stand-in server in this process, on a fresh demo database: the
// message and text services, the enumerations and help start as in a new run.
#include <QStringList>
#include <memory>

#include "core/mod_Enumerate.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Help.h"
#include "engine/ControlLibrary.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "properties/mod_Help_Windows.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/TestDatabase.h"

class ServerRunTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        startRun();
        auto object = std::make_unique<devserver::InProcessAutomation>(
            db.path(), devserver::ServerOptions{.testMode = true});
        engine = object->engine();
        goZarnObject = std::move(object);
    }
    void TearDown() override {
        gZINT_ResetState();
        engine = nullptr;
        startRun();
        PlatformTest::TearDown();
    }
    // What a new run of the editor starts from; the settings stores and the server stay.
    void startRun() {
        gGLOB_ResetMessageCache();
        gZGLOB_ResetTexts();
        gENUM_ResetEnums();
        gHELP_ResetHelp();
        gHELP_ResetHelpWindows();
        gsUserLanguage = QStringLiteral("2");
        giLengthFactor = 1;
        gZGLOB_InitTableLayouts();
        if (engine) control(devserver::control::resetJournal());
    }
    void control(const QString& call) const {
        ASSERT_EQ(engine->execute(devserver::library::kControl, call).zarnError, 0) << call.toStdString();
    }
    // The call texts the server executed since the run started.
    QStringList serverCalls() const {
        const auto read = engine->execute(devserver::library::kControl, devserver::control::readJournal());
        QStringList calls;
        for (const auto& entry :
             devserver::Journal::fromText(read.returnValue).value_or(QList<devserver::JournalEntry>{}))
            if (entry.op == devserver::JournalEntry::Op::Execute) calls << entry.callText;
        return calls;
    }
    QString cached(const QString& code) const {
        const auto v = platform_.machine->value(gZGLOB_TextCacheKey(), code);
        return v ? v->text : QStringLiteral("<none>");
    }

    TestDatabase db;
    devserver::Engine* engine = nullptr;
};
