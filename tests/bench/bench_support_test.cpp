// The bench support's floors hold only if they do the same work as their figures: the echo floor
// moves the very frames that went between the editor and the server.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "BenchForm.h"

namespace {

// Whether the echo is faster than the server is for the benchmarks to print beside it: a test that
// compared the two times would fail on a busy machine.
TEST(BenchSupport, TheEchoFloorMovesTheServersFrames) {
    const bench::FormDatabase db(bench::FormSize{4, 5});
    const QStringList calls{QStringLiteral("zarn.format(4,\"\",1,0)"),
                            QStringLiteral("zarn.format(4,\"%1\",2,0)").arg(QString(3000, QLatin1Char('x'))),
                            QStringLiteral("init.dllextint(0, 1, \"    \" )")};
    const auto runCalls = [&](platform::AutomationObject& server) {
        for (int i = 0; i < 20; ++i)
            for (const QString& call : calls)
                ASSERT_EQ(server.execute(QStringLiteral("oqxdllextint"), call), 0);
    };
    // The round trips as they went through the pipes, kept by the relay.
    const bench::FrameRecording recording;
    qint64 from = 0;
    qint64 to = 0;
    {
        const std::unique_ptr<platform::AutomationObject> server =
            bench::startServerProcess(db.path(), &recording);
        server->execute(QStringLiteral("oqxdllextint"), calls[0]);
        from = bench::nowNs();
        runCalls(*server);
        to = bench::nowNs();
    }
    const QList<bench::Exchange> exchanges = recording.between(from, to);
    ASSERT_EQ(exchanges.size(), 60) << "one round trip a call, the one before the clock left out";
    EXPECT_GT(exchanges[1].request, 3000) << "the long call text went through the pipe";

    qint64 bytes = 0;
    for (const bench::Exchange& e : exchanges) bytes += e.request + e.reply;
    qint64 echoed = 0;
    ASSERT_GE(bench::echoFrames(exchanges, &echoed), 0) << "the peer answered every frame";
    EXPECT_EQ(echoed, bytes) << "the same frames, both ways";
}

}  // namespace
