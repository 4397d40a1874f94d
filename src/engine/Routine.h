#pragma once
// Timed routines: C++20 coroutines run by a Behaviour one step per frame
// (Behaviour::StartRoutine). A routine's body co_awaits one of
//   NextFrame{}                   resume in the next frame's routine phase
//   WaitForSeconds{s}             resume once s seconds of scaled time passed
//   WaitForSecondsRealtime{s}     resume once s real seconds passed
//   WaitUntil{predicate}          resume in the first routine phase where it holds
//   another Routine               run it to its end first (it starts at once)
// Every wait lasts at least until the next frame. A routine starts at once
// (inside StartRoutine) and runs up to its first wait; later steps run in
// the routine phase of the frame loop, after Update. A throwing routine is
// logged and ends. A routine dies with its component (its frame is
// destroyed, so locals' destructors run, but the body does not go on).
// Main thread only.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct NextFrame {};
struct WaitForSeconds {
    double seconds = 0;
};
struct WaitForSecondsRealtime {
    double seconds = 0;
};
struct WaitUntil {
    std::function<bool()> predicate;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, NextFrame, ScaledTime, RealTime, Until, Child };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        long long frame = 0;  // frame of the suspension
        double until = 0;
        std::function<bool()> predicate;
        Handle child;
        std::exception_ptr exception;       // own failure
        std::exception_ptr childException;  // failure of an awaited child

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        struct Suspend {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        struct ChildAwait {
            promise_type* parent;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const {
                if (auto e = std::exchange(parent->childException, nullptr)) std::rethrow_exception(e);
            }
        };
        Suspend await_transform(NextFrame);
        Suspend await_transform(WaitForSeconds w);
        Suspend await_transform(WaitForSecondsRealtime w);
        Suspend await_transform(WaitUntil w);
        ChildAwait await_transform(Routine child);
    };

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Hands the coroutine frame over (to the scheduler).
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

}  // namespace engine
