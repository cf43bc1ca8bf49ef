#pragma once
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// A failure of the automation object itself (not a server error number): the class cannot be
// created (429), the server died, the transport broke.
struct AutomationError {
    qint32 number = 0;
    QString source;
    QString description;
    // The request of the failed member had reached the server whole before it was lost: the server may
    // have done what it asked, and only its answer is missing.
    bool requestSent = false;
};

// The members of the server's automation object that the editor uses. Every member throws
// AutomationError when the object cannot carry it out.
class AutomationObject {
  public:
    virtual ~AutomationObject() = default;
    virtual void setFirstSetting(qint32 value) = 0;
    virtual void setSecondSetting(qint32 value) = 0;
    virtual qint32 zarnError() = 0;
    virtual QString returnValue() = 0;
    virtual QString returnCall() = 0;
    virtual void quit() = 0;
    virtual qint32 execute(const QString& library, const QString& callText) = 0;
    // A call the client will make next, handed over early so that the server can work on it while the
    // client reads the answer before; execute() of the same call then takes its answer, as long as no
    // other call was made in between. Any other call drops that answer, which was given before it (a
    // read sent ahead never answers after a write), and the call, when it is made, goes to the server
    // again: only a call that the server may carry out twice, or one with nothing made before it, is
    // sent ahead. An object that cannot work ahead ignores it.
    virtual void sendAhead(const QString& library, const QString& callText) noexcept {
        (void)library;
        (void)callText;
    }
    // The call sent ahead will not be made after all: its answer is dropped.
    virtual void dropAhead() noexcept {}
    // An object that sees its server end by itself while no call is under way (a server process that
    // ends while the editor waits for the user) calls told once, from the top of the program's event
    // loop, with the failure the next call would meet; told may destroy the object. An object that
    // cannot see that ignores it, and its next call tells.
    virtual void whenEnded(std::function<void(const AutomationError&)> told) noexcept { (void)told; }
};

constexpr qint32 kErrorCannotCreateObject = 429;

// Creates the object registered for a class name. Throws AutomationError 429 for a class that is
// not registered or cannot be started.
class AutomationFactory {
  public:
    virtual ~AutomationFactory() = default;
    virtual std::unique_ptr<AutomationObject> create(const QString& className) = 0;
};

}  // namespace platform
