/*
 * Taps two images on one canvas and checks which events EventTriggerListener lets through to the
 * registered handlers, and which sounds play with them. Handlers bump counters or append to a
 * list, so a test reads as taps followed by expected counts. Locks and the loading flag reach
 * beyond the listener they were set through, which is why many tests use a second object as a
 * witness. Time only moves when a test steps the scope, and lock and double-click results depend
 * on it.
 */
#include "ui/EventTriggerListener.h"

#include "UiTestFixture.h"
#include "engine/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Ref;

class ListenerTest : public testing_ui::UiTest {
protected:
    ListenerTest() {
        auto canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        // Has to be set before the first Clickable call, which parents the new object to it.
        canvasT = canvas->transform();
        button = Clickable("button", {0, 0});
        other = Clickable("other", {300, 0});
    }

    // The image gives the raycast something to hit. The anchored position doubles as the point a
    // test taps, so 300 units keep the two objects apart.
    Ref<GameObject> Clickable(const std::string& name, engine::Vector2 at) {
        auto go = GameObject::CreateUI(name, canvasT);
        go->transform().As<engine::RectTransform>()->SetAnchoredPosition(at);
        go->AddComponent<engine::Image>();
        return go;
    }

    // The handler keeps a reference to count, so the counter has to live as long as taps can reach
    // the object.
    void OnClick(const Ref<GameObject>& go, int& count, ButtonLockType lock = ButtonLockType::None, float time = 0,
                 std::string sound = {}) {
        EventTriggerListener::Get(go)->SetEventHandle(
            EnumTouchEventType::OnClick, [&count](engine::PointerEventData&) { ++count; }, sound, lock, time);
    }

    Ref<engine::Transform> canvasT;
    Ref<GameObject> button, other;
};

TEST_F(ListenerTest, LockSelfIgnoresClicksOnThatObjectForItsLockTime) {
    int clicks = 0, otherClicks = 0;
    OnClick(button, clicks, ButtonLockType::LockSelf, 1.0f);
    OnClick(other, otherClicks);
    Tap({0, 0});
    Tap({300, 0});
    // These ten frames must stay inside the 1 s lock and the thirty below must pass its end, so
    // clicks goes 1, 1, 2.
    scope.StepFrames(10);
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(otherClicks, 1);
    scope.StepFrames(30);
    Tap({0, 0});
    EXPECT_EQ(clicks, 2);
}

TEST_F(ListenerTest, LockAllBlocksEveryClickButNotPointerDown) {
    int clicks = 0, otherClicks = 0, downs = 0;
    OnClick(button, clicks, ButtonLockType::LockAll, 0.5f);
    OnClick(other, otherClicks);
    // Sits on the same object as the blocked click, so a single tap shows both results: the press
    // arrives and the click does not.
    EventTriggerListener::Get(other)->SetEventHandle(EnumTouchEventType::OnDown,
                                                     [&](engine::PointerEventData&) { ++downs; });
    Tap({0, 0});
    Tap({300, 0});
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(downs, 1);
    // Long enough for the 0.5 s lock to run out. The button is not tapped again, so clicks stays
    // at 1.
    scope.StepFrames(16);
    Tap({300, 0});
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ListenerTest, ALockOutlivesItsObject) {
    int clicks = 0, otherClicks = 0;
    OnClick(button, clicks, ButtonLockType::LockAll, 0.5f);
    OnClick(other, otherClicks);
    Tap({0, 0});
    // The object that set the lock is gone before its 0.5 s are over. The lock must still expire,
    // or every other object would stay blocked.
    engine::Destroy(button);
    scope.StepFrames(20);
    Tap({300, 0});
    EXPECT_EQ(otherClicks, 1);
}

TEST_F(ListenerTest, LoadingBlocksAllClicks) {
    int clicks = 0;
    OnClick(button, clicks, ButtonLockType::None, 0, "Btn_Click");
    // A static flag, so it must go back to false before a click can count again. While it is set
    // the click sound is held back as well.
    EventTriggerListener::isLoading = true;
    Tap({0, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Played("Btn_Click"), 0);
    EventTriggerListener::isLoading = false;
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Played("Btn_Click"), 1);
}

TEST_F(ListenerTest, DisabledOrNonInteractableButtonSwallowsTheClickSilently) {
    int clicks = 0;
    OnClick(button, clicks, ButtonLockType::None, 0, "Btn_Click");
    // Added after the handler was registered, so the button's state has to be looked up when the
    // click arrives.
    auto b = button->AddComponent<engine::Button>();
    b->SetInteractable(false);
    Tap({0, 0});
    // Switched back on so that the next tap is stopped by the disabled component alone.
    b->SetInteractable(true);
    b->SetEnabled(false);
    Tap({0, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Played("Btn_Click"), 0);
    b->SetEnabled(true);
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ListenerTest, DoubleClickReachesClickTwiceAndDoubleClickOnce) {
    // Both handlers write to one list, which checks their order as well as their number.
    std::vector<std::string> order;
    auto listener = EventTriggerListener::Get(button);
    listener->SetEventHandle(EnumTouchEventType::OnClick, [&](engine::PointerEventData&) { order.push_back("click"); });
    listener->SetEventHandle(EnumTouchEventType::OnDoubleClick,
                             [&](engine::PointerEventData&) { order.push_back("double"); });
    // Both taps are queued before a single step, so no time passes between them. The second one
    // reports its click first and the double click after it.
    engine::EventSystem::InjectTap({0, 0});
    engine::EventSystem::InjectTap({0, 0});
    scope.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"click", "click", "double"}));
    // Far apart in time: no double click.
    order.clear();
    scope.Step(1.0);
    Tap({0, 0});
    EXPECT_EQ(order, (std::vector<std::string>{"click"}));
}

TEST_F(ListenerTest, IgnoredClicksStillRunTheDoubleClickWithoutSound) {
    int clicks = 0, doubles = 0;
    OnClick(button, clicks, ButtonLockType::None, 0, "Btn_Click");
    auto listener = EventTriggerListener::Get(button);
    listener->SetEventHandle(EnumTouchEventType::OnDoubleClick, [&](engine::PointerEventData&) { ++doubles; },
                             "Btn_Click2");
    // Drops the click handler and its sound but not the double-click handler, whose own sound must
    // stay silent too: the play log is empty.
    listener->IngnoreClick = true;
    engine::EventSystem::InjectTap({0, 0});
    engine::EventSystem::InjectTap({0, 0});
    scope.Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(engine::AudioSource::PlayLog().size(), 0u);
}

TEST_F(ListenerTest, HandlerTypesOutOfRangeAreIgnoredAndHandlersReplaceEachOther) {
    auto listener = EventTriggerListener::Get(button);
    EXPECT_EQ(EventTriggerListener::Get(button->transform()), listener);
    // Just past either end of the accepted types. The handlers fail the test if they are ever
    // called.
    listener->SetEventHandle(18, [](engine::PointerEventData&) { FAIL(); });
    listener->SetEventHandle(-1, [](engine::PointerEventData&) { FAIL(); });
    int first = 0, second = 0;
    OnClick(button, first);
    // One handler per event type: this one takes the place of the first, so the tap counts 0 and
    // 1.
    OnClick(button, second);
    Tap({0, 0});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    listener->RemoveClick();
    Tap({0, 0});
    EXPECT_EQ(second, 1);
}

TEST_F(ListenerTest, ClickSoundsOfTheBuiltInSetGoUnderAudiosOthersByAssetName) {
    const struct {
        const char* audioName;
        const char* clip;
    } cases[] = {{"Btn_Click3", "Btn_Click3"}, {"Sfx/Coin", "Coin"}};
    for (const auto& c : cases) {
        std::string requested;
        AudioManager::SetClipLoaders(
            [&](const std::string& path) {
                requested = path;
                return testing_ui::ClipNamed(path);
            },
            [&](const std::string& asset) {
                requested = "asset:" + asset;
                return testing_ui::ClipNamed(asset);
            });
        int clicks = 0;
        OnClick(button, clicks, ButtonLockType::None, 0, c.audioName);
        Tap({0, 0});
        EXPECT_EQ(Played(c.clip), 1) << c.audioName;
        // "Btn_Click3" goes to the path loader as "Audios/Btn_Click3", while "Sfx/Coin" reaches
        // the asset loader unchanged and is played as "Coin".
        EXPECT_EQ(requested, std::string(c.clip) == "Coin" ? "asset:Sfx/Coin" : "Audios/Btn_Click3");
    }
    // A click sound leaves the player's effect volume setting alone.
    EXPECT_FLOAT_EQ(AudioManager::Instance()->GetEffectSoundVolumScale(), 0.5f);
}

}  // namespace
}  // namespace tideshell
