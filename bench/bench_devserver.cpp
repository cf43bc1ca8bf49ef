#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "BenchForm.h"
#include "engine/Libraries.h"
#include "engine/ServerSettings.h"
#include "engine/Store.h"

// The round trip of the editor's smallest call, the start-up handshake, through the server process
// as the editor talks to it: frame out, parse, answer from the database, frame back. The floor: round
// trips as large as the call's echoed through a pipe by a process that only echoes, and the same
// settings read from the database directly. Figure and floor take turns, a hundred calls a turn.
static void BM_DevserverRoundTrip(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    devserver::createDatabase(path);
    const QString call = QStringLiteral("init.dllextint(0, 1, \"    \" )");
    constexpr int kCalls = 100;

    // The call's round trips as they went through the pipes.
    QList<bench::Exchange> exchanges;
    {
        const bench::FrameRecording recording;
        qint64 from = 0;
        qint64 to = 0;
        {
            const auto server = bench::startServerProcess(path, &recording);
            server->execute(devserver::library::kExtInt, call);
            from = bench::nowNs();
            for (int i = 0; i < kCalls; ++i) server->execute(devserver::library::kExtInt, call);
            to = bench::nowNs();
        }
        exchanges = recording.between(from, to);
    }
    if (exchanges.size() != kCalls) return state.SkipWithError("the relay did not keep every round trip");

    const auto server = bench::startServerProcess(path);
    const auto roundTrip = [&] {
        return server->execute(devserver::library::kExtInt, call) == 0 && server->zarnError() == 0;
    };
    for (auto _ : state)
        if (!roundTrip()) return state.SkipWithError("the call failed");

    devserver::Store store(path);
    std::vector<double> echoes;
    std::vector<double> reads;
    bench::report(state, bench::interleavedMs(
                             9,
                             [&] {
                                 return bench::medianMs(1, [&] {
                                     for (int i = 0; i < kCalls; ++i) roundTrip();
                                 });
                             },
                             [&] {
                                 echoes.push_back(bench::echoFrames(exchanges));
                                 reads.push_back(bench::medianMs(1, [&] {
                                     for (int i = 0; i < kCalls; ++i)
                                         benchmark::DoNotOptimize(devserver::readServerSettings(store));
                                 }));
                                 return echoes.back() + reads.back();
                             }));
    std::sort(echoes.begin(), echoes.end());
    std::sort(reads.begin(), reads.end());
    state.counters["echo_ms"] = echoes[echoes.size() / 2];
    state.counters["read_ms"] = reads[reads.size() / 2];
}
BENCHMARK(BM_DevserverRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
