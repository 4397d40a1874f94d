/*
 * Checks the update window: how it rounds and animates progress, how it keeps its status line, and
 * how its dialog switches between two forms. The tests put the component on a bare UI object
 * inside an EngineTestScope and advance frames by hand, so animation depends on the steps given
 * and not on the clock. Timers, locale and the UI manager are shared by the process, so the tests
 * reset what they touch.
 */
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
    // These halves are exact in a float, so they are real ties: 99.5 goes up to 100 and 98.5 down
    // to 98, both even.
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
    // Progress is given as a fraction and shown on a scale of 100, so 0.6 ends at 60.
    wnd->set_progress(0.6f);
    engine.Step(0.1);
    EXPECT_GT(wnd->sliderValue(), 0.0f);
    EXPECT_LT(wnd->sliderValue(), 60.0f);
    // Another 0.5 s, which is enough for the bar to arrive and stay at its target.
    engine.StepFrames(10, 0.05);
    EXPECT_FLOAT_EQ(wnd->sliderValue(), 60.0f);
    EXPECT_EQ(wnd->shownPercent(), "60%");
    // A new run reports 0: the bar jumps back at once.
    wnd->set_progress(0.0f);
    // Read without a step in between: the jump down happens in the setter itself.
    EXPECT_FLOAT_EQ(wnd->sliderValue(), 0.0f);
    EXPECT_EQ(wnd->shownPercent(), "0%");
    UIManager::DestroyInstance();
}

TEST(HotUpdateWndTest, StatusKeepsItsLastTextWhenGivenNone) {
    engine::EngineTestScope engine;
    LocaleSelector::Reload();
    auto wnd = engine::GameObject::CreateUI("HotUpdateWnd")->AddComponent<HotUpdateWnd>();
    wnd->_setText("Loading: {0}", {"tables.pkg"});
    // An empty key leaves both the key and the arguments as they were, so the line does not go
    // blank.
    wnd->_setText("", {});
    EXPECT_EQ(wnd->tipKey(), "Loading: {0}");
    EXPECT_EQ(wnd->tipText(), "Loading: tables.pkg");
    UIManager::DestroyInstance();
    LocaleSelector::Reset();
}

TEST(HotUpdateWndTest, DialogControlsFollowTheRetryAndUpdateForms) {
    engine::EngineTestScope engine;
    LocaleSelector::Reload();
    auto root = engine::GameObject::CreateUI("HotUpdateWnd");
    // Makes an object with a Text and the TextI18n whose key the test reads back.
    auto label = [](const std::string& name, const engine::Ref<engine::Transform>& parent) {
        auto object = engine::GameObject::CreateUI(name, parent);
        object->AddComponent<engine::Text>();
        return object->AddComponent<TextI18n>();
    };
    auto box = engine::GameObject::CreateUI("messagebox", root->transform());
    auto panel = engine::GameObject::CreateUI("panel", box->transform());
    auto content = label("content", engine::GameObject::CreateUI("back", panel->transform())->transform());
    auto buttons = engine::GameObject::CreateUI("buttons", panel->transform());
    auto cancel = engine::GameObject::CreateUI("cancel", buttons->transform());
    auto cancelText = label("txt", cancel->transform());
    auto okText = label("txt", engine::GameObject::CreateUI("ok", buttons->transform())->transform());
    auto wnd = root->AddComponent<HotUpdateWnd>();
    // The window is handed only the box, so it has to reach the labels and buttons through the
    // object tree built above.
    wnd->messagebox = box;
    engine.Step();

    wnd->open_messagebox_for_retry("Download data package failed: {0}", {"tables.pkg"});
    EXPECT_TRUE(box->activeSelf());
    EXPECT_TRUE(cancel->activeSelf());
    EXPECT_EQ(content->lanKey(), "Download data package failed: {0}");
    EXPECT_EQ(okText->lanKey(), "Retry");
    EXPECT_EQ(cancelText->lanKey(), "Exit");

    bool pressed = false;
    wnd->open_messagebox_for_update([&] { pressed = true; }, "Exit game", "The current game version is too low", {});
    // The retry form had left this button visible, so the update form must hide it.
    EXPECT_FALSE(cancel->activeSelf());
    EXPECT_EQ(okText->lanKey(), "Exit game");
    wnd->ClickCancel();  // hidden: nothing happens
    EXPECT_FALSE(pressed);
    wnd->ClickOk();
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(box->activeSelf());
    UIManager::DestroyInstance();
    LocaleSelector::Reset();
}

}  // namespace
}  // namespace tideshell
