// The automation transport's decoders on arbitrary bytes, read as a stream of requests and as a
// stream of replies: they must never crash or read past what they were given, and every frame they
// accept must be the very bytes its message encodes to, so that no two frames mean the same.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "platform/AutomationWire.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

template <class Take, class Encode>
void readStream(const QByteArray& bytes, Take take, Encode encode) {
    QByteArray buffer = bytes;
    try {
        while (true) {
            const qsizetype before = buffer.size();
            const auto message = take(buffer);
            if (!message) return;
            const QByteArray frame = bytes.mid(bytes.size() - before, before - buffer.size());
            require(encode(*message) == frame);
        }
    } catch (const std::runtime_error&) {
        // a malformed or overlong frame is refused whole
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    readStream(bytes, wire::takeRequest, wire::encodeRequest);
    readStream(bytes, wire::takeReply, wire::encodeReply);
    return 0;
}
