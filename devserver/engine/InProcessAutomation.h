#pragma once
#include <memory>

#include "engine/Engine.h"
#include "platform/Automation.h"

namespace devserver {

// The server's automation object without the process: an engine on a database file in this
// process, for tests that want the server's answers without starting calvoro-devserver. Where the
// process would be gone (a dropped connection, a crash, after quit) every member throws
// platform::AutomationError, and the engine is closed so that an open transaction is rolled back.
class InProcessAutomation : public platform::AutomationObject {
  public:
    // Throws platform::AutomationError 429 when the database cannot be opened.
    InProcessAutomation(const QString& databaseFile, const ServerOptions& options);

    // The engine while the server lives; nullptr once it has ended.
    Engine* engine() { return mEngine.get(); }

    void setFirstSetting(qint32 value) override;
    void setSecondSetting(qint32 value) override;
    qint32 zarnError() override;
    QString returnValue() override;
    QString returnCall() override;
    void quit() override;
    qint32 execute(const QString& library, const QString& callText) override;

  private:
    Engine& live();
    void end(const QString& why);

    std::unique_ptr<Engine> mEngine;
    QString mEndedBecause;
    qint32 mZarnError = 0;
    QString mReturnValue;
    QString mReturnCall;
};

}  // namespace devserver
