#pragma once
#include <memory>

#include "platform/Automation.h"

namespace fake {

// A server object with a hand in between: every member goes on to the server as it is, and a test
// overrides the members it watches. The hints of a call sent ahead are not passed on unless a test
// passes them, so that by default the server answers one call at a time.
template <typename Server = platform::AutomationObject>
class ForwardingAutomation : public platform::AutomationObject {
  public:
    explicit ForwardingAutomation(std::unique_ptr<Server> server) : server_(std::move(server)) {}
    void setFirstSetting(qint32 value) override { server_->setFirstSetting(value); }
    void setSecondSetting(qint32 value) override { server_->setSecondSetting(value); }
    qint32 zarnError() override { return server_->zarnError(); }
    QString returnValue() override { return server_->returnValue(); }
    QString returnCall() override { return server_->returnCall(); }
    void quit() override { server_->quit(); }
    qint32 execute(const QString& library, const QString& callText) override {
        return server_->execute(library, callText);
    }

  protected:
    Server& server() { return *server_; }

  private:
    std::unique_ptr<Server> server_;
};

}  // namespace fake
