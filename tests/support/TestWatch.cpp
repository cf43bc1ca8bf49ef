#include "support/TestWatch.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

// True when a loop started now returns at once: an exit was asked outside QCoreApplication::exec().
// A loop that runs handles what the test left waiting (its queued calls and deletions) first.
bool eventLoopsEndAtOnce() {
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    return probe.exec() != 1;
}

// Only QCoreApplication::exec() forgets the exit, when it begins and when it ends.
void letEventLoopsRunAgain() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

class EventLoopsLeftEnded : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (!eventLoopsEndAtOnce()) return;
        ADD_FAILURE()
            << "the test left Qt's event loops ended: it asked for an exit (QCoreApplication::exit, "
               "or a ProgramExit in a window's slot) while a loop of its own ran, not "
               "QApplication::exec(), so every later loop would return at once";
        letEventLoopsRunAgain();
    }
};

// The processes below pid, found through /proc: the children of each process, and theirs.
std::vector<pid_t> descendantsOf(pid_t pid) {
    std::vector<pid_t> found;
    std::vector<pid_t> parents{pid};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t candidate = pid_t(entry.toInt(&number));
            if (!number) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // "pid (name) state ppid ...": the name may hold blanks and parentheses, the last ")" ends it.
            const QByteArray line = stat.read(4096);
            const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (after.size() > 1 && after[1].toInt() == parent) {
                found.push_back(candidate);
                parents.push_back(candidate);
            }
        }
    }
    return found;
}

// Ends the program when a test runs for too long. Made once and never freed: its thread waits on it
// while the program ends, and gtest deletes its listeners at the exit.
class Watch {
  public:
    explicit Watch(std::chrono::seconds limit) : mLimit(limit) {
        std::thread([this] { watch(); }).detach();
    }
    void started(std::string name) {
        const std::lock_guard<std::mutex> hold(mLock);
        mRunning = std::move(name);
        ++mStarted;
        mChanged.notify_all();
    }
    void ended() {
        const std::lock_guard<std::mutex> hold(mLock);
        mRunning.clear();
        mChanged.notify_all();
    }

  private:
    void watch() {
        std::unique_lock<std::mutex> hold(mLock);
        for (;;) {
            mChanged.wait(hold, [this] { return !mRunning.empty(); });
            const unsigned long started = mStarted;
            if (mChanged.wait_for(hold, mLimit, [&] { return mStarted != started || mRunning.empty(); }))
                continue;
            std::fprintf(stderr,
                         "\n%s has run for more than %lld s (CALVORO_TEST_TIMEOUT): the program ends here, "
                         "and the processes it started are killed\n",
                         mRunning.c_str(), static_cast<long long>(mLimit.count()));
            std::fflush(nullptr);
            for (const pid_t below : descendantsOf(::getpid())) ::kill(below, SIGKILL);
            ::_exit(124);
        }
    }

    const std::chrono::seconds mLimit;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::string mRunning;
    unsigned long mStarted = 0;
};

class Watchdog : public ::testing::EmptyTestEventListener {
  public:
    explicit Watchdog(Watch& watch) : mWatch(watch) {}

  private:
    void OnTestStart(const ::testing::TestInfo& test) override {
        mWatch.started(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { mWatch.ended(); }

    Watch& mWatch;
};

std::chrono::seconds timeLimit() {
    const QByteArray set = qgetenv("CALVORO_TEST_TIMEOUT");
    bool number = false;
    const int seconds = set.toInt(&number);
    return std::chrono::seconds(number && seconds > 0 ? seconds : 300);
}

}  // namespace

void watchEveryTest() {
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    // Told of a test's end in the reverse order: the watchdog still watches while the loops are tried.
    static Watch* const watch = new Watch(timeLimit());
    listeners.Append(new Watchdog(*watch));
    listeners.Append(new EventLoopsLeftEnded);
}

}  // namespace testsupport
