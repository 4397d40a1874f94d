#pragma once
// GameAwaiter: the awaitable task object every asynchronous operation of the
// shell returns. No scheduling, no cancellation. Any number of continuations
// may wait on one awaiter (a box's own callback and a script's await on the
// same answer); completing it runs them all inline, in the order they were
// attached, inside SetResult / SetException, on the completing thread (the
// main thread in this system). One waiter costs no more than a single slot:
// the first continuation is kept inline, later ones in a list.
//
// A coroutine returning GameAwaiter<T> is an asynchronous routine: its
// promise type plays the method builder, so the routine runs synchronously up
// to its first co_await on a pending awaiter, resumes inside that awaiter's
// completion, and completes its own awaiter when the body returns or throws.
//
// Copies share one state (shared ownership); no locks, main thread only.
//
// A producer that may drop its awaiter without completing it (a timer that is
// stopped, a window that closes) completes it through a GameAwaiterSource.
// When the last source of a pending awaiter goes, the awaiter is abandoned:
// it stays pending for good, its continuation is released, and a routine
// waiting on it is destroyed (its locals' destructors run, its body does not
// go on). That routine's own awaiter is abandoned in turn, and so on up the
// routines waiting on it, so nothing that can never run again stays held.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace tideshell {

// "not supported" failure: GetResult before completion.
class NotSupportedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// "invalid operation" failure: a second completion.
class InvalidOperationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

inline constexpr const char* kAwaiterNotCompletedMessage =
    "GameAwater does not allow call GetResult directly when task not completed. Please use 'await'.";
inline constexpr const char* kAwaiterAlreadyCompletedMessage = "GameAwater_TransitionToFinal_AlreadyCompleted";

template <class T = void>
class GameAwaiter;
template <class T = void>
class GameAwaiterSource;

namespace detail {

// A failure thrown by a continuation while a resumed routine completed its
// own awaiter. Thrown out of the promise, it would leave the routine's frame
// suspended for good (and never freed); so the promise parks it here, the
// routine ends as usual, and the resumer raises it once resume() returned.
// Only routines resumed by an awaiter's completion can meet a continuation:
// nobody else holds their awaiter before their first suspension.
inline thread_local std::exception_ptr parkedFailure;

inline void RaiseParkedFailure() {
    if (auto failure = std::exchange(parkedFailure, nullptr)) std::rethrow_exception(std::move(failure));
}

// One waiter: a function, or a routine suspended on the awaiter (kept as its
// handle, so that abandoning can destroy it).
struct Continuation {
    std::function<void()> function;
    std::coroutine_handle<> routine;

    explicit operator bool() const { return routine || function; }
    void Run() {
        if (routine) {
            routine.resume();
            RaiseParkedFailure();
        } else {
            function();
        }
    }
    // Releases what it holds: the function's captures, the routine's frame.
    void Drop() {
        function = nullptr;
        if (const auto held = std::exchange(routine, nullptr)) held.destroy();
    }
};

struct AwaiterStateBase {
    bool isCompleted = false;
    bool isAbandoned = false;
    // The first waiter inline, the others in attach order (a list made
    // only when a second one comes).
    Continuation first;
    std::unique_ptr<std::vector<Continuation>> more;
    std::exception_ptr exception;
    int sourceCount = 0;

    void OnCompleted(std::function<void()> next) {
        if (isCompleted) {
            next();
            return;
        }
        // Would never run: dropped at once, with what it holds.
        if (isAbandoned) return;
        if (!first) {
            first.function = std::move(next);
        } else {
            MoreWaiters().push_back(Continuation{std::move(next), nullptr});
        }
    }
    void Suspend(std::coroutine_handle<> routine) {
        if (isAbandoned) {
            // Nothing can resume it: the routine ends here. Its frame holds
            // the awaiter this call runs on, so nothing is touched after.
            routine.destroy();
            return;
        }
        if (!first) {
            first.routine = routine;
        } else {
            MoreWaiters().push_back(Continuation{nullptr, routine});
        }
    }
    void TryInvokeContinuation() {
        // Taken out before the calls: a continuation may release the last
        // handle to this state, and one attached from inside runs at once
        // (the awaiter is completed by now).
        if (!more) {
            // The one-waiter path, as cheap as a single slot.
            if (const auto routine = std::exchange(first.routine, nullptr)) {
                routine.resume();
                RaiseParkedFailure();
                return;
            }
            if (!first.function) return;
            auto function = std::move(first.function);
            first.function = nullptr;
            function();
            return;
        }
        RunEveryWaiter();
    }
    // Out of line: the one-waiter path stays small enough to inline. Every
    // waiter gets the outcome even when one throws; the first failure
    // reaches the completer after all have run.
    void RunEveryWaiter();
    std::vector<Continuation>& MoreWaiters() {
        if (!more) more = std::make_unique<std::vector<Continuation>>();
        return *more;
    }
    void Abandon() {
        if (isCompleted || isAbandoned) return;
        isAbandoned = true;
        DropEveryWaiter();
    }
    // Releases the waiting functions' captures and destroys the waiting
    // routines.
    void DropEveryWaiter();
    void BeginCompletion() {
        if (isCompleted) throw InvalidOperationError(kAwaiterAlreadyCompletedMessage);
        isCompleted = true;
    }
    void CheckReadable() const {
        if (!isCompleted) throw NotSupportedError(kAwaiterNotCompletedMessage);
        if (exception) std::rethrow_exception(exception);
    }
};

template <class T>
struct AwaiterState : AwaiterStateBase {
    std::optional<T> result;
};

template <>
struct AwaiterState<void> : AwaiterStateBase {};

template <class T>
class AwaiterCommon {
public:
    AwaiterCommon() : state_(std::make_shared<AwaiterState<T>>()) {}

    bool IsCompleted() const { return state_->isCompleted; }
    // Pending for good: every source let go of it without completing it.
    bool IsAbandoned() const { return state_->isAbandoned; }
    // Adds a continuation after those already waiting; when already
    // completed, calls it at once instead; when abandoned, drops it.
    void OnCompleted(std::function<void()> continuation) { state_->OnCompleted(std::move(continuation)); }
    void UnsafeOnCompleted(std::function<void()> continuation) { state_->OnCompleted(std::move(continuation)); }

    void SetException(std::exception_ptr e) {
        state_->BeginCompletion();
        state_->exception = std::move(e);
        state_->TryInvokeContinuation();
    }
    template <class E>
        requires std::is_base_of_v<std::exception, std::decay_t<E>>
    void SetException(E&& e) {
        SetException(std::make_exception_ptr(std::forward<E>(e)));
    }
    // The stored failure, if any (does not raise).
    std::exception_ptr Exception() const { return state_->exception; }

    // Two handles are equal when they share one state.
    bool SameAs(const AwaiterCommon& other) const { return state_ == other.state_; }

    // co_await support.
    bool await_ready() const noexcept { return state_->isCompleted; }
    void await_suspend(std::coroutine_handle<> routine) { state_->Suspend(routine); }

protected:
    template <class>
    friend class tideshell::GameAwaiterSource;
    // A routine destroyed before its end can no longer complete its awaiter.
    void AbandonIfPending() { state_->Abandon(); }
    std::shared_ptr<AwaiterState<T>> state_;
};

// Completes the routine's awaiter from inside the coroutine machinery. A
// failure thrown by a continuation (during the routine's SetResult, or
// during this SetException) must reach the resumer, not be stored as the
// routine's own failure: it is parked, see parkedFailure.
template <class Awaiter>
void CompleteWithCurrentException(Awaiter& awaiter) noexcept {
    if (awaiter.IsCompleted()) {
        parkedFailure = std::current_exception();
        return;
    }
    try {
        awaiter.SetException(std::current_exception());
    } catch (...) {
        parkedFailure = std::current_exception();
    }
}

}  // namespace detail

template <class T>
class GameAwaiter : public detail::AwaiterCommon<T> {
public:
    using ResultType = T;

    GameAwaiter() = default;

    GameAwaiter& GetAwaiter() { return *this; }

    // Raises NotSupportedError before completion and the stored failure
    // after a failed completion (on every read).
    const T& GetResult() const {
        this->state_->CheckReadable();
        return *this->state_->result;
    }

    void SetResult(T result) {
        this->state_->BeginCompletion();
        this->state_->result.emplace(std::move(result));
        this->state_->TryInvokeContinuation();
    }

    static GameAwaiter FromResult(T result) {
        GameAwaiter awaiter;
        awaiter.SetResult(std::move(result));
        return awaiter;
    }

    // Waits on this awaiter and completes a new untyped one afterwards. When
    // this one fails, the failure is logged and the converted awaiter still
    // completes with success: code waiting on converted awaiters (preloading)
    // expects them to complete.
    explicit operator GameAwaiter<void>() const;

    T await_resume() const { return GetResult(); }

    struct promise_type {
        // User-declared so the promise is no aggregate: otherwise a routine
        // taking a GameAwaiter<T> parameter would share that awaiter's state.
        promise_type() = default;
        ~promise_type() { awaiter.AbandonIfPending(); }
        GameAwaiter awaiter;
        GameAwaiter get_return_object() { return awaiter; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        template <class U>
            requires std::is_convertible_v<U&&, T>
        void return_value(U&& value) { awaiter.SetResult(T(std::forward<U>(value))); }
        void unhandled_exception() { detail::CompleteWithCurrentException(awaiter); }
    };
};

template <>
class GameAwaiter<void> : public detail::AwaiterCommon<void> {
public:
    using ResultType = void;

    GameAwaiter() = default;

    GameAwaiter& GetAwaiter() { return *this; }

    void GetResult() const { state_->CheckReadable(); }

    void SetResult() {
        state_->BeginCompletion();
        state_->TryInvokeContinuation();
    }

    // A new awaiter, already completed, on every call.
    static GameAwaiter CompletedAwaiter() {
        GameAwaiter awaiter;
        awaiter.SetResult();
        return awaiter;
    }

    template <class U>
    static GameAwaiter<std::decay_t<U>> FromResult(U&& result) {
        return GameAwaiter<std::decay_t<U>>::FromResult(std::forward<U>(result));
    }

    void await_resume() const { GetResult(); }

    struct promise_type;
};

struct GameAwaiter<void>::promise_type {
    promise_type() = default;  // no aggregate, see the generic promise
    ~promise_type() { awaiter.AbandonIfPending(); }
    GameAwaiter awaiter;
    GameAwaiter get_return_object() { return awaiter; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() { awaiter.SetResult(); }
    void unhandled_exception() { detail::CompleteWithCurrentException(awaiter); }
};

// A producer's hold on a new awaiter, through which it completes it. Every
// copy is one hold; when the last goes while the awaiter is pending, the
// awaiter is abandoned (see the top of this file). Moving copies.
template <class T>
class GameAwaiterSource {
public:
    GameAwaiterSource() { Hold(); }
    GameAwaiterSource(const GameAwaiterSource& other) : awaiter_(other.awaiter_) { Hold(); }
    GameAwaiterSource& operator=(const GameAwaiterSource& other) {
        GameAwaiterSource held(other);
        std::swap(awaiter_, held.awaiter_);
        return *this;
    }
    ~GameAwaiterSource() {
        if (--awaiter_.state_->sourceCount == 0) awaiter_.state_->Abandon();
    }

    const GameAwaiter<T>& Awaiter() const { return awaiter_; }
    bool IsCompleted() const { return awaiter_.IsCompleted(); }
    template <class... Result>
    void SetResult(Result&&... result) {
        awaiter_.SetResult(std::forward<Result>(result)...);
    }
    void SetException(std::exception_ptr failure) { awaiter_.SetException(std::move(failure)); }

private:
    void Hold() { ++awaiter_.state_->sourceCount; }
    GameAwaiter<T> awaiter_;
};

namespace detail {
void LogConversionFailure(std::exception_ptr failure);

template <class T>
GameAwaiter<void> ConvertToPlain(GameAwaiter<T> source) {
    try {
        co_await source;
    } catch (...) {
        LogConversionFailure(std::current_exception());
    }
}
}  // namespace detail

template <class T>
GameAwaiter<T>::operator GameAwaiter<void>() const {
    return detail::ConvertToPlain<T>(*this);
}

}  // namespace tideshell
