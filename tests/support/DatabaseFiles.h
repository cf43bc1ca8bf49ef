#pragma once
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <optional>
#include <stdexcept>

#include "engine/CreateDemo.h"
#include "support/RealConditions.h"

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

// Writes sql into the database at path in a process that is killed while its connection is open, as a
// server is killed: the log (-wal) holds the write, not the file, and the shared-memory index (-shm)
// stays beside them. Empty when done, else why not.
inline QString leaveWritesInTheLog(const QString& path, const QString& sql) {
    const QString killed = runAndBeKilled([&] {
        sqlite3* db = nullptr;  // open when the kill comes, its log unfolded
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        if (sqlite3_exec(db, ("PRAGMA wal_autocheckpoint = 0; " + sql).toUtf8().constData(), nullptr, nullptr,
                         nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    });
    if (!killed.isEmpty()) return killed;
    if (QFileInfo(path + QStringLiteral("-wal")).size() <= 32) return QStringLiteral("the log holds nothing");
    if (!QFileInfo::exists(path + QStringLiteral("-shm"))) return QStringLiteral("no shared-memory index");
    return {};
}

// The label that leaveALabelInTheLog saves: found by its description only where the log was read.
inline const QString kLabelInTheLog = QStringLiteral("In the log");

// A demo database whose log holds one save, a new label, as a killed server leaves it.
inline QString leaveALabelInTheLog(const QString& path) {
    return leaveWritesInTheLog(
        path, QStringLiteral(
                  "INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, \"desc\", seak) "
                  "VALUES ('2', 'tc', 'tcdem001.inlog', 1, 12, '7.0', 'b', 'dev', '%1', '%2')")
                  .arg(kLabelInTheLog, kLabelInTheLog.toUpper()));
}

// A new demo database, demo.db, in a folder of its own: "data" below a temporary folder that others may
// enter, or on a small disk of its own below it, or a folder that nobody owns and may reach. skipped says
// why the place asked for cannot be had here; nothing is made then.
class DemoInAFolder {
  public:
    enum Place { Plain, OnASmallDisk, ForNobody };
    explicit DemoInAFolder(Place place = Plain) {
        if (place == OnASmallDisk) skipped = disk_.emplace(16 << 20).skipped();
        if (place == ForNobody) skipped = nobody_.emplace().failure();
        if (!skipped.isEmpty()) return;
        setMode(temporary.path(), 0755);
        folder =
            nobody_ ? nobody_->path() : (disk_ ? disk_->path() : temporary.path()) + QStringLiteral("/data");
        path = folder + QStringLiteral("/demo.db");
        QDir().mkpath(folder);
        devserver::createDatabase(path);
    }
    // The small disk, for a place on one.
    SmallFileSystem& disk() { return *disk_; }

    QTemporaryDir temporary;
    QString skipped;
    QString folder;
    QString path;

  private:
    std::optional<SmallFileSystem> disk_;
    std::optional<FolderForNobody> nobody_;
};

}  // namespace testsupport
