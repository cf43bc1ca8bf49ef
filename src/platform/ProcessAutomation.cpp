#include "platform/ProcessAutomation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/AutomationWire.h"
#include "platform/Services.h"

namespace platform {
namespace {

constexpr int kStopGraceMs = 3000;
// How long a call sent ahead may take to go into the pipe; a server that reads nothing is found out by
// the next wait for a reply.
constexpr int kAheadWriteMs = 1000;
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

// While a long call is under way: the user's input is dropped, not kept for later. What a user
// typed or clicked while the editor waited was aimed at a window that could not take it; acting on
// it once the reply is in (a Del asking to delete a field out of nowhere) would be worse than
// losing it. A release whose press came before the call goes through, so that a key or a button
// held when the call began does not stay down for the widget that saw it go down.
class InputDrop : public QObject {
  public:
    InputDrop() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
                // Taken here, a key is no shortcut either: the shortcut machinery is not asked.
                event->accept();
                return true;
            case QEvent::KeyPress:
                keyDropped_ = true;
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::NonClientAreaMouseButtonDblClick:
            case QEvent::TabletPress:
                buttonDropped_ = true;
                return true;
            case QEvent::KeyRelease:
                return keyDropped_;
            case QEvent::MouseButtonRelease:
            case QEvent::NonClientAreaMouseButtonRelease:
            case QEvent::TabletRelease:
                return buttonDropped_;
            case QEvent::Shortcut:
            case QEvent::MouseMove:
            case QEvent::TabletMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::ContextMenu:
            case QEvent::InputMethod:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            case QEvent::Close:
                // The window manager's close button; a window the program closes itself is let be.
                return event->spontaneous();
            default:
                return false;
        }
    }

  private:
    bool keyDropped_ = false;
    bool buttonDropped_ = false;
};

// One call's wait for its reply. Short waits only block; once the call has taken kLongWaitMs the
// wait shows itself and keeps the windows painted between reads.
class ReplyWait {
  public:
    ReplyWait() { clock_.start(); }
    ~ReplyWait() {
        if (pointerShown_ && dialogsInstalled()) dialogs().setMousePointer(pointerBefore_);
    }
    ReplyWait(const ReplyWait&) = delete;
    ReplyWait& operator=(const ReplyWait&) = delete;

    // How long the next blocking read may take before the windows get their turn.
    int nextReadMs() const {
        if (drop_) return kPaintIntervalMs;
        return int(std::max<qint64>(1, kLongWaitMs - clock_.elapsed()));
    }
    // Between two reads: nothing while the wait is short; the windows' events once it is long.
    void between() {
        if (!drop_ && clock_.elapsed() < kLongWaitMs) return;
        if (!drop_) becomeLong();
        QCoreApplication::processEvents();
    }
    // The reply is in: what arrived since the last round of events is dropped too, before the
    // caller goes on.
    void finish() {
        if (drop_) QCoreApplication::processEvents();
    }

  private:
    static constexpr int kPaintIntervalMs = 30;

    void becomeLong() {
        drop_ = std::make_unique<InputDrop>();
        if (!dialogsInstalled()) return;
        pointerBefore_ = dialogs().mousePointer();
        if (pointerBefore_ == PointerHourglass) return;
        dialogs().setMousePointer(PointerHourglass);
        pointerShown_ = true;
    }

    QElapsedTimer clock_;
    std::unique_ptr<InputDrop> drop_;
    int pointerBefore_ = PointerDefault;
    bool pointerShown_ = false;
};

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
    request(wire::Request::set(1, value));
}

void ProcessAutomationObject::setSecondSetting(qint32 value) {
    request(wire::Request::set(2, value));
}

void ProcessAutomationObject::quit() {
    if (quit_) return;
    const auto end = qScopeGuard([this] {
        quit_ = true;
        stop();
    });
    request(wire::Request::quit());
}

qint32 ProcessAutomationObject::execute(const QString& library, const QString& callText) {
    const bool sentAhead = ahead_ && ahead_->library == library && ahead_->callText == callText;
    wire::Reply reply = sentAhead ? takeAhead() : request(wire::Request::execute(library, callText));
    if (reply.kind != wire::Reply::Executed)
        fail(kErrorMalformedReply, QStringLiteral("The server's reply to a call lacks its result values"));
    zarnError_ = reply.zarnError;
    returnValue_ = std::move(reply.returnValue);
    // A call that came back unchanged is not sent back: it is the text that went out.
    returnCall_ = reply.returnCall ? std::move(*reply.returnCall) : callText;
    return reply.result;
}

wire::Reply ProcessAutomationObject::request(const wire::Request& message) {
    mayCall();
    busy_ = true;
    const auto idle = qScopeGuard([this] { busy_ = false; });
    // The replies come in the order of the requests: the one to the call sent ahead is read first.
    collectAhead();
    if (process_.state() != QProcess::Running || process_.write(wire::encodeRequest(message)) < 0)
        fail(kErrorServerEnded, QStringLiteral("The server process has ended"));
    return accepted(awaitReply());
}

void ProcessAutomationObject::sendAhead(const QString& library, const QString& callText) noexcept {
    if (quit_ || busy_ || ahead_ || process_.state() != QProcess::Running) return;
    try {
        if (process_.write(wire::encodeRequest(wire::Request::execute(library, callText))) < 0) return;
        ahead_ = AheadCall{library, callText, std::nullopt};
        // Into the pipe now: left in the buffer, it would go only with the next wait for a reply.
        process_.waitForBytesWritten(kAheadWriteMs);
    } catch (...) {
        // Nothing was sent ahead, or it is in the stream and its reply is read as any other.
    }
}

void ProcessAutomationObject::dropAhead() noexcept {
    if (!ahead_ || busy_) return;
    busy_ = true;
    const auto idle = qScopeGuard([this] {
        busy_ = false;
        ahead_.reset();
    });
    try {
        collectAhead();
    } catch (...) {
        // A server that failed meanwhile is reported by the next call.
    }
}

wire::Reply ProcessAutomationObject::takeAhead() {
    mayCall();
    busy_ = true;
    const auto idle = qScopeGuard([this] {
        busy_ = false;
        ahead_.reset();
    });
    collectAhead();
    return accepted(std::move(*ahead_->reply));
}

void ProcessAutomationObject::collectAhead() {
    if (!ahead_ || ahead_->reply) return;
    try {
        ahead_->reply = awaitReply();
    } catch (...) {
        ahead_.reset();
        throw;
    }
}

void ProcessAutomationObject::mayCall() const {
    if (quit_) fail(kErrorObjectQuit, QStringLiteral("The server session has been quit"));
    if (busy_) fail(kErrorCallUnderWay, QStringLiteral("Another call to the server is under way"));
}

wire::Reply ProcessAutomationObject::accepted(wire::Reply reply) const {
    if (reply.kind != wire::Reply::Refused) return reply;
    fail(reply.error != 0 ? reply.error : kErrorRequestRefused,
         reply.description.isEmpty() ? QStringLiteral("The server refused the request") : reply.description);
}

wire::Reply ProcessAutomationObject::awaitReply() {
    ReplyWait wait;
    while (true) {
        inbox_ += process_.readAllStandardOutput();
        std::optional<wire::Reply> frame;
        try {
            frame = wire::takeReply(inbox_);
            if (!frame) inbox_.reserve(wire::pendingFrameSize(inbox_));
        } catch (const std::runtime_error& e) {
            // The stream cannot be trusted past a bad frame: the server is stopped.
            stop();
            fail(kErrorMalformedReply,
                 QStringLiteral("The server sent a malformed reply (%1)").arg(e.what()));
        }
        if (frame) {
            wait.finish();
            return std::move(*frame);
        }
        if (process_.state() == QProcess::NotRunning) fail(kErrorServerEnded, endedDescription());
        // Also writes what of the request the pipe has not taken yet.
        process_.waitForReadyRead(wait.nextReadMs());
        wait.between();
    }
}

void ProcessAutomationObject::stop() noexcept {
    ahead_.reset();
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
