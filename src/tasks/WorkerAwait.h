#pragma once
// Bridges from worker threads and callback-style APIs to GameAwaiter.
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/MainThreadQueue.h"
#include "engine/WorkerPool.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

// Runs work on the worker pool and completes the returned awaiter on the
// main thread (during a MainThreadQueue::Drain) with its result or failure.
// Call from the main thread; work must not touch main-thread state.
template <class F, class R = std::invoke_result_t<F&>>
GameAwaiter<R> RunOnWorker(F work, engine::WorkerPool& pool = engine::WorkerPool::Shared()) {
    GameAwaiter<R> awaiter;
    pool.Submit([awaiter, work = std::move(work)]() mutable {
        std::exception_ptr failure;
        if constexpr (std::is_void_v<R>) {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            engine::MainThreadQueue::Post([awaiter, failure]() mutable {
                if (failure) awaiter.SetException(failure);
                else awaiter.SetResult();
            });
        } else {
            auto result = std::make_shared<std::optional<R>>();
            try {
                result->emplace(work());
            } catch (...) {
                failure = std::current_exception();
            }
            engine::MainThreadQueue::Post([awaiter, failure, result]() mutable {
                if (failure) awaiter.SetException(failure);
                else awaiter.SetResult(std::move(**result));
            });
        }
    });
    return awaiter;
}

// Awaits a callback-style completion: start receives a completion function
// that must be called exactly once on the main thread with the result.
template <class T, class Start>
GameAwaiter<T> AwaitCallback(Start start) {
    GameAwaiter<T> awaiter;
    if constexpr (std::is_void_v<T>) {
        start([awaiter]() mutable { awaiter.SetResult(); });
    } else {
        start([awaiter](T value) mutable { awaiter.SetResult(std::move(value)); });
    }
    return awaiter;
}

}  // namespace tideshell
