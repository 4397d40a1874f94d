/*
 * Checks how pointer input picks a UI target and which events that target receives. Taps and
 * touches are injected first and take effect when the scope steps a frame; triggers on the targets
 * then append "name:event" strings to the fixture's journal. The tests compare that journal, so
 * both the chosen target and the order of its events are covered. The button test counts listener
 * calls instead.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"

namespace engine {

class JournalTrigger : public EventTrigger {
    ENGINE_COMPONENT(JournalTrigger, EventTrigger)
public:
    JournalTrigger() = default;
    std::vector<std::string>* journal = nullptr;
    // The suffix appears from the second click of a sequence on, so a double click on "t" gives
    // "t:clickx2". Without a journal the event is dropped.
    void Note(const char* what, const PointerEventData& e) {
        if (journal) journal->push_back(owner().name() + ":" + what + (e.clickCount > 1 ? "x2" : ""));
    }
    void OnPointerDown(PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(PointerEventData& e) override { Note("click", e); }
    void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
    void OnEndDrag(PointerEventData& e) override { Note("end", e); }
    void OnDrop(PointerEventData& e) override { Note("drop", e); }
};

namespace {

class EventSystemTest : public ::testing::Test {
protected:
    // The member scope is constructed before this body runs, so the EventSystem object is created
    // inside the fresh engine.
    EventSystemTest() { GameObject::Create("EventSystem")->AddComponent<EventSystem>(); }

    // A canvas of its own order holding one 100 x 100 target at the origin.
    Ref<GameObject> Target(const std::string& name, int order, bool raycaster = true) {
        auto canvas = GameObject::CreateUI(name + "Canvas");
        auto c = canvas->AddComponent<Canvas>();
        // Without the override a canvas can take its order from a parent canvas; with it, the
        // given order is the one that counts.
        c->SetOverrideSorting(true);
        c->SetSortingOrder(order);
        if (raycaster) canvas->AddComponent<GraphicRaycaster>();
        auto go = GameObject::CreateUI(name, canvas->transform());
        go->AddComponent<Image>();
        go->AddComponent<JournalTrigger>()->journal = &journal;
        return go;
    }
    void Tap(Vector2 p) {
        EventSystem::InjectTap(p);
        scope.Step();
    }

    EngineTestScope scope;
    std::vector<std::string> journal;
};

TEST_F(EventSystemTest, HighestSortingOrderTakesThePointerWhateverTheCreationOrder) {
    Target("low", 400);
    auto high = Target("high", 700);
    Target("mid", 402);
    Tap({10, 10});
    EXPECT_EQ(journal, (std::vector<std::string>{"high:down", "high:up", "high:click"}));
    journal.clear();
    // The target's parent is its canvas. At 300 it falls below both "low" (400) and "mid" (402),
    // so "mid" takes the next tap.
    high->transform()->parent()->gameObject()->GetComponent<Canvas>()->SetSortingOrder(300);
    Tap({10, 10});
    EXPECT_EQ(journal.front(), "mid:down");
}

TEST_F(EventSystemTest, NestedCanvasWithoutOverrideInheritsItsParentsOrder) {
    auto outer = Target("outer", 500);
    auto inner = GameObject::CreateUI("inner", outer->transform());
    inner->AddComponent<Canvas>()->SetSortingOrder(900);  // no override: draws at 500
    inner->AddComponent<GraphicRaycaster>();
    inner->AddComponent<Image>();
    EXPECT_EQ(inner->GetComponent<Canvas>()->renderOrder(), 500);
    // 600 lies between the inherited 500 and the 900 set on the inner canvas, so "other" wins only
    // if the 900 is ignored.
    Target("other", 600);
    Tap({0, 0});
    EXPECT_EQ(journal.front(), "other:down");
}

// Three targets sort above "base", and each is passed over for its own reason: a group that blocks
// no raycasts, a canvas without a raycaster, an inactive object. The second tap lies outside the
// 100 x 100 area and adds nothing to the journal.
TEST_F(EventSystemTest, MissesOutsideBlockedAndUncastableTargets) {
    auto blocked = Target("blocked", 800);
    blocked->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
    Target("noRaycaster", 700, false);
    auto inactive = Target("inactive", 600);
    inactive->SetActive(false);
    Target("base", 100);
    Tap({0, 0});
    Tap({500, 500});
    EXPECT_EQ(journal, (std::vector<std::string>{"base:down", "base:up", "base:click"}));
}

TEST_F(EventSystemTest, SecondQuickTapCountsAsDoubleClick) {
    Target("t", 100);
    EventSystem::InjectTap({0, 0});
    EventSystem::InjectTap({0, 0});
    scope.Step();
    // Both taps are handled in one frame, giving down, up and click twice; index 5 is the second
    // click.
    ASSERT_EQ(journal.size(), 6u);
    EXPECT_EQ(journal[5], "t:clickx2");
    journal.clear();
    // Half a second is long enough to end the click sequence, so the next tap counts as a single
    // click again.
    scope.Step(0.5);
    Tap({0, 0});
    EXPECT_EQ(journal.back(), "t:click");
}

TEST_F(EventSystemTest, MovingPastTheDragThresholdDragsInsteadOfClicking) {
    auto source = Target("src", 100);
    Touch t;
    t.position = {0, 0};
    t.phase = TouchPhase::Began;
    Input::InjectTouch(t);
    scope.Step();
    t.phase = TouchPhase::Moved;
    t.position = {5, 0};  // under the threshold
    Input::InjectTouch(t);
    scope.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"src:down"}));
    t.position = {30, 0};
    Input::InjectTouch(t);
    scope.Step();
    t.phase = TouchPhase::Ended;
    Input::InjectTouch(t);
    scope.Step();
    // Once a drag has begun, the release gives no click. The source is still under the pointer at
    // x = 30, so it also receives the drop, which comes after "up" and before "end".
    EXPECT_EQ(journal, (std::vector<std::string>{"src:down", "src:begin", "src:up", "src:drop", "src:end"}));
}

TEST_F(EventSystemTest, NonInteractableButtonRunsNoListener) {
    auto canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    auto go = GameObject::CreateUI("button", canvas->transform());
    go->AddComponent<Image>();
    auto button = go->AddComponent<Button>();
    int presses = 0;
    button->AddClickListener([&] { ++presses; });
    Tap({0, 0});
    button->SetInteractable(false);
    Tap({0, 0});
    // The button's own flag is restored so that the third tap is stopped by the parent's
    // CanvasGroup alone. Of three taps, only the first is counted.
    button->SetInteractable(true);
    canvas->AddComponent<CanvasGroup>()->SetInteractable(false);
    Tap({0, 0});
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace engine
