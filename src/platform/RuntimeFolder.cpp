#include "platform/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace platform {

namespace {

// A folder only this user can enter: a real folder (a link could point anywhere), owned by the user,
// with no rights for the group or others.
bool isPrivateFolder(const QByteArray& path) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

QString ensurePrivateRuntimeFolder() {
    const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!named.isEmpty()) return named;
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("calvoro-runtime-") + QString::number(geteuid()));
    const QByteArray path = QFile::encodeName(folder);
    // mkdir fails on anything already there, which the check below then judges.
    mkdir(path.constData(), 0700);
    if (!isPrivateFolder(path)) return {};
    qputenv("XDG_RUNTIME_DIR", path);
    return folder;
}

}  // namespace platform
