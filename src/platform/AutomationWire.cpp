#include "platform/AutomationWire.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <stdexcept>

namespace wire {

QByteArray encodeFrame(const QJsonObject& message) {
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QByteArray frame;
    frame.reserve(body.size() + 4);
    const quint32 n = static_cast<quint32>(body.size());
    frame.append(static_cast<char>((n >> 24) & 0xff));
    frame.append(static_cast<char>((n >> 16) & 0xff));
    frame.append(static_cast<char>((n >> 8) & 0xff));
    frame.append(static_cast<char>(n & 0xff));
    frame.append(body);
    return frame;
}

std::optional<QJsonObject> takeFrame(QByteArray& buffer) {
    if (buffer.size() < 4) return std::nullopt;
    const auto byte = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(buffer[i])); };
    const quint32 n = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    if (n > static_cast<quint32>(kMaxFrame)) throw std::runtime_error("frame too long");
    if (static_cast<quint32>(buffer.size()) < n + 4) return std::nullopt;
    const QByteArray body = buffer.mid(4, static_cast<qsizetype>(n));
    buffer.remove(0, static_cast<qsizetype>(n) + 4);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) throw std::runtime_error("malformed frame");
    return doc.object();
}

}  // namespace wire
