#pragma once
// Hands out the stand-in server in this process for the two built-in classes, as the class table
// would, so that the main window's whole start-up runs against a test database.
#include <QStringList>

#include "editor/frm_Calvoro.h"
#include "engine/InProcessAutomation.h"
#include "platform/Automation.h"

class InProcessFactory : public platform::AutomationFactory {
  public:
    // headless: the server's sessions answer from the script the test pushes, never from a window.
    explicit InProcessFactory(QString databaseFile, bool headless = false)
        : file_(std::move(databaseFile)), headless_(headless) {}
    std::unique_ptr<platform::AutomationObject> create(const QString& className) override {
        created << className;
        if (className != "Zarn.Application" && className != "Zarn.Application.runner")
            throw platform::AutomationError{platform::kErrorCannotCreateObject, "Calvoro",
                                            "Class not registered"};
        auto server = std::make_unique<devserver::InProcessAutomation>(
            file_, devserver::ServerOptions{.testMode = true, .headless = headless_});
        // The server writes its pictures into the tmp folder of the editor's base folder, as the
        // demo's server beside its editor does: the test program's own, never the demo's.
        server->engine()->state().pictureDir = gCVR_ProgramBaseDir() + QStringLiteral("/tmp");
        last = server.get();
        return server;
    }
    QStringList created;
    // The server last handed out.
    devserver::InProcessAutomation* last = nullptr;

  private:
    QString file_;
    bool headless_;
};
