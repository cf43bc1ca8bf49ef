#include <benchmark/benchmark.h>

#include "BenchForm.h"
#include "platform/AutomationWire.h"

// The cost of framing one call on the automation transport, both ways: the request out and in, and
// its reply (the call came back unchanged) out and in. The floor: the same texts turned into UTF-8
// behind a length and back into texts, without the frame around them.
namespace {

struct Call {
    QString library = QStringLiteral("oqxsammain");
    QString text;
    QString returnValue = QStringLiteral("0");
};

void frameRoundTrip(const Call& call) {
    QByteArray buffer = wire::encodeRequest(wire::Request::execute(call.library, call.text));
    const auto request = wire::takeRequest(buffer);
    buffer = wire::encodeReply(wire::Reply::executed(0, 0, call.returnValue, std::nullopt));
    const auto reply = wire::takeReply(buffer);
    benchmark::DoNotOptimize(request);
    benchmark::DoNotOptimize(reply);
}

void textsRoundTrip(const Call& call) {
    QStringList back;
    for (const QString* text : {&call.library, &call.text, &call.returnValue}) {
        QByteArray bytes(4, '\0');
        bytes += text->toUtf8();
        back << QString::fromUtf8(bytes.constData() + 4, bytes.size() - 4);
    }
    benchmark::DoNotOptimize(back);
}

// Arg: the call's length in characters (a label look-up, a store's batch).
void BM_FrameRoundTrip(benchmark::State& state) {
    const Call call{.text = QString(qsizetype(state.range(0)), QChar('x'))};
    for (auto _ : state) frameRoundTrip(call);
    // A round is short: each timed round frames the call many times.
    const int repeats = int(std::max<int64_t>(1, 4000000 / state.range(0)));
    bench::report(state, bench::interleaved(
                             9,
                             [&] {
                                 for (int i = 0; i < repeats; ++i) frameRoundTrip(call);
                             },
                             [&] {
                                 for (int i = 0; i < repeats; ++i) textsRoundTrip(call);
                             }));
}
BENCHMARK(BM_FrameRoundTrip)->Arg(4000)->Arg(4000000);

}  // namespace
