#include "platform/ProcessAutomation.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/AutomationWire.h"
#include "platform/Services.h"

namespace platform {
namespace {

constexpr int kStopGraceMs = 3000;
constexpr qsizetype kErrorTailBytes = 4096;

[[noreturn]] void cannotCreate(const QString& className, const QString& description) {
    throw AutomationError{kErrorCannotCreateObject, className, description};
}

bool isBuiltIn(const QString& className) {
    return className.compare(QLatin1String("Zarn.Application"), Qt::CaseInsensitive) == 0 ||
           className.compare(QLatin1String("Zarn.Application.runner"), Qt::CaseInsensitive) == 0;
}

QString devserverDatabase() {
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString explicitDb = env.value(QStringLiteral("CALVORO_DEVSERVER_DB"));
    return explicitDb.isEmpty() ? dataDir() + QStringLiteral("/demo.db") : explicitDb;
}

std::optional<QString> textSetting(const QString& key, const QString& name) {
    const auto v = machineSettings().value(key, name);
    if (!v || v->kind != SettingValue::Kind::Text) return std::nullopt;
    return v->text;
}

bool numberSettingSet(const QString& key, const QString& name) {
    const auto v = machineSettings().value(key, name);
    return v && v->kind == SettingValue::Kind::Number && v->number != 0;
}

std::optional<qint32> int32Field(const QJsonObject& o, QLatin1String name) {
    const QJsonValue v = o.value(name);
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<qint32>::min() ||
        d > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(d);
}

}  // namespace

LaunchSpec resolveAutomationClass(const QString& className) {
    const QString name = className.trimmed();
    if (name.isEmpty()) cannotCreate(className, QStringLiteral("No automation class was named"));
    const QString notRegistered = QStringLiteral("The class \"%1\" is not registered").arg(name);
    // A backslash would reach a key below another class's.
    if (name.contains(u'\\')) cannotCreate(name, notRegistered);

    const QString key = QStringLiteral("Software\\Classes\\") + name;
    LaunchSpec spec;
    if (const auto program = textSetting(key, QStringLiteral("Program")); program && !program->isEmpty()) {
        spec.program = *program;
        for (int i = 1;; ++i) {
            const auto argument = textSetting(key, QStringLiteral("Argument%1").arg(i));
            if (!argument) break;
            spec.arguments << *argument;
        }
    } else if (isBuiltIn(name)) {
        spec.program = QStringLiteral("calvoro-devserver");
        spec.arguments = {QStringLiteral("--db"), devserverDatabase()};
    } else {
        cannotCreate(name, notRegistered);
    }
    if (numberSettingSet(key, QStringLiteral("TestMode")))
        spec.arguments << QStringLiteral("--headless") << QStringLiteral("--test");

    spec.program =
        QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(spec.program));
    const QFileInfo program(spec.program);
    if (!program.isFile() || !program.isExecutable())
        cannotCreate(name, QStringLiteral("The server program \"%1\" does not exist").arg(spec.program));
    return spec;
}

ProcessAutomationObject::ProcessAutomationObject(const LaunchSpec& launch, const QString& className)
    : className_(className) {
    process_.setProgram(launch.program);
    process_.setArguments(launch.arguments);
    // The server's diagnostics belong on the editor's stderr, and must not fill a pipe nobody reads;
    // the last of them says why a server that ended did so.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { takeServerErrors(); });
    process_.start();
    if (!process_.waitForStarted(-1))
        cannotCreate(className, QStringLiteral("The server program \"%1\" could not be started: %2")
                                    .arg(launch.program, process_.errorString()));
}

ProcessAutomationObject::~ProcessAutomationObject() {
    stop();
}

void ProcessAutomationObject::setFirstSetting(qint32 value) {
    request({{QLatin1String("op"), QLatin1String("set")},
             {QLatin1String("setting"), 1},
             {QLatin1String("value"), value}});
}

void ProcessAutomationObject::setSecondSetting(qint32 value) {
    request({{QLatin1String("op"), QLatin1String("set")},
             {QLatin1String("setting"), 2},
             {QLatin1String("value"), value}});
}

void ProcessAutomationObject::quit() {
    if (quit_) return;
    const auto end = qScopeGuard([this] {
        quit_ = true;
        stop();
    });
    request({{QLatin1String("op"), QLatin1String("quit")}});
}

qint32 ProcessAutomationObject::execute(const QString& library, const QString& callText) {
    const QJsonObject reply = request({{QLatin1String("op"), QLatin1String("execute")},
                                       {QLatin1String("library"), library},
                                       {QLatin1String("call"), callText}});
    const auto result = int32Field(reply, QLatin1String("result"));
    const auto error = int32Field(reply, QLatin1String("zarnError"));
    const QJsonValue value = reply.value(QLatin1String("returnValue"));
    const QJsonValue returned = reply.value(QLatin1String("returnCall"));
    if (!result || !error || !value.isString() || !returned.isString())
        fail(kErrorMalformedReply, QStringLiteral("The server's reply to a call lacks its result values"));
    zarnError_ = *error;
    returnValue_ = value.toString();
    returnCall_ = returned.toString();
    return *result;
}

QJsonObject ProcessAutomationObject::request(const QJsonObject& message) {
    if (quit_) fail(kErrorObjectQuit, QStringLiteral("The server session has been quit"));
    if (busy_) fail(kErrorCallUnderWay, QStringLiteral("Another call to the server is under way"));
    busy_ = true;
    const auto idle = qScopeGuard([this] { busy_ = false; });
    if (process_.state() != QProcess::Running || process_.write(wire::encodeFrame(message)) < 0)
        fail(kErrorServerEnded, QStringLiteral("The server process has ended"));

    const QJsonObject reply = awaitReply();
    const QJsonValue ok = reply.value(QLatin1String("ok"));
    if (!ok.isBool())
        fail(kErrorMalformedReply, QStringLiteral("The server's reply says neither ok nor failed"));
    if (ok.toBool()) return reply;
    const auto number = int32Field(reply, QLatin1String("error"));
    const QString description = reply.value(QLatin1String("description")).toString();
    fail(number && *number != 0 ? *number : kErrorRequestRefused,
         description.isEmpty() ? QStringLiteral("The server refused the request") : description);
}

QJsonObject ProcessAutomationObject::awaitReply() {
    while (true) {
        inbox_ += process_.readAllStandardOutput();
        std::optional<QJsonObject> frame;
        try {
            frame = wire::takeFrame(inbox_);
        } catch (const std::runtime_error& e) {
            // The stream cannot be trusted past a bad frame: the server is stopped.
            stop();
            fail(kErrorMalformedReply,
                 QStringLiteral("The server sent a malformed reply (%1)").arg(e.what()));
        }
        if (frame) return *frame;
        if (process_.state() == QProcess::NotRunning) fail(kErrorServerEnded, endedDescription());
        waitForOutput();
    }
}

// Events go on (the windows repaint, timers run), user input waits until the reply is in.
void ProcessAutomationObject::waitForOutput() {
    QEventLoop loop;
    const auto wake = [&loop] { loop.exit(1); };
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, wake);
    QObject::connect(&process_, &QProcess::finished, &loop, wake);
    QObject::connect(&process_, &QProcess::errorOccurred, &loop, wake);
    if (loop.exec(QEventLoop::ExcludeUserInputEvents) == 1) return;
    // The application is leaving its event loops (no loop runs any more): wait without them.
    process_.waitForReadyRead(-1);
}

void ProcessAutomationObject::stop() noexcept {
    const auto flush = qScopeGuard([this] { takeServerErrors(); });
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (process_.waitForFinished(kStopGraceMs)) return;
    process_.kill();
    process_.waitForFinished(kStopGraceMs);
}

void ProcessAutomationObject::takeServerErrors() noexcept {
    const QByteArray bytes = process_.readAllStandardError();
    if (bytes.isEmpty()) return;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    errorTail_ = (errorTail_ + bytes).right(kErrorTailBytes);
}

// Why the server ended, in its own words when it left any.
QString ProcessAutomationObject::endedDescription() {
    takeServerErrors();
    QString description =
        process_.exitStatus() == QProcess::CrashExit
            ? QStringLiteral("The server process has crashed")
            : QStringLiteral("The server process has ended (exit code %1)").arg(process_.exitCode());
    const QList<QByteArray> lines = errorTail_.trimmed().split('\n');
    QString reason = QString::fromUtf8(lines.last()).trimmed();
    reason.remove(QRegularExpression(QStringLiteral("^calvoro-devserver: ")));
    if (!reason.isEmpty()) description += QStringLiteral(": ") + reason;
    return description;
}

void ProcessAutomationObject::fail(qint32 number, const QString& description) const {
    throw AutomationError{number, className_, description};
}

void ProcessAutomationFactory::startEarly(const QString& className) {
    dropEarly();
    try {
        earlyLaunch_ = resolveAutomationClass(className);
        early_ = std::make_unique<ProcessAutomationObject>(earlyLaunch_, className.trimmed());
    } catch (const AutomationError&) {
        // create() meets the same failure and reports it where the editor expects it
    }
}

void ProcessAutomationFactory::dropEarly() noexcept {
    early_.reset();
}

std::unique_ptr<AutomationObject> ProcessAutomationFactory::create(const QString& className) {
    const LaunchSpec launch = resolveAutomationClass(className);
    // A server that ended meanwhile is handed out all the same: its first call reports why, in its
    // own words, as the first call to a server started now would.
    if (early_ && earlyLaunch_ == launch) return std::move(early_);
    dropEarly();
    return std::make_unique<ProcessAutomationObject>(launch, className.trimmed());
}

}  // namespace platform
