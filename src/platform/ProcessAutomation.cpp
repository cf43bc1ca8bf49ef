#include "platform/ProcessAutomation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/AutomationWire.h"
#include "platform/Display.h"
#include "platform/PipeWait.h"
#include "platform/ReplyWait.h"
#include "platform/ServerLastWords.h"
#include "platform/Services.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kStopGraceMs = 3000;
// How soon a server's end that could not be told yet (a call under way, a dialog's own event loop
// running) is looked at again.
constexpr int kEndTellRetryMs = 100;
constexpr qsizetype kErrorTailBytes = 4096;
constexpr qsizetype kReadChunk = 64 * 1024;

void closeFd(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A pipe whose ends close on exec and lie above the standard channels, so that the child's copies of
// its ends onto 0, 1 and 2 never overwrite another of them.
bool makePipe(int (&ends)[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    for (int& fd : ends) {
        if (fd > STDERR_FILENO) continue;
        const int above = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        fd = above;
    }
    if (ends[0] >= 0 && ends[1] >= 0) return true;
    closeFd(ends[0]);
    closeFd(ends[1]);
    return false;
}

// The editor's end of a pipe: it never blocks, so that a wait can show itself and keep the windows painted.
void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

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

// The class's entries are read as every machine setting is: Argument1=5 is the text "5", TestMode="1"
// the number 1, and a value that spells neither is told, naming its line.
std::optional<QString> textSetting(const QString& key, const QString& name) {
    return readTextSetting(machineSettings(), key, name);
}

bool numberSettingSet(const QString& key, const QString& name) {
    return readNumberSetting(machineSettings(), key, name, std::numeric_limits<qint64>::min(),
                             std::numeric_limits<qint64>::max())
               .value_or(0) != 0;
}

// Where the server program came from when machine.ini names it: the user mends it there, so the
// line that says the program cannot be started names the file, the section and the setting. Empty
// for a class whose program is the editor's own.
QString programSettingNote(const QString& className) {
    const QString key = QStringLiteral("Software\\Classes\\") + className.trimmed();
    const auto program = textSetting(key, QStringLiteral("Program"));
    if (!program || program->isEmpty()) return QString();
    return QStringLiteral(
               ". machine.ini names it: Program=\"%1\" in the section [%2] of %3. Mend that "
               "line, or remove the section to have the editor start its own server")
        .arg(*program, key, QDir(configDir()).filePath(QStringLiteral("machine.ini")));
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
        // An editor that nobody sees has a server that nobody sees either (it inherits the editor's
        // platform): told so up front, the server answers its sessions as cancelled without warning
        // that it has no display to show them on.
        if (headless() && !numberSettingSet(key, QStringLiteral("TestMode")))
            spec.arguments << QStringLiteral("--headless");
    } else {
        cannotCreate(name, notRegistered);
    }
    if (numberSettingSet(key, QStringLiteral("TestMode")))
        spec.arguments << QStringLiteral("--headless") << QStringLiteral("--test");

    spec.program =
        QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(spec.program));
    const QFileInfo program(spec.program);
    if (!program.exists())
        cannotCreate(name, QStringLiteral("The server program \"%1\" does not exist").arg(spec.program) +
                               programSettingNote(name));
    if (!program.isFile() || !program.isExecutable())
        cannotCreate(
            name,
            QStringLiteral("The server program \"%1\" is not a file that can be run").arg(spec.program) +
                programSettingNote(name));
    return spec;
}

ProcessAutomationObject::ProcessAutomationObject(const LaunchSpec& launch, const QString& className)
    : className_(className) {
    // A write to a server that has ended fails as such instead of ending the editor.
    std::signal(SIGPIPE, SIG_IGN);
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    if (!makePipe(input) || !makePipe(output) || !makePipe(errors)) {
        for (int* fd : {&input[0], &input[1], &output[0], &output[1], &errors[0], &errors[1]}) closeFd(*fd);
        cannotCreate(className, QStringLiteral("The server program \"%1\" could not be started: %2")
                                    .arg(launch.program, QString::fromLocal8Bit(std::strerror(errno))));
    }
    process_.setProgram(launch.program);
    process_.setArguments(launch.arguments);
    // The process object starts the server and tells how it ended; the channels are the pipes above.
    process_.setInputChannelMode(QProcess::ForwardedInputChannel);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.setChildProcessModifier([in = input[0], out = output[1], err = errors[1]] {
        // A process group of its own: what a terminal sends to the editor's job (Ctrl+C, a hang-up), a
        // request the editor may refuse, must not end the server beneath it. The server ends with its
        // editor all the same, at the end of its input; but while one of its windows is open it reads
        // no input, so it stays until the person closes that window, whose Save stores the text typed
        // there.
        ::setpgid(0, 0);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
    });
    process_.start();
    closeFd(input[0]);
    closeFd(output[1]);
    closeFd(errors[1]);
    toServer_ = input[1];
    fromServer_ = output[0];
    errorsOf_ = errors[0];
    for (const int fd : {toServer_, fromServer_, errorsOf_}) setNonBlocking(fd);
    // The server's diagnostics belong on the editor's stderr, and must not fill a pipe nobody reads;
    // the last of them says why a server that ended did so.
    if (QCoreApplication::instance()) {
        errorsReady_ = std::make_unique<QSocketNotifier>(errorsOf_, QSocketNotifier::Read);
        QObject::connect(errorsReady_.get(), &QSocketNotifier::activated, [this] { takeServerErrors(); });
    }
    if (!process_.waitForStarted(-1)) {
        closePipes();
        cannotCreate(className, QStringLiteral("The server program \"%1\" could not be started: %2")
                                        .arg(launch.program, process_.errorString()) +
                                    programSettingNote(className));
    }
    QObject::connect(&process_, &QProcess::finished, &process_, [this] { endSeen(); });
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
    // The replies come in the order of the requests: the one to the call sent ahead is read first. It
    // was answered before this call, so it cannot stand for the same call made after it (a read sent
    // ahead would tell what this call may have written over): it is let go, and that call, when it is
    // made, goes to the server again. A server lost meanwhile never saw this request.
    try {
        collectAhead();
    } catch (AutomationError& e) {
        e.requestSent = false;
        throw;
    }
    ahead_.reset();
    // A server whose end was seen before this call is told as one that ends during it: how it ended.
    if (process_.state() != QProcess::Running || toServer_ < 0) fail(kErrorServerEnded, endedDescription());
    outbox_ += wire::encodeRequest(message);
    requestOut_ = false;
    return accepted(awaitReply(false));
}

void ProcessAutomationObject::sendAhead(const QString& library, const QString& callText) noexcept {
    if (quit_ || busy_ || ahead_ || process_.state() != QProcess::Running || toServer_ < 0) return;
    try {
        AheadCall call{library, callText, std::nullopt};
        outbox_ += wire::encodeRequest(wire::Request::execute(library, callText));
        requestOut_ = false;
        ahead_ = std::move(call);
        // Into the pipe now, so that the server works on it meanwhile; what the pipe does not take
        // goes with the next wait for a reply.
        flushOutbox();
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

void ProcessAutomationObject::whenEnded(std::function<void(const AutomationError&)> told) noexcept {
    whenEnded_ = std::move(told);
    endTold_ = false;
    // One that ended before it was asked for is told all the same.
    if (process_.state() == QProcess::NotRunning) endSeen();
}

void ProcessAutomationObject::endSeen(int delayMs) noexcept {
    if (!whenEnded_ || endTold_ || !QCoreApplication::instance()) return;
    try {
        QTimer::singleShot(delayMs, QCoreApplication::instance(),
                           [this, life = std::weak_ptr<const char>(life_)] {
                               if (!life.expired()) tellEnd();
                           });
    } catch (...) {
        // Not told now: the next call tells it.
    }
}

// Told where the editor waits for the user, at the top of its event loop: a call under way tells the
// end itself, and what a dialog's own loop runs for goes on until the dialog is answered.
void ProcessAutomationObject::tellEnd() {
    if (!whenEnded_ || endTold_ || quit_) return;
    if (busy_ || QThread::currentThread()->loopLevel() != 1) {
        endSeen(kEndTellRetryMs);
        return;
    }
    endTold_ = true;
    // told may destroy this object: nothing of it is used after the call.
    const auto told = std::exchange(whenEnded_, {});
    told(AutomationError{kErrorServerEnded, className_, endedDescription()});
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
        ahead_->reply = awaitReply(true);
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

wire::Reply ProcessAutomationObject::awaitReply(bool mayBeIn) {
    ReplyWait wait;
    // The reply to a request written just now is not in yet: the first look is the wait for it.
    bool look = mayBeIn;
    QuickLooks quickLooks;
    while (true) {
        // A server that no longer reads may still have answered: its output tells.
        flushOutbox();
        const bool open = !std::exchange(look, true) || readOutput();
        std::optional<wire::Reply> frame;
        try {
            frame = wire::takeReply(inbox_);
            if (!frame) inbox_.reserve(wire::pendingFrameSize(inbox_));
        } catch (const std::runtime_error& e) {
            // The stream cannot be trusted past a bad frame: the server is stopped.
            stop();
            fail(kErrorMalformedReply, QStringLiteral("The server sent a malformed reply (%1)").arg(e.what()),
                 true);
        }
        if (frame) {
            wait.finish();
            return std::move(*frame);
        }
        if (!open) fail(kErrorServerEnded, endedDescription(), requestOut_);
        if (outbox_.isEmpty() && quickLooks.again()) continue;
        // Waits for the reply, for room in the pipe for the rest of the request, and takes the server's
        // diagnostics meanwhile, so that a server blocked on them cannot block the call.
        pollfd fds[3] = {{fromServer_, POLLIN, 0},
                         {errorsOf_, POLLIN, 0},
                         {outbox_.isEmpty() ? -1 : toServer_, POLLOUT, 0}};
        if (::poll(fds, 3, wait.nextReadMs()) > 0 && fds[1].revents != 0) takeServerErrors();
        wait.between();
    }
}

bool ProcessAutomationObject::flushOutbox() noexcept {
    qsizetype sent = 0;
    bool reading = toServer_ >= 0;
    while (reading && sent < outbox_.size()) {
        const ssize_t n = ::write(toServer_, outbox_.constData() + sent, size_t(outbox_.size() - sent));
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else if (n == 0 || errno != EINTR) {
            reading = false;
        }
    }
    if (!reading) {
        // The server's input has ended: nothing more reaches it, and the next call says so.
        closeFd(toServer_);
        outbox_.clear();
        return false;
    }
    outbox_.remove(0, sent);
    if (outbox_.isEmpty()) requestOut_ = true;
    return true;
}

bool ProcessAutomationObject::readOutput() {
    while (fromServer_ >= 0) {
        // Straight into the inbox, as much as has come.
        const qsizetype had = inbox_.size();
        const qsizetype room = std::max(inbox_.capacity() - had, kReadChunk);
        inbox_.resize(had + room);
        const ssize_t n = ::read(fromServer_, inbox_.data() + had, size_t(room));
        inbox_.resize(had + std::max<ssize_t>(n, 0));
        if (n > 0) {
            if (n < room) return true;
        } else if (n == 0) {
            closeFd(fromServer_);
        } else if (errno != EINTR) {
            return true;  // nothing more for now
        }
    }
    return false;
}

void ProcessAutomationObject::closePipes() noexcept {
    errorsReady_.reset();
    closeFd(toServer_);
    closeFd(fromServer_);
    closeFd(errorsOf_);
    outbox_.clear();
}

void ProcessAutomationObject::stop() noexcept {
    ahead_.reset();
    // A server the editor stops itself is no news to tell.
    whenEnded_ = {};
    const auto flush = qScopeGuard([this] {
        takeServerErrors();
        closePipes();
    });
    if (process_.state() == QProcess::NotRunning) return;
    // Its input ends: the server ends.
    closeFd(toServer_);
    if (process_.waitForFinished(kStopGraceMs)) return;
    process_.kill();
    process_.waitForFinished(kStopGraceMs);
}

void ProcessAutomationObject::takeServerErrors() noexcept {
    char chunk[4096];
    bool wrote = false;
    while (errorsOf_ >= 0) {
        const ssize_t n = ::read(errorsOf_, chunk, sizeof chunk);
        if (n > 0) {
            std::fwrite(chunk, 1, size_t(n), stderr);
            errorTail_ = (errorTail_ + QByteArray(chunk, n)).right(kErrorTailBytes);
            wrote = true;
        } else if (n == 0) {
            // The server and all it started have let go of the channel: nothing more can come.
            if (errorsReady_) errorsReady_->setEnabled(false);
            closeFd(errorsOf_);
        } else if (errno != EINTR) {
            break;
        }
    }
    if (wrote) std::fflush(stderr);
}

// Why the server ended: its exit status or the signal that ended it, and the reason it gave when it
// said why it ended. What else it wrote (notices, its usage text) is no reason, and a server killed or
// crashed had no word to say.
QString ProcessAutomationObject::endedDescription() {
    // Its output has ended: the process is ending, and how it ended tells why. One that stays is stopped.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(kStopGraceMs)) stop();
    takeServerErrors();
    // On a crash the process object's exit code is the number of the signal that ended it.
    const int code = process_.exitCode();
    if (process_.exitStatus() == QProcess::CrashExit) {
        const char* name = ::sigabbrev_np(code);
        QString description = QStringLiteral("The server process was ended by signal %1").arg(code);
        if (name) description += QStringLiteral(" (SIG%1)").arg(QLatin1String(name));
        return description;
    }
    const QString ended = QStringLiteral("The server process has ended (exit code %1)").arg(code);
    const std::optional<QString> reason = serverEndingReason(errorTail_, code);
    return reason ? ended + QStringLiteral(": ") + *reason : ended;
}

void ProcessAutomationObject::fail(qint32 number, const QString& description, bool requestSent) const {
    throw AutomationError{number, className_, description, requestSent};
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
