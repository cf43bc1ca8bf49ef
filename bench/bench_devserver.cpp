#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "BenchForm.h"
#include "engine/Libraries.h"
#include "engine/ServerProcessClient.h"
#include "engine/ServerSettings.h"
#include "engine/Store.h"
#include "platform/AutomationWire.h"

// The round trip of the editor's smallest call, the start-up handshake, through the server process:
// frame out, parse, answer from the database, frame back. The floor: the same frames echoed through a
// pipe by a process that only echoes, and the same settings read from the database directly.
static void BM_DevserverRoundTrip(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    devserver::createDatabase(path);

    devserver::ServerProcessClient server;
    if (!server.start({QStringLiteral("--db"), path, QStringLiteral("--headless")}))
        return state.SkipWithError("calvoro-devserver did not start");
    const QString call = QStringLiteral("init.dllextint(0, 1, \"    \" )");
    wire::Reply answer;
    const auto roundTrip = [&] {
        const auto reply = server.execute(devserver::library::kExtInt, call);
        if (!reply) return false;
        answer = *reply;
        return true;
    };
    for (auto _ : state) {
        if (!roundTrip()) return state.SkipWithError("the server did not answer");
        benchmark::DoNotOptimize(answer);
    }
    if (answer.zarnError != 0) return state.SkipWithError("the call failed");

    // A round is short: each timed round makes a hundred calls, echoed a hundred times.
    constexpr int kCalls = 100;
    const bench::Exchange exchange{
        wire::encodeRequest(wire::Request::execute(devserver::library::kExtInt, call)),
        wire::encodeReply(answer)};
    const QList<bench::Exchange> exchanges(kCalls, exchange);
    devserver::Store store(path);
    bench::report(state,
                  bench::interleavedMs(
                      9,
                      [&] {
                          return bench::medianMs(1, [&] {
                              for (int i = 0; i < kCalls; ++i) roundTrip();
                          });
                      },
                      [&] {
                          return bench::echoFrames(exchanges) + bench::medianMs(1, [&] {
                                     for (int i = 0; i < kCalls; ++i)
                                         benchmark::DoNotOptimize(devserver::readServerSettings(store));
                                 });
                      }));
    server.request(wire::Request::quit());
}
BENCHMARK(BM_DevserverRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
