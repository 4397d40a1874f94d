/*
 * Drives the server clock and its calendar boundaries from a wall clock the tests set themselves.
 * Server time is the local Unix time plus a static delta in seconds; the start of day, week and
 * month is then taken in the configured zone and returned as a UTC timestamp. The last test goes
 * through the same functions from Lua. Since the delta is static, it has to be cleared around each
 * test.
 */
#include "basic/TimeHelper.h"

#include <gtest/gtest.h>

#include "basic/BasicExports.h"
#include "engine/EngineTestScope.h"
#include "engine/WallClock.h"
#include "luabind/Luabind.h"

namespace tideshell {
namespace {

// 2024-03-10 is a Sunday; 2024-03-04 the Monday of its week.
constexpr std::int64_t kSunday0930Utc = 1710063000;  // 2024-03-10 09:30:00 UTC
constexpr std::int64_t kHour = 3600;

// The delta outlives a test, so it is zeroed on both sides; otherwise one test's offset would
// shift the dates of the next.
class TimeHelperTest : public ::testing::Test {
protected:
    TimeHelperTest() { TimeHelper::serverTimeDelta = 0; }
    ~TimeHelperTest() override { TimeHelper::serverTimeDelta = 0; }
    engine::EngineTestScope scope;
};

TEST_F(TimeHelperTest, ServerClockRunsAheadByTheDeltaSet) {
    // The quarter second shows that the delta is taken from whole seconds: it becomes 30, not
    // 29.75, and the fraction survives in GetServerTime.
    engine::WallClock::SetUnixSeconds(static_cast<double>(kSunday0930Utc) + 0.25);
    TimeHelper::SetServerTimestamp(kSunday0930Utc + 30);
    EXPECT_EQ(30, TimeHelper::serverTimeDelta);
    EXPECT_EQ(static_cast<std::uint32_t>(kSunday0930Utc + 30), TimeHelper::GetServerTimestamp());
    EXPECT_DOUBLE_EQ(static_cast<double>(kSunday0930Utc) + 30.25, TimeHelper::GetServerTime());
    scope.clock().Advance(10);
    EXPECT_EQ(static_cast<std::uint32_t>(kSunday0930Utc + 40), TimeHelper::GetServerTimestamp());
}

TEST_F(TimeHelperTest, CalendarBoundariesFollowTheLocalZone) {
    struct Case {
        const char* label;
        std::int64_t now;
        std::int64_t zone;
        std::int64_t delta;
        std::int64_t today, week, month;
    };
    const std::int64_t sundayMidnightUtc = 1710028800;  // 2024-03-10 00:00 UTC
    const std::int64_t mondayUtc = sundayMidnightUtc - 6 * 86400;
    const std::int64_t marchFirstUtc = 1709251200;  // 2024-03-01 00:00 UTC
    // The zone is added before the day is cut and subtracted afterwards. With a delta of -10
    // hours, 09:30 on Sunday becomes 23:30 on Saturday, so the day moves back while the week still
    // starts on Monday the 4th. One minute before March 2024 the day is February 29, the week
    // starts on the 26th and the month on the 1st.
    const std::vector<Case> cases = {
        {"UTC on a Sunday goes back six days", kSunday0930Utc, 0, 0, sundayMidnightUtc, mondayUtc, marchFirstUtc},
        {"UTC+8 midnight lies 8 hours earlier", kSunday0930Utc, 8 * kHour, 0, sundayMidnightUtc - 8 * kHour,
         mondayUtc - 8 * kHour, marchFirstUtc - 8 * kHour},
        // 23:00 UTC on the 10th is already Monday the 11th at UTC+8.
        {"UTC+8 is a day ahead late in the evening", sundayMidnightUtc + 23 * kHour, 8 * kHour, 0,
         sundayMidnightUtc + 86400 - 8 * kHour, sundayMidnightUtc + 86400 - 8 * kHour, marchFirstUtc - 8 * kHour},
        {"UTC-5 is still Saturday early in the day", sundayMidnightUtc + 2 * kHour, -5 * kHour, 0,
         sundayMidnightUtc - 86400 + 5 * kHour, mondayUtc + 5 * kHour, marchFirstUtc + 5 * kHour},
        {"the server's delta moves the day", kSunday0930Utc, 0, -10 * kHour, sundayMidnightUtc - 86400, mondayUtc,
         marchFirstUtc},
        {"a month boundary in a leap year", 1709251200 - 60, 0, 0, 1709251200 - 86400, 1708905600, 1706745600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine::WallClock::SetUnixSeconds(static_cast<double>(c.now));
        engine::WallClock::SetTimeZoneOffset(c.zone);
        TimeHelper::serverTimeDelta = c.delta;
        EXPECT_EQ(c.today, TimeHelper::GetTodayStartTime());
        EXPECT_EQ(c.week, TimeHelper::GetWeekStartTime());
        EXPECT_EQ(c.month, TimeHelper::GetMonthStartTime());
    }
}

TEST_F(TimeHelperTest, ScriptsReadTheServerClockAndCalendar) {
    engine::WallClock::SetUnixSeconds(static_cast<double>(kSunday0930Utc));
    engine::WallClock::SetTimeZoneOffset(8 * kHour);
    luabind::State lua;
    RegisterBasicExports(lua);
    lua.DoString(R"(
        local T = Host.TimeHelper
        T.SetServerTimestamp(T.GetServerTimestamp() + 30)
        delta = T.serverTimeDelta
        today = T.GetTodayStartTime()
        ticks = T.TICKS_OF_SECOND
    )");
    EXPECT_EQ(30, lua.Globals().RawGet<std::int64_t>("delta"));
    // 09:30 UTC is 17:30 at UTC+8, whose midnight was 16:00 UTC the day before; the extra 30
    // seconds do not change the day.
    EXPECT_EQ(1710028800 - 8 * kHour, lua.Globals().RawGet<std::int64_t>("today"));
    EXPECT_EQ(10000000, lua.Globals().RawGet<std::int64_t>("ticks"));
}

}  // namespace
}  // namespace tideshell
