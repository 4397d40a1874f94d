/*
 * Keeps server time as an offset to the wall clock and derives calendar starts from it. The
 * calendar methods turn server time into a local day number, step back in whole days, and convert
 * that day's midnight to Unix seconds. Until SetServerTimestamp is called the offset is 0 and the
 * local clock counts as server time.
 */
#include "basic/TimeHelper.h"

#include <cmath>

#include "engine/WallClock.h"

namespace tideshell {
namespace {

constexpr std::int64_t kDay = 86400;

// Rounds down where plain division rounds toward zero: -1 / 86400 gives -1, so a second before
// 1970 falls on day -1, not day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t LocalUnixSeconds(std::int64_t localDays) {
    // The zone's offset is read at the instant itself; one correction step
    // covers a midnight near a daylight-saving change.
    const std::int64_t localSeconds = localDays * kDay;
    // This first offset is an estimate, because local seconds are passed where UTC is expected. At
    // a constant 7200, day 1 becomes 86400 - 7200 = 79200.
    std::int64_t offset = engine::WallClock::LocalOffsetSeconds(localSeconds);
    offset = engine::WallClock::LocalOffsetSeconds(localSeconds - offset);
    return localSeconds - offset;
}

// Days since 1970-01-01 of the local date the server's now falls on.
std::int64_t ServerLocalDay() {
    const std::int64_t now = FloorDiv(engine::WallClock::UtcTicks(), TimeHelper::TICKS_OF_SECOND) + TimeHelper::serverTimeDelta;
    // The offset is added before dividing so that the day changes at local midnight.
    return FloorDiv(now + engine::WallClock::LocalOffsetSeconds(now), kDay);
}

// Civil date of a day number and back (proleptic Gregorian).
struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// Counts from 0000-03-01, which puts the leap day at the end of the year, in 400-year eras of
// 146097 days. Day 0 gives era 4, year 369 of the era, and day 306 of that year: 1970-01-01.
Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Inverse of CivilFromDays; January and February count as months 10 and 11 of the previous year.
// 1970-02-01 gives 31.
std::int64_t DaysFromCivil(Civil c) {
    const std::int64_t y = c.year - (c.month <= 2);
    const std::int64_t era = FloorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (c.month > 2 ? c.month - 3 : c.month + 9) + 2) / 5 + c.day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

void TimeHelper::SetServerTimestamp(std::int64_t serverTimestamp) {
    serverTimeDelta = serverTimestamp - FloorDiv(engine::WallClock::UtcTicks(), TICKS_OF_SECOND);
}

std::uint32_t TimeHelper::GetServerTimestamp() {
    return static_cast<std::uint32_t>(FloorDiv(engine::WallClock::UtcTicks(), TICKS_OF_SECOND) + serverTimeDelta);
}

double TimeHelper::GetServerTime() {
    return static_cast<double>(engine::WallClock::UtcTicks()) / static_cast<double>(TICKS_OF_SECOND) +
           static_cast<double>(serverTimeDelta);
}

std::int64_t TimeHelper::GetTodayStartTime() { return LocalUnixSeconds(ServerLocalDay()); }

std::int64_t TimeHelper::GetWeekStartTime() {
    const std::int64_t day = ServerLocalDay();
    // 1970-01-01 was a Thursday: Monday-based weekday = (day + 3) mod 7.
    const std::int64_t weekday = ((day + 3) % 7 + 7) % 7;
    // Steps back in days, not seconds, so a clock change during the week cannot move the result
    // off midnight.
    return LocalUnixSeconds(day - weekday);
}

std::int64_t TimeHelper::GetMonthStartTime() {
    Civil date = CivilFromDays(ServerLocalDay());
    date.day = 1;
    return LocalUnixSeconds(DaysFromCivil(date));
}

}  // namespace tideshell
