#pragma once
#include <QProcess>
#include <QStringList>
#include <optional>

#include "platform/AutomationWire.h"

namespace devserver {

// A plain client of the calvoro-devserver process for tests and benchmarks: starts it, sends one
// request frame at a time and waits for the reply. Not the editor's automation layer.
class ServerProcessClient {
  public:
    ServerProcessClient() = default;
    ~ServerProcessClient();
    ServerProcessClient(const ServerProcessClient&) = delete;
    ServerProcessClient& operator=(const ServerProcessClient&) = delete;

    // calvoro-devserver in $CALVORO_BIN_DIR when set, else beside the running program.
    static QString programPath();

    // Starts programPath(), or another copy of the server's executable.
    bool start(const QStringList& arguments, const QString& program = programPath());
    // The reply as it came (an unchanged returned call stays none), or nullopt when the server
    // ended, closed its output without one or sent a malformed frame.
    std::optional<wire::Reply> request(const wire::Request& request);
    std::optional<wire::Reply> execute(const QString& library, const QString& callText);
    // Waits until the process has ended; false when it is still running after the wait.
    bool waitForEnd();

    QProcess& process() { return mProcess; }

  private:
    std::optional<wire::Reply> takeReply();
    QProcess mProcess;
    QByteArray mBuffer;
};

}  // namespace devserver
