#pragma once
// The demo server in process, behind an automation object that keeps every call text it forwards,
// for the tests of the batched look-ups, the existence checks and the form header.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "support/TestDatabase.h"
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

namespace lookupstest {

class CallRecorder : public platform::AutomationObject {
  public:
    CallRecorder(std::unique_ptr<devserver::InProcessAutomation> server, QStringList& calls)
        : calls(calls), server_(std::move(server)) {}
    void setFirstSetting(qint32 v) override { server_->setFirstSetting(v); }
    void setSecondSetting(qint32 v) override { server_->setSecondSetting(v); }
    qint32 zarnError() override { return server_->zarnError(); }
    QString returnValue() override { return server_->returnValue(); }
    QString returnCall() override { return server_->returnCall(); }
    void quit() override { server_->quit(); }
    qint32 execute(const QString& library, const QString& callText) override {
        if (library != devserver::library::kControl) calls << callText;
        return server_->execute(library, callText);
    }
    void control(const QString& callText) { server_->execute(devserver::library::kControl, callText); }
    QStringList& calls;  // kept by the test: they outlive a quit that releases the object

  private:
    std::unique_ptr<devserver::InProcessAutomation> server_;
};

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
        auto recorder = std::make_unique<CallRecorder>(
            std::make_unique<devserver::InProcessAutomation>(
                db.path(), devserver::ServerOptions{.testMode = true, .headless = true}),
            calls);
        server = recorder.get();
        goZarnObject = std::move(recorder);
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
        server->control(devserver::control::addFault(function, 1, devserver::FaultKind::Error, "8"));
    }
    // The calls of one function, in order.
    QStringList callsOf(const QString& function) const {
        return calls.filter(QRegularExpression("^" + QRegularExpression::escape(function) + "\\("));
    }
    void addDomains(const QStringList& names) {
        for (const QString& name : names) gCALV_lFindOrAddDomain(name);
    }
    TestDatabase db;
    QStringList calls;
    CallRecorder* server = nullptr;
    QStringList shown;
};

}  // namespace lookupstest
