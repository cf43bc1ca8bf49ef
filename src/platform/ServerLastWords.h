#pragma once
// How the stand-in server says why it ended, in words the editor can quote. Its standard error also
// carries its notices (no display, an upgraded database), what failed under a call and its usage text;
// none of them is why it ended. Only the line that the server writes as it ends with a status other
// than 0 names the cause and that status, so that the box of a lost server quotes the server's reason
// or nothing, never the last thing it happened to write.
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// "calvoro-devserver: <reason> (ends with status <status>)", one line: the line breaks of a reason of
// several lines become blanks.
QByteArray serverEndingLine(const QString& reason, int status);

// The reason of the last ending line in errors, what the server wrote on its standard error, when that
// line names status, the status with which the server ended; nothing otherwise.
std::optional<QString> serverEndingReason(const QByteArray& errors, int status);

}  // namespace platform
