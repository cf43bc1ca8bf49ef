/*
 * Checks the automation messages in both directions: encoders are compared with bytes put together
 * by hand, and decoders are fed whole, split, joined and broken input. The helpers build the
 * expected bytes without calling the wire code. The take functions work on the caller's buffer and
 * have three outcomes: a message, with its frame removed from the front; no value while more bytes
 * are needed; or std::runtime_error for a frame that cannot be decoded.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <stdexcept>

#include "platform/AutomationWire.h"

namespace {

// Each cast keeps the low eight bits, so 5 becomes 00 00 00 05. Negative numbers are passed as
// their two's complement pattern: 0xfffffffe stands for -2.
QByteArray bigEndian(quint32 n) {
    const char bytes[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(bytes, 4);
}

// A frame around a body written byte by byte.
QByteArray frame(const QByteArray& body) {
    // The prefix does not count its own four bytes: frame("\3") is 00 00 00 01 03.
    return bigEndian(quint32(body.size())) + body;
}

// The prefix counts UTF-8 bytes, not characters, and no terminator follows.
QByteArray text(const QByteArray& utf8) {
    return bigEndian(quint32(utf8.size())) + utf8;
}

}  // namespace

TEST(AutomationWire, FramesRoundTripAcrossSplitReads) {
    // The text mixes characters of two, three and four UTF-8 bytes with a U+FEFF, which a decoder
    // could drop as a byte order mark.
    const wire::Request call =
        wire::Request::execute("oqxdllextint", QString::fromUtf8("x(\"é 非 😀\",\"\uFEFF\")"));
    const QByteArray first = wire::encodeRequest(call);
    // Three bytes do not complete the length prefix; the eight reached next do, but leave the body
    // short. Neither attempt may consume anything, or the remainder appended later would no longer
    // complete the frame.
    QByteArray buffer = first.left(3);
    EXPECT_FALSE(wire::takeRequest(buffer).has_value());
    buffer += first.mid(3, 5);
    EXPECT_FALSE(wire::takeRequest(buffer).has_value());
    buffer += first.mid(8) + wire::encodeRequest(wire::Request::set(2, -7)) +
              wire::encodeRequest(wire::Request::quit());
    EXPECT_EQ(wire::takeRequest(buffer), call);
    EXPECT_EQ(wire::takeRequest(buffer), wire::Request::set(2, -7));
    EXPECT_EQ(wire::takeRequest(buffer), wire::Request::quit());
    EXPECT_TRUE(buffer.isEmpty());

    // An absent last text and a present but empty one must stay distinct. The 70000 two-byte
    // characters fill 140000 bytes, so a length counted in characters would fail here.
    const QList<wire::Reply> replies = {
        wire::Reply::accepted(),
        wire::Reply::refused(438, "unknown operation 9"),
        wire::Reply::executed(0, 3218, "", std::nullopt),
        wire::Reply::executed(-1, 0, "0", QString()),
        wire::Reply::executed(2147483647, -2147483647 - 1, QString(70000, u'ü'), QString(300000, u'x')),
    };
    for (const wire::Reply& reply : replies) buffer += wire::encodeReply(reply);
    for (const wire::Reply& reply : replies) EXPECT_EQ(wire::takeReply(buffer), reply);
    EXPECT_TRUE(buffer.isEmpty());
}

// A reader fills its buffer up to the room the buffer says it has: once a frame is taken off the
// front, what is left must start the buffer again, or the room at its end is less than it says and
// every read makes the buffer grow.
TEST(AutomationWire, AFrameTakenOffTheFrontLeavesTheRestAtTheStartOfItsRoom) {
    const QByteArray second =
        wire::encodeReply(wire::Reply::executed(1, 0, QString(4000, u'b'), std::nullopt));
    QByteArray buffer;
    buffer.reserve(1 << 16);
    buffer += wire::encodeReply(wire::Reply::executed(1, 0, QString(8000, u'a'), std::nullopt));
    buffer += second.left(100);
    ASSERT_TRUE(wire::takeReply(buffer).has_value());
    EXPECT_EQ(buffer, second.left(100));
    const char* const start = buffer.constData();
    const qsizetype room = buffer.capacity();
    // Growing to exactly the reported capacity must happen in place; a moved start or a new
    // capacity means the buffer was reallocated.
    buffer.resize(room);
    EXPECT_EQ(buffer.constData(), start);
    EXPECT_EQ(buffer.capacity(), room);
}

// The layout is the contract with the server: pinned byte for byte.
TEST(AutomationWire, TheBytesOfEachKind) {
    EXPECT_EQ(wire::encodeRequest(wire::Request::execute("ab", "f()")),
              frame(QByteArray("\1", 1) + text("ab") + text("f()")));
    EXPECT_EQ(wire::encodeRequest(wire::Request::set(1, -2)),
              frame(QByteArray("\2", 1) + bigEndian(1) + bigEndian(0xfffffffe)));
    EXPECT_EQ(wire::encodeRequest(wire::Request::quit()), frame("\3"));
    EXPECT_EQ(wire::encodeReply(wire::Reply::accepted()), frame("\1"));
    EXPECT_EQ(wire::encodeReply(wire::Reply::refused(5, "no")),
              frame(QByteArray("\2", 1) + bigEndian(5) + text("no")));
    // The last byte is a flag: 0 ends the reply, 1 announces one more text. A zero byte needs its
    // explicit length, since the literal alone would give an empty array.
    EXPECT_EQ(wire::encodeReply(wire::Reply::executed(1, 2, "v", std::nullopt)),
              frame(QByteArray("\3", 1) + bigEndian(1) + bigEndian(2) + text("v") + QByteArray("\0", 1)));
    EXPECT_EQ(wire::encodeReply(wire::Reply::executed(1, 2, "v", "g(1)")),
              frame(QByteArray("\3", 1) + bigEndian(1) + bigEndian(2) + text("v") + QByteArray("\1", 1) +
                    text("g(1)")));
}

TEST(AutomationWire, RejectsMalformedAndOversizedFrames) {
    const QByteArray executed = QByteArray("\3", 1) + bigEndian(0) + bigEndian(0) + text("v");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool asRequest;
    };
    // The first two cases hold nothing but a length, which must be refused without waiting for a
    // body. The others are complete frames with a faulty body: "a text cut off" announces 5 bytes
    // and holds 3. Returning no value would be wrong for them, as no later byte could mend them.
    const QList<Case> cases = {
        {"longer than any frame", bigEndian(0x7fffffff), true},
        {"just over the largest frame", bigEndian(quint32(wire::kMaxFrame) + 1), false},
        {"empty", frame({}), true},
        {"a number cut off", frame(QByteArray("\2", 1) + bigEndian(1) + QByteArray("\0\0", 2)), true},
        {"a text cut off", frame(QByteArray("\1", 1) + text("lib") + bigEndian(5) + "abc"), true},
        {"a text longer than its frame", frame(QByteArray("\1", 1) + text("l") + bigEndian(0x7ffffff0)),
         true},
        {"a negative text length", frame(QByteArray("\1", 1) + bigEndian(0xffffffff)), true},
        {"an execute without its call", frame(QByteArray("\1", 1) + text("oqxdllextint")), true},
        {"bytes after the last field", frame(QByteArray("\3x", 2)), true},
        {"an unknown operation with fields", frame(QByteArray("\x09", 1) + bigEndian(1)), true},
        {"invalid UTF-8", frame(QByteArray("\1", 1) + text("l") + text("\xff\xfe")), true},
        {"an overlong form", frame(QByteArray("\1", 1) + text("l") + text("\xc0\xaf")), true},
        {"a surrogate in UTF-8", frame(QByteArray("\1", 1) + text("l") + text("\xed\xa0\x80")), true},
        {"a cut-off sequence", frame(QByteArray("\1", 1) + text("l") + text("\xe9\x9d")), true},
        {"a reply of no known kind", frame(QByteArray("\x07", 1)), false},
        {"a flag of 2", frame(executed + QByteArray("\2", 1)), false},
        {"a changed call without its text", frame(executed + QByteArray("\1", 1)), false},
        {"an executed reply without its flag", frame(executed), false},
        {"a refusal without its description", frame(QByteArray("\2", 1) + bigEndian(5)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer = c.bytes;
        if (c.asRequest)
            EXPECT_THROW(wire::takeRequest(buffer), std::runtime_error);
        else
            EXPECT_THROW(wire::takeReply(buffer), std::runtime_error);
    }
    // An operation the server does not know is a frame of its own, for the server to refuse.
    QByteArray unknown = frame("\x09");
    // A bare operation byte decodes, while the table's frame with a number behind the same
    // operation throws.
    EXPECT_EQ(wire::takeRequest(unknown)->op, 9);
}
