#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform {
namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

FileOutcome cannotWrite(int error) {
    return FileOutcome::failed(QStringLiteral("written"), systemError(error));
}

FileOutcome cannotRead(int error) {
    return FileOutcome::failed(QStringLiteral("read"), systemError(error));
}

FileOutcome cannotMake(const QString& why) {
    return FileOutcome::failed(QStringLiteral("made"), why);
}

FileOutcome alreadyThere() {
    return {false, false, false, QStringLiteral("already exists; it is not replaced"),
            QStringLiteral("it already exists")};
}

PathKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return PathKind::Regular;
    if (S_ISLNK(mode)) return PathKind::Link;
    if (S_ISDIR(mode)) return PathKind::Folder;
    if (S_ISFIFO(mode)) return PathKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return PathKind::Device;
    if (S_ISSOCK(mode)) return PathKind::Socket;
    return PathKind::Unknown;
}

FileOutcome refusedKind(PathKind kind) {
    return FileOutcome::refused(pathKindRefusal(kind));
}

// A kind a file of ours may replace or take the place of.
bool fitForFile(PathKind kind) {
    return kind == PathKind::Missing || kind == PathKind::Regular;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether the close reported a failed write.
    bool close() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, const QByteArray& bytes, int& error) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        done += n;
    }
    return true;
}

struct Place {
    QString folder;
    QByteArray name;  // the file's name in its folder, encoded for the system
};

Place placeOf(const QString& path) {
    const QFileInfo info(path);
    return {info.absolutePath(), QFile::encodeName(info.fileName())};
}

// A new file beside the target, which nobody else can have opened: made here with O_EXCL.
int openNewBeside(int folder, const QByteArray& name, QByteArray& made) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".new";
        const int fd =
            ::openat(folder, made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Renames made to name where nothing stands at name. File systems without the rename that refuses
// to replace take a second hard link instead, and the first goes.
bool moveIntoFreePlace(int folder, const QByteArray& made, const QByteArray& name) {
    if (::renameat2(folder, made.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (::linkat(folder, made.constData(), folder, name.constData(), 0) != 0) return false;
    ::unlinkat(folder, made.constData(), 0);
    return true;
}

}  // namespace

PathKind pathKind(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return PathKind::Missing;
    return kindOf(info.st_mode);
}

QString pathKindRefusal(PathKind kind) {
    switch (kind) {
        case PathKind::Link:
            return QStringLiteral("is a symbolic link");
        case PathKind::Folder:
            return QStringLiteral("is a folder");
        case PathKind::Pipe:
            return QStringLiteral("is a named pipe (FIFO)");
        case PathKind::Device:
            return QStringLiteral("is a device");
        case PathKind::Socket:
            return QStringLiteral("is a socket");
        case PathKind::Unknown:
            return QStringLiteral("is not a regular file");
        case PathKind::Missing:
        case PathKind::Regular:
            break;
    }
    return {};
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileOutcome& outcome) {
    outcome = {};
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Missing) return std::nullopt;
    if (kind != PathKind::Regular) {
        outcome = refusedKind(kind);
        return std::nullopt;
    }
    // Opened without following a link and without waiting on a pipe, in case either took the
    // file's place since the look above.
    Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return std::nullopt;
        outcome = error == ELOOP ? refusedKind(PathKind::Link) : cannotRead(error);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        outcome = refusedKind(kindOf(info.st_mode));
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        outcome = FileOutcome::refused(QStringLiteral("is larger than %1 bytes").arg(maxBytes));
        outcome.refusedKind = false;
        outcome.tooLarge = true;
        return std::nullopt;
    };
    if (info.st_size > maxBytes) return tooLarge();
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype done = 0;
    // One byte more than the limit tells a file that grew past it while it was read.
    while (done <= maxBytes) {
        if (done == bytes.size())
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(maxBytes) + 1));
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            outcome = cannotRead(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        done += n;
    }
    if (done > maxBytes) return tooLarge();
    bytes.truncate(done);
    return bytes;
}

FileOutcome writeFileWhole(const QString& path, const QByteArray& bytes, WriteOptions options) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat old {};
    bool exists = ::lstat(encoded.constData(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode) && options.replaceLink) exists = false;
    if (exists && !S_ISREG(old.st_mode)) return refusedKind(kindOf(old.st_mode));
    // A file its owner made read-only is not replaced behind its back, though its folder would allow it.
    if (exists && ::access(encoded.constData(), W_OK) != 0) return cannotWrite(errno);

    const Place place = placeOf(path);
    if (options.makeFolder && !QDir().mkpath(place.folder))
        return FileOutcome::failed(QStringLiteral("written"),
                                   QStringLiteral("its folder %1 cannot be made").arg(place.folder));
    const int noFollow = options.folderNotLink ? O_NOFOLLOW : 0;
    Descriptor folder(
        ::open(QFile::encodeName(place.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
    if (folder.get() < 0)
        return errno == ELOOP
                   ? FileOutcome::failed(QStringLiteral("written"),
                                         QStringLiteral("its folder %1 is a symbolic link").arg(place.folder))
                   : cannotWrite(errno);

    QByteArray made;
    Descriptor file(openNewBeside(folder.get(), place.name, made));
    if (file.get() < 0) return cannotWrite(errno);
    // The first failure decides; the new file goes whatever failed.
    int error = 0;
    writeAll(file.get(), bytes, error);
    if (!error && exists && ::fchmod(file.get(), old.st_mode & 07777) != 0) error = errno;
    if (!error && ::fsync(file.get()) != 0) error = errno;
    if (!file.close() && !error) error = errno;
    // What took the file's place meanwhile: a folder fails the rename, a link is replaced itself.
    if (!error && ::renameat(folder.get(), made.constData(), folder.get(), place.name.constData()) != 0)
        error = errno;
    if (error) {
        ::unlinkat(folder.get(), made.constData(), 0);
        return cannotWrite(error);
    }
    return {};
}

FileOutcome appendToFile(const QString& path, const QByteArray& bytes) {
    const PathKind kind = pathKind(path);
    if (!fitForFile(kind)) return refusedKind(kind);
    Descriptor fd(::open(QFile::encodeName(path).constData(),
                         O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.get() < 0) return errno == ELOOP ? refusedKind(PathKind::Link) : cannotWrite(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return refusedKind(kindOf(info.st_mode));
    int error = 0;
    if (!writeAll(fd.get(), bytes, error)) return cannotWrite(error);
    if (!fd.close()) return cannotWrite(errno);
    return {};
}

FileOutcome renameRegularFile(const QString& from, const QString& to) {
    const PathKind source = pathKind(from);
    if (source == PathKind::Missing) return cannotWrite(ENOENT);
    if (source != PathKind::Regular) return refusedKind(source);
    const PathKind target = pathKind(to);
    if (!fitForFile(target) && target != PathKind::Link) return refusedKind(target);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return cannotWrite(errno);
    return {};
}

FileOutcome createFileNew(const QString& path, const std::function<QString(const QString&)>& make) {
    const PathKind kind = pathKind(path);
    if (kind != PathKind::Missing) {
        if (kind != PathKind::Regular) return refusedKind(kind);
        return alreadyThere();
    }
    const Place place = placeOf(path);
    if (!QDir().mkpath(place.folder))
        return cannotMake(QStringLiteral("its folder %1 cannot be made").arg(place.folder));
    Descriptor folder(
        ::open(QFile::encodeName(place.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return cannotMake(systemError(errno));
    QByteArray made;
    Descriptor file(openNewBeside(folder.get(), place.name, made));
    if (file.get() < 0) return cannotMake(systemError(errno));
    const QString madePath = QDir(place.folder).filePath(QFile::decodeName(made));
    const auto removeMade = [&] { ::unlinkat(folder.get(), made.constData(), 0); };
    QString why = make(madePath);
    if (why.isEmpty() && ::fsync(file.get()) != 0) why = systemError(errno);
    file.close();
    if (!why.isEmpty()) {
        removeMade();
        return cannotMake(why);
    }
    // Taken into place only where nothing stands, a link included: neither call ever replaces.
    if (!moveIntoFreePlace(folder.get(), made, place.name)) {
        const int error = errno;
        removeMade();
        if (error == EEXIST) {
            const PathKind now = pathKind(path);
            return now == PathKind::Regular ? alreadyThere() : refusedKind(now);
        }
        return cannotMake(systemError(error));
    }
    ::fsync(folder.get());
    return {};
}

bool isReadableRegularFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    return ::stat(encoded.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(encoded.constData(), R_OK) == 0;
}

}  // namespace platform
