#pragma once
// The demo server in process, behind a recording automation object that keeps every call text,
// for the tests of the batched look-ups, the existence checks and the form header.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "engine/ControlLibrary.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/RecordingAutomation.h"
#include "support/TestDatabase.h"

namespace lookupstest {

class LookupsTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        giLengthFactor = 1;
        gsPackage = "tc";
        gsFormKeyLanguage = "2";
        gsUserLanguage = "2";
        gZGLOB_InitTableLayouts();
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString&, const QString&) {
                shown << QString("%1/%2 %3").arg(kind).arg(code).arg(a1);
                return 1;
            });
        auto demo = std::make_unique<devserver::InProcessAutomation>(
            db.path(), devserver::ServerOptions{.testMode = true, .headless = true});
        server = demo.get();
        goZarnObject = std::make_unique<fake::RecordingAutomation>(recorded, std::move(demo));
    }
    void TearDown() override {
        gGLOB_SetMessageHandler({});
        gZINT_ResetState();
        gCALV_ResetLookupState();
        gZGLOB_ResetFormHeader();
        gPTR_ResetState();
        gENUM_ResetEnums();
        gGLOB_ResetCoreState();
        gGLOB_ResetRunState();
        PlatformTest::TearDown();
    }
    // A fault on the next call of function: the server answers it with error 8.
    void failNext(const QString& function) {
        control(devserver::control::addFault(function, 1, devserver::FaultKind::Error, "8"));
    }
    // Told to the server directly: the test's own calls stay out of the record.
    void control(const QString& callText) { server->execute(devserver::library::kControl, callText); }
    // The calls of one function, in order.
    QStringList callsOf(const QString& function) const {
        return calls.filter(QRegularExpression("^" + QRegularExpression::escape(function) + "\\("));
    }
    void addDomains(const QStringList& names) {
        for (const QString& name : names) gCALV_lFindOrAddDomain(name);
    }
    TestDatabase db;
    fake::AutomationScript recorded;  // outlives a quit that releases the object
    QStringList& calls = recorded.calls;
    devserver::InProcessAutomation* server = nullptr;
    QStringList shown;
};

}  // namespace lookupstest
