// Preloaded into a program whose start-up bench_startup times from outside (the editor itself, or the
// bare window beside it). When the program enters its event loop, it looks on every turn of the loop
// (a 1 ms timer) whether a top-level window is exposed and an item view holds at least
// $CALVORO_BENCH_MIN_ROWS rows. Then it appends to $CALVORO_BENCH_READY_OUT the milliseconds since
// $CALVORO_BENCH_T0 (the monotonic clock in ns, taken just before the program was started) and the peak
// resident memory of the program and of its child (the server), and ends the program. After
// $CALVORO_BENCH_WAIT_MS without that it writes ready_ms=-1 and ends with 3.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double msSinceStart() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const char* t0 = std::getenv("CALVORO_BENCH_T0");
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6 -
           (t0 ? double(std::strtoll(t0, nullptr, 10)) / 1e6 : 0);
}

long environmentNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

long peakKiB(long pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (!std::strncmp(line, "VmHWM:", 6)) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

long childrenPeakKiB() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/children", int(getpid()));
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    long most = -1;
    long pid = 0;
    while (std::fscanf(f, "%ld", &pid) == 1) most = std::max(most, peakKiB(pid));
    std::fclose(f);
    return most;
}

bool anyExposed() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->isExposed()) return true;
    return false;
}

long rows(const QAbstractItemModel* model, const QModelIndex& parent, long cap) {
    long total = model->rowCount(parent);
    for (int r = 0, n = int(total); r < n && total < cap; ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (model->hasChildren(i)) total += rows(model, i, cap - total);
    }
    return total;
}

long viewRows(long cap) {
    long most = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAbstractItemView* view : top->findChildren<QAbstractItemView*>())
            if (view->model()) most = std::max(most, rows(view->model(), {}, cap));
    return most;
}

void report(double readyMs, long rowCount) {
    const char* out = std::getenv("CALVORO_BENCH_READY_OUT");
    if (!out) return;
    if (FILE* f = std::fopen(out, "a")) {
        std::fprintf(f, "ready_ms=%.2f rows=%ld hwm_kb=%ld server_hwm_kb=%ld\n", readyMs, rowCount,
                     peakKiB(getpid()), childrenPeakKiB());
        std::fclose(f);
    }
}

// The programs this one starts (the editor's server) run without it.
__attribute__((constructor)) void notForChildren() {
    unsetenv("LD_PRELOAD");
}

}  // namespace

extern "C" int calvoroBenchExec() __asm__("_ZN16QCoreApplication4execEv");
extern "C" int calvoroBenchExec() {
    static bool armed = false;
    if (!armed && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        armed = true;
        const long minRows = environmentNumber("CALVORO_BENCH_MIN_ROWS", 0);
        const long waitMs = environmentNumber("CALVORO_BENCH_WAIT_MS", 120000);
        const double entered = msSinceStart();
        auto* timer = new QTimer;
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [=] {
            const double now = msSinceStart();
            const long shown = anyExposed() ? (minRows > 0 ? viewRows(minRows) : 0) : -1;
            if (shown >= minRows) {
                report(now, shown);
                _exit(0);
            }
            if (now - entered > double(waitMs)) {
                report(-1, shown);
                _exit(3);
            }
        });
        timer->start();
    }
    using Exec = int (*)();
    static const Exec real = reinterpret_cast<Exec>(dlsym(RTLD_NEXT, "_ZN16QCoreApplication4execEv"));
    return real();
}
