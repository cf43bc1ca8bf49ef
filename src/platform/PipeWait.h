#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>
#include <string_view>

// How either end of the pipe between the editor and the stand-in server waits for the other's next
// frame. Most frames of a load follow their request within a hundred microseconds or so; a wait that
// sleeps is woken by the other side's write, which on a virtual machine costs tens of microseconds
// on both sides. So a wait first looks again, without blocking, for a short time, and sleeps only
// when the frame has not come by then. The looks pay only while the other side runs on another CPU
// meanwhile: where the process may use only one CPU (its affinity or its cgroup's CPU quota allow no
// more), they would only hold the other side back, and there are none. CALVORO_QUICK_LOOKS=off turns
// them off as well.
namespace platform {

// The quick looks of one wait, made when the wait begins: again() tells whether to look once more
// before sleeping.
class QuickLooks {
  public:
    QuickLooks() noexcept;
    bool again() noexcept;

  private:
    qint64 until_ = 0;  // steady clock, nanoseconds; 0 once the looks are over
};

// How long a wait looks before it sleeps: longer than most frames of a load take to follow their
// request, short enough not to matter where one does not.
constexpr qint64 kQuickLooksNs = 150'000;

// The CPUs that a cgroup's CPU limit grants at once, from the text of its cpu.max ("quota period",
// quota "max" for none): nullopt for no limit, and for a text that is not such a limit.
std::optional<double> cgroupCpuLimit(std::string_view cpuMax);

// The least CPU limit of the process's cgroups (the cgroup and those above it, v2 or v1), read now;
// nullopt where none limits it.
std::optional<double> processCpuLimit();

// The CPUs that the process's affinity mask lets it run on, read now.
int affinityCpus();

// Whether a process with these may run on more than one CPU at a time.
bool mayUseSeveralCpus(int affinityCpus, std::optional<double> cpuLimit);

// What CALVORO_QUICK_LOOKS says: false for off, 0, no or false; true for on, auto, 1, yes, true or
// nothing; any other text is told on standard error (once per process) and looks.
bool quickLooksSetting(const QString& value);

// Whether this process's waits look before they sleep, decided now from the setting, the affinity
// and the CPU limit; QuickLooks keeps the first answer for the process's life.
bool quickLooksWanted();

}  // namespace platform
