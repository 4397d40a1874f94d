/*
 * Checks the update window's percent text, gliding progress bar, status line and message box.
 * Tests that need a window build its object tree by hand, attach HotUpdateWnd and then advance
 * frames of a fixed length, so a tween's value after a given number of frames can be worked out on
 * paper. They end by destroying the UIManager instance while the engine scope still exists, which
 * keeps it from reaching the next test.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "locale/LocaleSelector.h"
#include "shell/HotUpdateWnd.h"
#include "tasks/TimerCore.h"
#include "ui/UIManager.h"

namespace tideshell {
namespace {

// Halves are exact in a float, so these are true ties: 98.5 goes down to 98 and 99.5 up to 100,
// while 42.4 shows the ordinary case.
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

// Follows the bar through a full glide, a change of target on the way and a fall back to zero.
// Progress is given as a fraction and shown on a scale of 100, so 0.6 leads to 60.
TEST(HotUpdateWndTest, BarGlidesUpButJumpsDown) {
    engine::EngineTestScope engine;
    TimerCore::Reset();
    auto root = engine::GameObject::CreateUI("HotUpdateWnd");
    auto bar = engine::GameObject::CreateUI("slider", root->transform())->AddComponent<engine::Slider>();
    bar->SetMaxValue(100.0f);  // the template's range
    auto wnd = root->AddComponent<HotUpdateWnd>();
    wnd->slider = bar;
    EXPECT_FALSE(wnd->EscapeClose());
    EXPECT_EQ(wnd->OrderInLayer(), 5);
    engine.Step();

    wnd->set_progress(0.6f);
    ASSERT_EQ(engine::Tweens::ActiveOf(bar).size(), 1u);
    EXPECT_FLOAT_EQ(engine::Tweens::ActiveOf(bar)[0]->Duration(), 0.3f);
    // Three frames are 0.1 s of the 0.3 s glide, so the expected value is 60 * 5/9, about 33.3.
    engine.StepFrames(3);
    // A third of the way in time, out-quad: 1 - (2/3)^2 of the distance.
    EXPECT_NEAR(wnd->sliderValue(), 60.0f * (1.0f - 4.0f / 9.0f), 0.5f);
    EXPECT_FLOAT_EQ(bar->value(), wnd->sliderValue());
    // Ten frames in all make a third of a second, just past the end of the glide.
    engine.StepFrames(7);
    EXPECT_FLOAT_EQ(wnd->sliderValue(), 60.0f);
    EXPECT_EQ(wnd->shownPercent(), "60%");
    EXPECT_TRUE(engine::Tweens::ActiveOf(bar).empty());

    // A new target mid-glide continues from where the bar stands.
    wnd->set_progress(0.8f);
    engine.StepFrames(3);
    const float midway = wnd->sliderValue();
    wnd->set_progress(0.9f);
    // The new target replaces the running tween instead of adding a second one that would fight
    // over the bar.
    EXPECT_EQ(engine::Tweens::ActiveOf(bar).size(), 1u);
    EXPECT_FLOAT_EQ(wnd->sliderValue(), midway);
    engine.Step();
    EXPECT_GT(wnd->sliderValue(), midway);

    // A new run reports 0: the bar jumps back at once and stays there.
    wnd->set_progress(0.0f);
    EXPECT_FLOAT_EQ(wnd->sliderValue(), 0.0f);
    EXPECT_EQ(wnd->shownPercent(), "0%");
    EXPECT_TRUE(engine::Tweens::ActiveOf(bar).empty());
    // Longer than a whole glide, so a tween left over from the earlier target would have moved the
    // bar by now.
    engine.StepFrames(10);
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);
    UIManager::DestroyInstance();
}

TEST(HotUpdateWndTest, StatusKeepsItsLastTextWhenGivenNone) {
    engine::EngineTestScope engine;
    // Paired with the Reset at the end, so the locale state does not carry over to other tests.
    LocaleSelector::Reload();
    auto wnd = engine::GameObject::CreateUI("HotUpdateWnd")->AddComponent<HotUpdateWnd>();
    wnd->_setText("Loading: {0}", {"tables.pkg"});
    // An empty text leaves the parameters alone too: the line still reads with tables.pkg filled
    // in.
    wnd->_setText("", {});
    EXPECT_EQ(wnd->tipKey(), "Loading: {0}");
    EXPECT_EQ(wnd->tipText(), "Loading: tables.pkg");
    UIManager::DestroyInstance();
    LocaleSelector::Reset();
}

// Opens the same box first in its retry form with two buttons, then in its update form with one,
// so controls left over from the first form would show.
TEST(HotUpdateWndTest, DialogControlsFollowTheRetryAndUpdateForms) {
    engine::EngineTestScope engine;
    LocaleSelector::Reload();
    auto root = engine::GameObject::CreateUI("HotUpdateWnd");
    // Makes a text object with its translation component and returns the latter, whose key the
    // checks read.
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
    // The window is given only the box and reaches the labels and buttons through the tree below
    // it, so the nesting and names built above matter.
    wnd->messagebox = box;
    engine.Step();

    wnd->open_messagebox_for_retry("Download data package failed: {0}", {"tables.pkg"});
    EXPECT_TRUE(box->activeSelf());
    EXPECT_TRUE(cancel->activeSelf());
    // The key keeps its placeholder; the parameters are held apart from it.
    EXPECT_EQ(content->lanKey(), "Download data package failed: {0}");
    EXPECT_EQ(okText->lanKey(), "Retry");
    EXPECT_EQ(cancelText->lanKey(), "Exit");

    bool pressed = false;
    wnd->open_messagebox_for_update([&] { pressed = true; }, "Exit game", "The current game version is too low", {});
    EXPECT_FALSE(cancel->activeSelf());
    EXPECT_EQ(okText->lanKey(), "Exit game");
    wnd->ClickCancel();  // hidden: nothing happens
    EXPECT_FALSE(pressed);
    wnd->ClickOk();
    EXPECT_TRUE(pressed);
    // Eight frames outlast the closing animation of 0.2 s, after which the box is switched off.
    engine.StepFrames(8);
    EXPECT_FALSE(box->activeSelf());
    UIManager::DestroyInstance();
    LocaleSelector::Reset();
}

TEST(HotUpdateWndTest, DialogFadesAndScalesInAndOut) {
    engine::EngineTestScope engine;
    auto root = engine::GameObject::CreateUI("HotUpdateWnd");
    auto box = engine::GameObject::CreateUI("messagebox", root->transform());
    auto panel = engine::GameObject::CreateUI("panel", box->transform())->transform();
    auto wnd = root->AddComponent<HotUpdateWnd>();
    wnd->messagebox = box;
    engine.Step();
    // The group is not part of the tree built here; the first animation adds it.
    EXPECT_FALSE(box->GetComponent<engine::CanvasGroup>());

    wnd->open_messagebox_play_animation(true);
    auto group = box->GetComponent<engine::CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_TRUE(box->activeSelf());
    // The opening animation sets its start values at once, before any frame has run.
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
    EXPECT_FLOAT_EQ(panel->localScale().x, 0.9f);
    engine.StepFrames(3);  // 0.1 s: linear alpha is half-way, out-quad scale past it
    EXPECT_NEAR(group->alpha(), 0.5f, 0.02f);
    // At half time out-quad has covered 1 - 0.5^2 = 0.75 of the way from 0.9 to 1, which gives
    // 0.975.
    EXPECT_NEAR(panel->localScale().x, 0.9f + 0.1f * 0.75f, 0.005f);
    // Seven frames in all, about 0.23 s, are enough for the 0.2 s animation to end.
    engine.StepFrames(4);
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    EXPECT_TRUE(engine::Approximately(panel->localScale(), {1, 1, 1}));

    wnd->open_messagebox_play_animation(false);
    engine.StepFrames(3);
    // The box stays active while it fades and is switched off only when the closing is complete.
    EXPECT_TRUE(box->activeSelf());
    EXPECT_NEAR(group->alpha(), 0.5f, 0.02f);
    engine.StepFrames(4);
    EXPECT_FALSE(box->activeSelf());
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
    EXPECT_TRUE(engine::Approximately(panel->localScale(), {0.9f, 0.9f, 0.9f}));

    // Reopened while closing (Retry on a run that fails at once): the
    // unfinished close does not hide the dialog afterwards.
    wnd->open_messagebox_play_animation(true);
    engine.StepFrames(7);
    wnd->open_messagebox_play_animation(false);
    engine.StepFrames(2);
    wnd->open_messagebox_play_animation(true);
    // The abandoned close had about four frames left, so ten would let it hide the box if it were
    // still running.
    engine.StepFrames(10);
    EXPECT_TRUE(box->activeSelf());
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    EXPECT_TRUE(engine::Approximately(panel->localScale(), {1, 1, 1}));
    UIManager::DestroyInstance();
}

}  // namespace
}  // namespace tideshell
