/*
 * Supplies engine time through one shared slot holding the clock in force. Readings made through
 * Current go to whatever Install last put there, and a scoped manual clock occupies the slot until
 * its destructor restores the earlier one.
 */
#include "engine/Clock.h"

#include <chrono>
#include <cmath>

namespace engine {
namespace {

std::shared_ptr<Clock>& Slot() {
    static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
    return clock;
}

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Clock& Clock::Current() { return *Slot(); }

std::shared_ptr<Clock> Clock::Install(std::shared_ptr<Clock> clock) {
    auto previous = std::move(Slot());
    // Null is replaced here, so Current can dereference the slot without a check.
    Slot() = clock ? std::move(clock) : std::make_shared<RealClock>();
    return previous;
}

std::uint32_t Clock::TickMilliseconds() {
    double ms = std::floor(Current().Seconds() * 1000.0);
    // Going through 64 bits keeps the low 32 bits: 4294968 s gives 4294968000 ms, which becomes
    // 704.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(ms)));
}

RealClock::RealClock() : origin_(SteadySeconds()) {}

double RealClock::Seconds() const { return SteadySeconds() - origin_; }

double ManualClock::Seconds() const { return seconds_.load(std::memory_order_relaxed); }

void ManualClock::Advance(double seconds) { Set(Seconds() + seconds); }

void ManualClock::Set(double seconds) { seconds_.store(seconds, std::memory_order_relaxed); }

ScopedManualClock::ScopedManualClock(double startSeconds)
    : clock_(std::make_shared<ManualClock>(startSeconds)), previous_(Clock::Install(clock_)) {}

ScopedManualClock::~ScopedManualClock() { Clock::Install(previous_); }

}  // namespace engine
