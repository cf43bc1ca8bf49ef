#pragma once
// The automation object as a server process: the class table that names the program to start,
// and the transport of AutomationWire.h over the child's stdin and stdout.
//
// Class table: the machine-settings key "Software\Classes\<class>" holds
//   Program               text   the program to start; a relative path is taken from the
//                                editor's own folder (never looked up on PATH)
//   Argument1, Argument2  text   its arguments, in order, up to the first one missing
//   TestMode              number not 0: "--headless --test" are added to the arguments (a server
//                                started for tests: scripted sessions, the control library)
// "Zarn.Application" and "Zarn.Application.runner" are built in: without a Program of their own
// they start calvoro-devserver beside the editor as "calvoro-devserver --db <db>", where <db> is
// $CALVORO_DEVSERVER_DB, else <data folder>/demo.db (the data folder is $CALVORO_DATA_DIR, else
// $XDG_DATA_HOME/calvoro, by default ~/.local/share/calvoro), with "--headless" after it when the
// editor runs without a display. Class names compare without regard
// to case. The class name only selects an entry: it never becomes part of a program or an argument.
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Automation.h"
#include "platform/AutomationWire.h"
#include "platform/ReplyWait.h"

namespace platform {

// Error numbers (AutomationError::number) of the transport, besides 429 for a class that cannot
// be created. The description says what happened; the source is the class name.
constexpr qint32 kErrorServerEnded = 1001;     // the server process ended or its pipe broke
constexpr qint32 kErrorMalformedReply = 1002;  // a reply that is not a frame or lacks its fields
constexpr qint32 kErrorRequestRefused = 1003;  // {"ok":false} without a number of its own
constexpr qint32 kErrorObjectQuit = 1004;      // a member called after quit()
constexpr qint32 kErrorCallUnderWay = 1005;    // a member called while another waits for its reply

struct LaunchSpec {
    QString program;  // absolute
    QStringList arguments;
    bool operator==(const LaunchSpec&) const = default;
};

// The program and arguments registered for a class; throws AutomationError 429 for an empty or
// unknown class, or one whose program does not exist.
LaunchSpec resolveAutomationClass(const QString& className);

// Talks to one server process. Every member sends one request and waits for its reply with a
// read of the server's output; a reply that takes longer than kLongWaitMs turns the wait into a long
// one (ReplyWait.h).
class ProcessAutomationObject : public AutomationObject {
  public:
    // Starts the program; throws AutomationError 429 when it cannot be started.
    ProcessAutomationObject(const LaunchSpec& launch, const QString& className);
    // Stops the process: stdin closed, a short wait, then killed.
    ~ProcessAutomationObject() override;
    ProcessAutomationObject(const ProcessAutomationObject&) = delete;
    ProcessAutomationObject& operator=(const ProcessAutomationObject&) = delete;

    void setFirstSetting(qint32 value) override;
    void setSecondSetting(qint32 value) override;
    // The values of the last execute reply; no round trip.
    qint32 zarnError() override { return zarnError_; }
    QString returnValue() override { return returnValue_; }
    QString returnCall() override { return returnCall_; }
    // Asks the server to end and stops the process; later members throw kErrorObjectQuit.
    void quit() override;
    qint32 execute(const QString& library, const QString& callText) override;
    void sendAhead(const QString& library, const QString& callText) noexcept override;
    void dropAhead() noexcept override;
    // Told when the process is seen to end by itself, through the event loop, as the process object
    // reaps it.
    void whenEnded(std::function<void(const AutomationError&)> told) noexcept override;

    qint64 processId() const { return process_.processId(); }

  private:
    wire::Reply request(const wire::Request& message);
    wire::Reply takeAhead();
    void collectAhead();
    // Throws when the session was quit or another call is under way.
    void mayCall() const;
    wire::Reply accepted(wire::Reply reply) const;
    // mayBeIn: the request went out a while ago (sent ahead), so its reply may be there already.
    wire::Reply awaitReply(bool mayBeIn);
    // Puts what of the requests the pipe takes now into it; false once the server no longer reads.
    bool flushOutbox() noexcept;
    // Reads what the server has written; false once its output has ended.
    bool readOutput();
    void closePipes() noexcept;
    void stop() noexcept;
    void takeServerErrors() noexcept;
    QString endedDescription();
    [[noreturn]] void fail(qint32 number, const QString& description, bool requestSent = false) const;
    // The process's end was seen: its telling is put on the event loop, after delayMs.
    void endSeen(int delayMs = 0) noexcept;
    void tellEnd();

    QProcess process_;
    QString className_;
    // The server's standard input, output and error, read and written directly: a call is one write
    // of its request and, mostly, one read of its reply. -1 once closed.
    int toServer_ = -1;
    int fromServer_ = -1;
    int errorsOf_ = -1;
    std::unique_ptr<QSocketNotifier> errorsReady_;
    QByteArray outbox_;  // what of the requests the pipe has not taken yet
    // The last request put in the outbox has gone into the pipe whole: the server can read it all.
    bool requestOut_ = false;
    QByteArray inbox_;
    QByteArray errorTail_;  // the end of what the server wrote to its standard error
    // The call written before it was made, and its reply once it was read ahead of its call. Any other
    // call made first drops it: a reply is kept only while nothing came between.
    struct AheadCall {
        QString library;
        QString callText;
        std::optional<wire::Reply> reply;
    };
    std::optional<AheadCall> ahead_;
    bool quit_ = false;
    bool busy_ = false;
    std::function<void(const AutomationError&)> whenEnded_;
    bool endTold_ = false;
    // What a telling put on the event loop asks before it touches the object, which may be gone by then.
    std::shared_ptr<const char> life_ = std::make_shared<char>();
    qint32 zarnError_ = 0;
    QString returnValue_;
    QString returnCall_;
};

class ProcessAutomationFactory : public AutomationFactory {
  public:
    // Starts the server of a class ahead of the first create() for it, so that the process starts
    // while the editor builds its window; create() hands it out if the class table names the same
    // program and arguments then. A class that cannot be started is left for
    // create() to report, as it would without.
    void startEarly(const QString& className);
    // Stops a server started early that nothing took.
    void dropEarly() noexcept;
    std::unique_ptr<AutomationObject> create(const QString& className) override;

  private:
    std::unique_ptr<ProcessAutomationObject> early_;
    LaunchSpec earlyLaunch_;
};

}  // namespace platform
