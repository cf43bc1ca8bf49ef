/*
 * Drives one server process over its standard input and output: a request is written as a frame,
 * then output is collected in a buffer until a whole reply can be taken from it. Calls block, and
 * start must come first.
 */
#include "engine/ServerProcessClient.h"

#include <QCoreApplication>
#include <QDir>
#include <stdexcept>

#include "platform/AutomationWire.h"

namespace devserver {

namespace {

// Only a bound on a hung server; a healthy one answers at once.
constexpr int kWaitMs = 30000;

}  // namespace

ServerProcessClient::~ServerProcessClient() {
    if (mProcess.state() == QProcess::NotRunning) return;
    // End of input makes the server's frame loop return, so it normally exits by itself; the kill
    // is for one that does not within the wait.
    mProcess.closeWriteChannel();
    if (!mProcess.waitForFinished(kWaitMs)) mProcess.kill();
    mProcess.waitForFinished(kWaitMs);
}

QString ServerProcessClient::programPath() {
    const QString binDir = qEnvironmentVariable("CALVORO_BIN_DIR");
    const QString dir = binDir.isEmpty() ? QCoreApplication::applicationDirPath() : binDir;
    return QDir(dir).filePath(QStringLiteral("calvoro-devserver"));
}

bool ServerProcessClient::start(const QStringList& arguments, const QString& program) {
    // Bytes left from an earlier run must not be read as the new server's first reply.
    mBuffer.clear();
    mProcess.start(program, arguments);
    return mProcess.waitForStarted(kWaitMs);
}

std::optional<wire::Reply> ServerProcessClient::takeReply() {
    try {
        return wire::takeReply(mBuffer);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

std::optional<wire::Reply> ServerProcessClient::request(const wire::Request& request) {
    if (mProcess.state() != QProcess::Running) return std::nullopt;
    mProcess.write(wire::encodeRequest(request));
    for (;;) {
        if (auto reply = takeReply()) return reply;
        const bool more = mProcess.state() == QProcess::Running && mProcess.waitForReadyRead(kWaitMs);
        // Read even when the wait failed, so a reply written just before the server ended is still
        // taken.
        const QByteArray bytes = mProcess.readAllStandardOutput();
        if (!more && bytes.isEmpty()) return std::nullopt;
        mBuffer += bytes;
    }
}

std::optional<wire::Reply> ServerProcessClient::execute(const QString& library, const QString& callText) {
    return request(wire::Request::execute(library, callText));
}

bool ServerProcessClient::waitForEnd() {
    // The state is checked first because waitForFinished returns false for a process that has
    // already ended.
    return mProcess.state() == QProcess::NotRunning || mProcess.waitForFinished(kWaitMs);
}

}  // namespace devserver
