#include "testkit/MainThreadPump.h"

#include <thread>

#include "engine/MainThreadQueue.h"

namespace tideshell::testkit {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // Real time on purpose: the waits are for other threads, not for game time.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        engine::MainThreadQueue::Drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tideshell::testkit
