#include "engine/ServerProcess.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/Engine.h"
#include "platform/AutomationWire.h"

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

// Appends what the client sent next; 0 at the end of input, -1 on a read error.
ssize_t readMore(int fd, QByteArray& buffer) {
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) buffer.append(chunk, n);
        return n;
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
    for (;;) {
        std::optional<QJsonObject> request;
        try {
            request = wire::takeFrame(buffer);
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "calvoro-devserver: %s\n", e.what());
            return kExitBadFrame;
        }
        if (!request) {
            const ssize_t n = readMore(inFd, buffer);
            if (n > 0) continue;
            if (!buffer.isEmpty()) std::fprintf(stderr, "calvoro-devserver: input ended inside a frame\n");
            return buffer.isEmpty() ? kExitOk : kExitBadFrame;
        }
        const Engine::Response response = engine.handle(*request);
        if (response.ending == Ending::Crash) crash();
        if (response.ending == Ending::Drop) {
            ::close(outFd);
            return kExitDropped;
        }
        if (!writeAll(outFd, wire::encodeFrame(response.reply))) return kExitBrokenPipe;
        if (response.ending == Ending::Quit) return kExitOk;
    }
}

}  // namespace devserver
