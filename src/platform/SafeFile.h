#pragma once
// The one way both programs write and read their own files (settings, logs, debug files, pictures,
// the demo database). A file is only ever a regular file: what stands at its place as a symbolic
// link (dangling or not), a folder, a named pipe, a socket or a device is refused and never opened,
// so a link planted there cannot carry a write to another program's file, and a pipe or a device
// cannot hang a read or feed it without end. Every read has a size limit. A write replaces the file
// whole: the new text goes to a new file beside it, reaches the disk, and is renamed over the old
// one, and the folder reaches the disk after the rename, so that a crash or a power cut leaves the
// old file or the new one, never half of either. What a crash leaves beside a file (the new file
// that was never renamed) is removed by the next write of that file.
//
// The look at what stands at a path comes before the file is opened or renamed, and something may
// take the path's place between the two. A link planted there meanwhile is still never written
// through: reads and appends open the path without following a link and refuse it then; a write
// replaces it, since a rename replaces the link itself and never what it leads to; a rename of a
// log generation (renameRegularFile) may move such a link to the next generation's name, which is
// renamed in its turn and never written. A folder on the way to the path is followed when it is a
// link, unless the caller asks for a real folder (folderNotLink, FolderLink::Refused), which then
// holds at the open too.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// What stands at a path, without following a link there. Only "no such file" and "not a folder" on
// the way read as Missing; a path that cannot be looked at (a folder on the way that may not be
// searched, a loop of links on the way, a name too long) is Unreachable, and error, when given, is
// the system's error number that says why.
enum class PathKind { Missing, Regular, Link, Folder, Pipe, Device, Socket, Unknown, Unreachable };
PathKind pathKind(const QString& path, int* error = nullptr);
// "is a symbolic link", "is a folder", ...: what makes a kind unfit for a file of ours; empty for
// Missing and Regular. The reads and writes below tell an unreachable path by its system error.
QString pathKindRefusal(PathKind kind);

// The folder on the way to path that may not be searched, when that is why the path cannot be looked
// at (the nearest folder above it that can be); empty when the path can be looked at, or cannot for
// another reason.
QString unsearchableFolder(const QString& path);

// Whether the folder that holds a file may be a symbolic link (a file of a folder of the program's
// own, such as the log under the base folder, asks for a real folder).
enum class FolderLink { Followed, Refused };

// The outcome of a read or write: ok, or why not. reason follows the file's path in a sentence ("is
// a symbolic link", "cannot be written: No space left on device"); cause stands alone after a colon
// ("it is a symbolic link", "No space left on device").
struct FileOutcome {
    bool ok = true;
    bool refusedKind = false;  // the path holds something other than a regular file
    bool tooLarge = false;     // a read found more than its limit
    QString reason;
    QString cause;
    bool refusedFolder = false;  // the folder asked to be a real one is a symbolic link

    static FileOutcome failed(const QString& verb, const QString& why) {
        return {false, false, false, QStringLiteral("cannot be %1: %2").arg(verb, why), why};
    }
    static FileOutcome refused(const QString& what) {
        return {false, true, false, what, QStringLiteral("it ") + what};
    }
    explicit operator bool() const { return ok; }
};

// Reads a regular file whole, up to maxBytes. Missing gives nullopt with an ok outcome; a link, a
// pipe, a device or a folder is refused before it is opened for reading (a pipe is never waited
// on), and so is a file larger than maxBytes. A path that cannot be reached fails with its reason.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileOutcome& outcome);

// Replaces path whole with bytes. Refuses a folder, a pipe, a device or a socket at the path, and a
// file its owner made read-only. A symbolic link there is refused too, unless replaceLink: then the
// link itself gives way to the new file (for files only the program makes, such as the debug files,
// where a link can only have been planted). A new file takes the mode 0666 less the umask, a
// replaced one keeps its mode. A missing folder is made unless makeFolder is off; a folder that is
// a link is refused when folderNotLink is on.
struct WriteOptions {
    bool makeFolder = true;
    bool replaceLink = false;
    bool folderNotLink = false;
};
FileOutcome writeFileWhole(const QString& path, const QByteArray& bytes, WriteOptions options = {});

// Adds bytes at the end of a regular file (made when missing), never through a link. Lines of a log
// are added this way: a log that is replaced whole on every line would cost its whole length each
// time. A crash may leave the last line cut short, never an earlier one lost.
FileOutcome appendToFile(const QString& path, const QByteArray& bytes,
                         FolderLink folderLink = FolderLink::Followed);

// Moves from over to within one folder (a log's rotation): only a regular file is moved; a link at
// to is replaced itself, never written through. The folder reaches the disk after the move.
FileOutcome renameRegularFile(const QString& from, const QString& to,
                              FolderLink folderLink = FolderLink::Followed);

// Creates path new from a file that is written beside it by make(temporaryPath) (which returns an
// empty text or why it failed): the finished file takes its place only when nothing stands there,
// so an existing file or a link there is never replaced. Whatever make left beside it is removed.
FileOutcome createFileNew(const QString& path, const std::function<QString(const QString&)>& make);

// Whether path is a regular file that can be opened for reading, not a link to one; a pipe is never
// waited on.
bool isReadableRegularFile(const QString& path);

}  // namespace platform
