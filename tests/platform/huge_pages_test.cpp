// Room advised for huge pages: the whole 2 MiB pages inside it, and nothing around it.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/HugePages.h"
#include "support/RealConditions.h"

namespace {

constexpr uintptr_t kHuge = uintptr_t(2) << 20;

bool hugePagesOnRequest() {
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!setting.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = setting.readAll();
    return line.contains("[madvise]") || line.contains("[always]");
}

struct Mapping {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    bool advised = false;  // VmFlags holds "hg"
};

// This process's mappings that lie in [from, to), with whether each was advised.
QList<Mapping> mappingsIn(uintptr_t from, uintptr_t to) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return {};
    QList<Mapping> found;
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype blank = line.indexOf(' ');
        if (dash > 0 && blank > dash && !line.startsWith("VmFlags")) {
            bool ok1 = false, ok2 = false;
            const uintptr_t begin = line.left(dash).toULongLong(&ok1, 16);
            const uintptr_t end = line.mid(dash + 1, blank - dash - 1).toULongLong(&ok2, 16);
            if (ok1 && ok2) {
                inside = begin >= from && end <= to;
                if (inside) found.append({begin, end, false});
                continue;
            }
        }
        if (inside && line.startsWith("VmFlags:")) found.last().advised = line.split(' ').contains("hg");
    }
    return found;
}

TEST(HugePages, TheWholeHugePagesInsideTheRoomAreAdvisedAndNothingAroundThem) {
    if (!hugePagesOnRequest()) GTEST_SKIP() << "this system gives no huge pages on request";
    constexpr size_t kSize = 5 * kHuge;
    void* mapped = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const auto base = reinterpret_cast<uintptr_t>(mapped);
    // A room that starts and ends inside huge pages: only the whole ones between are advised.
    const uintptr_t roomBegin = ((base + kHuge - 1) & ~(kHuge - 1)) + 4096;
    const uintptr_t roomEnd = roomBegin + 3 * kHuge - 8192;
    const uintptr_t first = (roomBegin + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = roomEnd & ~(kHuge - 1);
    ASSERT_GT(last, first);

    // A room too small to hold a whole huge page is left as it is.
    platform::adviseHugePages(reinterpret_cast<void*>(roomBegin), reinterpret_cast<void*>(roomBegin + kHuge));
    for (const Mapping& m : mappingsIn(base, base + kSize)) EXPECT_FALSE(m.advised);

    platform::adviseHugePages(reinterpret_cast<void*>(roomBegin), reinterpret_cast<void*>(roomEnd));
    uintptr_t advisedBytes = 0;
    for (const Mapping& m : mappingsIn(base, base + kSize)) {
        if (!m.advised) continue;
        EXPECT_GE(m.begin, first);
        EXPECT_LE(m.end, last);
        advisedBytes += m.end - m.begin;
    }
    EXPECT_EQ(advisedBytes, last - first);
    // The memory is as usable as before.
    auto* bytes = reinterpret_cast<unsigned char*>(roomBegin);
    bytes[0] = 1;
    bytes[roomEnd - roomBegin - 1] = 2;
    EXPECT_EQ(bytes[0] + bytes[roomEnd - roomBegin - 1], 3);
    ::munmap(mapped, kSize);
}

long residentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    return statm.readAll().split(' ').value(1).toLong() * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Work on a block of the heap: taken, touched, given back.
void work(size_t bytes) {
    void* block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    // Kept from being optimised away with its block.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

// A program that holds the step keeps it through small work, and lets go of it after its first bulk
// work: the heap's address room shrinks back and what the work freed leaves the process's memory. In a
// run of its own, whose heap nothing else has held or left free room in, as a program's at its start.
TEST(HugePages, TheStepIsLetGoOfAfterTheFirstBulkWork) {
    if (!hugePagesOnRequest()) GTEST_SKIP() << "this system gives no huge pages on request";
    const QByteArray said = testsupport::answerInNewRun([] {
        QByteArray said;
        platform::holdHeapOnHugePages();
        said += QByteArray::number(mallinfo2().arena >= (64u << 20));
        said += QByteArray::number(platform::releaseHeapStepAfterBulkWork());
        work(256 << 10);
        said += QByteArray::number(platform::releaseHeapStepAfterBulkWork());
        work(24 << 20);
        const long before = residentKiB();
        said += QByteArray::number(platform::releaseHeapStepAfterBulkWork());
        const long after = residentKiB();
        said += QByteArray::number(mallinfo2().arena < (16u << 20));
        said += QByteArray::number(before - after > (16 << 10));
        said += QByteArray::number(platform::releaseHeapStepAfterBulkWork());
        return said;
    });
    if (said.startsWith('0'))
        GTEST_SKIP() << "the heap's step is not taken here: another allocator runs (the sanitizers)";
    // held, not after the first call, nor after small work; after the bulk work: let go, the room
    // shrunk, the memory given back; and let go from then on.
    EXPECT_EQ(said, "1001111");
}

// Once the step is let go, what one piece of ordinary work frees at the heap's end stays there for the
// next, and only bulk is given back: a call's few megabytes are not faulted in afresh at every call.
TEST(HugePages, AfterTheStepOrdinaryWorkKeepsItsRoomAndBulkIsGivenBack) {
    if (!hugePagesOnRequest()) GTEST_SKIP() << "this system gives no huge pages on request";
    const QByteArray said = testsupport::answerInNewRun([] {
        QByteArray said;
        platform::holdHeapOnHugePages();
        said += QByteArray::number(mallinfo2().arena >= (64u << 20));
        platform::releaseHeapStepAfterBulkWork();
        work(24 << 20);
        said += QByteArray::number(platform::releaseHeapStepAfterBulkWork());
        const size_t released = mallinfo2().arena;
        work(2 << 20);
        const size_t afterCall = mallinfo2().arena;
        said += QByteArray::number(afterCall >= released + (1u << 20));
        work(2 << 20);
        said += QByteArray::number(mallinfo2().arena == afterCall);
        work(24 << 20);
        said += QByteArray::number(mallinfo2().arena < afterCall + (4u << 20));
        return said;
    });
    if (said.startsWith('0'))
        GTEST_SKIP() << "the heap's step is not taken here: another allocator runs (the sanitizers)";
    // held; let go after the bulk work; a call's room kept, and used again by the next call; the bulk
    // given back.
    EXPECT_EQ(said, "11111");
}

}  // namespace
