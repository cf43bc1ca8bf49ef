// A step's result says one of three things; nothing turns it into a bool or a number unseen, where it
// would compare and count as one and lose what a box has told. Checked when this file compiles.
#include <type_traits>

#include "core/StepResult.h"

namespace {

template <class T>
concept CountsAsANumber = requires(T result) {
    result + 1;
};
template <class T>
concept ComparesAsABool = requires(T a, T b) {
    a == b;
};

static_assert(!std::is_convertible_v<StepResult, bool>, "a result becomes a bool only by asking done()");
static_assert(!std::is_convertible_v<bool, StepResult>, "a bool says nothing of what was told");
static_assert(!CountsAsANumber<StepResult>, "result + 1 would count a result as 0 or 1");
static_assert(!ComparesAsABool<StepResult>, "failed() == failedAndTold() would hold");
static_assert(std::is_constructible_v<bool, StepResult>, "`if (stored)` asks whether the step was done");

}  // namespace
