// calvoro-devserver --db FILE [--create-demo] [--headless] [--test]
//
// The stand-in application server. It reads request frames on standard input and writes reply
// frames on standard output (platform/AutomationWire.h); diagnostics go to standard error.
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/Engine.h"
#include "engine/ServerProcess.h"
#include "engine/Store.h"

namespace {

bool hasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}

int fail(int code, const QString& message) {
    std::fprintf(stderr, "calvoro-devserver: %s\n", qUtf8Printable(message));
    return code;
}

int createDemo(const QString& file) {
    try {
        devserver::createDatabase(file);
    } catch (const devserver::StoreError& e) {
        return fail(devserver::kExitStartFailed, e.text);
    }
    return devserver::kExitOk;
}

int serve(const QString& file, const devserver::ServerOptions& options, int framesOut) {
    try {
        devserver::Engine engine(file, options);
        return devserver::serveFrames(engine, STDIN_FILENO, framesOut);
    } catch (const devserver::StoreError& e) {
        return fail(devserver::kExitStartFailed, e.text);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int framesOut = devserver::reserveStandardOutputForFrames();
    // A client that goes away shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);

    // The session windows need a QApplication; a headless server does without a display.
    const bool headless = hasFlag(argc, argv, "--headless");
    std::unique_ptr<QCoreApplication> app =
        headless ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("The database file."), QStringLiteral("FILE"));
    const QCommandLineOption createDemoOption(QStringLiteral("create-demo"),
                                              QStringLiteral("Create FILE with the demo data and exit."));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Answer sessions from their script, show no window."));
    const QCommandLineOption testOption(QStringLiteral("test"), QStringLiteral("Allow the control library."));
    parser.addOptions({db, createDemoOption, headlessOption, testOption});
    if (!parser.parse(app->arguments())) return fail(devserver::kExitUsage, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(devserver::kExitUsage, QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    if (!parser.isSet(db) || parser.value(db).isEmpty())
        return fail(devserver::kExitUsage, QStringLiteral("usage: calvoro-devserver --db FILE [--create-demo] [--headless] [--test]"));

    const QString file = parser.value(db);
    if (parser.isSet(createDemoOption)) return createDemo(file);
    return serve(file, devserver::ServerOptions{.testMode = parser.isSet(testOption), .headless = headless}, framesOut);
}
