#pragma once
// A run of the real programs that a sweep makes several of at a time holds one of the machine's slots.
#include <QDir>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace e2e {

// One of the machine's slots for a run, as many as it has processors, shared by every sweep that runs at
// once (ctest runs several, and the whole program beside them). Each sweep runs as many runs at a time
// as there are processors; without the slots the sweeps together would crowd the machine until a
// run's own time limits (the server's wait for a lock, the run's timeout) ended it, which is not what
// the sweep looks at. A slot is a lock on a file of its own, let go of by the kernel when its holder
// ends, however it ends. Where no slot file can be opened at all the run goes without one.
class MachineSlot {
  public:
    MachineSlot() {
        const int count = std::max(2, QThread::idealThreadCount());
        const QByteArray folder = QFile::encodeName(QDir::tempPath());
        for (;;) {
            bool opened = false;
            for (int i = 0; i < count; ++i) {
                const QByteArray path = folder + "/calvoro-sweep-slot-" + QByteArray::number(i);
                const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    ~MachineSlot() {
        if (mFd >= 0) ::close(mFd);
    }
    MachineSlot(const MachineSlot&) = delete;
    MachineSlot& operator=(const MachineSlot&) = delete;

  private:
    int mFd = -1;
};

}  // namespace e2e
