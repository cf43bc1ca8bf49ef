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
        return std::make_unique<devserver::InProcessAutomation>(file_,
                                                                devserver::ServerOptions{.testMode = true});
    }
    QStringList created;

  private:
    QString file_;
};
