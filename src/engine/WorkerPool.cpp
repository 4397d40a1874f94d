/*
 * Runs queued jobs on a fixed set of threads in the order they were submitted. Submit and WorkLoop
 * meet at jobs_ under mutex_, with wake_ rousing a sleeping worker. ParallelFor adds helper jobs
 * that share an index counter with the calling thread.
 */
#include "engine/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include "engine/Log.h"

namespace engine {

WorkerPool::WorkerPool(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { WorkLoop(); });
}

WorkerPool::~WorkerPool() {
    {
        // Changing the flag under the mutex keeps a worker from missing the wake-up between
        // testing its condition and going to sleep.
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

void WorkerPool::ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body) {
    if (count == 0) return;
    struct Run {
        const std::function<void(std::size_t)>* body;
        std::size_t count;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::mutex mutex;
        std::condition_variable finished;
        std::exception_ptr failure;

        // Takes indices until none is left. A helper that starts after the
        // last index was taken touches only the counters, never body.
        void TakeIndices() {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                try {
                    (*body)(i);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    if (!failure) failure = std::current_exception();
                }
                // done counts finished calls, whereas next counts indices handed out, so the last
                // finisher signals even if it did not take the last index.
                if (done.fetch_add(1) + 1 == count) {
                    // Taking the lock keeps this signal from falling between the waiter's test and
                    // its sleep.
                    std::lock_guard lock(mutex);
                    finished.notify_all();
                }
            }
        }
    };
    // Shared ownership, because a queued helper may first run after ParallelFor has returned.
    auto run = std::make_shared<Run>();
    run->body = &body;
    run->count = count;
    // The caller takes part too, so a count of 1 needs no helper, and 10 indices on 4 threads use
    // 4 helpers.
    const std::size_t helpers = std::min(count - 1, threads_.size());
    for (std::size_t h = 0; h < helpers; ++h) Submit([run] { run->TakeIndices(); });
    run->TakeIndices();
    std::unique_lock lock(run->mutex);
    run->finished.wait(lock, [&] { return run->done.load() == count; });
    if (run->failure) std::rethrow_exception(run->failure);
}

void WorkerPool::WorkLoop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Waking with an empty queue means stopping_ is set; while jobs remain, workers keep
            // draining them.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted in the same locked section as the removal, so Idle cannot see the job as
            // neither queued nor running.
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
