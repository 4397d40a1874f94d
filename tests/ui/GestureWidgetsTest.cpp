/*
 * Puts touch and click widgets on a test canvas and drives them with injected finger phases, taps
 * or direct calls. A gesture is a Began, some Moved or Stationary frames and an Ended, with one
 * frame stepped for each phase, so both the path and the time of a touch are exact. The paging
 * tests share one list builder whose sizes make the expected scroll positions easy to work out.
 * The last test runs long press and paging from Lua, where the callbacks are script functions.
 */
#include <cmath>

#include "UiTestFixture.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"
#include "testkit/LogCapture.h"
#include "ui/ButtonClickAnim.h"
#include "ui/ItemScrollView.h"
#include "ui/LongPress.h"
#include "ui/ToggleHelper.h"
#include "ui/UITouchPass.h"
#include "ui/UUICenterOnChild.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::TouchPhase;

class GestureTest : public testing_ui::UiTest {
protected:
    GestureTest() {
        auto canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        canvasT = canvas->transform();
    }
    // Input is shared by the whole process, so a touch left over here would show up in the next
    // test.
    ~GestureTest() override { engine::Input::Reset(); }

    // Goes on the canvas unless a parent is given. The image makes it a raycast target.
    Ref<GameObject> Box(const std::string& name, engine::Vector2 at, const Ref<engine::Transform>& parent = {}) {
        auto go = GameObject::CreateUI(name, parent ? parent : canvasT);
        go->transform().As<engine::RectTransform>()->SetAnchoredPosition(at);
        go->AddComponent<engine::Image>();
        return go;
    }
    // One frame with the finger in that phase at point.
    void Finger(TouchPhase phase, engine::Vector2 point = {}, double seconds = 1.0 / 30.0) {
        engine::Input::InjectTouch({0, point, {}, phase, 1});
        scope.Step(seconds);
    }
    void Hold(double seconds, engine::Vector2 point = {}) {
        // The small margin absorbs rounding in the sum: eight additions of 0.1 come out just under
        // 0.8, which would otherwise add a ninth step.
        for (double t = 0; t < seconds - 1e-6; t += 0.1) Finger(TouchPhase::Stationary, point, 0.1);
    }

    Ref<engine::Transform> canvasT;
};

TEST_F(GestureTest, LongPressTellsAClickFromAHoldAndTheReleaseOfAHoldIsNoClick) {
    struct Case {
        double held;
        int downs, ups, clicks;
    };
    // 0.4 s is too short for a hold: no onDown, and the release is a click. 1.2 s fires onDown
    // once and uses up the click. onUp comes in both cases.
    for (const Case c : {Case{0.4, 0, 1, 1}, Case{1.2, 1, 1, 0}}) {
        SCOPED_TRACE(c.held);
        auto button = Box("button", {0, 0});
        button->AddComponent<engine::Button>();
        int clicks = 0, downs = 0, ups = 0;
        // Registered on the same object as LongPress, so both see the same release and the hold
        // has to suppress this click.
        EventTriggerListener::Get(button)->SetEventHandle(EnumTouchEventType::OnClick,
                                                          [&](engine::PointerEventData&) { ++clicks; });
        auto press = button->AddComponent<LongPress>();
        press->onDown = [&](const Ref<engine::Transform>& t, engine::PointerEventData&) {
            EXPECT_EQ(t, button->transform());
            ++downs;
        };
        press->onUp = [&](const Ref<engine::Transform>&, engine::PointerEventData&) { ++ups; };
        Finger(TouchPhase::Began);
        Hold(c.held);
        Finger(TouchPhase::Ended);
        EXPECT_EQ(downs, c.downs);
        EXPECT_EQ(ups, c.ups);
        EXPECT_EQ(clicks, c.clicks);
        engine::Destroy(button);
        // Lets the destruction take effect before the next round puts a new button at the same
        // point.
        scope.Step();
    }
}

TEST_F(GestureTest, LongPressOnADisabledButtonStartsNothing) {
    auto button = Box("button", {0, 0});
    // Held for 1.5 s below, longer than the hold that fired onDown in the test above, so only the
    // disabled button can be what stops it.
    button->AddComponent<engine::Button>()->SetInteractable(false);
    auto press = button->AddComponent<LongPress>();
    int downs = 0;
    press->onDown = [&](const Ref<engine::Transform>&, engine::PointerEventData&) { ++downs; };
    Finger(TouchPhase::Began);
    Hold(1.5);
    EXPECT_EQ(downs, 0);
}

TEST_F(GestureTest, ButtonClickAnimScalesDownOnceAndBackOnceAndCarriesItsUnion) {
    auto button = Box("button", {0, 0});
    auto badge = Box("badge", {300, 0});
    // Starts at 2 to show that the badge is set to the button's own scale: it ends at 0.97, not at
    // 2 x 0.97 = 1.94.
    badge->transform()->SetLocalScale({2, 2, 2});
    auto anim = button->AddComponent<ButtonClickAnim>();
    anim->unionObujects = {badge->transform().As<engine::RectTransform>()};
    anim->OnDown();
    // A repeated press must not shrink the button further; scaling twice would give about 0.94.
    anim->OnDown();
    scope.StepFrames(5);
    EXPECT_NEAR(button->transform()->localScale().x, 0.97f, 1e-4);
    EXPECT_NEAR(badge->transform()->localScale().x, 0.97f, 1e-4);  // the union uses this scale
    anim->OnUp();
    scope.StepFrames(6);
    // A repeated release changes nothing either, and the button rests at exactly its starting
    // scale of 1.
    anim->OnUp();
    EXPECT_FALSE(anim->isPress);
    EXPECT_NEAR(button->transform()->localScale().x, 1.0f, 1e-4);
}

TEST_F(GestureTest, ButtonClickAnimsNamingEachOtherRunOncePerPress) {
    auto a = Box("a", {0, 0})->AddComponent<ButtonClickAnim>();
    auto b = Box("b", {300, 0})->AddComponent<ButtonClickAnim>();
    // The two now point at each other. A press handed on must stop after one round, or they would
    // call each other without end.
    a->SetOtherScript(b);
    b->SetOtherScript(a);
    a->OnDown();
    EXPECT_TRUE(a->isPress);
    EXPECT_TRUE(b->isPress);
    // Released through the other button than the one pressed, to show that the link works in both
    // directions.
    b->OnUp();
    EXPECT_FALSE(a->isPress);
    EXPECT_FALSE(b->isPress);
    testkit::LogCapture log;
    // An empty reference is refused with a logged error, and the earlier link to b stays.
    a->SetOtherScript({});
    EXPECT_EQ(a->OtherScript(), b);
    EXPECT_EQ(log.Messages(engine::LogType::Error), std::vector<std::string>{" set otherScript 失败 the obj is null"});
}

TEST_F(GestureTest, ToggleHelperFollowsTheToggleFromItsFirstChangeOn) {
    auto holder = Box("toggle", {0, 0});
    auto toggle = holder->AddComponent<engine::Toggle>();
    auto shown = GameObject::Create("shown");
    auto hidden = GameObject::Create("hidden");
    // The start state matches a toggle that is on, so the helper has no need to apply anything
    // until the toggle changes.
    hidden->SetActive(false);
    auto helper = holder->AddComponent<ToggleHelper>();
    helper->showWhenIsOn = {shown};
    helper->hideWhenIsOn = {hidden};
    EXPECT_FALSE(hidden->activeSelf());  // nothing applied before the first change
    Tap({0, 0});                         // a click flips the toggle off
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_TRUE(hidden->activeSelf());
    // A change made from code has to reach the helper just like the click above.
    toggle->SetIsOn(true);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
}

TEST_F(GestureTest, ToggleGroupKeepsOneOn) {
    auto group = Box("group", {0, 300})->AddComponent<engine::ToggleGroup>();
    auto first = Box("first", {0, 0})->AddComponent<engine::Toggle>();
    auto second = Box("second", {300, 0})->AddComponent<engine::Toggle>();
    first->SetGroup(group);
    // Toggles start on, so this one is switched off before it joins; the group then begins with
    // first as its only active member.
    second->SetIsOn(false);
    second->SetGroup(group);
    Tap({300, 0});
    EXPECT_TRUE(second->isOn());
    EXPECT_FALSE(first->isOn());
    Tap({300, 0});  // the one that is on cannot be clicked off
    EXPECT_TRUE(second->isOn());
}

// A horizontal list of pages: a view 1000 wide over content count x 1000.
struct PagedList {
    Ref<engine::LoopScrollRect> view;
    Ref<UUICenterOnChild> center;
};

// With its pivot on the left edge and placed at -500, the content starts flush with the left side
// of the 1000 wide view, which shows page 0. The scroll travel is the content width less the view
// width: three pages give 3000 - 1000 = 2000, so the pages rest at 0, 0.5 and 1.
PagedList MakePagedList(const Ref<engine::Transform>& canvas, int pages) {
    auto viewObject = GameObject::CreateUI("view", canvas);
    auto viewRect = viewObject->transform().As<engine::RectTransform>();
    viewRect->SetSizeDelta({1000, 500});
    auto content = GameObject::CreateUI("content", viewObject->transform());
    auto contentRect = content->transform().As<engine::RectTransform>();
    // At least one page wide, so that an empty list still has content as wide as the view.
    contentRect->SetSizeDelta({1000.0f * static_cast<float>(std::max(pages, 1)), 500});
    contentRect->SetPivot({0, 0.5f});
    contentRect->SetAnchoredPosition({-500, 0});
    for (int i = 0; i < pages; ++i) GameObject::CreateUI("page" + std::to_string(i), content->transform());
    viewObject->AddComponent<engine::Image>();  // what a drag on the list hits
    auto view = viewObject->AddComponent<engine::LoopScrollRect>();
    view->SetContent(contentRect);
    auto center = viewObject->AddComponent<UUICenterOnChild>();
    // The object whose children count as the pages.
    center->uUIGrid = content->transform();
    return {view, center};
}

TEST_F(GestureTest, CenterOnChildPagesAndCommands) {
    auto [view, center] = MakePagedList(canvasT, 5);
    std::vector<int> changes;
    center->OnPageChange([&](int page) { changes.push_back(page); });
    center->InitPageArray();
    // Page i of n rests at i / (n - 1), here in steps of a quarter.
    EXPECT_EQ(center->pageArray, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    // Passing true jumps at once: the position is checked without a frame in between.
    center->SetCurrentPageIndex(2, true);
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 0.5f, 1e-5);
    center->SetCurrentPageIndex(4, true);
    // Stays on page 4 and reports nothing, so changes holds no second 4 at the end.
    center->ToRight();  // already the last page
    EXPECT_EQ(center->GetCurrentPageIndex(), 4);
    center->ToLeft();
    // ToLeft glides to its page, so it needs frames to arrive, although the index and the callback
    // change with the call.
    scope.StepFrames(90);
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 0.75f, 1e-3);
    EXPECT_EQ(changes, (std::vector<int>{2, 4, 3}));
}

TEST_F(GestureTest, CenterOnChildWithOneOrNoPagesStaysSound) {
    // With one page i / (n - 1) would divide zero by zero, and with none there is no page to
    // choose. Neither may leave a NaN in the scroll position.
    for (int pages : {0, 1}) {
        SCOPED_TRACE(pages);
        auto [view, center] = MakePagedList(canvasT, pages);
        center->InitPageArray();
        EXPECT_EQ(center->pageArray.size(), static_cast<std::size_t>(pages));
        center->InitPageArray(pages, 0);
        center->ToRight();
        center->ToLeft();
        engine::PointerEventData drag;
        // Ends a drag that never began; looking for the nearest page must cope with an empty or
        // single entry list.
        center->OnEndDrag(drag);
        scope.StepFrames(3);
        EXPECT_FALSE(std::isnan(view->horizontalNormalizedPosition()));
        EXPECT_EQ(center->GetCurrentPageIndex(), 0);
    }
}

TEST_F(GestureTest, DraggingTheListSnapsToTheNearestPage) {
    auto [view, center] = MakePagedList(canvasT, 3);
    center->InitPageArray();
    // The drag begins once the finger passed the threshold (at -100) and
    // carries the content 600 to the left from page 0.
    Finger(TouchPhase::Began, {0, 0});
    for (int x = -100; x >= -700; x -= 100) Finger(TouchPhase::Moved, {static_cast<float>(x), 0});
    Finger(TouchPhase::Ended, {-700, 0});
    // The 600 units are 0.3 of the 2000 of travel: 0.2 away from page 1 but 0.3 away from page 0.
    EXPECT_EQ(center->GetCurrentPageIndex(), 1);  // 0.3 is nearest to 0.5
    scope.StepFrames(120);
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 0.5f, 1e-2);
}

TEST_F(GestureTest, ItemsForwardTheirDragsToTheListAndPlayOneSound) {
    auto [view, center] = MakePagedList(canvasT, 3);
    auto item = Box("item", {0, 0}, view->content());
    // The content's centre is 1000 to the right of the view's.
    item->transform().As<engine::RectTransform>()->SetAnchoredPosition({-1000, 0});
    int clicks = 0;
    EventTriggerListener::Get(item)->SetEventHandle(EnumTouchEventType::OnClick,
                                                    [&](engine::PointerEventData&) { ++clicks; });
    // The item lies over the list and takes the touch itself, so it needs the list to pass the
    // drag on to.
    item->AddComponent<ItemScrollView>()->loopRect = view;
    scope.Step();
    const float before = view->horizontalNormalizedPosition();
    Finger(TouchPhase::Began, {0, 0});
    for (int x = -100; x >= -400; x -= 100) Finger(TouchPhase::Moved, {static_cast<float>(x), 0});
    Finger(TouchPhase::Ended, {-400, 0});
    // Dragging to the left moves towards later pages, which raises the position.
    EXPECT_GT(view->horizontalNormalizedPosition(), before);
    // The whole gesture plays one sound, not one per move, and being a drag it does not count as a
    // click.
    EXPECT_EQ(Played("Btn_Click"), 1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(GestureTest, PassThroughLayerHandsClicksToAButtonButStopsAtAPlainImage) {
    struct Case {
        bool handler;
        int clicks;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.handler);
        auto below = Box("below", {0, 0});
        int clicks = 0;
        if (c.handler)
            EventTriggerListener::Get(below)->SetEventHandle(EnumTouchEventType::OnClick,
                                                             [&](engine::PointerEventData&) { ++clicks; });
        auto under = Box("under", {0, 0});  // a plain image between the layer and the button
        // With the image gone, below is the next object under the layer and gets the click. In the
        // other case the image stays in between.
        if (c.handler) engine::Destroy(under);
        scope.Step();
        // Made last so that it lies on top and is the first to receive the tap.
        auto layer = Box("layer", {0, 0});
        layer->AddComponent<UITouchPass>();
        Tap({0, 0});
        EXPECT_EQ(clicks, c.clicks);
        engine::Destroy(below);
        engine::Destroy(layer);
        if (!c.handler) engine::Destroy(under);
        scope.Step();
    }
}

TEST_F(GestureTest, PassThroughLayersDoNotHandEventsToEachOther) {
    auto below = Box("below", {0, 0});
    below->AddComponent<UITouchPass>();
    auto top = Box("top", {0, 0});
    auto pass = top->AddComponent<UITouchPass>();
    // Filled in by hand to call PassEvent directly: top is the object currently hit, and below is
    // the only other one at that point.
    engine::PointerEventData data;
    data.position = {0, 0};
    data.pointerCurrentRaycast = top;
    // False means that nobody took the event. If layers accepted events from each other, two
    // stacked ones could pass a click back and forth.
    EXPECT_FALSE(pass->PassEvent(engine::UIEvent::PointerClick, data));
}

}  // namespace
}  // namespace tideshell

namespace tideshell {
namespace {

// The widgets as a lobby script drives them: callbacks written from Lua,
// page commands, pass-through state.
TEST_F(GestureTest, ScriptsDriveTheWidgets) {
    luabind::State lua;
    RegisterAllExports(lua);
    auto button = Box("button", {2000, 0});  // beside the list
    auto press = button->AddComponent<LongPress>();
    auto [view, center] = MakePagedList(canvasT, 5);
    lua.Globals().RawSet("press", press);
    lua.Globals().RawSet("center", center);
    // Runs before the touch, so the hold of 0.8 s below is measured against the delay of 0.5 set
    // here. The page commands finish inside the script: a jump to 3 and a step right to 4 give the
    // pages {3, 4}. The enum values are added up so that one number checks both tables.
    lua.DoString(R"(
        events = {}
        press.delay = 0.5
        press.onDown = function(t, e) events[#events + 1] = "down" end
        press.onUp = function(t, e) events[#events + 1] = "up" end
        sameFunction = press.onDown ~= nil
        pages = {}
        center:OnPageChange(function(page) pages[#pages + 1] = page end)
        center:InitPageArray()
        center:SetCurrentPageIndex(3, true)
        total = center:GetTotalPages()
        center:ToRight()
        dragging = center.OnDraging
        kinds = Host.UIExt.PopUpType.Move + Host.UIExt.AnimationPlayType.StartAndEnd
    )");
    Finger(TouchPhase::Began, {2000, 0});
    Hold(0.8, {2000, 0});
    Finger(TouchPhase::Ended, {2000, 0});
    EXPECT_EQ(lua.Globals().RawGet<std::vector<std::string>>("events"), (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("sameFunction"));
    EXPECT_EQ(lua.Globals().RawGet<std::vector<int>>("pages"), (std::vector<int>{3, 4}));
    EXPECT_EQ(lua.Globals().RawGet<int>("total"), 5);
    EXPECT_FALSE(lua.Globals().RawGet<bool>("dragging"));
    EXPECT_EQ(lua.Globals().RawGet<int>("kinds"), 5);
}

}  // namespace
}  // namespace tideshell
