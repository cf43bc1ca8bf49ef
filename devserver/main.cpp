// calvoro-devserver --db FILE [--create-demo] [--headless] [--test [--fault CALL]... [--journal FILE]]
//                   [--no-stamps] | --help
//
// The stand-in application server. It reads request frames on standard input and writes reply
// frames on standard output (platform/AutomationWire.h); diagnostics go to standard error.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <variant>

#include "engine/CallText.h"
#include "engine/ControlLibrary.h"
#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/ServerProcess.h"
#include "engine/Store.h"
#include "engine/WindowApplication.h"
#include "platform/CallQuote.h"
#include "platform/Display.h"
#include "platform/HugePages.h"
#include "platform/RuntimeFolder.h"
#include "platform/SafeFile.h"
#include "platform/ServerLastWords.h"

namespace {

const char kUsage[] =
    "usage: calvoro-devserver --db FILE [--create-demo] [--headless] [--test [--fault CALL]...\n"
    "                         [--journal FILE]] [--no-stamps]\n"
    "       calvoro-devserver --help\n"
    "\n"
    "The stand-in application server of the Calvoro editor: it answers the editor's calls on standard\n"
    "input and output, and keeps the design and dictionary tables in the SQLite database FILE.\n"
    "\n"
    "  --db FILE       the database file\n"
    "  --create-demo   create FILE from the demo seed and exit (an existing file is never overwritten;\n"
    "                  what a deleted database left beside FILE, FILE-wal, -shm or -journal, is moved\n"
    "                  aside under its name and .left- with the time it was last written; while a\n"
    "                  server still uses it, nothing is made)\n"
    "  --headless      show no window: sessions answer from their script, or as cancelled\n"
    "  --test          allow the control library that tests use\n"
    "  --fault CALL    with --test only: add a fault before the client's first call, as the control\n"
    "                  call CALL, fault.add(\"function\",n,\"kind\",\"value\"), adds it (n counts the\n"
    "                  calls of function from the start); for a test of a client that sends no\n"
    "                  control call itself. A fault on a function the server does not have is\n"
    "                  refused. May be given more than once\n"
    "  --journal FILE  with --test only: once the client is gone, write the calls it made and what\n"
    "                  each answered to FILE, as the control call journal.read() hands them out, for\n"
    "                  a test of a client that sends no control call itself (FILE is replaced whole,\n"
    "                  never written through a link)\n"
    "  --no-stamps     keep no form stamps, as an application server without them (get.form.stamp is\n"
    "                  then an unknown function)\n"
    "  --help          print this text and exit\n"
    "\n"
    "A display is needed only to show session windows; without one, sessions answer as under\n"
    "--headless. Exit statuses: 0 ended by the client, 1 the database was refused or could not be\n"
    "created, 2 a wrong command line, 3 a malformed frame, 4 the client stopped reading, 5 a dropped\n"
    "connection, 6 an unexpected fault. Where the server says why it ends, it does so in one line on\n"
    "standard error that ends with \"(ends with status N)\".\n";

// Why the server ends with code, in the one line that the editor quotes as the cause of its end.
int fail(int code, const QString& reason) {
    std::fputs(platform::serverEndingLine(reason, code).constData(), stderr);
    return code;
}

// Something to know that ends nothing: never quoted as why the server ended.
void notice(const QString& message) {
    std::fprintf(stderr, "calvoro-devserver: %s\n", qUtf8Printable(message));
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

struct Options {
    QString file;
    bool createDemo = false;
    bool headless = false;
    bool test = false;
    bool noStamps = false;
    bool help = false;
    QStringList faults;  // control calls fault.add(...), given with --test
    QString journal;     // where the journal goes once the client is gone, given with --test
};

// The command line, or the reason it is wrong. Needs no application object, so that --help and a
// wrong line are answered before anything else happens.
std::optional<Options> parseArguments(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("The database file."),
                                QStringLiteral("FILE"));
    const QCommandLineOption createDemo(QStringLiteral("create-demo"),
                                        QStringLiteral("Create FILE and exit."));
    const QCommandLineOption headless(QStringLiteral("headless"), QStringLiteral("Show no window."));
    const QCommandLineOption test(QStringLiteral("test"), QStringLiteral("Allow the control library."));
    const QCommandLineOption noStamps(QStringLiteral("no-stamps"), QStringLiteral("Keep no form stamps."));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("Add a fault at the start."),
                                   QStringLiteral("CALL"));
    const QCommandLineOption journal(QStringLiteral("journal"),
                                     QStringLiteral("Write the journal to FILE at the end."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print the usage."));
    parser.addOptions({db, createDemo, headless, test, noStamps, fault, journal, help});
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    Options options;
    options.help = parser.isSet(help);
    if (options.help) return options;
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    options.file = parser.value(db);
    if (options.file.isEmpty()) {
        error = QStringLiteral("no database file: --db FILE is needed");
        return std::nullopt;
    }
    options.createDemo = parser.isSet(createDemo);
    options.headless = parser.isSet(headless);
    options.test = parser.isSet(test);
    options.noStamps = parser.isSet(noStamps);
    options.faults = parser.values(fault);
    options.journal = parser.value(journal);
    // A fault is a test's hand on the server, as the control library it is written in; the journal is
    // kept only in a test run.
    for (const auto& [given, name] :
         {std::pair{!options.faults.isEmpty(), "--fault"}, std::pair{parser.isSet(journal), "--journal"}}) {
        if (given && !options.test) {
            error = QStringLiteral("%1 is only for a test run: it needs --test").arg(QLatin1String(name));
            return std::nullopt;
        }
    }
    if (parser.isSet(journal) && options.journal.isEmpty()) {
        error = QStringLiteral("--journal needs a file");
        return std::nullopt;
    }
    return options;
}

int createDemo(const QString& file) {
    devserver::createDatabase(file);
    return devserver::kExitOk;
}

// The faults of the command line, each checked as the control library checks its call, with nothing
// but the server's functions: a command line refused for a fault has opened no database. The reason of
// the first that is refused, which says what is wrong with it.
std::optional<QString> checkFaults(const QStringList& calls, QList<devserver::Fault>& faults) {
    devserver::FunctionRegistry functions;
    devserver::registerServerLibraries(functions);
    devserver::registerControlLibrary(functions);
    for (const QString& call : calls) {
        const devserver::CallParseResult parsed = devserver::parseCallText(call);
        if (!parsed.call || parsed.call->name != QStringLiteral("fault.add"))
            return QStringLiteral("--fault %1 is no call fault.add(\"function\",n,\"kind\",\"value\"): %2")
                .arg(platform::quotedCall(call), parsed.call
                                                     ? QStringLiteral("it calls %1").arg(parsed.call->name)
                                                     : devserver::whyNoCall(parsed));
        const std::variant<devserver::Fault, devserver::CallRefusal> checked =
            devserver::faultOfCall(functions, call);
        if (const auto* refused = std::get_if<devserver::CallRefusal>(&checked))
            return QStringLiteral("--fault %1 was refused (server error %2): %3")
                .arg(platform::quotedCall(call), QString::number(refused->zarnError), refused->reason);
        faults.append(std::get<devserver::Fault>(checked));
    }
    return std::nullopt;
}

int serve(const QString& file, const devserver::ServerOptions& options, const QList<devserver::Fault>& faults,
          const QString& journal, int framesOut) {
    devserver::Engine engine(file, options);
    // Added before the first request is read: a fault's count runs from the client's first call.
    for (const devserver::Fault& fault : faults) engine.state().faults.add(fault);
    const int code = devserver::serveFrames(engine, STDIN_FILENO, framesOut);
    if (journal.isEmpty()) return code;
    const platform::FileOutcome written =
        platform::writeFileWhole(journal, engine.state().journal.toText().toUtf8());
    if (!written) notice(QStringLiteral("the journal was not written: %1 %2").arg(journal, written.reason));
    return code;
}

int run(int argc, char** argv) {
    QString error;
    const std::optional<Options> options = parseArguments(argumentsOf(argc, argv), error);
    if (!options) {
        fail(devserver::kExitUsage, error);
        std::fputs(kUsage, stderr);
        return devserver::kExitUsage;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return devserver::kExitOk;
    }
    // The whole command line is checked before anything is opened, made or upgraded: a refused one
    // changes nothing.
    QList<devserver::Fault> faults;
    if (const std::optional<QString> refused = checkFaults(options->faults, faults))
        return fail(devserver::kExitUsage, *refused);

    const int framesOut = devserver::reserveStandardOutputForFrames();
    // A client that goes away shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);

    // Only a server that may show session windows needs a display, and one to show them on. It
    // answers on a plain application object; the first session window loads the windows' module
    // and makes it a widget application.
    const bool windows = !options->createDemo && !options->headless && platform::displayAvailable();
    if (windows) platform::ensurePrivateRuntimeFolder();
    std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);
    devserver::bindSessionWindows(
        [&app, &argc, argv, tried = false,
         service = static_cast<devserver::windows::WindowService*>(nullptr)]() mutable {
            if (tried) return service;
            tried = true;
            QString error;
            service = devserver::loadWindowModule(error);
            if (!service) {
                notice(QStringLiteral("no session window can be shown (%1): sessions answer as cancelled. "
                                      "Build the target calvoro-devserver-windows, which belongs beside "
                                      "calvoro-devserver, or start the server with --headless")
                           .arg(error));
                return service;
            }
            app.reset();
            app.reset(service->makeApplication(argc, argv));
            return service;
        });

    if (options->createDemo) return createDemo(options->file);
    if (platform::pathKind(options->file) == platform::PathKind::Missing)
        return fail(devserver::kExitStartFailed,
                    QStringLiteral("the database file %1 does not exist; make the demo database with "
                                   "scripts/demo, or with calvoro-devserver --create-demo --db %1")
                        .arg(options->file));
    // Refused at the start, with the reason, rather than at the first call that needs a table; a
    // database of an older schema is upgraded in place.
    devserver::checkDatabase(options->file, QStringLiteral(":/seed"), !options->noStamps);
    if (!windows && !options->headless)
        notice(QStringLiteral("no display: sessions answer as cancelled, without a window"));
    return serve(options->file,
                 devserver::ServerOptions{
                     .testMode = options->test, .headless = !windows, .keepsStamps = !options->noStamps},
                 faults, options->journal, framesOut);
}

// Made before anything can fail: a program that terminates has nothing left to build it with.
QByteArray gTerminatedLine;

[[noreturn]] void terminated() {
    std::fputs(gTerminatedLine.constData(), stderr);
    std::_Exit(devserver::kExitInternalError);
}

}  // namespace

int main(int argc, char** argv) {
    // A large query's sort is made in bulk, into fresh memory; serveFrames lets go of the step after it.
    platform::holdHeapOnHugePages();
    gTerminatedLine = platform::serverEndingLine(QStringLiteral("ended by an unexpected fault"),
                                                 devserver::kExitInternalError);
    std::set_terminate(terminated);
    try {
        return run(argc, argv);
    } catch (const devserver::StoreError& e) {
        return fail(devserver::kExitStartFailed, e.text);
    } catch (const std::exception& e) {
        return fail(devserver::kExitInternalError, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return fail(devserver::kExitInternalError, QStringLiteral("an unexpected fault"));
    }
}
