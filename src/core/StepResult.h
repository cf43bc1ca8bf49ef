#pragma once
// How a step of a person's command ended (a store, a dump): done or not, and when not, whether a box
// has already told why. The command's own "could not" box then adds nothing: it would only repeat it.
// It converts to and from a plain bool, so that a caller that only asks whether the step was done, and
// a stand-in that only answers that, need nothing more.
struct StepResult {
    bool done = false;
    bool told = false;  // not done, and a box has named the cause: the caller adds none
    StepResult() = default;
    StepResult(bool doneIt) : done(doneIt) {}  // NOLINT(google-explicit-constructor)
    static StepResult failedAndTold() {
        StepResult result(false);
        result.told = true;
        return result;
    }
    operator bool() const { return done; }  // NOLINT(google-explicit-constructor)
};
