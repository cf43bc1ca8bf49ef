#pragma once
#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

// A hook is a call from a lower layer up into a higher one (the build lets a unit include only the
// layers below it). Each hook is bound once, by the editor's start-up; nothing binds a hook to a
// do-nothing stand-in. A call of a hook that nothing bound is a programming error: it is written to
// standard error and handed to the unbound-hook handler (the test programs install one that fails
// the running test), and the caller goes on as if the service had nothing to give.
void reportUnboundHook(const char* name);

// Returns the handler it replaces; nullptr: none (the report goes to standard error only).
using UnboundHookHandler = void (*)(const char* name);
UnboundHookHandler setUnboundHookHandler(UnboundHookHandler handler);

template <class Signature>
class Hook;

template <class R, class... Args>
class Hook<R(Args...)> {
  public:
    explicit Hook(const char* name) : name_(name) {}

    void bind(std::function<R(Args...)> target) { target_ = std::move(target); }
    // Binding by assignment, so a record of hooks is bound like a record of plain functions.
    Hook& operator=(std::function<R(Args...)> target) {
        target_ = std::move(target);
        return *this;
    }
    void unbind() { target_ = nullptr; }
    bool isBound() const { return static_cast<bool>(target_); }
    explicit operator bool() const { return isBound(); }
    const char* name() const { return name_; }

    // Unbound: reported, and a value-initialised result.
    R operator()(Args... args) const {
        if (!target_) {
            reportUnboundHook(name_);
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        return target_(std::forward<Args>(args)...);
    }

  private:
    const char* name_;
    std::function<R(Args...)> target_;
};

}  // namespace platform
