/*
 * Runs Lua scripts against the exported host API and checks the outcome from C++. The fixture
 * gives each test a Lua state with the exports registered and a clock moved by hand. Scripts leave
 * their results in global variables, which Global reads back. Timers need two steps from the test,
 * first advancing the clock and then calling TimerCore::Run. The bridge test goes the other way,
 * with C++ calling functions of a Lua table.
 */
#include <gtest/gtest.h>

#include "core/SysDefines.h"
#include "engine/Clock.h"
#include "lua/LuaBridge.h"
#include "lua/StringFileStream.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"
#include "tasks/TimerCore.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

class LuaExportsTest : public ::testing::Test {
protected:
    LuaExportsTest() {
        TimerCore::Reset();
        RegisterAllExports(lua);
    }
    // This body runs before the members are destroyed, so pending timers that hold Lua functions
    // are dropped while the Lua state still exists.
    ~LuaExportsTest() override { TimerCore::Reset(); }

    template <class T>
    T Global(const char* name) {
        return lua.Globals().RawGet<T>(name);
    }

    engine::ScopedManualClock clock;
    luabind::State lua;
};

TEST_F(LuaExportsTest, CoroutineWaitsOnTimerDelay) {
    // The wrapped coroutine is called at once and runs up to Host.Await, so "start" is recorded
    // before DoString returns.
    lua.DoString(R"(
        steps = {}
        coroutine.wrap(function()
            steps[#steps + 1] = 'start'
            Host.Await(Host.TimerCore.Delay(0.5))
            steps[#steps + 1] = 'after delay'
        end)())");
    EXPECT_EQ(Global<std::vector<std::string>>("steps"), std::vector<std::string>{"start"});
    clock.Advance(0.3);
    TimerCore::Run();
    EXPECT_EQ(Global<std::vector<std::string>>("steps").size(), 1u);
    // At 0.3 s the delay of 0.5 s is still open; the second advance makes 0.6 s and the next Run
    // resumes the coroutine.
    clock.Advance(0.3);
    TimerCore::Run();
    EXPECT_EQ(Global<std::vector<std::string>>("steps"), (std::vector<std::string>{"start", "after delay"}));
}

TEST_F(LuaExportsTest, TimerCallbacksAndStaticSettings) {
    lua.DoString(R"(
        fired = 0
        Host.TimerCore.ScheduleOnce(0.1, function() fired = fired + 1 end)
        Host.SysDefines.GamePackage = 'Fish'
        platform = Host.SysDefines.Platform == Host.PlatformType.Android)");
    clock.Advance(0.2);
    TimerCore::Run();
    EXPECT_EQ(Global<int>("fired"), 1);
    EXPECT_EQ(SysDefines::GamePackage, "Fish");
    EXPECT_TRUE(Global<bool>("platform"));
    // The script wrote to a static C++ field that outlives this Lua state, so it is cleared for
    // later tests.
    SysDefines::GamePackage.clear();
}

TEST_F(LuaExportsTest, ScriptPathsSplitIntoModuleAndRest) {
    // The C++ output arguments come back to Lua as further return values after the flag. The split
    // is at the first slash, so "fish/ui/main" gives "fish" and "ui/main". Without a slash the
    // flag is false and both parts are empty.
    lua.DoString(R"(
        local M = Host.HotPatch.LuaManager
        local ok, module, sub = M.split_path_to_module_and_sub('fish/ui/main')
        split = tostring(ok) .. ' ' .. module .. ' ' .. sub
        ok, module, sub = M.split_path_to_module_and_sub('lobby')
        unsplit = tostring(ok) .. ' [' .. module .. '] [' .. sub .. ']'
        missing = M.get_script_content('nothing/here') == nil)");
    EXPECT_EQ(Global<std::string>("split"), "true fish ui/main");
    EXPECT_EQ(Global<std::string>("unsplit"), "false [] []");
    EXPECT_TRUE(Global<bool>("missing"));
}

TEST_F(LuaExportsTest, TimerFunctionsAreLetGoOnceFiredOrCancelled) {
    // The table has weak keys, so an entry lasts only while something else holds its function. The
    // functions are locals of the chunk, which leaves the timers as their sole holders once it has
    // run.
    lua.DoString(R"(
        seen = setmetatable({}, {__mode = 'k'})
        fired = 0
        local once = function() fired = fired + 1 end
        local cancelled = function() fired = fired + 10 end
        local repeating = function() fired = fired + 100 end
        seen[once], seen[cancelled], seen[repeating] = true, true, true
        Host.TimerCore.ScheduleOnce(0.1, once)
        Host.TimerCore.Unschedule(Host.TimerCore.ScheduleOnce(0.1, cancelled))
        every = Host.TimerCore.Schedule(0.1, repeating))");
    clock.Advance(0.15);
    TimerCore::Run();
    // 1 from the single timer plus 100 from one turn of the repeating one; the cancelled timer
    // would have added 10.
    EXPECT_EQ(Global<int>("fired"), 101);
    // A full collection must come before the count, since weak entries disappear only when their
    // keys are collected.
    const auto count = [this] {
        lua.FullGC();
        lua.DoString("count = 0 for _ in pairs(seen) do count = count + 1 end");
        return Global<int>("count");
    };
    EXPECT_EQ(count(), 1);  // the repeating one, still scheduled
    lua.DoString("Host.TimerCore.Unschedule(every)");
    TimerCore::Run();
    EXPECT_EQ(count(), 0);
}

TEST_F(LuaExportsTest, StringFileStreamReadsWritesAndReportsMissingFile) {
    testkit::TempDir dir;
    testkit::LogCapture log;
    // The folders "deep" and "er" do not exist yet, so the write has to create them.
    std::string path = dir / "deep/er/save.json";
    lua.Globals().RawSet("path", path);
    lua.DoString("Host.HotPatch.StringFileStream.Write('{\"金币\": 1}', path)");
    EXPECT_EQ(StringFileStream::Read(path), "{\"金币\": 1}");
    std::string missing = dir / "missing.txt";
    // A missing file gives an empty string and an Info message, not an exception, so the return
    // value alone cannot tell it from an empty file.
    EXPECT_EQ(StringFileStream::Read(missing), "");
    EXPECT_EQ(log.Messages(engine::LogType::Info).back(), "[Read File Error]:" + missing + " does not exist.");
}

TEST_F(LuaExportsTest, BridgeCallsTheTableAndRaisesLuaErrors) {
    // The functions are declared with a colon, so the bridge has to pass the table itself as the
    // first argument for self to work.
    lua.DoString(R"(
        LuaBridge = { got = {} }
        function LuaBridge:OnRecvNotifyData(name, buffer) self.got = { name, #buffer, buffer:byte(2) } end
        function LuaBridge:GetLanguageValue(key) return 'T:' .. key end
        function LuaBridge:OnNetError(text) error('net handler failed: ' .. text) end)");
    auto bridge = lua.Globals().Get<std::shared_ptr<LuaBridge>>("LuaBridge");
    ASSERT_TRUE(bridge);
    // The leading zero shows that the buffer goes over with its length and is not cut at a zero
    // byte. Lua counts from 1, so byte(2) is 255.
    std::vector<std::uint8_t> bytes{0, 255, 7};
    bridge->OnRecvNotifyData("FishNtf", bytes);
    lua.DoString("assert(LuaBridge.got[1] == 'FishNtf' and LuaBridge.got[2] == 3 and LuaBridge.got[3] == 255)");
    EXPECT_EQ(bridge->GetLanguageValue("Ok"), "T:Ok");
    try {
        bridge->OnNetError("timeout");
        FAIL();
    } catch (const luabind::LuaError& e) {
        // Lua puts the script position in front of the message, so the test searches for the text
        // instead of comparing it whole.
        EXPECT_NE(std::string(e.what()).find("net handler failed: timeout"), std::string::npos) << e.what();
    }
    try {
        // The table does not define this function; the call raises an error naming it instead of
        // being skipped.
        bridge->OnNetReconnect(1);
        FAIL();
    } catch (const luabind::LuaError& e) {
        EXPECT_STREQ(e.what(), "no such function OnNetReconnect");
    }
}

}  // namespace
}  // namespace tideshell
