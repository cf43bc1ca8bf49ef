#include "core/mod_Global_Log.h"

#include <QFile>
#include <QLocale>
#include <QTime>

#include "core/mod_Global_State.h"
#include "platform/Services.h"

namespace {

qint64 gPreviousTick = 0;

QString logPath(const QString& name) {
    return gsBaseDir + QStringLiteral("/log/") + name;
}

// Copy replacing the target; a missing source leaves the target as it was.
void copyOver(const QString& from, const QString& to) {
    if (!QFile::exists(logPath(from))) return;
    QFile::remove(logPath(to));
    QFile::copy(logPath(from), logPath(to));
}

QString intervalText(qint64 ms) {
    // "###0.000": at least one integer digit, three decimals, the user's decimal separator, no grouping.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(ms) / 1000.0, 'f', 3);
}

}  // namespace

bool gGLOB_WriteLog(const QString& text) {
    if (!gbLogging) return true;
    const qint64 now = platform::tickCount();
    if (gPreviousTick == 0) gPreviousTick = now;
    const bool firstOfRun = gbNewLog;
    QFile file(logPath(QStringLiteral("OmbrelEd.txt")));
    if (firstOfRun) {
        copyOver(QStringLiteral("Ombrel2.txt"), QStringLiteral("Ombrel3.txt"));
        copyOver(QStringLiteral("Ombrel1.txt"), QStringLiteral("Ombrel2.txt"));
        copyOver(QStringLiteral("OmbrelEd.txt"), QStringLiteral("Ombrel1.txt"));
    }
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (firstOfRun ? QIODevice::Truncate : QIODevice::Append);
    const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" (") +
                         intervalText(now - gPreviousTick) + QStringLiteral(") - ") + text +
                         QStringLiteral("\r\n");
    gPreviousTick = now;
    if (!file.open(mode)) return firstOfRun;
    const QByteArray bytes = line.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return firstOfRun || (written && file.error() == QFileDevice::NoError);
}

void gGLOB_ResetLog() {
    gPreviousTick = 0;
}
