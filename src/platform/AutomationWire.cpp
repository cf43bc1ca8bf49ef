/*
 * Turns requests and replies into byte frames and back. A frame is a four-byte big-endian body
 * length, a kind byte and the fields of that kind: numbers as four big-endian bytes, flags as one
 * byte, texts as a length followed by UTF-8. Writer builds a frame and fills in the length last;
 * take waits for a whole frame, has Reader decode it and then removes it from the buffer. Encoder
 * and decoder must list the fields in the same order, as nothing in the frame names them. Bad
 * input throws std::runtime_error and leaves the buffer as it was.
 */
#include "platform/AutomationWire.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace wire {

namespace {

// Size of the length prefix, which the length itself does not count.
constexpr qsizetype kLengthBytes = 4;

[[noreturn]] void malformed(const char* what) {
    throw std::runtime_error(std::string("malformed frame: ") + what);
}

quint32 bigEndian(const char* bytes) {
    // The cast to unsigned char comes first because plain char may be signed, and a byte from 0x80
    // up would otherwise spread ones into the higher bytes. Bytes 0, 0, 1, 2 give 258.
    const auto byte = [bytes](int i) { return quint32(static_cast<unsigned char>(bytes[i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

// Builds one frame: the length is filled in when the body is complete.
class Writer {
  public:
    // The four zero bytes hold the place of the length until finish. The expected size is a hint
    // for the reservation and sets no limit.
    explicit Writer(quint8 kind, qsizetype expected = 0) {
        frame_.reserve(kLengthBytes + 1 + expected);
        frame_.append(kLengthBytes, '\0');
        frame_.append(static_cast<char>(kind));
    }
    Writer& number(qint32 n) {
        // Shifting the unsigned value gives two's complement bytes, so -1 goes out as four 0xFF
        // bytes and Reader::number turns them back into -1.
        const auto u = static_cast<quint32>(n);
        const char bytes[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
        frame_.append(bytes, 4);
        return *this;
    }
    Writer& flag(bool on) {
        frame_.append(on ? '\1' : '\0');
        return *this;
    }
    // Encodes straight into the frame: a call text can be megabytes.
    Writer& text(const QString& s) {
        QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        // This is the worst case, not the real length. The frame is enlarged by it, the text
        // encoded in place, and the frame cut back to the n bytes written; "abc" ends up as the
        // length 3 and three bytes.
        const qsizetype room = utf8.requiredSpace(s.size());
        if (room > kMaxFrame) return longText(s);
        const qsizetype at = frame_.size();
        frame_.resize(at + 4 + room);
        char* const start = frame_.data() + at + 4;
        const qsizetype n = utf8.appendToBuffer(start, s) - start;
        frame_.resize(at + 4 + n);
        const auto u = static_cast<quint32>(n);
        const char length[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
        // The length is known after encoding, so it is written into the gap left before the text.
        std::copy(length, length + 4, frame_.data() + at);
        return *this;
    }
    // A text whose worst case would not fit: its exact length decides.
    Writer& longText(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        // Checked before the size is narrowed to 32 bits.
        if (utf8.size() > kMaxFrame) throw std::runtime_error("text too long for a frame");
        number(static_cast<qint32>(utf8.size()));
        frame_.append(utf8);
        return *this;
    }
    // Hands the buffer over, so the Writer must not be used afterwards. The body includes the kind
    // byte and is therefore at least 1 long, which frameSize relies on when it rejects 0.
    QByteArray finish() {
        const qsizetype body = frame_.size() - kLengthBytes;
        if (body > kMaxFrame) throw std::runtime_error("frame too long");
        const auto n = static_cast<quint32>(body);
        frame_[0] = char(n >> 24);
        frame_[1] = char(n >> 16);
        frame_[2] = char(n >> 8);
        frame_[3] = char(n);
        return std::move(frame_);
    }

  private:
    QByteArray frame_;
};

// Reads the fields of one body; every read is checked against the body's end.
class Reader {
  public:
    // Holds pointers into the caller's buffer, which must stay unchanged while the Reader is in
    // use.
    Reader(const char* begin, qsizetype size) : at_(begin), end_(begin + size) {}
    quint8 byte() {
        need(1, "a field is cut off");
        return static_cast<quint8>(*at_++);
    }
    qint32 number() {
        need(4, "a number is cut off");
        const quint32 u = bigEndian(at_);
        at_ += 4;
        return static_cast<qint32>(u);
    }
    bool flag() {
        const quint8 b = byte();
        if (b > 1) malformed("a flag is neither 0 nor 1");
        return b == 1;
    }
    QString text() {
        const qint32 n = number();
        if (n < 0) malformed("a text has a negative length");
        need(n, "a text is longer than its frame");
        // ConvertInitialBom keeps a leading U+FEFF as a character; by default the decoder would
        // drop it and the text would come back shorter than it was sent.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString s = utf8(QByteArrayView(at_, n));
        if (utf8.hasError()) malformed("a text is not UTF-8");
        at_ += n;
        return s;
    }
    void end() const {
        if (at_ != end_) malformed("bytes follow the last field");
    }

  private:
    void need(qsizetype n, const char* what) const {
        // Compares the bytes left instead of advancing at_ first, so no pointer beyond the buffer
        // is formed.
        if (end_ - at_ < n) malformed(what);
    }
    const char* at_;
    const char* end_;
};

// The whole size of the front frame, prefix included: a length of 5 gives 9. Returns 0 while the
// prefix is incomplete. The limit is tested on the prefix alone, so an oversized frame is refused
// before its body is collected.
qsizetype frameSize(const QByteArray& buffer) {
    if (buffer.size() < kLengthBytes) return 0;
    const quint32 n = bigEndian(buffer.constData());
    if (n > static_cast<quint32>(kMaxFrame)) throw std::runtime_error("frame too long");
    if (n == 0) malformed("the frame is empty");
    return kLengthBytes + static_cast<qsizetype>(n);
}

// Decodes the frame at the front of buffer with decode, then takes it off the buffer.
template <class Message, class Decode>
std::optional<Message> take(QByteArray& buffer, Decode decode) {
    const qsizetype size = frameSize(buffer);
    if (size == 0 || buffer.size() < size) return std::nullopt;
    Reader reader(buffer.constData() + kLengthBytes, size - kLengthBytes);
    // The message is decoded and checked for leftover bytes before the buffer is touched, so an
    // exception removes nothing.
    Message message = decode(reader);
    reader.end();
    // What follows moves to the front of the buffer, which keeps its room: a buffer whose front had
    // been taken off would count that room as its own at the end, where it is not, and a reader that
    // fills the buffer up to its room would then grow it at every read.
    const qsizetype rest = buffer.size() - size;
    if (rest == 0) {
        buffer.clear();
    } else {
        // The two ranges can overlap, which memmove allows and memcpy does not.
        std::memmove(buffer.data(), buffer.constData() + size, size_t(rest));
        buffer.resize(rest);
    }
    return message;
}

Request decodeRequest(Reader& in) {
    Request request;
    request.op = in.byte();
    switch (request.op) {
        case Request::Execute:
            request.library = in.text();
            request.call = in.text();
            break;
        case Request::Set:
            request.setting = in.number();
            request.value = in.number();
            break;
        // Other operations carry no fields; bytes after the operation byte make reader.end()
        // throw.
        default:
            break;
    }
    return request;
}

Reply decodeReply(Reader& in) {
    Reply reply;
    reply.kind = in.byte();
    switch (reply.kind) {
        case Reply::Accepted:
            break;
        case Reply::Refused:
            reply.error = in.number();
            reply.description = in.text();
            break;
        case Reply::Executed:
            reply.result = in.number();
            reply.zarnError = in.number();
            reply.returnValue = in.text();
            // The flag keeps a missing returnCall apart from an empty one.
            if (in.flag()) reply.returnCall = in.text();
            break;
        default:
            malformed("a reply of an unknown kind");
    }
    return reply;
}

}  // namespace

QByteArray encodeRequest(const Request& request) {
    switch (request.op) {
        case Request::Execute:
            // The 8 covers the two text lengths. Text sizes are counted in UTF-16 units, so other
            // than ASCII text may need more room than reserved.
            return Writer(request.op, 8 + request.library.size() + request.call.size())
                .text(request.library)
                .text(request.call)
                .finish();
        case Request::Set:
            return Writer(request.op).number(request.setting).number(request.value).finish();
        default:
            return Writer(request.op).finish();
    }
}

QByteArray encodeReply(const Reply& reply) {
    switch (reply.kind) {
        case Reply::Refused:
            return Writer(reply.kind).number(reply.error).text(reply.description).finish();
        case Reply::Executed: {
            const qsizetype expected =
                13 + reply.returnValue.size() + (reply.returnCall ? 4 + reply.returnCall->size() : 0);
            Writer out(reply.kind, expected);
            out.number(reply.result)
                .number(reply.zarnError)
                .text(reply.returnValue)
                .flag(reply.returnCall.has_value());
            if (reply.returnCall) out.text(*reply.returnCall);
            return out.finish();
        }
        default:
            return Writer(reply.kind).finish();
    }
}

// Takes one request at most; the buffer may hold more, so a caller repeats this until it gets
// nullopt.
std::optional<Request> takeRequest(QByteArray& buffer) {
    return take<Request>(buffer, decodeRequest);
}

std::optional<Reply> takeReply(QByteArray& buffer) {
    return take<Reply>(buffer, decodeReply);
}

// The result may be larger than the buffer while the body is still arriving, and a bad length
// throws here as it does when taking the frame.
qsizetype pendingFrameSize(const QByteArray& buffer) {
    return frameSize(buffer);
}

}  // namespace wire
