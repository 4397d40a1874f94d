#pragma once
// Background threads for file digests, parsing, deciphering and saves.
// Results go back to the main thread through MainThreadQueue; see
// tasks/WorkerAwait.h for the awaitable form.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();  // finishes queued jobs, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process-wide pool (hardware concurrency, at least 2 threads).
    static WorkerPool& Shared();

    // Thread-safe. A throwing job is logged; the pool goes on.
    void Submit(std::function<void()> job);
    std::size_t ThreadCount() const { return threads_.size(); }
    // Thread-safe. No job is queued or running; what a finished job posted
    // to the main thread is already in its queue.
    bool Idle();

    // Runs body(0) .. body(count - 1), each once, on the pool's threads and
    // the calling thread side by side, and returns when all have run. The
    // caller runs every index no worker has started, so a busy pool only
    // makes it slower and a call from one of the pool's own jobs cannot
    // wait for itself. body must allow calls from several threads at once;
    // the first exception it throws is rethrown once every index has run.
    // Thread-safe.
    void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

private:
    void WorkLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine
