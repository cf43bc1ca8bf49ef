/*
 * Puts tests under another user, in a separate process or on a full disk by real system calls. The
 * checks on paths run in the parent and read mode bits, so a place closed to nobody is known
 * before any work starts. runAsNobody passes its work to answerInChild, which forks, drops the
 * user and sends the answer back through a pipe. answerInNewRun gets its answer through a file,
 * written by a second run of the program. In both ways a leading '=' marks an answer that was
 * really given.
 */
#include "support/RealConditions.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

namespace testsupport {

namespace {

// fill appends to this file and makeRoom deletes it, so both must go by the same name.
const QString kFiller = QStringLiteral(".filler");

// Drops supplementary groups, group and user, in that order: once the user is nobody the others can
// no longer be changed.
bool dropToNobody() {
    // The chain stops at the first call that fails and leaves its errno for the caller's message.
    // By then the groups may already be changed, so the callers end the child instead of going on.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobodyGid) == 0 && ::setuid(kNobodyUid) == 0;
}

// The first folder on path's way (path itself included) that nobody may not search, or empty when
// nobody may reach path. After the drop nobody has its own user and group only.
QString closedToNobody(const QString& path) {
    // The walk goes upwards: for /a/b/c it checks /a/b/c, /a/b, /a and then /. Where several are
    // closed, the one nearest to path is named.
    QString at = QFileInfo(path).absoluteFilePath();
    for (;;) {
        struct stat info {};
        // A path that cannot be looked up counts as closed; nobodyCannotReach tells a missing one
        // apart afterwards.
        if (::stat(QFile::encodeName(at).constData(), &info) != 0) return at;
        // Only one class of bits counts, as in the kernel: the owner's, else the group's, else the
        // others'. A folder of nobody's with mode 0677 is closed to nobody, although group and
        // others may search it.
        const mode_t search = info.st_uid == kNobodyUid   ? S_IXUSR
                              : info.st_gid == kNobodyGid ? S_IXGRP
                                                          : S_IXOTH;
        if ((info.st_mode & search) == 0) return at;
        if (at == QStringLiteral("/")) return {};
        at = QFileInfo(at).absolutePath();
    }
}

// TMPDIR of the child, once it is nobody: a folder nobody may write in.
void useAsTemporaryFolder(const FolderForNobody& folder) {
    ::setenv("TMPDIR", QFile::encodeName(folder.path()).constData(), 1);
}

// A write may take fewer bytes than it was given, so the loop goes on from done until all are out.
// An interrupted write is tried again.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Whether a thread of one of Qt's pools is still there, by the name Qt gives each: "Thread (pooled)".
bool aPoolThreadRemains() {
    // This folder has one entry for each thread of the process. A thread that ends between the
    // listing and the open has no file left to read and so counts as gone. The name ends in a line
    // break, hence the trimming.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)") return true;
    }
    return false;
}

}  // namespace

QString cannotBecomeNobody() {
    if (::geteuid() != 0)
        return QStringLiteral("the tests do not run as root, so they cannot drop to the user nobody");
    return {};
}

bool giveToNobody(const QString& path) {
    // lchown changes a link itself, not what it points to, so a link in the tree does not give
    // away a file elsewhere. The first failure ends the work, and entries handled before it stay
    // with nobody.
    if (::lchown(QFile::encodeName(path).constData(), kNobodyUid, kNobodyGid) != 0) return false;
    QDirIterator below(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        if (::lchown(QFile::encodeName(below.next()).constData(), kNobodyUid, kNobodyGid) != 0) return false;
    return true;
}

FolderForNobody::FolderForNobody() {
    // Each step that fails sets mFailure and returns, so an empty failure() means that the folder
    // exists and belongs to nobody.
    if (mFailure = cannotBecomeNobody(); !mFailure.isEmpty()) return;
    QString base = QDir::tempPath();
    if (!closedToNobody(base).isEmpty()) base = QStringLiteral("/tmp");
    if (const QString closed = closedToNobody(base); !closed.isEmpty()) {
        mFailure = QStringLiteral("no folder for the user nobody: it may not search %1").arg(closed);
        return;
    }
    // mkdtemp writes the chosen name over the X's, so it needs a buffer of its own. The folder it
    // makes has mode 0700, which is why it must then change its owner.
    QByteArray made = QFile::encodeName(base + QStringLiteral("/calvoro-nobody-XXXXXX"));
    if (::mkdtemp(made.data()) == nullptr) {
        mFailure = QStringLiteral("cannot make a folder for the user nobody in %1: %2")
                       .arg(base, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Set before the change of owner, so that the destructor removes the folder even when that
    // change fails.
    mPath = QFile::decodeName(made);
    if (::lchown(made.constData(), kNobodyUid, kNobodyGid) != 0) {
        mFailure = QStringLiteral("cannot give the folder %1 to the user nobody: %2")
                       .arg(mPath, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
}

FolderForNobody::~FolderForNobody() {
    // An empty path would stand for the current folder, which must not be removed after a failed
    // constructor.
    if (!mPath.isEmpty()) QDir(mPath).removeRecursively();
}

QByteArray answerInChild(const std::function<QByteArray()>& body, bool asNobody) {
    // Made in the parent, which may still change owners, and removed there when this function
    // returns, after the child has ended. The child leaves by _exit and so never runs this
    // destructor.
    std::optional<FolderForNobody> temporary;
    if (asNobody && !temporary.emplace().failure().isEmpty())
        return "<" + temporary->failure().toUtf8() + ">";
    // O_CLOEXEC keeps the pipe out of programs that body starts: one that outlived the child would
    // hold the write end open, and the parent would go on reading.
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return "<no pipe to the child: " + QByteArray(std::strerror(errno)) + ">";
    // A fork copies only the thread that makes it. Qt fills large areas (a window's paint) on the
    // threads of its global pool: a child whose pool still counts threads of the parent's would hand
    // them its work and wait for ever. The pool's threads end here; the child starts its own.
    QThreadPool::globalInstance()->waitForDone();
    // waitForDone returns once Qt is done with a thread, while the thread itself still runs its way out
    // (GLib frees what the thread held, under GLib's own locks). Forked then, the child has such a lock
    // held for ever, by a thread it lacks, and the first thread it starts waits on it. The fork waits
    // until the threads are gone.
    while (aPoolThreadRemains()) std::this_thread::yield();
    // Text still in the buffers would be copied by the fork and printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(answer[0]);
        ::close(answer[1]);
        return "<cannot fork: " + QByteArray(std::strerror(errno)) + ">";
    }
    if (child == 0) {
        ::close(answer[0]);
        QByteArray said;
        if (asNobody && !dropToNobody()) {
            said = "<cannot drop to nobody: " + QByteArray(std::strerror(errno)) + ">";
        } else {
            if (temporary) useAsTemporaryFolder(*temporary);
            // Nothing may leave this block by an exception, or the child would go on as a second
            // copy of the test program.
            try {
                said = body();
            } catch (const std::exception& e) {
                said = "<threw: " + QByteArray(e.what()) + ">";
            } catch (...) {
                said = "<threw something that is not an exception>";
            }
        }
        // A first byte tells the parent that the child came this far at all.
        const bool told = writeAll(answer[1], "=" + said);
        // _exit does not flush the streams, so what body printed would be lost without this.
        std::fflush(nullptr);
        ::_exit(told ? 0 : 1);
    }
    ::close(answer[1]);
    // The parent reads to the end before it waits for the child. The other way round, an answer
    // larger than the pipe holds would block the child in its write and the parent in its wait.
    // The end comes only because the parent has closed its own write end.
    QByteArray heard;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(answer[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        heard.append(buffer, n);
    }
    ::close(answer[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return "<the child ended by signal " + QByteArray::number(WTERMSIG(status)) + " (" + heard + ")>";
    // The mark tells an empty answer from none: "=" gives back an empty text, while nothing at all
    // means that the child left early.
    if (!heard.startsWith('=')) return "<the child ended without an answer>";
    return heard.mid(1);
}

QString nobodyCannotReach(const QString& path) {
    const QString closed = closedToNobody(path);
    if (closed.isEmpty()) return {};
    if (!QFileInfo::exists(closed)) return QStringLiteral("%1 does not exist").arg(closed);
    return QStringLiteral(
               "the user nobody cannot reach %1: it may not search the folder %2 (the "
               "temporary folder is %3)")
        .arg(path, closed, QDir::tempPath());
}

QByteArray answerInNewRun(const std::function<QByteArray()>& body) {
    static const char* const kAnswerFile = "CALVORO_TEST_NEW_RUN_ANSWER";
    // The variable tells the two runs apart. It is unset in the first, which starts the second;
    // there it names the answer file, and the call ends the program. Whatever the test does before
    // this call therefore happens in both runs.
    if (const QString told = qEnvironmentVariable(kAnswerFile); !told.isEmpty()) {
        QByteArray said;
        try {
            said = body();
        } catch (const std::exception& e) {
            said = "<threw: " + QByteArray(e.what()) + ">";
        }
        QFile answer(told);
        // The mark adds one byte: for the answer "ok" three bytes must be written.
        const bool written = answer.open(QIODevice::WriteOnly) && answer.write("=" + said) == said.size() + 1;
        answer.close();
        std::fflush(nullptr);
        ::_exit(written ? 0 : 1);
    }
    if (!::testing::UnitTest::GetInstance()->current_test_info()) return "<no test is running>";
    // Lives until this function returns, so the answer is read before the folder goes.
    const QTemporaryDir room;
    if (!room.isValid()) return "<no folder for the answer>";
    QProcessEnvironment added;
    added.insert(QString::fromLatin1(kAnswerFile), room.filePath(QStringLiteral("answer")));
    const NewRun run = runTestAnew(added);
    if (!run.finished) return "<the new run did not end in two minutes>";
    QFile answer(room.filePath(QStringLiteral("answer")));
    const QByteArray heard = answer.open(QIODevice::ReadOnly) ? answer.readAll() : QByteArray();
    if (!heard.startsWith('=')) return "<the new run gave no answer: " + run.errors.right(2000) + ">";
    return heard.mid(1);
}

NewRun runTestAnew(const QProcessEnvironment& added) {
    NewRun ended;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) {
        ended.errors = "<no test is running>";
        return ended;
    }
    ended.test = QStringLiteral("%1.%2").arg(test->test_suite_name(), test->name());
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Variables in added replace inherited ones of the same name.
    for (const QString& name : added.keys()) environment.insert(name, added.value(name));
    run.setProcessEnvironment(environment);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + ended.test});
    ended.finished = run.waitForFinished(120000);
    if (!ended.finished) {
        run.kill();
        // Waits again after the kill, so that the exit status and the output are read from an
        // ended process.
        run.waitForFinished();
    }
    ended.status = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    ended.errors = run.readAllStandardError();
    return ended;
}

AsNobody runAsNobody(const QString& folder, const std::function<QString()>& work) {
    if (QString why = cannotBecomeNobody(); !why.isEmpty()) return {why, {}};
    if (QString why = nobodyCannotReach(folder); !why.isEmpty()) return {why, {}};
    // Any "<...>" from the child, such as a failed drop to nobody, lands in failure, not in
    // skipped.
    return {{}, QString::fromUtf8(answerInChild([&] { return work().toUtf8(); }, true))};
}

// There is no pipe here; the way the child ends is the whole answer. Exit code 1 means that work
// threw, and 2 would mean that the child got past its own kill.
QString runAndBeKilled(const std::function<void()>& work) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return QStringLiteral("cannot fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (child == 0) {
        try {
            work();
        } catch (...) {
            ::_exit(1);
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return {};
    return WIFEXITED(status) && WEXITSTATUS(status) == 1 ? QStringLiteral("the child's work threw")
                                                         : QStringLiteral("the child was not killed");
}

QString nobodyCannotRun(const QString& program) {
    // The walk starts at the file itself, so its own execute bit is checked like the search bits
    // of the folders above it.
    if (const QString closed = closedToNobody(program); !closed.isEmpty())
        return QStringLiteral("the user nobody cannot run %1: %2 is not open to others").arg(program, closed);
    return {};
}

QString programForNobody(const QString& program, const QString& room, QString& why,
                         const QStringList& besides) {
    const QFileInfo info(program);
    // The program comes first, because names.first() makes up the path returned at the end.
    const QStringList names = QStringList{info.fileName()} + besides;
    const auto closedIn = [&names](const QString& folder) {
        for (const QString& name : names)
            if (QString closed = nobodyCannotRun(folder + "/" + name); !closed.isEmpty()) return closed;
        return QString();
    };
    // Where no copy serves, why still says why the program itself cannot be run.
    why = closedIn(info.absolutePath());
    if (why.isEmpty()) return program;
    // From here on each early return leaves why filled with the reason found above.
    if (room.isEmpty() || !QDir().mkpath(room) || ::chmod(QFile::encodeName(room).constData(), 0755) != 0)
        return {};
    for (const QString& name : names) {
        const QString copy = room + "/" + name;
        // QFile::copy does not overwrite, so a copy left by an earlier call has to go first.
        QFile::remove(copy);
        if (!QFile::copy(info.absolutePath() + "/" + name, copy) ||
            ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
            return {};
    }
    // The room is open now, but a folder above it may still be closed, so the copies are checked
    // like the originals.
    if (!closedIn(room).isEmpty()) return {};
    why.clear();
    return room + "/" + names.first();
}

QString programForNobody(const QString& program, const QTemporaryDir& room, QString& why) {
    // An invalid room becomes an empty path, with which only a program that nobody can run in
    // place is accepted.
    return programForNobody(program, room.isValid() ? room.path() : QString(), why);
}

// Only prepares process, so it must be called before the start.
QString startAsNobody(QProcess& process, const QString& folder) {
    if (QString why = nobodyCannotReach(folder); !why.isEmpty()) return why;
    // The folder is the process object's child: it is removed once the process is done with.
    struct Owned : QObject {
        explicit Owned(QObject* parent) : QObject(parent) {}
        FolderForNobody folder;
    };
    const auto* temporary = new Owned(&process);
    if (temporary->folder.failure().isEmpty()) {
        QProcessEnvironment environment = process.processEnvironment();
        // An empty environment here means that the parent's is inherited. With TMPDIR alone put
        // into it, the program would lose all its other variables.
        if (environment.isEmpty()) environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary->folder.path());
        process.setProcessEnvironment(environment);
    } else {
        // Not fatal: the program then starts with the TMPDIR it would have had anyway.
        qWarning("%s", qUtf8Printable(temporary->folder.failure()));
    }
    // Runs in the child between fork and exec, where memory allocation and locks must be avoided;
    // hence plain system calls only. It exits on failure, since returning would start the program
    // as root.
    process.setChildProcessModifier([] {
        if (!dropToNobody()) ::_exit(127);
    });
    return {};
}

SmallFileSystem::SmallFileSystem(qint64 bytes) : mFolder(std::make_unique<QTemporaryDir>()) {
    if (!mFolder->isValid()) {
        mSkipped = QStringLiteral("no temporary folder to mount on");
        return;
    }
    mPath = mFolder->path();
    // Mode 0777 lets nobody write here too. For 1048576 bytes the options read
    // "mode=0777,size=1048576".
    const QByteArray options = QByteArrayLiteral("mode=0777,size=") + QByteArray::number(bytes);
    if (::mount("calvoro-test", QFile::encodeName(mPath).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        mSkipped = QStringLiteral("cannot mount a small tmpfs here (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mMounted = true;
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH takes the mount away even while files on it are open. This runs before mFolder is
    // destroyed, so the temporary folder is a plain one again when it is removed.
    if (mMounted) ::umount2(QFile::encodeName(mPath).constData(), MNT_DETACH);
}

QString SmallFileSystem::filePath(const QString& name) const {
    return mPath + QLatin1Char('/') + name;
}

bool SmallFileSystem::fill() {
    const int fd = ::open(QFile::encodeName(filePath(kFiller)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A disk with no room even for a new file is already full, which counts as success.
    if (fd < 0) return errno == ENOSPC;
    // Large blocks first, then single bytes, so that not one byte is left over.
    const QByteArray block(1 << 16, 'x');
    for (qsizetype size : {block.size(), qsizetype(4096), qsizetype(1)}) {
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(size));
            // A full write repeats the same size; a short one or ENOSPC moves on to the next
            // smaller size. With 10000 bytes left, the first write may take just those 10000, and
            // the smaller sizes are then refused.
            if (n == ssize_t(size)) continue;
            if (n >= 0 || errno == ENOSPC) break;
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

void SmallFileSystem::makeRoom() {
    // The space comes back at once, because fill has closed the file. fill can be called again
    // afterwards.
    QFile::remove(filePath(kFiller));
}

}  // namespace testsupport
