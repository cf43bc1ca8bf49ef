#include "platform/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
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

// What lstat finds at a path: its kind, or Missing, or Unreachable with the error.
struct Look {
    PathKind kind = PathKind::Missing;
    int error = 0;
    struct stat info {};
};

// At a path, or at a name in an open folder.
Look lookAt(const QByteArray& encoded, int folder = AT_FDCWD) {
    Look look;
    if (::fstatat(folder, encoded.constData(), &look.info, AT_SYMLINK_NOFOLLOW) == 0) {
        look.kind = kindOf(look.info.st_mode);
        return look;
    }
    look.error = errno;
    look.kind = look.error == ENOENT || look.error == ENOTDIR ? PathKind::Missing : PathKind::Unreachable;
    return look;
}

Look lookAt(const QString& path) {
    return lookAt(QFile::encodeName(path));
}

// Why a folder could not be opened: a link where a real folder is asked for (which the open that
// does not follow it tells as "not a folder"), or the system's reason, a loop of links on the way
// among them.
FileOutcome folderFailure(const QString& verb, const QString& folder, FolderLink link, int error) {
    struct stat info {};
    if ((error != ELOOP && error != ENOTDIR) || link != FolderLink::Refused ||
        ::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return FileOutcome::failed(verb, systemError(error));
    FileOutcome outcome =
        FileOutcome::failed(verb, QStringLiteral("its folder %1 is a symbolic link").arg(folder));
    outcome.refusedFolder = true;
    return outcome;
}

// Brings a folder's entries to the disk after a rename in it. A file system that cannot sync a folder
// says so with EINVAL; there the rename stands as the system keeps it, and that is no failure.
bool syncFolder(int folder) {
    return ::fsync(folder) == 0 || errno == EINVAL || errno == EOPNOTSUPP;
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

// The folder of a place, opened to work in by name; a link there is refused when asked.
int openFolder(const QString& folder, FolderLink link) {
    const int noFollow = link == FolderLink::Refused ? O_NOFOLLOW : 0;
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
}

// A new file's name beside name: name.<base 36 of 32 bits>.new (what removeLeftNewFiles looks for).
QByteArray newNameBeside(const QByteArray& name) {
    return name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".new";
}

// A new file beside the target, which nobody else can have opened: made here with O_EXCL. It is
// locked while it is written, so that another program's clean-up of what a crash left knows it
// for one under way.
int openNewBeside(int folder, const QByteArray& name, QByteArray& made) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = newNameBeside(name);
        const int fd =
            ::openat(folder, made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Removes the new files beside name that a crash left: only files named as a write of name names
// them, regular, the user's own, that no writer holds (a writer holds its file's lock until the file
// is in place, and a file made an instant ago may not be locked yet). Removed by the entry that was
// looked at: whatever takes its place meanwhile, a link or another file, stays.
void removeLeftNewFiles(int folder, const QByteArray& name) {
    static const QRegularExpression left(QStringLiteral("^\\.[0-9a-z]{1,7}\\.new$"));
    const int listed = ::dup(folder);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    ::rewinddir(entries);
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray candidate(entry->d_name);
        if (!candidate.startsWith(name) || !left.match(QLatin1String(candidate.mid(name.size()))).hasMatch())
            continue;
        Descriptor fd(
            ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat info {};
        if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || info.st_mtime + 2 > now ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat still {};
        if (::fstatat(folder, entry->d_name, &still, AT_SYMLINK_NOFOLLOW) == 0 &&
            still.st_dev == info.st_dev && still.st_ino == info.st_ino)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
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

PathKind pathKind(const QString& path, int* error) {
    const Look look = lookAt(path);
    if (error) *error = look.error;
    return look.kind;
}

QString unsearchableFolder(const QString& path) {
    if (const Look look = lookAt(path); look.kind != PathKind::Unreachable || look.error != EACCES) return {};
    // The nearest folder that can be looked at is the one whose entries may not be: the look above went
    // that far.
    for (QString folder = QFileInfo(path).absolutePath();;) {
        if (lookAt(folder).kind != PathKind::Unreachable) return folder;
        const QString above = QFileInfo(folder).path();
        if (above == folder) return {};
        folder = above;
    }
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
        case PathKind::Unreachable:
            return QStringLiteral("cannot be looked at");
        case PathKind::Missing:
        case PathKind::Regular:
            break;
    }
    return {};
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileOutcome& outcome) {
    outcome = {};
    const Look look = lookAt(path);
    if (look.kind == PathKind::Missing) return std::nullopt;
    if (look.kind == PathKind::Unreachable) {
        outcome = cannotRead(look.error);
        return std::nullopt;
    }
    if (look.kind != PathKind::Regular) {
        outcome = refusedKind(look.kind);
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
    // A path that cannot be looked at is told for what it is, before any folder is made for it.
    if (const Look first = lookAt(path); first.kind == PathKind::Unreachable) return cannotWrite(first.error);
    const Place place = placeOf(path);
    if (options.makeFolder && !QDir().mkpath(place.folder))
        return FileOutcome::failed(QStringLiteral("written"),
                                   QStringLiteral("its folder %1 cannot be made").arg(place.folder));
    const FolderLink folderLink = options.folderNotLink ? FolderLink::Refused : FolderLink::Followed;
    Descriptor folder(openFolder(place.folder, folderLink));
    if (folder.get() < 0) return folderFailure(QStringLiteral("written"), place.folder, folderLink, errno);

    const Look look = lookAt(place.name, folder.get());
    if (look.kind == PathKind::Unreachable) return cannotWrite(look.error);
    const struct stat& old = look.info;
    bool exists = look.kind != PathKind::Missing;
    if (exists && S_ISLNK(old.st_mode) && options.replaceLink) exists = false;
    if (exists && !S_ISREG(old.st_mode)) return refusedKind(kindOf(old.st_mode));
    // A file its owner made read-only is not replaced behind its back, though its folder would allow it.
    if (exists && ::faccessat(folder.get(), place.name.constData(), W_OK, 0) != 0) return cannotWrite(errno);

    removeLeftNewFiles(folder.get(), place.name);
    QByteArray made;
    Descriptor file(openNewBeside(folder.get(), place.name, made));
    if (file.get() < 0) return cannotWrite(errno);
    // Its lock stays until the file is in its place, after the close below.
    const Descriptor locked(::dup(file.get()));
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
    // The rename is an entry of the folder: without this a power cut may still undo it.
    if (!syncFolder(folder.get())) return cannotWrite(errno);
    return {};
}

FileOutcome appendToFile(const QString& path, const QByteArray& bytes, FolderLink folderLink) {
    const Place place = placeOf(path);
    Descriptor folder(openFolder(place.folder, folderLink));
    if (folder.get() < 0) return folderFailure(QStringLiteral("written"), place.folder, folderLink, errno);
    const Look look = lookAt(place.name, folder.get());
    if (look.kind == PathKind::Unreachable) return cannotWrite(look.error);
    if (!fitForFile(look.kind)) return refusedKind(look.kind);
    Descriptor fd(::openat(folder.get(), place.name.constData(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.get() < 0) return errno == ELOOP ? refusedKind(PathKind::Link) : cannotWrite(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return refusedKind(kindOf(info.st_mode));
    int error = 0;
    if (!writeAll(fd.get(), bytes, error)) return cannotWrite(error);
    if (!fd.close()) return cannotWrite(errno);
    return {};
}

FileOutcome renameRegularFile(const QString& from, const QString& to, FolderLink folderLink) {
    const Place fromPlace = placeOf(from);
    const Place toPlace = placeOf(to);
    Descriptor folder(openFolder(toPlace.folder, folderLink));
    if (folder.get() < 0) return folderFailure(QStringLiteral("written"), toPlace.folder, folderLink, errno);
    Descriptor sourceFolder(fromPlace.folder == toPlace.folder ? ::dup(folder.get())
                                                               : openFolder(fromPlace.folder, folderLink));
    if (sourceFolder.get() < 0)
        return folderFailure(QStringLiteral("written"), fromPlace.folder, folderLink, errno);
    const Look moved = lookAt(fromPlace.name, sourceFolder.get());
    if (moved.kind == PathKind::Missing) return cannotWrite(ENOENT);
    if (moved.kind == PathKind::Unreachable) return cannotWrite(moved.error);
    if (moved.kind != PathKind::Regular) return refusedKind(moved.kind);
    const Look replaced = lookAt(toPlace.name, folder.get());
    if (replaced.kind == PathKind::Unreachable) return cannotWrite(replaced.error);
    if (!fitForFile(replaced.kind) && replaced.kind != PathKind::Link) return refusedKind(replaced.kind);
    if (::renameat(sourceFolder.get(), fromPlace.name.constData(), folder.get(), toPlace.name.constData()) !=
        0)
        return cannotWrite(errno);
    if (!syncFolder(folder.get())) return cannotWrite(errno);
    return {};
}

FileOutcome createFileNew(const QString& path, const std::function<QString(const QString&)>& make) {
    const Look look = lookAt(path);
    if (look.kind == PathKind::Unreachable) return cannotMake(systemError(look.error));
    if (look.kind != PathKind::Missing) {
        if (look.kind != PathKind::Regular) return refusedKind(look.kind);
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
    // Not followed: a link to a file is no file of ours, whatever it leads to.
    struct stat info {};
    return ::lstat(encoded.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(encoded.constData(), R_OK) == 0;
}

}  // namespace platform
