/*
 * Decides whether a wait on the pipe may look repeatedly before it sleeps, and times those looks.
 * The decision joins the environment setting, the affinity mask and the least CPU quota, which is
 * gathered from /proc/self/cgroup and the cgroup folders it leads to. A static in the QuickLooks
 * constructor holds the result, so later waits read only the clock. A quota that cannot be read or
 * parsed counts as no limit.
 */
#include "platform/PipeWait.h"

#include <sched.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace platform {
namespace {

// The steady clock does not jump when the system time is set, so a deadline made from it keeps its
// length.
qint64 nowNs() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A small file of the kernel's, whole; empty when it cannot be read.
QByteArray kernelFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(4096);
}

// The whole text must be the number: an empty text, a trailing character or an overflow gives
// nullopt. A minus sign is accepted, so callers check the range.
std::optional<qint64> wholeNumber(std::string_view text) {
    qint64 n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// The folders of a cgroup under a hierarchy's mount: its own, then each above it up to the mount. In
// a container the path that /proc/self/cgroup names may lie above the mount; its folders that are
// not there are passed over, and the mount itself is the container's cgroup.
QStringList cgroupFolders(const QString& mount, const QString& path) {
    // For the path /a/b this gives the mount followed by /a/b, then by /a, then the mount alone.
    QStringList folders;
    QString at = path;
    while (true) {
        folders << mount + (at == QLatin1String("/") ? QString() : at);
        if (at.isEmpty() || at == QLatin1String("/")) break;
        // Without the lower bound of 0, a path that has no slash would give left(-1), which
        // returns the whole string, and the loop would not end.
        at = at.left(std::max<qsizetype>(at.lastIndexOf(u'/'), 0));
    }
    return folders;
}

// nullopt means no limit, not a limit of zero, so it gives way to the other value.
std::optional<double> lesser(std::optional<double> a, std::optional<double> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

std::optional<double> limitOfFolders(const QStringList& folders, bool v2) {
    std::optional<double> least;
    for (const QString& folder : folders) {
        if (v2) {
            // Trimming drops the line's end, which wholeNumber() would refuse after the period.
            const QByteArray cpuMax = kernelFile(folder + QStringLiteral("/cpu.max")).trimmed();
            least =
                lesser(least, cgroupCpuLimit(std::string_view(cpuMax.constData(), size_t(cpuMax.size()))));
            continue;
        }
        // Version 1 keeps the two numbers apart, with -1 for no quota.
        const QByteArray quota = kernelFile(folder + QStringLiteral("/cpu.cfs_quota_us")).trimmed();
        const QByteArray period = kernelFile(folder + QStringLiteral("/cpu.cfs_period_us")).trimmed();
        if (quota.isEmpty() || period.isEmpty() || quota == "-1") continue;
        // Joined in version 2's form so that one parser serves both: 150000 and 100000 become
        // "150000 100000", a limit of 1.5.
        const QByteArray cpuMax = quota + ' ' + period;
        least = lesser(least, cgroupCpuLimit(std::string_view(cpuMax.constData(), size_t(cpuMax.size()))));
    }
    return least;
}

}  // namespace

QuickLooks::QuickLooks() noexcept {
    // The constructor is noexcept, so an exception leaving it would end the process; a failed
    // decision means no quick looks instead.
    static const bool wanted = [] {
        try {
            return quickLooksWanted();
        } catch (...) {
            return false;
        }
    }();
    if (wanted) until_ = nowNs() + kQuickLooksNs;
}

bool QuickLooks::again() noexcept {
    if (until_ == 0) return false;
    if (nowNs() < until_) return true;
    // From here on the object answers false without reading the clock; it is not started again.
    until_ = 0;
    return false;
}

std::optional<double> cgroupCpuLimit(std::string_view cpuMax) {
    const size_t blank = cpuMax.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view quotaText = cpuMax.substr(0, blank);
    if (quotaText == "max") return std::nullopt;
    const auto quota = wholeNumber(quotaText);
    const auto period = wholeNumber(cpuMax.substr(blank + 1));
    // "200000 100000" gives 2.0. Refusing a period of zero also keeps the division below defined.
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    return double(*quota) / double(*period);
}

std::optional<double> processCpuLimit() {
    // Lines "id:controllers:path"; version 2 has the id 0 and no controllers.
    std::optional<double> least;
    for (const QByteArray& line : kernelFile(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3) continue;
        // Cut from the line by length, not taken from parts[2], because the path may itself hold
        // colons: "0::/a:b" skips 1 + 0 + 2 characters and gives "/a:b".
        const QString path = QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2));
        if (parts[0] == "0" && parts[1].isEmpty()) {
            least =
                lesser(least, limitOfFolders(cgroupFolders(QStringLiteral("/sys/fs/cgroup"), path), true));
        } else if (parts[1].split(',').contains("cpu")) {
            // The controller may be mounted under either name. A folder that is not there reads as
            // empty and adds no limit.
            for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"})
                least = lesser(least, limitOfFolders(cgroupFolders(QString::fromLatin1(mount), path), false));
        }
    }
    return least;
}

int affinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // A machine with more CPUs than the set holds runs on several.
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return CPU_SETSIZE;
    return CPU_COUNT(&set);
}

bool mayUseSeveralCpus(int affinityCpus, std::optional<double> cpuLimit) {
    // A limit of exactly 1.0 is a single CPU and does not pass, while 1.5 does.
    return affinityCpus > 1 && (!cpuLimit || *cpuLimit > 1.0);
}

bool quickLooksSetting(const QString& value) {
    const QString v = value.trimmed().toLower();
    static const QStringList off{QStringLiteral("off"), QStringLiteral("0"), QStringLiteral("no"),
                                 QStringLiteral("false")};
    // The empty string stands for a variable that is unset or blank.
    static const QStringList on{QString(),           QStringLiteral("on"),  QStringLiteral("auto"),
                                QStringLiteral("1"), QStringLiteral("yes"), QStringLiteral("true")};
    if (off.contains(v)) return false;
    if (on.contains(v)) return true;
    static std::atomic<bool> told = false;
    // exchange() lets just one caller see false, even when several threads come here at once.
    if (!told.exchange(true))
        std::fprintf(stderr,
                     "CALVORO_QUICK_LOOKS=%s is not understood (off or on): the pipe's waits look as usual\n",
                     qUtf8Printable(value));
    return true;
}

bool quickLooksWanted() {
    // The setting is tested first: when it says off, neither the affinity nor the cgroup files are
    // read.
    return quickLooksSetting(
               QProcessEnvironment::systemEnvironment().value(QStringLiteral("CALVORO_QUICK_LOOKS"))) &&
           mayUseSeveralCpus(affinityCpus(), processCpuLimit());
}

}  // namespace platform
