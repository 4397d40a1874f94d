#include "tasks/GameAwaiter.h"

#include "engine/Log.h"

namespace tideshell::detail {

void AwaiterStateBase::RunEveryWaiter() {
    // Taken out first: a waiter may release the last handle to this state.
    Continuation head = std::exchange(first, Continuation{});
    const auto rest = std::exchange(more, nullptr);
    std::exception_ptr failure;
    const auto run = [&failure](Continuation& waiter) {
        try {
            if (waiter) waiter.Run();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    run(head);
    for (auto& waiter : *rest) run(waiter);
    if (failure) std::rethrow_exception(failure);
}

void AwaiterStateBase::DropEveryWaiter() {
    // Taken out first: what the continuations' captures and the routines'
    // locals destroy may reach this state again.
    Continuation head = std::exchange(first, Continuation{});
    const auto rest = std::exchange(more, nullptr);
    head.Drop();
    if (rest)
        for (auto& waiter : *rest) waiter.Drop();
}

void LogConversionFailure(std::exception_ptr failure) { engine::Log::Exception(std::move(failure)); }

}  // namespace tideshell::detail
