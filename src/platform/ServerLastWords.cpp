/*
 * Both directions of the server's ending line share one wording: what serverEndingLine formats,
 * endingLinePattern must match, so a change to either text needs the same change in the other.
 */
#include "platform/ServerLastWords.h"

#include <QList>
#include <QRegularExpression>

namespace platform {

namespace {

const QRegularExpression& endingLinePattern() {
    // The first group is greedy, so a reason that itself holds "(ends with status 2)" stays whole
    // and the status comes from the last bracket.
    static const QRegularExpression pattern(
        QStringLiteral("^calvoro-devserver: (.*) \\(ends with status (-?\\d+)\\)$"));
    return pattern;
}

}  // namespace

QByteArray serverEndingLine(const QString& reason, int status) {
    QString oneLine = reason.trimmed();
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("calvoro-devserver: %1 (ends with status %2)\n")
        .arg(oneLine, QString::number(status))
        .toUtf8();
}

std::optional<QString> serverEndingReason(const QByteArray& errors, int status) {
    const QList<QByteArray> lines = errors.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QRegularExpressionMatch ending = endingLinePattern().match(QString::fromUtf8(*line).trimmed());
        if (!ending.hasMatch()) continue;
        // An older ending line with the right status is not looked for.
        if (ending.captured(2) != QString::number(status)) return std::nullopt;
        return ending.captured(1);
    }
    return std::nullopt;
}

}  // namespace platform
