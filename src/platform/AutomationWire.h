#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <optional>

// The transport between the editor's automation layer and the stand-in server: frames on the
// child's stdin/stdout, each a 4-byte big-endian length and that many bytes of UTF-8 JSON
// holding one object.
//
// Requests (editor -> server) and their replies:
//   {"op":"execute","library":L,"call":C}  ->
//   {"ok":true,"result":n,"zarnError":e,"returnValue":v,"returnCall":r}
//   {"op":"set","setting":1|2,"value":n}    -> {"ok":true}
//   {"op":"quit"}                           -> {"ok":true}, then the server ends
// A request the server cannot carry out answers {"ok":false,"error":n,"description":d}; the
// editor treats that, a malformed frame, a broken pipe and a dead server as automation errors.
namespace wire {

constexpr qint32 kMaxFrame = 64 * 1024 * 1024;

QByteArray encodeFrame(const QJsonObject& message);

// Takes one whole frame off the front of buffer. nullopt while the frame is incomplete;
// throws std::runtime_error for a frame that is too long or not a JSON object.
std::optional<QJsonObject> takeFrame(QByteArray& buffer);

}  // namespace wire
