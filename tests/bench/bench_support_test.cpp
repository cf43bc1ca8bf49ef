// The bench support's floors hold only if they do the same work as their figures and are not slower
// than them. Checked on small data, with minima of interleaved rounds and a margin wide enough for a
// busy machine: a floor that fails this does more than its figure, or does it a slower way.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "BenchForm.h"

namespace {

TEST(BenchSupport, TheEchoFloorMovesTheServersFramesAndIsNotSlowerThanTheServer) {
    const bench::FormDatabase db(bench::FormSize{4, 5});
    bench::RecordingObject server(bench::startServerProcess(db.path()));
    const QStringList calls{QStringLiteral("zarn.format(4,\"\",1,0)"),
                            QStringLiteral("zarn.format(4,\"%1\",2,0)").arg(QString(3000, QLatin1Char('x'))),
                            QStringLiteral("init.dllextint(0, 1, \"    \" )")};
    const auto runCalls = [&] {
        for (int i = 0; i < 20; ++i)
            for (const QString& call : calls)
                ASSERT_EQ(server.execute(QStringLiteral("oqxdllextint"), call), 0);
    };
    runCalls();
    const QList<bench::Exchange> exchanges = server.exchanges;
    ASSERT_EQ(exchanges.size(), 60);

    qint64 bytes = 0;
    for (const bench::Exchange& e : exchanges) bytes += e.request.size() + e.reply.size();
    qint64 echoed = 0;
    ASSERT_GE(bench::echoFrames(exchanges, &echoed), 0) << "the peer answered every frame";
    EXPECT_EQ(echoed, bytes) << "the same frames, both ways";

    const bench::Pair pair = bench::interleavedMs(
        7, [&] { return bench::medianMs(1, runCalls); }, [&] { return bench::echoFrames(exchanges); });
    EXPECT_LE(pair.floorMinMs, 2 * pair.figureMinMs + 1.0)
        << "floor " << pair.floorMinMs << " ms, figure " << pair.figureMinMs << " ms";
}

}  // namespace
