#pragma once
// A run of the real programs that a sweep makes several of at a time holds one of the machine's slots.
#include <QDir>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace e2e {

// One of the machine's slots for a run, as many as it has processors, shared by every sweep that runs at
// once (ctest runs several, and the whole programs beside them, of each build). Without the slots the
// sweeps together would crowd the machine until a run's own time limits (the server's wait for a lock,
// the run's timeout) ended it, which is not what a sweep looks at. A slot is a lock on a file of its own,
// let go of by the kernel when its holder ends, however it ends. Those that wait take turns: one at a
// time looks for a free slot while the others wait for their turn, so that a slot let go of goes to one
// that waited, not back to the sweep whose run has just ended, and a sweep that starts while others run
// gets its share of the slots at once instead of waiting for them to end. Where no slot file can be
// opened at all the run goes without one.
class MachineSlot {
  public:
    MachineSlot() {
        const QByteArray folder = QFile::encodeName(QDir::tempPath());
        const int queue = openLockFile(folder + "/calvoro-sweep-queue");
        if (queue >= 0) lockWaiting(queue);
        takeASlot(folder);
        if (queue >= 0) ::close(queue);
    }
    ~MachineSlot() {
        if (mFd >= 0) ::close(mFd);
    }
    MachineSlot(const MachineSlot&) = delete;
    MachineSlot& operator=(const MachineSlot&) = delete;

  private:
    static int openLockFile(const QByteArray& path) {
        return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    static void lockWaiting(int fd) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    void takeASlot(const QByteArray& folder) {
        const int count = std::max(2, QThread::idealThreadCount());
        for (;;) {
            bool opened = false;
            for (int i = 0; i < count; ++i) {
                const int fd = openLockFile(folder + "/calvoro-sweep-slot-" + QByteArray::number(i));
                if (fd < 0) continue;
                opened = true;
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    mFd = fd;
                    return;
                }
                ::close(fd);
            }
            if (!opened) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    int mFd = -1;
};

}  // namespace e2e
