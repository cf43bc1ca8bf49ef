// The main() of every benchmark program: a Qt application (the stand-in server and the query layer
// need an event loop's objects, the start-up its windows; scripts/bench runs them on the offscreen
// platform), then Google Benchmark's own run.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "BenchForm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (const std::optional<int> probed = bench::runProbeOfEnvironment()) return *probed;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
