#pragma once
// TimeHelper: the server-synchronised clock and local calendar boundaries.
// The local clock is the engine's wall clock and zone (engine/WallClock.h),
// so tests inject both. Calendar results are Unix timestamps (seconds) of
// the local instant they name. Main thread; the delta is a plain value.
#include <cstdint>

namespace tideshell {

class TimeHelper {
public:
    // 1970-01-01 00:00:00 UTC as ticks (100 ns) since 0001-01-01.
    static constexpr std::int64_t epoch = 621355968000000000;
    static constexpr std::int64_t TICKS_OF_SECOND = 10000000;
    static constexpr std::int64_t TICKS_OF_MILLIONSECOND = 10000;
    // Seconds to add to the local clock to obtain server time.
    static inline std::int64_t serverTimeDelta = 0;

    static void SetServerTimestamp(std::int64_t serverTimestamp);
    // Local Unix time in whole seconds plus the delta.
    static std::uint32_t GetServerTimestamp();
    // The same with the fraction.
    static double GetServerTime();
    // 00:00:00 local time of the server's today.
    static std::int64_t GetTodayStartTime();
    // That day's Monday (a Sunday goes back 6 days).
    static std::int64_t GetWeekStartTime();
    static std::int64_t GetMonthStartTime();
};

}  // namespace tideshell
