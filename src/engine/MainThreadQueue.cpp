/*
 * Passes jobs from any thread to the main thread through a vector guarded by a mutex. Post
 * appends, Drain takes the whole batch and runs it outside the lock, and RunUntil alternates Drain
 * with sleeping on the condition variable.
 */
#include "engine/MainThreadQueue.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

struct QueueState {
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> jobs;
    bool mainThreadWaiting = false;  // RunUntil sleeps on `posted`
    std::thread::id mainThread{};
    bool bound = false;
};

QueueState& State() {
    static QueueState state;
    return state;
}

}  // namespace

void MainThreadQueue::Post(std::function<void()> job) {
    auto& state = State();
    bool wake = false;
    {
        std::lock_guard lock(state.mutex);
        state.jobs.push_back(std::move(job));
        // Read under the same lock as the push: either RunUntil sees the job before it sleeps, or
        // this sees the flag and wakes it.
        wake = state.mainThreadWaiting;
    }
    // Only a sleeping main thread pays for the wake-up; during a frame the
    // job simply waits for the next Drain.
    if (wake) state.posted.notify_one();
}

int MainThreadQueue::Drain() {
    auto& state = State();
    std::vector<std::function<void()>> jobs;
    {
        std::lock_guard lock(state.mutex);
        if (!state.bound) {
            state.mainThread = std::this_thread::get_id();
            state.bound = true;
        }
        // Running a swapped-out batch lets jobs call Post without deadlock, and a job that reposts
        // itself can't keep Drain from ending.
        jobs.swap(state.jobs);
    }
    for (auto& job : jobs) {
        try {
            job();
        } catch (const std::exception& e) {
            Log::Exception(e);
        } catch (...) {
            Log::Write(LogType::Exception, "unknown exception in a main-thread job");
        }
    }
    return static_cast<int>(jobs.size());
}

int MainThreadQueue::RunUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& stop) {
    auto& state = State();
    int ran = 0;
    for (;;) {
        ran += Drain();
        // Called without the lock, so stop may use the queue. An expired deadline still gets one
        // Drain.
        if (stop && stop()) return ran;
        std::unique_lock lock(state.mutex);
        if (state.jobs.empty()) {
            state.mainThreadWaiting = true;
            // The predicate ignores spurious wake-ups; the wait ends on a job or at the deadline.
            state.posted.wait_until(lock, deadline, [&state] { return !state.jobs.empty(); });
            state.mainThreadWaiting = false;
        }
        if (std::chrono::steady_clock::now() >= deadline) return ran;
    }
}

int MainThreadQueue::Pending() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return static_cast<int>(state.jobs.size());
}

void MainThreadQueue::BindToCurrentThread() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.mainThread = std::this_thread::get_id();
    state.bound = true;
}

bool MainThreadQueue::IsMainThread() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Until a thread is bound, every thread counts as the main one.
    return !state.bound || state.mainThread == std::this_thread::get_id();
}

}  // namespace engine
