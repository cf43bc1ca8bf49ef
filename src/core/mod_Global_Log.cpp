#include "core/mod_Global_Log.h"

#include <QDir>
#include <QLocale>
#include <QTime>
#include <utility>

#include "core/mod_Global_State.h"
#include "platform/SafeFile.h"
#include "platform/Services.h"

namespace {

qint64 gPreviousTick = 0;
bool gFolderLinkTold = false;
bool gLogNotStartedTold = false;

QString logPath(const QString& name) {
    return gsBaseDir + QStringLiteral("/log/") + name;
}

QString logFolder() {
    return QDir::toNativeSeparators(QDir::cleanPath(gsBaseDir + QStringLiteral("/log")));
}

// The older generation takes the place of the next; a missing source leaves the target as it was.
// Moved, not copied: a link standing at a generation's place is replaced, never written through.
void moveOver(const QString& from, const QString& to) {
    platform::renameRegularFile(logPath(from), logPath(to), platform::FolderLink::Refused);
}

// The log folder is the base folder's own, like every file below it: a link there would carry the
// log to wherever it leads. It is refused, and the user hears of it once.
void tellFolderLink(const platform::FileOutcome& outcome) {
    if (!outcome.refusedFolder || std::exchange(gFolderLinkTold, true)) return;
    platform::dialogs().messageBox(
        QStringLiteral("The log folder %1 is a symbolic link, so the log is not written. Remove the link "
                       "and make a folder in its place for the log to be kept.")
            .arg(logFolder()),
        platform::BoxStyle::OkOnly | platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}

// A log switched on whose first line cannot be written is told once, with why and what to do: most
// often its folder is missing, which the editor does not make. The run goes on without a log.
void tellLogNotStarted(const platform::FileOutcome& outcome) {
    if (outcome.ok || outcome.refusedFolder || std::exchange(gLogNotStartedTold, true)) return;
    const QString folder = logFolder();
    const bool noFolder = platform::pathKind(folder) == platform::PathKind::Missing;
    const QString why = noFolder ? QStringLiteral("its folder %1 does not exist").arg(folder)
                                 : QDir::toNativeSeparators(logPath(QStringLiteral("OmbrelEd.txt"))) +
                                       QLatin1Char(' ') + outcome.reason;
    const QString next =
        noFolder ? QStringLiteral("Make the folder (mkdir -p %1) for the log to be kept").arg(folder)
                 : QStringLiteral("Mend that for the log to be kept");
    platform::dialogs().messageBox(
        QStringLiteral("The log is switched on (LOGGING in machine.ini) but is not written: %1. %2, or "
                       "switch it off with LOGGING=0.")
            .arg(why, next),
        platform::BoxStyle::OkOnly | platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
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
    const QString path = logPath(QStringLiteral("OmbrelEd.txt"));
    if (firstOfRun) {
        moveOver(QStringLiteral("Ombrel2.txt"), QStringLiteral("Ombrel3.txt"));
        moveOver(QStringLiteral("Ombrel1.txt"), QStringLiteral("Ombrel2.txt"));
        moveOver(QStringLiteral("OmbrelEd.txt"), QStringLiteral("Ombrel1.txt"));
    }
    const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" (") +
                         intervalText(now - gPreviousTick) + QStringLiteral(") - ") + text +
                         QStringLiteral("\r\n");
    gPreviousTick = now;
    const QByteArray bytes = line.toUtf8();
    // The run's first line starts the file anew; the others are added at its end, which costs only
    // the line (a log replaced whole at every line would cost its whole length each time). Neither
    // goes through a link (one standing at the file's place at the start is replaced, a log folder
    // that is one is refused), and neither makes a missing log folder.
    if (firstOfRun) {
        const platform::FileOutcome started = platform::writeFileWhole(
            path, bytes, {.makeFolder = false, .replaceLink = true, .folderNotLink = true});
        tellFolderLink(started);
        tellLogNotStarted(started);
        return true;
    }
    const platform::FileOutcome added = platform::appendToFile(path, bytes, platform::FolderLink::Refused);
    tellFolderLink(added);
    return added.ok;
}

void gGLOB_ResetLog() {
    gPreviousTick = 0;
    gFolderLinkTold = gLogNotStartedTold = false;
}
