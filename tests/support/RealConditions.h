#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QProcess;

// The conditions a user meets, produced for real: an unprivileged user, for whom mode bits bind (the
// tests run as root, whom they do not), and a small file system that fills up. Each tells why it
// cannot be had on this machine instead of pretending; the test then skips with that reason.
namespace testsupport {

// The unprivileged user the tests drop to.
constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;

// Why this process cannot drop to nobody (it is not root), or empty when it can.
QString cannotBecomeNobody();

// Why nobody cannot reach path, naming the first folder on its way that nobody may not search (a
// runner's TMPDIR may be a folder of its own), or empty when nobody can.
QString nobodyCannotReach(const QString& path);

// Gives path, and everything below it when it is a folder, to nobody, leaving the modes as they are.
// False, with errno set, when a chown fails.
bool giveToNobody(const QString& path);

// A fresh folder that nobody owns and may write in, on a path nobody may search: below the
// temporary folder when every folder on its way lets nobody through, else below /tmp (a runner's
// TMPDIR may be its own). Removed, with whatever was made in it, at the end. The helpers below that
// run something as nobody give it one as its TMPDIR: a program of another user writes its temporary
// files where that user may, not in the runner's folder.
class FolderForNobody {
  public:
    FolderForNobody();
    ~FolderForNobody();
    FolderForNobody(const FolderForNobody&) = delete;
    FolderForNobody& operator=(const FolderForNobody&) = delete;

    // Why there is no such folder (not root, or nowhere nobody can reach), or empty.
    const QString& failure() const { return mFailure; }
    const QString& path() const { return mPath; }

  private:
    QString mPath;
    QString mFailure;
};

// Runs body in a forked child, where it may change what the test process must keep (its user, its
// CPUs, its cgroup, its heap's settings), and hands back what body answered, or "<...>" saying why
// there is no answer (the child could not drop to nobody, threw, or ended by a signal). asNobody: the
// child drops to nobody first, with a FolderForNobody as its TMPDIR. The child ends with _exit, so nothing of
// the parent's state is torn down twice, and assertions made in the child do not reach the parent: body says
// what it found.
QByteArray answerInChild(const std::function<QByteArray()>& body, bool asNobody = false);

// Runs body in this test program started anew on the running test alone, and hands back what body
// answered, or "<...>" saying why there is no answer. For what a forked child would inherit from the
// tests run before it (its heap as they left it, the settings of its allocator): the new run has only
// what the program's start gives it, as the test has when it runs alone. In the new run this call
// runs body and ends the program with the answer.
QByteArray answerInNewRun(const std::function<QByteArray()>& body);

// How this test program, started anew on the running test alone, ended.
struct NewRun {
    QString test;           // the running test's name, as the new run's filter names it (suite.test)
    bool finished = false;  // false when it had not ended after two minutes and was killed
    int status = -1;        // its exit status; -1 when it ended by a signal
    QByteArray errors;      // what it wrote on standard error
};

// Starts this test program anew on the running test alone, with the variables of added put into its
// environment (the test tells by them that it runs in the new run), and waits for its end. What
// answerInNewRun does, for a test that wants the run's ending itself.
NewRun runTestAnew(const QProcessEnvironment& added);

// What work did as nobody: skipped names why it could not run, failure what went wrong (what work
// returned, or how the child ended); both empty when work passed.
struct AsNobody {
    QString skipped;
    QString failure;
};

// Runs work in a forked child that has dropped to nobody (groups, group and user), with a
// FolderForNobody as its TMPDIR, and hands back
// what work returns: empty when it passed, else what failed. Assertions of the test framework made
// in the child do not reach the parent: work says what failed in its return value. The child ends
// with _exit, so that nothing of the parent's state is torn down twice.
// folder is where work does what it does: where nobody cannot reach it (a folder on its way is closed
// to others), work is not run and skipped says why, naming that folder; the test then skips, for its
// work would only meet the closed folder, not the condition it is about.
AsNobody runAsNobody(const QString& folder, const std::function<QString()>& work);

// Runs work in a forked child and kills the child with SIGKILL once work is done, as a process is
// killed: nothing of its own ending runs (no destructor, no close of a file or database). Returns
// what went wrong, or empty when the child did its work and was killed.
QString runAndBeKilled(const std::function<void()>& work);

// Why nobody cannot run program (a folder on its way, or the file itself, lacks the others' execute
// bit), or empty when it can.
QString nobodyCannotRun(const QString& program);

// A path from which nobody can run program: the program where it stands when nobody can run it there,
// else a copy of it in room, a folder of the test's (made when missing) that is opened to others (a
// checkout in a private folder, as a fresh clone made by mktemp is). besides names the programs that
// program starts from its own folder (the editor its server): nobody must be able to run them too, and
// they are copied beside it. Empty, with why said, where neither can be had.
QString programForNobody(const QString& program, const QString& room, QString& why,
                         const QStringList& besides = {});
QString programForNobody(const QString& program, const QTemporaryDir& room, QString& why);

// Makes process start its program as nobody (its groups, group and user dropped before exec), with a
// FolderForNobody that lasts as long as process as its TMPDIR. folder is where the program is to work:
// where nobody cannot reach it, process is left as it is and the answer says why, naming the folder
// closed to nobody; else the answer is empty.
[[nodiscard]] QString startAsNobody(QProcess& process, const QString& folder);

// A tmpfs of a given size mounted on a folder of its own, unmounted again at the end. skipped says
// why it could not be mounted (not root, or mounting is not allowed here).
class SmallFileSystem {
  public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    const QString& skipped() const { return mSkipped; }
    const QString& path() const { return mPath; }
    QString filePath(const QString& name) const;
    // Fills what is left with a file of its own until the file system refuses a byte more. False
    // when the write fails for another reason than a full disk.
    bool fill();
    // Removes the filling file again.
    void makeRoom();

  private:
    std::unique_ptr<QTemporaryDir> mFolder;
    QString mPath;
    QString mSkipped;
    bool mMounted = false;
};

}  // namespace testsupport
