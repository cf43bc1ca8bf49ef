/*
 * Offers the automation object's calls on an engine in this process and turns server endings into
 * AutomationError. Each call goes through live(), which throws once the engine is gone; execute
 * keeps the last answer for the three getters. An ending destroys the engine for good: nothing
 * here makes a new one.
 */
#include "engine/InProcessAutomation.h"

#include "engine/ServerErrors.h"

namespace devserver {

namespace {

const QString kSource = QStringLiteral("calvoro-devserver");

}  // namespace

InProcessAutomation::InProcessAutomation(const QString& databaseFile, const ServerOptions& options) {
    // Only StoreError is translated; other exceptions leave the constructor as they are.
    try {
        mEngine = std::make_unique<Engine>(databaseFile, options);
    } catch (const StoreError& e) {
        throw platform::AutomationError{platform::kErrorCannotCreateObject, kSource, e.text};
    }
}

Engine& InProcessAutomation::live() {
    if (!mEngine) throw platform::AutomationError{kErrorServerUnavailable, kSource, mEndedBecause};
    return *mEngine;
}

void InProcessAutomation::end(const QString& why) {
    mEngine.reset();
    mEndedBecause = why;
}

void InProcessAutomation::setFirstSetting(qint32 value) {
    live().setNumericSetting(1, value);
}

void InProcessAutomation::setSecondSetting(qint32 value) {
    live().setNumericSetting(2, value);
}

// The check comes first, so an answer kept from before the server ended can no longer be read.
qint32 InProcessAutomation::zarnError() {
    live();
    return mZarnError;
}

QString InProcessAutomation::returnValue() {
    live();
    return mReturnValue;
}

QString InProcessAutomation::returnCall() {
    live();
    return mReturnCall;
}

void InProcessAutomation::quit() {
    // The journal entry must be written while the engine still exists.
    live().quit();
    end(QStringLiteral("the server has quit"));
}

qint32 InProcessAutomation::execute(const QString& library, const QString& callText) {
    const CallOutcome outcome = live().execute(library, callText);
    if (outcome.ending == Ending::Drop) end(QStringLiteral("the server dropped the connection"));
    if (outcome.ending == Ending::Crash) end(QStringLiteral("the server crashed"));
    // No reply to read: as a process client stops a server whose reply it cannot read.
    if (outcome.ending == Ending::Garble) end(QStringLiteral("the server's reply could not be read"));
    // Throws if an ending above has just closed the engine, so the caller gets the reason and the
    // outcome is not stored.
    live();
    mZarnError = outcome.zarnError;
    mReturnValue = outcome.returnValue;
    mReturnCall = outcome.returnCall;
    return outcome.zarnError;
}

}  // namespace devserver
