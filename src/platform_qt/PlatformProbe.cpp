#include "platform_qt/PlatformProbe.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/RuntimeFolder.h"

namespace platform {
namespace {

// A platform that takes longer than this to start is taken as one that cannot: a run that waited on it
// would have nothing to show.
constexpr int kStartMilliseconds = 10000;
// Qt's first words say why; whatever it writes beyond this is read and dropped.
constexpr qsizetype kWordsKept = 4096;

// The child: Qt on the platform, with a screen to show windows on or not. Its words go to the parent;
// nothing of the parent's is flushed or destroyed on its way out. It names the run's private runtime
// folder, as the run does before it starts Qt, so that Qt's first words are about the platform.
[[noreturn]] void startPlatform(int wordsOut) {
    ::dup2(wordsOut, STDERR_FILENO);
    ensurePrivateRuntimeFolder();
    int argc = 1;
    char name[] = "calvoro";
    char* argv[] = {name, nullptr};
    const QGuiApplication application(argc, argv);
    ::_exit(QGuiApplication::primaryScreen() ? 0 : 1);
}

// Reads what the child writes until it closes its end; false when the time ran out first.
bool readWords(int wordsIn, const QDeadlineTimer& deadline, QByteArray& words) {
    char block[1024];
    for (;;) {
        pollfd ready{wordsIn, POLLIN, 0};
        const int waited = ::poll(&ready, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (waited < 0 && errno == EINTR) continue;
        if (waited <= 0) return false;
        const ssize_t got = ::read(wordsIn, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return true;
        if (words.size() < kWordsKept) words.append(block, qMin<qsizetype>(got, kWordsKept - words.size()));
    }
}

// The first line Qt wrote, which names the cause; a warning's category is left out.
QString firstLine(const QByteArray& words) {
    for (const QByteArray& raw : words.split('\n')) {
        QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.isEmpty()) continue;
        if (line.startsWith(QLatin1String("qt.")) && line.contains(QLatin1String(": ")))
            line = line.mid(line.indexOf(QLatin1String(": ")) + 2);
        return line;
    }
    return {};
}

QString howItEnded(int status) {
    if (WIFSIGNALED(status))
        return QStringLiteral("Qt ended by signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    return QStringLiteral("Qt found no screen on it");
}

}  // namespace

std::optional<QString> platformStartFailure() {
    int words[2];
    // Without a child to try it in, the platform is taken as it was before: trusted.
    if (::pipe2(words, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(words[0]);
        ::close(words[1]);
        return std::nullopt;
    }
    if (child == 0) startPlatform(words[1]);
    ::close(words[1]);
    const QDeadlineTimer deadline(kStartMilliseconds);
    QByteArray said;
    const bool ended = readWords(words[0], deadline, said);
    ::close(words[0]);
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) return QStringLiteral("Qt did not start it within %1 seconds").arg(kStartMilliseconds / 1000);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    const QString line = firstLine(said);
    return line.isEmpty() ? howItEnded(status) : QStringLiteral("Qt: ") + line;
}

}  // namespace platform
