#pragma once
// Small helpers for tests of the automation layer: environment variables set for one scope, the
// AutomationError a member throws, and whether a server process is gone.
#include <signal.h>

#include <QByteArray>
#include <cerrno>

#include "platform/Automation.h"

namespace platformtest {

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// The error that member throws, or one numbered 0 when it throws none.
template <typename F>
platform::AutomationError errorOf(F&& member) {
    try {
        member();
    } catch (const platform::AutomationError& e) {
        return e;
    }
    return {};
}

// True once the process has ended and been reaped.
inline bool processGone(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace platformtest
