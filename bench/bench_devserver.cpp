#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "engine/Libraries.h"
#include "engine/ServerProcessClient.h"
#include "engine/Store.h"

// The round trip of the editor's smallest call, the start-up handshake, through the server process:
// frame out, parse, answer from the database, frame back.
static void BM_DevserverRoundTrip(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot create the database");
    file.close();
    devserver::Store(path).execScript(
        QStringLiteral("CREATE TABLE zz_server_settings(name TEXT PRIMARY KEY, value TEXT);"
                       "INSERT INTO zz_server_settings VALUES ('interface_version', 'x100'), ('length_factor', '1');"));

    devserver::ServerProcessClient server;
    if (!server.start({QStringLiteral("--db"), path, QStringLiteral("--headless")}))
        return state.SkipWithError("calvoro-devserver did not start");
    const QString call = QStringLiteral("init.dllextint(0, 1, \"    \" )");
    for (auto _ : state) {
        const auto reply = server.execute(devserver::library::kExtInt, call);
        if (!reply) return state.SkipWithError("the server did not answer");
        benchmark::DoNotOptimize(reply);
    }
    server.request({{"op", "quit"}});
}
BENCHMARK(BM_DevserverRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

