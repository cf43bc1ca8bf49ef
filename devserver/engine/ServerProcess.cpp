#include "engine/ServerProcess.h"

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/Engine.h"
#include "platform/AutomationWire.h"
#include "platform/HugePages.h"
#include "platform/PipeWait.h"
#include "platform/ServerLastWords.h"

namespace devserver {

namespace {

constexpr qsizetype kReadChunk = 64 * 1024;

[[noreturn]] void crash() {
    // An injected crash is expected: leave no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::abort();
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Appends what the client sent next, read straight into the buffer (as much as the room made for the
// frame under way, a chunk at least); 0 at the end of input, -1 on a read error.
ssize_t readMore(int fd, QByteArray& buffer) {
    const qsizetype had = buffer.size();
    const qsizetype want = std::max(kReadChunk, buffer.capacity() - had);
    buffer.resize(had + want);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + had, static_cast<size_t>(want));
        if (n < 0 && errno == EINTR) continue;
        buffer.resize(had + std::max<qsizetype>(n, 0));
        return n;
    }
}

// Looks for the client's next frame for a short while before the read sleeps until it comes.
void awaitInput(int fd) {
    for (platform::QuickLooks looks; looks.again();) {
        pollfd input{fd, POLLIN, 0};
        if (::poll(&input, 1, 0) != 0) return;
    }
}

}  // namespace

int reserveStandardOutputForFrames() {
    const int frames = ::dup(STDOUT_FILENO);
    if (frames < 0) return STDOUT_FILENO;
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return frames;
}

int serveFrames(Engine& engine, int inFd, int outFd) {
    QByteArray buffer;
    bool heapStepReleased = false;
    for (;;) {
        std::optional<wire::Request> request;
        try {
            request = wire::takeRequest(buffer);
            // A large frame is read into room made for it at once.
            if (!request) buffer.reserve(wire::pendingFrameSize(buffer));
        } catch (const std::runtime_error& e) {
            std::fputs(
                platform::serverEndingLine(QString::fromLocal8Bit(e.what()), kExitBadFrame).constData(),
                stderr);
            return kExitBadFrame;
        }
        if (!request) {
            awaitInput(inFd);
            const ssize_t n = readMore(inFd, buffer);
            if (n > 0) continue;
            if (!buffer.isEmpty())
                std::fputs(
                    platform::serverEndingLine(QStringLiteral("input ended inside a frame"), kExitBadFrame)
                        .constData(),
                    stderr);
            return buffer.isEmpty() ? kExitOk : kExitBadFrame;
        }
        const Engine::Response response = engine.handle(*request);
        if (response.ending == Ending::Crash) crash();
        if (response.ending == Ending::Drop) {
            ::close(outFd);
            return kExitDropped;
        }
        // A frame of one byte, a reply kind that no client knows.
        static const QByteArray kGarbled("\0\0\0\1\x7f", 5);
        const QByteArray reply =
            response.ending == Ending::Garble ? kGarbled : wire::encodeReply(response.reply);
        if (!writeAll(outFd, reply)) return kExitBrokenPipe;
        // The heap's step was held for the bulk of a large load; once that is done, the server holds
        // only what it uses.
        if (!heapStepReleased) heapStepReleased = platform::releaseHeapStepAfterBulkWork();
        if (response.ending == Ending::Quit) return kExitOk;
    }
}

}  // namespace devserver
