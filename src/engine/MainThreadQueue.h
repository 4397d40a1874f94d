#pragma once
// Work handed to the main thread from any thread; drained once per frame by
// the frame loop (and by tests that step frames by hand), and between frames
// while the loop waits for the next one (FrameLoop::WaitForNextFrame).
#include <chrono>
#include <functional>

namespace engine {

class MainThreadQueue {
public:
    // Thread-safe. The job runs on the main thread during a later Drain, or
    // at once when the main thread is waiting in RunUntil.
    static void Post(std::function<void()> job);
    // Main thread. Runs the jobs posted before this call, in posting order;
    // jobs they post run at the next Drain. A throwing job is logged and the
    // rest still run. Returns how many jobs ran.
    static int Drain();
    // Main thread. Runs jobs as they are posted (Drain after Drain, sleeping
    // while the queue is empty) until deadline, or until stop() answers true
    // after a Drain. A job that posts the next step of a chain thus sees it
    // run within the same call. Jobs still queued at the deadline stay for
    // the next Drain. Returns how many jobs ran.
    static int RunUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& stop = {});
    // Jobs waiting for the next Drain.
    static int Pending();
    // Marks the calling thread as the main thread (the first Drain does so too).
    static void BindToCurrentThread();
    static bool IsMainThread();
};

}  // namespace engine
