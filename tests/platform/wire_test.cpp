#include <gtest/gtest.h>

#include <QJsonObject>
#include <stdexcept>

#include "platform/AutomationWire.h"

TEST(AutomationWire, FrameRoundTripAcrossSplitReads) {
    QJsonObject msg{{"op", "execute"}, {"library", "oqxdllextint"}, {"call", QString::fromUtf8("x(\"é\")")}};
    const QByteArray frame = wire::encodeFrame(msg);
    QByteArray buffer = frame.left(3);
    EXPECT_FALSE(wire::takeFrame(buffer).has_value());
    buffer += frame.mid(3, 5);
    EXPECT_FALSE(wire::takeFrame(buffer).has_value());
    buffer += frame.mid(8) + wire::encodeFrame(QJsonObject{{"op", "quit"}});
    auto first = wire::takeFrame(buffer);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, msg);
    auto second = wire::takeFrame(buffer);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->value("op").toString(), "quit");
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(AutomationWire, RejectsMalformedAndOversizedFrames) {
    QByteArray notJson = QByteArray("\0\0\0\3abc", 7);
    EXPECT_THROW(wire::takeFrame(notJson), std::runtime_error);
    QByteArray tooLong = QByteArray("\x7f\xff\xff\xff", 4);
    EXPECT_THROW(wire::takeFrame(tooLong), std::runtime_error);
    QByteArray array = QByteArray("\0\0\0\2[]", 6);
    EXPECT_THROW(wire::takeFrame(array), std::runtime_error);
}
