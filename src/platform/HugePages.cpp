#include "platform/HugePages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// Whether the system gives huge pages to memory that asks for them: the setting reads
// "always [madvise] never" with the active choice in brackets.
bool hugePagesOnRequest() {
    static const bool offered = [] {
        std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
        if (!file) return false;
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        return read && (std::strstr(line, "[madvise]") || std::strstr(line, "[always]"));
    }();
    return offered;
}

void advise(uintptr_t begin, uintptr_t end) {
    const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = end & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#endif

// The sanitizers bring an allocator of their own, which does not grow the program's break.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
// The step the heap grows by: more than a 30,000-field start-up or the largest query's sort takes, and
// only address room until it is used.
constexpr int kHeapStep = 64 << 20;
// Where glibc's adaptive threshold stops: blocks larger than it get a mapping of their own.
constexpr int kLargestHeapBlock = 32 << 20;
// glibc's own room kept free at the heap's end.
constexpr int kDefaultTopPad = 128 << 10;
// The most the heap keeps free at its end, once the step is let go, before it gives the rest back. The
// calls that follow the bulk work (each fetch of a load of some thousand fields) free a megabyte or two
// there and take it again at once: given back at every call (glibc's 128 KiB, which it adapts by
// itself only while the threshold above is unset), each 4 KiB page of it would come back at the next
// call as a page fault, several microseconds apiece on a virtual machine.
constexpr int kKeptFreeAtEnd = 8 << 20;
bool gHeld = false;
// What the program holds in memory when it first asks whether its bulk work is done, in KiB; and the
// growth of it that tells bulk work.
long gResidentBeforeKiB = -1;
constexpr long kBulkGrowthKiB = 2 << 10;

// The program's memory in use now (its resident pages), in KiB; -1 when it cannot be told. Read from
// a file kept open, a fraction of a microsecond. (The peak that getrusage gives would not do: a
// program started by another inherits that one's peak at the start.)
long residentKiB() {
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    char text[128];
    const ssize_t n = statm < 0 ? -1 : ::pread(statm, text, sizeof text - 1, 0);
    if (n <= 0) return -1;
    text[n] = 0;
    const char* resident = std::strchr(text, ' ');
    return resident ? std::atol(resident + 1) * (::sysconf(_SC_PAGESIZE) / 1024) : -1;
}
#endif

}  // namespace

void holdHeapOnHugePages() noexcept {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    if (kOwnAllocator || gHeld || !hugePagesOnRequest()) return;
    const auto breakBefore = reinterpret_cast<uintptr_t>(::sbrk(0));
    // Setting either value ends glibc's adaptive threshold; the one set is where that threshold ends
    // up once a large block has been freed, so that large blocks come from the heap and its huge pages.
    ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    ::mallopt(M_TOP_PAD, kHeapStep);
    // A block that the free room at the heap's end cannot hold makes the heap grow, by the step. It
    // starts in that free room, less than its own size below the old end.
    constexpr uintptr_t kProbe = uintptr_t(1) << 20;
    void* probe = std::malloc(kProbe);
    const auto at = reinterpret_cast<uintptr_t>(probe);
    const auto breakAfter = reinterpret_cast<uintptr_t>(::sbrk(0));
    if (probe && breakAfter > breakBefore && at + kProbe > breakBefore && at + kProbe <= breakAfter)
        advise(at, breakAfter);
    std::free(probe);
    gHeld = true;
#endif
}

void releaseHeapStep() noexcept {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    if (gHeld) {
        ::mallopt(M_TOP_PAD, kDefaultTopPad);
        ::mallopt(M_TRIM_THRESHOLD, kKeptFreeAtEnd);
    }
    gHeld = false;
#endif
}

bool releaseHeapStepAfterBulkWork() noexcept {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!gHeld) return true;
    const long resident = residentKiB();
    if (resident < 0) return false;
    if (gResidentBeforeKiB < 0) gResidentBeforeKiB = resident;
    if (resident - gResidentBeforeKiB < kBulkGrowthKiB) return false;
    releaseHeapStep();
    // The pad alone would keep what the bulk work freed at the heap's end, and the free blocks inside it
    // stay the process's until they are used again.
    ::malloc_trim(0);
#endif
    return true;
}

void adviseHugePages(const void* begin, const void* end) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (hugePagesOnRequest()) advise(reinterpret_cast<uintptr_t>(begin), reinterpret_cast<uintptr_t>(end));
#else
    (void)begin, (void)end;
#endif
}

}  // namespace platform
