#include "engine/ImmediateGui.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Profiler.h"
#include "engine/Log.h"

namespace engine {
namespace {

using Kind = GuiDraw::Kind;

TEST(ImmediateGui, EachFrameRecordsWhatTheDrawersDrewWithColourAndAbsoluteRects) {
    EngineTestScope scope;
    int frame = 0;
    auto first = ImmediateGui::AddDrawer("first", [&] {
        ImmediateGui::SetColor({1, 0, 0, 1});
        ImmediateGui::BeginGroup({100, 50, 300, 300});
        ImmediateGui::Label({10, 20, 80, 30}, "frame " + std::to_string(++frame));
        ImmediateGui::EndGroup();
    });
    auto second = ImmediateGui::AddDrawer("second", [] { ImmediateGui::Box({0, 0, 5, 5}, "box"); });
    scope.Step();
    const auto& pass = ImmediateGui::LastPass();
    ASSERT_EQ(pass.size(), 4u);
    EXPECT_EQ(pass[0].kind, Kind::BeginGroup);
    EXPECT_EQ(pass[1].kind, Kind::Label);
    EXPECT_EQ(pass[1].rect, Rect(110, 70, 80, 30));
    EXPECT_EQ(pass[1].color, Color(1, 0, 0, 1));
    EXPECT_EQ(pass[2].kind, Kind::EndGroup);
    // Every drawer starts white and outside any group.
    EXPECT_EQ(pass[3].color, Color::white());
    EXPECT_EQ(pass[3].rect, Rect(0, 0, 5, 5));

    first.Reset();
    scope.Step();
    EXPECT_EQ(ImmediateGui::LastLabels(), std::vector<std::string>{});
    EXPECT_EQ(ImmediateGui::LastPass().size(), 1u);
    EXPECT_EQ(frame, 1);
}

TEST(ImmediateGui, InjectedClickReachesTheControlsOfOneFrame) {
    EngineTestScope scope;
    bool toggle = false;
    int pressed = 0;
    auto drawer = ImmediateGui::AddDrawer("panel", [&] {
        ImmediateGui::BeginArea({200, 10, 400, 400});
        if (ImmediateGui::Button({0, 0, 200, 40}, "Reset")) ++pressed;
        toggle = ImmediateGui::Toggle({0, 50, 200, 40}, toggle, "UseRotateX");
        ImmediateGui::EndArea();
    });
    ImmediateGui::InjectClick({250, 20});  // inside the button, area-relative (50, 10)
    scope.Step();
    ImmediateGui::InjectClick({210, 70});
    scope.Step();
    scope.Step();
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(toggle);
}

TEST(ImmediateGui, ThrowingOrUnbalancedDrawersAreLoggedAndDoNotLeakIntoOthers) {
    EngineTestScope scope;
    int exceptions = 0, errors = 0;
    auto sub = Log::Subscribe([&](const std::string&, const std::string&, LogType t) {
        exceptions += t == LogType::Exception;
        errors += t == LogType::Error;
    });
    auto broken = ImmediateGui::AddDrawer("broken", [] {
        ImmediateGui::BeginGroup({500, 500, 10, 10});
        throw std::runtime_error("boom");
    });
    auto next = ImmediateGui::AddDrawer("next", [] { ImmediateGui::Label({1, 2, 3, 4}, "ok"); });
    scope.Step();
    EXPECT_EQ(ImmediateGui::LastPass().back().rect, Rect(1, 2, 3, 4));
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(errors, 1);
}

TEST(Profiler, CountersAreSampledEachFrameAndCanBePinned) {
    EngineTestScope scope;
    scope.Step();
    EXPECT_GT(Profiler::GetTotalReservedMemory(), 0);
    EXPECT_GT(Profiler::GetTotalAllocatedMemory(), 0);
    EXPECT_EQ(Profiler::GetTotalUnusedReservedMemory(),
              Profiler::GetTotalReservedMemory() - Profiler::GetTotalAllocatedMemory());
    Profiler::SetCounters(MemoryCounters{3 << 20, 8 << 20, 5 << 20});
    scope.Step();
    EXPECT_EQ(Profiler::GetTotalAllocatedMemory(), 3 << 20);
    EXPECT_EQ(Profiler::GetTotalUnusedReservedMemory(), 5 << 20);
}

// A drawer handle held by something made before the drawers' registry, so
// destroyed after it at exit: a component of a scene object that lives until
// the world goes (the frame-rate overlay). Dropping the handle then must not
// touch a destroyed registry (AddressSanitizer: heap-use-after-free; a plain
// build aborted at exit with "corrupted size vs. prev_size in fastbins").
struct EarlyHolder {
    ImmediateGui::DrawerHandle handle;
};

EarlyHolder& Early() {
    static EarlyHolder holder;
    return holder;
}

TEST(ImmediateGuiDeathTest, AHandleOutlivingTheRegistryAtExitIsDroppedSafely) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the holder is made first
    EXPECT_EXIT(
        {
            Early();
            Early().handle = ImmediateGui::AddDrawer("late", [] {});
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace engine
