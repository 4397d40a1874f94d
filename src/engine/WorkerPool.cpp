#include "engine/WorkerPool.h"

#include <algorithm>

#include "engine/Log.h"

namespace engine {

WorkerPool::WorkerPool(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { WorkLoop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool(std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}

void WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool WorkerPool::Idle() {
    std::lock_guard lock(mutex_);
    return jobs_.empty() && running_ == 0;
}

void WorkerPool::WorkLoop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        try {
            job();
        } catch (const std::exception& e) {
            Log::Exception(e);
        } catch (...) {
            Log::Write(LogType::Exception, "unknown exception in a worker job");
        }
        job = nullptr;  // its captures go before the job counts as done
        std::lock_guard lock(mutex_);
        --running_;
    }
}

}  // namespace engine
