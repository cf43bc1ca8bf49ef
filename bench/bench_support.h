#pragma once
// What the benchmark programs share: dialogs that answer every box with OK and show nothing.
#include "platform/Dialogs.h"

class SilentDialogs : public platform::Dialogs {
  public:
    int messageBox(const QString&, int, const QString&) override { return platform::Ok; }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    void setStatusText(int, const QString&) override {}
    void setMousePointer(int pointer) override { pointer_ = pointer; }
    int mousePointer() const override { return pointer_; }

  private:
    int pointer_ = 0;
};
