/*
 * Runs the frame rate overlay at fixed frame lengths and reads back the label it drew in the last
 * GUI pass. The rate is measured while the overlay is hidden, so the first label after ShowFPS is
 * set already has the right number. The second test does the same through a Lua state.
 */
#include "ui/FpsDisplayState.h"

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/ImmediateGui.h"
#include "engine/Profiler.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"
#include "ui/UiExports.h"

namespace tideshell {
namespace {

TEST(FpsDisplayState, LabelColourFollowsTheMeasuredRateAndNothingIsDrawnWhenHidden) {
    struct Case {
        double step;
        const char* start;
        engine::Color color;
    };
    // One case per colour: 20 frames a second is yellow, 60 green and 10 red.
    const Case cases[] = {{1.0 / 20, "FPS:20\n", FpsDisplayState::kYellow},
                          {1.0 / 60, "FPS:60\n", FpsDisplayState::kGreen},
                          {1.0 / 10, "FPS:10\n", FpsDisplayState::kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        engine::EngineTestScope scope;
        engine::Screen::SetResolution(1920, 1080);
        // Each value lies just off a whole megabyte to show that the label cuts down and does not
        // round: 10 MB less one byte reads 9MB.
        engine::Profiler::SetCounters(engine::MemoryCounters{3 * 1048576 + 5, 10 * 1048576 - 1, 7 * 1048576 - 6});
        auto overlay = engine::GameObject::Create("DebugTool")->AddComponent<FpsDisplayState>();
        scope.StepFrames(20, c.step);
        EXPECT_TRUE(engine::ImmediateGui::LastPass().empty());

        overlay->ShowFPS = true;
        scope.Step(c.step);
        const auto& pass = engine::ImmediateGui::LastPass();
        ASSERT_EQ(pass.size(), 1u);
        // 200 wide against the right edge of the 1920 screen, hence 1720.
        EXPECT_EQ(pass[0].rect, engine::Rect(1720, 0, 200, 150));
        EXPECT_EQ(pass[0].color, c.color);
        EXPECT_EQ(pass[0].text.rfind(c.start, 0), 0u) << pass[0].text;
        EXPECT_EQ(pass[0].text.substr(pass[0].text.find('\n') + 1),
                  "TotalAllocated:3MB\nTotalReserved:9MB\nUnusedReserved:6MB");
    }
}

TEST(FpsDisplayState, ScriptsSwitchTheReadoutOn) {
    engine::EngineTestScope scope;
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    RegisterUiExports(lua);
    auto overlay = engine::GameObject::Create("DebugTool")->AddComponent<FpsDisplayState>();
    lua.Globals().RawSet("overlay", overlay);
    scope.StepFrames(10, 0.05);
    EXPECT_TRUE(engine::ImmediateGui::LastPass().empty());
    // The script reads fps before another frame runs, so the value comes from the ten hidden
    // frames: 1 / 0.05 = 20.
    lua.DoString("overlay.ShowFPS = true; rate = overlay.fps");
    EXPECT_NEAR(lua.Globals().RawGet<double>("rate"), 20.0, 1e-3);
    scope.Step(0.05);
    ASSERT_EQ(engine::ImmediateGui::LastLabels().size(), 1u);
    EXPECT_EQ(engine::ImmediateGui::LastLabels()[0].rfind("FPS:20\n", 0), 0u);
}

}  // namespace
}  // namespace tideshell
