// GameAwaiter with one waiter, against the single-slot awaiter it grew from
// (kept here verbatim in its essentials: shared state, one function slot
// beside one routine handle, the same promise). Both do the same work per
// operation: make a pending awaiter, start a routine that awaits it (one
// frame, one suspension), complete the awaiter, which resumes the routine
// to its end; and the same with a function continuation instead of a
// routine. Rounds alternate between the two sides and each keeps its best.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tasks/GameAwaiter.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---- the peer: one continuation slot ----------------------------------------

template <class T>
class SingleSlotAwaiter {
    // Held through a shared_ptr, so all copies of an awaiter see one completion. At most one of
    // continuation and waitingRoutine is set, as registering either clears the other.
    struct State {
        bool isCompleted = false;
        std::function<void()> continuation;
        std::coroutine_handle<> waitingRoutine;
        std::exception_ptr exception;
        std::optional<T> result;
    };

public:
    SingleSlotAwaiter() : state_(std::make_shared<State>()) {}

    // On a completed awaiter next runs at once, inside this call. Otherwise it replaces whichever
    // waiter was registered before.
    void OnCompleted(std::function<void()> next) {
        if (state_->isCompleted) {
            next();
            return;
        }
        state_->waitingRoutine = nullptr;
        state_->continuation = std::move(next);
    }
    // Completes the awaiter once; a second call throws. The flag and the value are stored before
    // the waiter runs, because the waiter reads them straight away through GetResult.
    void SetResult(T value) {
        if (state_->isCompleted) throw std::logic_error("completed");
        state_->isCompleted = true;
        state_->result.emplace(std::move(value));
        // The slot is emptied before the resume: a routine of this type frees its frame when it
        // ends, so the handle may be dead once resume returns.
        if (const auto routine = std::exchange(state_->waitingRoutine, nullptr)) {
            routine.resume();
            return;
        }
        if (!state_->continuation) return;
        // Moving the function out also breaks a cycle. In FunctionRound the function holds a copy
        // of the awaiter, whose state holds the function; once the local next is destroyed, the
        // state can be freed.
        auto next = std::move(state_->continuation);
        state_->continuation = nullptr;
        next();
    }
    // The reference points into the shared state, so it lasts only while some copy of the awaiter
    // does.
    const T& GetResult() const {
        if (!state_->isCompleted) throw std::logic_error("pending");
        if (state_->exception) std::rethrow_exception(state_->exception);
        return *state_->result;
    }
    bool await_ready() const noexcept { return state_->isCompleted; }
    // Returning void means the routine stays suspended and control goes back to whoever called or
    // resumed it.
    void await_suspend(std::coroutine_handle<> routine) {
        state_->continuation = nullptr;
        state_->waitingRoutine = routine;
    }
    T await_resume() const { return GetResult(); }

    // The caller's awaiter is a copy of the promise's and shares its state, so return_value
    // completes what the caller holds.
    struct promise_type {
        promise_type() = default;
        SingleSlotAwaiter awaiter;
        SingleSlotAwaiter get_return_object() { return awaiter; }
        // The routine runs at the call itself, up to its first pending await.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Not suspending at the end lets the frame destroy itself; the result outlives it in the
        // shared state.
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_value(T value) { awaiter.SetResult(std::move(value)); }
        void unhandled_exception() { std::terminate(); }
    };

private:
    std::shared_ptr<State> state_;
};

// ---- the work ---------------------------------------------------------------

template <template <class> class Awaiter>
Awaiter<int> AddOne(Awaiter<int> pending) {
    // co_await binds tighter than +, so completing pending with 4 yields 5. The parameter is taken
    // by value, which keeps a copy in the routine's frame.
    co_return co_await pending + 1;
}

// SetResult resumes the routine and returns after it has ended, so its result can be read on the
// next line. Three operations sum to 1 + 2 + 3 = 6.
template <template <class> class Awaiter>
long RoutineRound(int operations) {
    long sum = 0;
    for (int i = 0; i < operations; ++i) {
        Awaiter<int> pending;
        Awaiter<int> routine = AddOne<Awaiter>(pending);
        pending.SetResult(i);
        sum += routine.GetResult();
    }
    return sum;
}

template <template <class> class Awaiter>
long FunctionRound(int operations) {
    long sum = 0;
    for (int i = 0; i < operations; ++i) {
        Awaiter<int> pending;
        // Runs inside SetResult below, while sum is still in scope. Three operations sum to 0 + 1
        // + 2 = 3.
        pending.OnCompleted([&sum, pending] { sum += pending.GetResult(); });
        pending.SetResult(i);
    }
    return sum;
}

template <class T>
using GameAwaiterOf = tideshell::GameAwaiter<T>;

// Operations per clock reading: enough that the two readings add next to nothing to each one.
constexpr int kOperations = 200000;
constexpr int kRounds = 15;

// Starts far above any real time, so the first measurement replaces it through std::min.
struct Best {
    double ours = 1e300, peer = 1e300;
};

// Times a whole round and divides: 10 ms over 200000 operations is 50 ns. DoNotOptimize keeps the
// sum, and so the work, from being dropped.
template <class Round>
double NanosPerOperation(Round round) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(round(kOperations));
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kOperations;
}

Best g_routine, g_function;

// The alternating rounds sit inside the one iteration, so the figures are the counters; the time
// the library reports covers all four variants together.
void BM_SingleWaiter(benchmark::State& state) {
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            g_routine.ours = std::min(g_routine.ours, NanosPerOperation(RoutineRound<GameAwaiterOf>));
            g_routine.peer = std::min(g_routine.peer, NanosPerOperation(RoutineRound<SingleSlotAwaiter>));
            g_function.ours = std::min(g_function.ours, NanosPerOperation(FunctionRound<GameAwaiterOf>));
            g_function.peer = std::min(g_function.peer, NanosPerOperation(FunctionRound<SingleSlotAwaiter>));
        }
    }
    state.counters["routine ns"] = g_routine.ours;
    state.counters["routine peer ns"] = g_routine.peer;
    state.counters["function ns"] = g_function.ours;
    state.counters["function peer ns"] = g_function.peer;
}
BENCHMARK(BM_SingleWaiter)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two waiters on one awaiter, for the record: the second goes to the list.
double g_twoWaiters = 1e300;
// Both routines wait before SetResult, and both results are read right after it, so it has to run
// the two to their ends. Completing with 3 adds 4 + 4 = 8.
void BM_TwoWaiters(benchmark::State& state) {
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            g_twoWaiters = std::min(g_twoWaiters, NanosPerOperation([](int operations) {
                long sum = 0;
                for (int i = 0; i < operations; ++i) {
                    tideshell::GameAwaiter<int> pending;
                    auto first = AddOne<GameAwaiterOf>(pending);
                    auto second = AddOne<GameAwaiterOf>(pending);
                    pending.SetResult(i);
                    sum += first.GetResult() + second.GetResult();
                }
                return sum;
            }));
        }
    }
    state.counters["ns"] = g_twoWaiters;
}
BENCHMARK(BM_TwoWaiters)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("single-slot awaiter, routine waiter: %.1f ns per operation\n", g_routine.peer);
    // Our time over the peer's, so lower is better: 44 ns against 40 ns prints 1.10x.
    std::printf("goal awaiter-one-routine-waiter-vs-single-slot: %.2fx (target <= 1.1x)\n",
                g_routine.ours / g_routine.peer);
    std::printf("single-slot awaiter, function waiter: %.1f ns per operation\n", g_function.peer);
    std::printf("goal awaiter-one-function-waiter-vs-single-slot: %.2fx (target <= 1.1x)\n",
                g_function.ours / g_function.peer);
    // Printed without a goal, as the single-slot peer cannot hold two waiters: the second would
    // replace the first.
    std::printf("GameAwaiter, two routine waiters: %.1f ns per operation\n", g_twoWaiters);
    return 0;
}
