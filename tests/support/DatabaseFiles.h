#pragma once
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include <sys/stat.h>

// The files of a database's folder as the tests that change their modes look at them.
namespace testsupport {

inline void setMode(const QString& path, mode_t mode) {
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Every file of a folder with its owner, its mode and a hash of its bytes.
inline QMap<QString, QString> filesOf(const QString& folder) {
    QMap<QString, QString> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = QDir(folder).filePath(name);
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        QFile file(path);
        files[name] =
            QStringLiteral("owner %1 mode %2 %3")
                .arg(info.st_uid)
                .arg(info.st_mode & 0777, 0, 8)
                .arg(file.open(QIODevice::ReadOnly)
                         ? QString::fromLatin1(
                               QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
                         : QStringLiteral("unreadable"));
    }
    return files;
}

}  // namespace testsupport
