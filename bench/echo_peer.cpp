// The peer of the echo floor: a process that only echoes. It takes the reply frames of a recorded
// run on standard input first, then answers each request frame it reads with the next of them.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

bool readAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

uint32_t bigEndian(const unsigned char* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// A whole frame: its four length bytes and its body.
bool readFrame(std::vector<char>& frame) {
    unsigned char head[4];
    if (!readAll(STDIN_FILENO, reinterpret_cast<char*>(head), 4)) return false;
    const uint32_t length = bigEndian(head);
    frame.resize(4 + size_t(length));
    std::copy(head, head + 4, frame.begin());
    return readAll(STDIN_FILENO, frame.data() + 4, length);
}

}  // namespace

int main() {
    unsigned char count[4];
    if (!readAll(STDIN_FILENO, reinterpret_cast<char*>(count), 4)) return 1;
    std::vector<std::vector<char>> replies(bigEndian(count));
    for (auto& reply : replies)
        if (!readFrame(reply)) return 1;
    if (!writeAll(STDOUT_FILENO, "r", 1)) return 1;
    std::vector<char> request;
    for (const auto& reply : replies)
        if (!readFrame(request) || !writeAll(STDOUT_FILENO, reply.data(), reply.size())) return 1;
    return 0;
}
