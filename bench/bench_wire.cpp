#include <benchmark/benchmark.h>

#include <QJsonObject>

#include "platform/AutomationWire.h"

// The cost of framing one call on the automation transport, both ways.
static void BM_FrameRoundTrip(benchmark::State& state) {
    const QJsonObject msg{{"op", "execute"}, {"library", "oqxsammain"}, {"call", QString(4000, QChar('x'))}};
    for (auto _ : state) {
        QByteArray buffer = wire::encodeFrame(msg);
        benchmark::DoNotOptimize(wire::takeFrame(buffer));
    }
}
BENCHMARK(BM_FrameRoundTrip);
