#pragma once
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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

// What every hook has, whatever its signature: a name and whether it is bound. Every hook that
// exists adds itself to one list while it lives, so that the start-up can name each one it left
// unbound without a list written out by hand.
class HookBase {
  public:
    const char* name() const { return name_; }
    virtual bool isBound() const = 0;

  protected:
    explicit HookBase(const char* name);
    // A copy is a hook of its own under the same name; assigning takes the binding, not the name.
    HookBase(const HookBase& other);
    HookBase& operator=(const HookBase&) { return *this; }
    virtual ~HookBase();

  private:
    const char* name_;
};

// The names of the hooks that exist now and are not bound, each name once, in order of name.
std::vector<std::string> unboundHooks();

template <class Signature>
class Hook;

template <class R, class... Args>
class Hook<R(Args...)> : public HookBase {
  public:
    explicit Hook(const char* name) : HookBase(name) {}

    void bind(std::function<R(Args...)> target) { target_ = std::move(target); }
    // Binding by assignment, so a record of hooks is bound like a record of plain functions.
    Hook& operator=(std::function<R(Args...)> target) {
        target_ = std::move(target);
        return *this;
    }
    void unbind() { target_ = nullptr; }
    bool isBound() const override { return static_cast<bool>(target_); }
    explicit operator bool() const { return isBound(); }

    // Unbound: reported, and a value-initialised result.
    R operator()(Args... args) const {
        if (!target_) {
            reportUnboundHook(name());
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        return target_(std::forward<Args>(args)...);
    }

  private:
    std::function<R(Args...)> target_;
};

// A higher layer's object that a lower one works on, set at start-up; listed with the hooks.
template <class T>
class HookPointer : public HookBase {
  public:
    explicit HookPointer(const char* name) : HookBase(name) {}
    HookPointer& operator=(T* target) {
        target_ = target;
        return *this;
    }
    bool isBound() const override { return target_ != nullptr; }
    operator T*() const { return target_; }

  private:
    T* target_ = nullptr;
};

}  // namespace platform
