#pragma once
// Work handed to the main thread from any thread; drained once per frame by
// the frame loop (and by tests that step frames by hand).
#include <functional>

namespace engine {

class MainThreadQueue {
public:
    // Thread-safe. The job runs on the main thread during a later Drain.
    static void Post(std::function<void()> job);
    // Main thread. Runs the jobs posted before this call, in posting order;
    // jobs they post run at the next Drain. A throwing job is logged and the
    // rest still run. Returns how many jobs ran.
    static int Drain();
    // Jobs waiting for the next Drain.
    static int Pending();
    // Marks the calling thread as the main thread (the first Drain does so too).
    static void BindToCurrentThread();
    static bool IsMainThread();
};

}  // namespace engine
