#pragma once
// Calendar time: the wall clock (Unix time) and the local time zone, both
// injectable so that date arithmetic is tested without depending on when
// or where the tests run.
//
// A set wall time keeps running with the installed Clock (Clock.h): under a
// ManualClock it moves only when the test advances that clock.
// Main thread only (reads included).
#include <cstdint>
#include <optional>

namespace engine {

class WallClock {
public:
    // 100-nanosecond ticks per second.
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;

    // Now as ticks since 1970-01-01 00:00:00 UTC.
    static std::int64_t UtcTicks();
    static double UnixSeconds() { return static_cast<double>(UtcTicks()) / kTicksPerSecond; }
    // From now on the wall clock reads unixTicks, advancing with the Clock.
    static void Set(std::int64_t unixTicks);
    static void SetUnixSeconds(double seconds) { Set(static_cast<std::int64_t>(seconds * kTicksPerSecond)); }
    // Back to the system's clock.
    static void UseSystem();

    // Seconds the local time lies ahead of UTC at the instant unixSeconds:
    // the fixed offset when one is set, else the system's zone (with its
    // daylight saving rules).
    static std::int64_t LocalOffsetSeconds(std::int64_t unixSeconds);
    static void SetTimeZoneOffset(std::optional<std::int64_t> seconds);

    // System clock and zone again (tests).
    static void Reset();
};

}  // namespace engine
