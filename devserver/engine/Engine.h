#pragma once
#include <QJsonObject>

namespace devserver {

// Answers the requests of the automation transport (see platform/AutomationWire.h).
class Engine {
public:
    virtual ~Engine() = default;
    virtual QJsonObject handle(const QJsonObject& request) = 0;
};

}  // namespace devserver
