// Sits between the editor and the server program it starts, on their pipes, and writes down each
// round trip: the bytes the editor sent, the bytes the server answered and when the request began
// (the monotonic clock, in nanoseconds). Nothing of the frames is read: a round trip ends when the
// editor speaks again after an answer, so the echo floor follows whatever the frames look like.
// Usage: calvoro-bench-relay OUT PROGRAM [ARG...]; OUT is written whole when the editor closes its
// side (or the server ends), one round trip a line: "request_bytes reply_bytes start_ns".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct RoundTrip {
    long long start = 0;
    unsigned long long request = 0;
    unsigned long long reply = 0;
};

long long nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// Beside the file, then renamed over it: a reader never sees half of it.
void writeOut(const std::string& path, const std::vector<RoundTrip>& trips) {
    const std::string part = path + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string text;
    char line[96];
    for (const RoundTrip& t : trips) {
        const int n = std::snprintf(line, sizeof line, "%llu %llu %lld\n", t.request, t.reply, t.start);
        text.append(line, size_t(n));
    }
    const bool written = writeAll(fd, text.data(), ssize_t(text.size()));
    if (::close(fd) == 0 && written) ::rename(part.c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: calvoro-bench-relay OUT PROGRAM [ARG...]\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    int toServer[2];
    int fromServer[2];
    if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0) return 1;
    const pid_t server = ::fork();
    if (server < 0) return 1;
    if (server == 0) {
        ::dup2(toServer[0], STDIN_FILENO);
        ::dup2(fromServer[1], STDOUT_FILENO);
        for (int fd : {toServer[0], toServer[1], fromServer[0], fromServer[1]}) ::close(fd);
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    ::close(toServer[0]);
    ::close(fromServer[1]);
    const std::string out = argv[1];
    std::vector<RoundTrip> trips;
    bool written = false;
    bool answered = true;  // the editor's next bytes begin a round trip
    std::vector<char> buffer(1 << 16);
    int serverInput = toServer[1];
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {fromServer[0], POLLIN, 0}};
    while (fds[1].fd >= 0) {
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[0].fd >= 0 && fds[0].revents) {
            const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The editor is done: every round trip is known now, whatever the server still does.
                fds[0].fd = -1;
                writeOut(out, trips);
                written = true;
                if (serverInput >= 0) ::close(serverInput);
                serverInput = -1;
            } else {
                if (answered) trips.push_back({nowNs()});
                answered = false;
                trips.back().request += size_t(n);
                if (serverInput >= 0 && !writeAll(serverInput, buffer.data(), n)) {
                    ::close(serverInput);
                    serverInput = -1;
                }
            }
        }
        if (fds[1].revents) {
            const ssize_t n = ::read(fromServer[0], buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fds[1].fd = -1;
            } else {
                if (!trips.empty()) trips.back().reply += size_t(n);
                answered = true;
                if (!writeAll(STDOUT_FILENO, buffer.data(), n)) break;
            }
        }
    }
    if (!written) writeOut(out, trips);
    if (serverInput >= 0) ::close(serverInput);
    int status = 0;
    ::waitpid(server, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
