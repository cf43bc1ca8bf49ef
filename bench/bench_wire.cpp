#include <benchmark/benchmark.h>

#include <QJsonObject>

#include "BenchForm.h"
#include "platform/AutomationWire.h"

// The cost of framing one call on the automation transport, both ways. The floor: the same texts
// turned into UTF-8 behind a length and back into texts, without the message around them.
namespace {

const QJsonObject kMessage{{"op", "execute"}, {"library", "oqxsammain"}, {"call", QString(4000, QChar('x'))}};

void frameRoundTrip() {
    QByteArray buffer = wire::encodeFrame(kMessage);
    benchmark::DoNotOptimize(wire::takeFrame(buffer));
}

void textsRoundTrip() {
    QByteArray frame(4, '\0');
    for (const QString& text :
         {QStringLiteral("execute"), QStringLiteral("oqxsammain"), QString(4000, QChar('x'))})
        frame += text.toUtf8();
    QStringList back;
    back << QString::fromUtf8(frame.constData() + 4, 7) << QString::fromUtf8(frame.constData() + 11, 10)
         << QString::fromUtf8(frame.constData() + 21, frame.size() - 21);
    benchmark::DoNotOptimize(back);
}

void BM_FrameRoundTrip(benchmark::State& state) {
    for (auto _ : state) frameRoundTrip();
    // A round is short: each timed round frames the call a thousand times.
    bench::report(state, bench::interleaved(
                             9,
                             [] {
                                 for (int i = 0; i < 1000; ++i) frameRoundTrip();
                             },
                             [] {
                                 for (int i = 0; i < 1000; ++i) textsRoundTrip();
                             }));
}
BENCHMARK(BM_FrameRoundTrip);

}  // namespace
