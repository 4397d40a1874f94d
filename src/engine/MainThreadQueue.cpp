#include "engine/MainThreadQueue.h"

#include <mutex>
#include <thread>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

struct QueueState {
    std::mutex mutex;
    std::vector<std::function<void()>> jobs;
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
    std::lock_guard lock(state.mutex);
    state.jobs.push_back(std::move(job));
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
    return !state.bound || state.mainThread == std::this_thread::get_id();
}

}  // namespace engine
