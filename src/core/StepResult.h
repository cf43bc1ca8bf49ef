#pragma once
#include <type_traits>

// How a step of a person's command ended (a store, a dump): done, or not done; and when not done,
// whether a box has already told why. The command's own "could not" box then adds nothing: it would
// only repeat it. A step that was done has nothing to tell, so a result is one of three, never done
// and told at once. Nothing turns a plain bool into a result, nor a result into a bool, unseen: a bool
// says nothing of what a box has told, and a result made a bool unseen compares and counts as one
// (`failed() == failedAndTold()` would hold, `result + 1` would be a number). `if (stored)` reads as
// what it asks; a bool is made of a result only by asking `done()`.
class StepResult {
  public:
    // Not done, and nothing told: what a step that has not run gives.
    constexpr StepResult() = default;

    static constexpr StepResult succeeded() { return StepResult(Outcome::Done); }
    static constexpr StepResult failed() { return StepResult(Outcome::NotDone); }
    // Not done, and a box has named the cause: the caller adds none.
    static constexpr StepResult failedAndTold() { return StepResult(Outcome::NotDoneAndTold); }
    // For a step that only knows whether it was done: when not, nothing was told.
    static constexpr StepResult succeededIf(bool done) { return done ? succeeded() : failed(); }

    constexpr bool done() const { return outcome_ == Outcome::Done; }
    constexpr bool told() const { return outcome_ == Outcome::NotDoneAndTold; }
    constexpr explicit operator bool() const { return done(); }

  private:
    enum class Outcome { NotDone, NotDoneAndTold, Done };
    constexpr explicit StepResult(Outcome outcome) : outcome_(outcome) {}
    Outcome outcome_ = Outcome::NotDone;
};
static_assert(!std::is_convertible_v<bool, StepResult>, "a bool says nothing of what was told");
static_assert(!StepResult::failedAndTold().done() && StepResult::succeeded().done() &&
              !StepResult::succeeded().told());
