#include <gtest/gtest.h>

#include "content/HotUpdateWnd.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "locale/LocaleSelector.h"
#include "tasks/TimerCore.h"
#include "ui/UIManager.h"

namespace tideshell {
namespace {

TEST(HotUpdateWndTest, PercentRoundsHalvesToEven) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case& c : {Case{99.5f, "100%"}, Case{98.5f, "98%"}, Case{42.5f, "42%"}, Case{43.5f, "44%"},
                          Case{0.0f, "0%"}, Case{42.4f, "42%"}}) {
        EXPECT_EQ(HotUpdateWnd::PercentText(c.value), c.text) << c.value;
    }
}

TEST(HotUpdateWndTest, BarGlidesUpButJumpsDown) {
    engine::EngineTestScope engine;
    TimerCore::Reset();
    auto wnd = engine::GameObject::CreateUI("HotUpdateWnd")->AddComponent<HotUpdateWnd>();
    EXPECT_FALSE(wnd->EscapeClose());
    EXPECT_EQ(wnd->OrderInLayer(), 5);
    engine.Step();
    wnd->set_progress(0.6f);
    engine.Step(0.1);
    EXPECT_GT(wnd->sliderValue(), 0.0f);
    EXPECT_LT(wnd->sliderValue(), 60.0f);
    engine.StepFrames(10, 0.05);
    EXPECT_FLOAT_EQ(wnd->sliderValue(), 60.0f);
    EXPECT_EQ(wnd->percentText(), "60%");
    // A new run reports 0: the bar jumps back at once.
    wnd->set_progress(0.0f);
    EXPECT_FLOAT_EQ(wnd->sliderValue(), 0.0f);
    EXPECT_EQ(wnd->percentText(), "0%");
    UIManager::DestroyInstance();
}

TEST(HotUpdateWndTest, StatusKeepsItsLastTextWhenGivenNone) {
    engine::EngineTestScope engine;
    LocaleSelector::Reload();
    auto wnd = engine::GameObject::CreateUI("HotUpdateWnd")->AddComponent<HotUpdateWnd>();
    wnd->_setText("Loading: {0}", {"tables.pkg"});
    wnd->_setText("", {});
    EXPECT_EQ(wnd->tipKey(), "Loading: {0}");
    EXPECT_EQ(wnd->tipText(), "Loading: tables.pkg");
    UIManager::DestroyInstance();
    LocaleSelector::Reset();
}

}  // namespace
}  // namespace tideshell
