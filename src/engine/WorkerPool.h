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

private:
    void WorkLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine
