#pragma once
// Hands out the stand-in server in this process for the two built-in classes, as the class table
// would, so that the main window's whole start-up runs against a test database.
#include <QStringList>

#include "engine/InProcessAutomation.h"
#include "platform/Automation.h"

class InProcessFactory : public platform::AutomationFactory {
  public:
    explicit InProcessFactory(QString databaseFile) : file_(std::move(databaseFile)) {}
    std::unique_ptr<platform::AutomationObject> create(const QString& className) override {
        created << className;
        if (className != "Zarn.Application" && className != "Zarn.Application.runner")
            throw platform::AutomationError{platform::kErrorCannotCreateObject, "Calvoro",
                                            "Class not registered"};
        auto object = std::make_unique<devserver::InProcessAutomation>(
            file_, devserver::ServerOptions{.testMode = true});
        engine = object->engine();
        return object;
    }
    QStringList created;
    devserver::Engine* engine = nullptr;  // of the last object created, for its journal and faults

  private:
    QString file_;
};
