// The main() of every benchmark program: a Qt core application (the stand-in server and the query
// layer need an event loop's objects), a widget application for a benchmark of the windows, then
// Google Benchmark's own run.
#include <benchmark/benchmark.h>

#ifdef CALVORO_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
