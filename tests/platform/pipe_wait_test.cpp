// When a wait on the pipe looks again before it sleeps: only where the process may run on more than
// one CPU at once, and not where the setting turns the looks off.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/PipeWait.h"
#include "support/RealConditions.h"

namespace {

using platform::cgroupCpuLimit;
using platform::mayUseSeveralCpus;

QByteArray yesNo(bool b) {
    return b ? "yes" : "no";
}

// The limit read from cpu.max, and with it and the affinity whether the looks pay.
TEST(PipeWait, TheCpuLimitAndTheAffinityDecide) {
    const struct {
        const char* cpuMax;  // empty: no such file
        std::optional<double> limit;
        int affinity;
        bool looks;
    } cases[] = {
        {"max 100000", std::nullopt, 8, true}, {"50000 100000", 0.5, 8, false},
        {"100000 100000", 1.0, 8, false},      {"150000 100000", 1.5, 8, true},
        {"150000 100000", 1.5, 1, false},      {"", std::nullopt, 2, true},
        {"", std::nullopt, 1, false},          {"0 100000", std::nullopt, 8, true},
        {"50000", std::nullopt, 8, true},      {"half 100000", std::nullopt, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cpuMax) + ", affinity " + std::to_string(c.affinity));
        EXPECT_EQ(cgroupCpuLimit(c.cpuMax), c.limit);
        EXPECT_EQ(mayUseSeveralCpus(c.affinity, cgroupCpuLimit(c.cpuMax)), c.looks);
    }
}

// A process whose affinity mask holds one CPU does not look, whatever the machine has.
TEST(PipeWait, AProcessBoundToOneCpuDoesNotLook) {
    cpu_set_t own;
    ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
    if (CPU_COUNT(&own) < 2) GTEST_SKIP() << "this process runs on one CPU only";
    ::unsetenv("CALVORO_QUICK_LOOKS");
    const auto bound = [&own](int cpus) {
        return [&own, cpus] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
                if (CPU_ISSET(cpu, &own)) CPU_SET(cpu, &set), ++taken;
            if (::sched_setaffinity(0, sizeof set, &set) != 0) return QByteArray("<setaffinity failed>");
            return QByteArray::number(platform::affinityCpus()) + " " + yesNo(platform::quickLooksWanted());
        };
    };
    EXPECT_EQ(testsupport::answerInChild(bound(1)), "1 no");
    if (!platform::processCpuLimit() || *platform::processCpuLimit() > 1.0) {
        EXPECT_EQ(testsupport::answerInChild(bound(2)), "2 yes");
    }
}

// A process in a cgroup whose CPU quota is half a CPU reads that limit and does not look; made for
// real in a cgroup of the test's own, where the system lets the test make one.
TEST(PipeWait, AProcessInACgroupWithLessThanOneCpuDoesNotLook) {
    const QString folder = QStringLiteral("/sys/fs/cgroup/cpu/calvoro-pipe-wait-%1").arg(::getpid());
    if (!QFile::exists(QStringLiteral("/sys/fs/cgroup/cpu/cpu.cfs_quota_us")) || !QDir().mkdir(folder))
        GTEST_SKIP() << "no cgroup of version 1 with the cpu controller can be made here (not root, or "
                        "cgroup version 2 only)";
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile file(folder + "/" + name);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    ::unsetenv("CALVORO_QUICK_LOOKS");
    const QByteArray answer = [&]() -> QByteArray {
        if (!write("cpu.cfs_period_us", "100000") || !write("cpu.cfs_quota_us", "50000"))
            return "<quota not set>";
        return testsupport::answerInChild([&] {
            if (!write("cgroup.procs", QByteArray::number(::getpid()))) return QByteArray("<not moved>");
            const auto limit = platform::processCpuLimit();
            return (limit ? QByteArray::number(*limit) : QByteArray("none")) + " " +
                   yesNo(platform::quickLooksWanted());
        });
    }();
    ASSERT_TRUE(QDir().rmdir(folder)) << "the test's cgroup stays: " << folder.toStdString();
    EXPECT_EQ(answer, "0.5 no");
}

// CALVORO_QUICK_LOOKS: off turns the looks off; anything else that is not understood is told and
// leaves them on.
TEST(PipeWait, TheSettingTurnsTheLooksOff) {
    // First, in a run of its own that has told nothing yet (a forked child would inherit what this
    // test told in an earlier repeat): told once.
    const QByteArray told = testsupport::answerInNewRun([] {
        testing::internal::CaptureStderr();
        const bool looks =
            platform::quickLooksSetting("sometimes") && platform::quickLooksSetting("sometimes");
        return yesNo(looks) + " " + QByteArray::fromStdString(testing::internal::GetCapturedStderr());
    });
    EXPECT_TRUE(told.startsWith("yes ")) << told.data();
    EXPECT_EQ(told.count("CALVORO_QUICK_LOOKS=sometimes is not understood"), 1) << told.data();

    const struct {
        const char* value;
        bool looks;
    } cases[] = {{"", true},    {"on", true},     {"auto", true},   {"1", true},
                 {"yes", true}, {"off", false},   {" Off ", false}, {"0", false},
                 {"no", false}, {"false", false}, {"never", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::quickLooksSetting(QString::fromLatin1(c.value)), c.looks);
    }

    ::setenv("CALVORO_QUICK_LOOKS", "off", 1);
    EXPECT_FALSE(platform::quickLooksWanted());
    ::unsetenv("CALVORO_QUICK_LOOKS");
}

}  // namespace
