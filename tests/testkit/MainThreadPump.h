#pragma once
// Drains the main-thread queue until a condition holds, bounded in time
// (tests that wait for worker or I/O threads).
#include <chrono>
#include <functional>

namespace tideshell::testkit {

// Drains engine::MainThreadQueue until done() is true or the limit passes;
// returns done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Pumps until the awaiter completes; returns whether it did.
template <class Awaiter>
bool PumpUntilCompleted(const Awaiter& awaiter, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return PumpUntil([&] { return awaiter.IsCompleted(); }, limit);
}

}  // namespace tideshell::testkit
