// What keeps a test program sound when it runs all its tests in one process: a child forked late in
// the run, work for nobody where nobody cannot go, and a test that never ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <chrono>
#include <thread>

#include "support/RealConditions.h"

namespace {

// A child forked once Qt's pool has run work, as a window's paint makes it do, has the work it gives
// the pool done: the child's pool does not count on the parent's threads, which the child lacks.
TEST(ForkedChild, HasTheWorkItGivesQtsThreadPoolDone) {
    QThreadPool& pool = *QThreadPool::globalInstance();
    QSemaphore ran;
    pool.start([&ran] { ran.release(); });
    ran.acquire();
    // The pool's thread waits for more work once it no longer counts as active.
    while (pool.activeThreadCount() > 0) QThread::yieldCurrentThread();
    // Waited for without a bound: a child that hangs is ended by the test watch, which names the test.
    const QString said = QString::fromUtf8(testsupport::answerInChild([] {
        QSemaphore done;
        QThreadPool::globalInstance()->start([&done] { done.release(); });
        done.acquire();
        return QByteArray("done");
    }));
    EXPECT_EQ(said, "done");
}

// Work for nobody in a folder behind one that nobody may not search is not run, and the skip names
// that folder: the work would meet the closed folder, not the condition its test is about. Where
// nobody can reach the folder, the work runs.
TEST(ForkedChild, WorkForNobodyWhereNobodyCannotGoIsNotRunAndTheSkipNamesTheFolder) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const testsupport::FolderForNobody open;
    if (!open.failure().isEmpty()) GTEST_SKIP() << open.failure().toStdString();
    const QString closed = open.path() + "/closed";
    ASSERT_TRUE(QDir().mkpath(closed + "/data"));
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);  // root's

    const testsupport::AsNobody behind =
        testsupport::runAsNobody(closed + "/data", [] { return QStringLiteral("it ran"); });
    EXPECT_TRUE(behind.skipped.contains("may not search the folder " + closed + " "))
        << behind.skipped.toStdString();
    EXPECT_EQ(behind.failure, QString());

    const testsupport::AsNobody reached =
        testsupport::runAsNobody(open.path(), [] { return QStringLiteral("it ran"); });
    EXPECT_EQ(reached.skipped, QString());
    EXPECT_EQ(reached.failure, "it ran");

    QProcess process;
    EXPECT_TRUE(testsupport::startAsNobody(process, closed + "/data").contains(closed + " "));
    EXPECT_EQ(testsupport::startAsNobody(process, open.path()), QString());
}

// Whether the process is gone: ended and reaped, or a zombie that nothing reaps yet.
bool ended(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// A test that does not end ends its program after the time allowed, which says the test's name, and
// the processes the test started are killed with it. Run here as this program run anew on this test
// alone, in which the test starts a process and waits for ever.
TEST(TestWatch, ATestThatNeverEndsEndsItsProgramNamingItAndKillingWhatItStarted) {
    if (const QString told = qEnvironmentVariable("CALVORO_TEST_WATCH_CHILD"); !told.isEmpty()) {
        const pid_t child = ::fork();
        if (child == 0)
            for (;;) ::pause();
        QFile file(told);
        if (child > 0 && file.open(QIODevice::WriteOnly)) file.write(QByteArray::number(child));
        file.close();
        for (;;) ::pause();
    }
    QTemporaryDir temporary;
    const QString told = temporary.filePath("child");
    QProcessEnvironment added;
    added.insert("CALVORO_TEST_WATCH_CHILD", told);
    added.insert("CALVORO_TEST_TIMEOUT", "1");
    const testsupport::NewRun run = testsupport::runTestAnew(added);
    ASSERT_TRUE(run.finished);
    const QString said = QString::fromUtf8(run.errors);
    EXPECT_EQ(run.status, 124) << said.toStdString();
    EXPECT_TRUE(said.contains(run.test + " has run for more than 1 s")) << said.toStdString();
    QFile file(told);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the test did not start its process";
    const pid_t child = pid_t(file.readAll().toInt());
    ASSERT_GT(child, 0);
    for (int turn = 0; !ended(child) && turn < 1000; ++turn)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended(child)) << "the process the test started still runs";
    if (!ended(child)) ::kill(child, SIGKILL);
}

}  // namespace
