/*
 * Supplies calendar time from the system clock, or from a set value that advances by the time
 * elapsed on the engine's Clock. All overrides live in one shared State.
 */
#include "engine/WallClock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/Clock.h"

namespace engine {
namespace {

struct State {
    // Set: the wall time at the moment it was set, and the Clock's reading then.
    std::optional<std::int64_t> setTicks;
    // Meaningful only while setTicks holds a value.
    double setAtSeconds = 0;
    std::optional<std::int64_t> zoneOffset;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

std::int64_t WallClock::UtcTicks() {
    if (S().setTicks) {
        const double elapsed = Clock::Current().Seconds() - S().setAtSeconds;
        // Rounds rather than truncates, so a floating-point error just below a whole tick does not
        // lose it; 1.5 s elapsed adds 15,000,000 ticks.
        return *S().setTicks + static_cast<std::int64_t>(std::llround(elapsed * kTicksPerSecond));
    }
    using namespace std::chrono;
    return duration_cast<duration<std::int64_t, std::ratio<1, kTicksPerSecond>>>(system_clock::now().time_since_epoch())
        .count();
}

void WallClock::Set(std::int64_t unixTicks) {
    S().setTicks = unixTicks;
    S().setAtSeconds = Clock::Current().Seconds();
}

void WallClock::UseSystem() { S().setTicks.reset(); }

std::int64_t WallClock::LocalOffsetSeconds(std::int64_t unixSeconds) {
    if (S().zoneOffset) return *S().zoneOffset;
    const std::time_t instant = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // An instant the system cannot convert is treated as UTC.
    if (!localtime_r(&instant, &local)) return 0;
    return local.tm_gmtoff;
}

void WallClock::SetTimeZoneOffset(std::optional<std::int64_t> seconds) { S().zoneOffset = seconds; }

void WallClock::Reset() { S() = State{}; }

}  // namespace engine
