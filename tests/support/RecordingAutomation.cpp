/*
 * Records each call in a script that the test owns, then answers from that script or from a
 * wrapped real object. Every member passes through enter first, so a call made to fail still shows
 * in the trace. Without a wrapped object, execute keeps its answer in last_, where zarnError,
 * returnValue and returnCall find it until the next execute.
 */
#include "support/RecordingAutomation.h"

#include "server/mod_ZarnInterface.h"

namespace fake {

void AutomationScript::clearCalls() {
    libraries.clear();
    calls.clear();
    trace.clear();
}

void RecordingAutomation::enter(const QString& member, const QString& detail) {
    script_.trace << (detail.isEmpty() ? member : member + detail);
    if (script_.failing.contains(member)) throw script_.failure;
}

void RecordingAutomation::setFirstSetting(qint32 value) {
    enter("first", "=" + QString::number(value));
    if (server_) server_->setFirstSetting(value);
}

void RecordingAutomation::setSecondSetting(qint32 value) {
    enter("second", "=" + QString::number(value));
    if (server_) server_->setSecondSetting(value);
}

qint32 RecordingAutomation::zarnError() {
    enter("ZarnError");
    return server_ ? server_->zarnError() : last_.zarnError;
}

QString RecordingAutomation::returnValue() {
    enter("ReturnValue");
    return server_ ? server_->returnValue() : last_.returnValue;
}

QString RecordingAutomation::returnCall() {
    enter("ReturnCall");
    return server_ ? server_->returnCall() : last_.returnCall;
}

void RecordingAutomation::quit() {
    enter("Quit");
    if (server_) server_->quit();
}

qint32 RecordingAutomation::execute(const QString& library, const QString& callText) {
    enter("Execute", " " + library + " " + callText);
    script_.libraries << library;
    script_.calls << callText;
    // Runs before the answer is chosen, so it can still change what the script answers to this
    // very call.
    if (script_.onExecute) script_.onExecute();
    if (server_) return server_->execute(library, callText);
    last_ = script_.answerFor ? script_.answerFor(callText)
                              : AutomationAnswer{script_.returnValue, script_.returnCall, script_.zarnError};
    if (last_.returnCall.isEmpty()) last_.returnCall = callText;
    return 0;
}

RecordingAutomation& installRecordingAutomation(AutomationScript& script) {
    auto object = std::make_unique<RecordingAutomation>(script);
    // Taken before the move, which leaves object empty; the reference holds only as long as
    // goZarnObject keeps the object.
    RecordingAutomation& installed = *object;
    goZarnObject = std::move(object);
    return installed;
}

}  // namespace fake
