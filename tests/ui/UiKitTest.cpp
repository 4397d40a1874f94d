/*
 * Covers the smaller UI pieces: pop-up animations, the mask with holes, parabolic flights,
 * coordinate conversion and their use from Lua. Most tests build a few objects under one canvas,
 * start an action and step frames of 1/30 s, choosing frame counts that fall clearly before or
 * after the moment of interest. The flight mathematics is tested without a scene. The final test
 * drives the same components from a script and reads the outcome back through globals.
 */
#include <cmath>

#include "UiTestFixture.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Controls.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"
#include "testkit/LogCapture.h"
#include "ui/ButtonClickAnim.h"
#include "ui/GameDefine.h"
#include "ui/ItemScrollView.h"
#include "ui/ScreenAdapters.h"
#include "ui/ToggleHelper.h"
#include "ui/UITouchPass.h"
#include "ui/CViewPopUP.h"
#include "ui/CoordinateHelp.h"
#include "ui/HoleImage.h"
#include "ui/ParabolaPath.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Ref;

class UiKitTest : public testing_ui::UiTest {
protected:
    UiKitTest() {
        auto canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        canvasT = canvas->transform();
    }
    // Builds an item that runs from 0 to 1, on a new object unless a part is given. Tests that
    // inspect the animated object pass their own part.
    PopUpItem Item(PopUpType type, AnimationPlayType play, float delay, float duration, Ref<GameObject> part = {}) {
        PopUpItem item;
        item.objOperationObject = part ? part : GameObject::CreateUI("part", canvasT);
        item.eType = type;
        item.playType = play;
        item.fStartTime = delay;
        item.fDurationTime = duration;
        item.fStartValue = 0;
        item.fEndValue = 1;
        return item;
    }
    Ref<engine::Transform> canvasT;
};

TEST_F(UiKitTest, OpeningPlayHandsTheCallbackToTheItemThatEndsLast) {
    auto popup = GameObject::CreateUI("window", canvasT)->AddComponent<CViewPopUP>();
    // Start plus duration decides who ends last: 0.2 + 0.3 and 0 + 0.5 tie at 0.5 s, and the later
    // entry in the list wins. The 2 s item belongs to closing and must not count, or the callback
    // would come far too late.
    popup->popUpItems = {Item(PopUpType::Scale, AnimationPlayType::OnlyStart, 0.2f, 0.3f),
                         Item(PopUpType::Fade, AnimationPlayType::StartAndEnd, 0, 0.5f),
                         Item(PopUpType::Fade, AnimationPlayType::OnlyEnd, 0, 2.0f)};
    int calls = 0;
    popup->StartPlay(-1, [&] { ++calls; });
    EXPECT_FALSE(popup->popUpItems[2].isPlaying());
    EXPECT_FALSE(popup->popUpItems[1].OnCallBack == nullptr);  // 0.5 >= 0.5: the later one wins
    // About 0.33 s, before the end at 0.5 s; the next ten frames pass it, and the last ten show
    // that the callback isn't repeated.
    scope.StepFrames(10);
    EXPECT_EQ(calls, 0);
    scope.StepFrames(10);
    EXPECT_EQ(calls, 1);
    scope.StepFrames(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(UiKitTest, PhasesWithoutItemsCallBackAtOnceAndPartlessItemsOnTheNextTick) {
    auto popup = GameObject::CreateUI("window", canvasT)->AddComponent<CViewPopUP>();
    popup->popUpItems = {Item(PopUpType::Fade, AnimationPlayType::OnlyEnd, 0, 1)};
    int opened = 0;
    // No item takes part in opening, so the callback runs inside StartPlay itself and a caller
    // must be ready for that.
    popup->StartPlay(-1, [&] { ++opened; });
    EXPECT_EQ(opened, 1);
    // The closing item remains but has nothing to animate. Its callback then comes on the next
    // tick, neither inside EndBack nor after the item's 1 s duration.
    popup->popUpItems[0].objOperationObject = {};
    int closed = 0;
    popup->EndBack(-1, [&] { ++closed; });
    EXPECT_EQ(closed, 0);
    scope.Step();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(popup->isEnd());
}

TEST_F(UiKitTest, ClosingFadePlaysBackwardsWithoutDelay) {
    auto part = GameObject::CreateUI("part", canvasT);
    auto popup = GameObject::CreateUI("window", canvasT)->AddComponent<CViewPopUP>();
    auto item = Item(PopUpType::Fade, AnimationPlayType::StartAndEnd, 0.5f, 0.3f, part);
    // Played in reverse, the item runs from its end value 1 to its start value 0 and skips its
    // start delay.
    item.bHidePlayReverse = true;
    popup->popUpItems = {item};
    popup->EndBack(-1, {});
    EXPECT_TRUE(popup->isHidePlaying({}));
    // The test adds no CanvasGroup; the fade provides the one it needs.
    const auto group = part->GetComponent<engine::CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    // About 0.17 s, still within the 0.5 s delay, so an alpha below 1 proves the delay was
    // skipped. After 15 frames, 0.5 s, the 0.3 s fade is over.
    scope.StepFrames(5);
    EXPECT_LT(group->alpha(), 1.0f);  // no delay on the way back
    scope.StepFrames(10);
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
}

TEST_F(UiKitTest, MoveItemsTravelFromTheirStartToWhereTheyRest) {
    auto part = GameObject::CreateUI("part", canvasT);
    auto rect = part->transform().As<engine::RectTransform>();
    rect->SetAnchoredPosition({40, 10});
    auto popup = GameObject::CreateUI("window", canvasT)->AddComponent<CViewPopUP>();
    auto item = Item(PopUpType::Move, AnimationPlayType::OnlyStart, 0, 0.2f, part);
    // Only the start is given. The destination is the position the part holds when play begins, so
    // the layout decides where it comes to rest.
    item.vStartPos = {-500, 10, 0};
    popup->popUpItems = {item};
    popup->StartPlay(0, {});
    // Checked before any frame: the part must jump to its start at once, or it would be seen at
    // its destination first.
    EXPECT_EQ(rect->anchoredPosition(), (engine::Vector2{-500, 10}));
    scope.StepFrames(10);
    EXPECT_EQ(rect->anchoredPosition(), (engine::Vector2{40, 10}));
}

TEST_F(UiKitTest, DestroyingThePopUpStopsItsTweens) {
    auto part = GameObject::CreateUI("part", canvasT);
    auto window = GameObject::CreateUI("window", canvasT);
    auto popup = window->AddComponent<CViewPopUP>();
    popup->popUpItems = {Item(PopUpType::Scale, AnimationPlayType::OnlyStart, 0, 1.0f, part)};
    int calls = 0;
    popup->StartPlay(-1, [&] { ++calls; });
    scope.StepFrames(3);
    // The part is a sibling of the window and survives it. Without the cleanup its tween would go
    // on to scale 1 and call back; it must stop where it was, about 0.1 s into the 1 s.
    engine::Destroy(window);
    scope.StepFrames(60);
    EXPECT_EQ(calls, 0);
    EXPECT_LT(part->transform()->localScale().x, 1.0f);
}

TEST_F(UiKitTest, HolesLetTouchesThroughAndTheMaskCatchesTheRest) {
    int below = 0;
    auto button = GameObject::CreateUI("button", canvasT);
    button->transform().As<engine::RectTransform>()->SetSizeDelta({1000, 1000});
    button->AddComponent<engine::Image>();
    EventTriggerListener::Get(button)->SetEventHandle(EnumTouchEventType::OnClick,
                                                      [&](engine::PointerEventData&) { ++below; });
    // Created after the button, so it lies above it. At 1000 by 500 it covers each point tapped
    // below, and a tap reaches the button only through a hole.
    auto maskObject = GameObject::CreateUI("mask", canvasT);
    maskObject->transform().As<engine::RectTransform>()->SetSizeDelta({1000, 500});
    auto mask = maskObject->AddComponent<HoleImage>();
    EventTriggerListener::Get(maskObject);  // the mask takes what it catches

    struct Case {
        const char* what;
        engine::Vector2 at;
        int through;
    };
    mask->SetHole({0, 0}, 100);
    // The edge doesn't belong to the hole: with radius 100, a tap at 99 passes and one at exactly
    // 100 is caught.
    for (const Case c : {Case{"inside the circle", {99, 0}, 1}, Case{"on its edge", {100, 0}, 0},
                         Case{"far away", {300, 200}, 0}}) {
        SCOPED_TRACE(c.what);
        below = 0;
        Tap(c.at);
        EXPECT_EQ(below, c.through);
    }
    // The first rectangle spans x from -350 to -250 and y from -25 to 25, the second x from 280 to
    // 320 and y from -20 to 20. The short call that follows sets the first only.
    mask->SetHoleRect({-300, 0}, 100, 50, {300, 0}, 40, 40);
    mask->SetHoleRect({-300, 0}, 100, 50);  // the second rectangle stays
    // The point between them was the centre of the earlier circle; that it is now blocked shows
    // that the rectangles replace the circle.
    for (const Case c : {Case{"first rectangle", {-260, 20}, 1}, Case{"second rectangle", {310, -15}, 1},
                         Case{"between them", {0, 0}, 0}}) {
        SCOPED_TRACE(c.what);
        below = 0;
        Tap(c.at);
        EXPECT_EQ(below, c.through);
    }
    EXPECT_TRUE(mask->rectForm());
    // The hole is stored as fractions of the mask size, measured from its left edge: the centre is
    // -300 / 1000 + 0.5 = 0.2, less half the width, 50 / 1000 = 0.05, which gives 0.15.
    EXPECT_FLOAT_EQ(mask->holeRect().x, -300.0f / 1000 + 0.5f - 0.05f);
}

TEST_F(UiKitTest, AZeroSizeHoleImageNormalisesToZeros) {
    auto maskObject = GameObject::CreateUI("mask", canvasT);
    maskObject->transform().As<engine::RectTransform>()->SetSizeDelta({0, 0});
    auto mask = maskObject->AddComponent<HoleImage>();
    mask->SetHole({0, 0}, 10);
    // Normalising divides by the size of the mask, so a zero size needs its own result: zeros, not
    // infinities or NaN.
    EXPECT_EQ(mask->holeCircle(), (engine::Vector4{}));
    mask->SetHoleRect({0, 0}, 0, 0);
    EXPECT_EQ(mask->holeRect(), (engine::Vector4{}));
}

TEST(ParabolaPathTest, FlightTimesAndExactEnds) {
    ParabolaPath path;
    ASSERT_TRUE(path.Init({0, 0, 0}, {300, 0, 0}, 16, -1000));
    // Rising 16 against a gravity of 1000 takes sqrt(2 * 16 / 1000) = sqrt(0.032), about 0.179 s,
    // and falling takes as long. The total is 0.3578 s, so the horizontal speed is 300 / 0.3578,
    // about 838.5.
    EXPECT_NEAR(path.upTime(), std::sqrt(0.032f), 1e-5);
    EXPECT_NEAR(path.downTime(), std::sqrt(0.032f), 1e-5);
    EXPECT_NEAR(path.totalTime(), 0.3578f, 1e-4);
    EXPECT_NEAR(path.velocityStart().x, 838.5f, 0.1);
    EXPECT_NEAR(path.top().y, 16.0f, 1e-3);
    // Compared exactly, because rounding in the motion formula must not leave the object slightly
    // off its target.
    EXPECT_EQ(path.GetPosition(path.totalTime()), (engine::Vector3{300, 0, 0}));
    // With clamping on, a time of 5 s, far beyond the flight, gives the end point instead of a
    // spot further down the curve.
    path.isClampStartEnd = true;
    path.SetTime(5);
    EXPECT_EQ(path.position(), (engine::Vector3{300, 0, 0}));
}

TEST(ParabolaPathTest, ImpossibleFlightsAreRefusedWithALog) {
    struct Case {
        const char* what;
        engine::Vector3 end;
        float height, gravity;
    };
    // The rise time needs gravity that pulls down, so zero or positive gravity has no solution.
    // With neither distance nor height the flight would last no time at all, and the horizontal
    // speed would be a division by zero.
    for (const Case c : {Case{"gravity up", {300, 0, 0}, 16, 1000}, Case{"no gravity", {300, 0, 0}, 16, 0},
                         Case{"no distance, no height", {0, 0, 0}, 0, -1000}}) {
        SCOPED_TRACE(c.what);
        testkit::LogCapture log;
        ParabolaPath path;
        EXPECT_FALSE(path.Init({0, 0, 0}, c.end, c.height, c.gravity));
        EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 1u);
        // A refused path stays usable: it reports its start for a given time and a total of zero.
        EXPECT_EQ(path.GetPosition(0.1f), (engine::Vector3{0, 0, 0}));
        EXPECT_EQ(path.totalTime(), 0.0f);
    }
}

TEST_F(UiKitTest, ParabolaComponentLandsOnItsTargetAndCallsBack) {
    auto flyer = GameObject::CreateUI("coin", canvasT)->AddComponent<ParabolaPathUtils>();
    flyer->target = {300, 0, 0};
    int landed = 0;
    flyer->callback = [&] { ++landed; };
    flyer->SetStart();
    // Looks at the coin in mid-flight, about 0.17 s in, when it must be above its starting height;
    // ten more frames take it past the landing.
    scope.StepFrames(5);
    EXPECT_GT(flyer->transform()->localPosition().y, 0.0f);
    scope.StepFrames(10);
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(flyer->transform()->localPosition(), (engine::Vector3{300, 0, 0}));
    EXPECT_FALSE(flyer->isplay);
}

TEST_F(UiKitTest, CoordinatesWithoutACanvasAreZeroAndOverlayPointsMapToLocal) {
    // An empty canvas reference is accepted and gives zero for both conversions.
    EXPECT_EQ(CoordinateHelp::WorldToCanvasPoint({}, {1, 2, 3}), (engine::Vector2{}));
    EXPECT_EQ(CoordinateHelp::UIPostionToScreenPoint({}, {1, 2, 3}), (engine::Vector2{}));
    auto canvas = canvasT->gameObject()->GetComponent<engine::Canvas>();
    auto panel = GameObject::CreateUI("panel", canvasT);
    panel->transform().As<engine::RectTransform>()->SetAnchoredPosition({100, 50});
    // The result is relative to the panel, which sits at (100, 50): the point (130, 40) becomes
    // (30, -10).
    const auto local = CoordinateHelp::ScreenPointToLocalPointInRectangle(
        panel->transform().As<engine::RectTransform>(), canvas, engine::Vector2{130, 40});
    EXPECT_NEAR(local.x, 30, 1e-4);
    EXPECT_NEAR(local.y, -10, 1e-4);
    const auto screen = CoordinateHelp::UIPostionToScreenPoint(canvas, panel->transform()->position());
    EXPECT_NEAR(screen.x, 100, 1e-4);
}

}  // namespace
}  // namespace tideshell

namespace tideshell {
namespace {

// The rest of the kit as scripts use it: pop-ups with a callback, holes,
// flights, coordinates, constants, press animations, toggles, list items,
// pass-through layers and adapters.
TEST_F(UiKitTest, ScriptsDriveTheKit) {
    luabind::State lua;
    RegisterAllExports(lua);
    auto window = GameObject::CreateUI("window", canvasT);
    auto popup = window->AddComponent<CViewPopUP>();
    popup->popUpItems = {Item(PopUpType::Fade, AnimationPlayType::OnlyStart, 0, 0.2f)};
    auto mask = GameObject::CreateUI("mask", canvasT)->AddComponent<HoleImage>();
    auto flyer = GameObject::CreateUI("coin", canvasT)->AddComponent<ParabolaPathUtils>();
    flyer->target = {300, 0, 0};
    auto press = GameObject::CreateUI("button", canvasT)->AddComponent<ButtonClickAnim>();
    auto toggleObject = GameObject::CreateUI("toggle", canvasT);
    toggleObject->AddComponent<engine::Toggle>();
    auto helper = toggleObject->AddComponent<ToggleHelper>();
    auto shown = GameObject::Create("shown");
    auto item = GameObject::CreateUI("item", canvasT)->AddComponent<ItemScrollView>();
    auto pass = GameObject::CreateUI("layer", canvasT)->AddComponent<UITouchPass>();
    auto adapter = GameObject::CreateUI("bg", canvasT)->AddComponent<BackgroundAutoAdapt>();
    // The references are stored as the base component type, yet the script calls methods of the
    // concrete classes, so the binding has to go by the object's actual type.
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, Ref<engine::Component>>>{
             {"popup", popup}, {"mask", mask}, {"flyer", flyer}, {"press", press}, {"item", item},
             {"pass", pass}, {"adapter", adapter}})
        lua.Globals().RawSet(name, value);
    lua.Globals().RawSet("helper", helper);
    lua.Globals().RawSet("shown", shown);
    lua.Globals().RawSet("canvas", canvasT->gameObject()->GetComponent<engine::Canvas>());
    lua.Globals().RawSet("origin", engine::Vector2{0, 0});
    // Functions given as callbacks fire only when frames are stepped later, whereas the other
    // globals are read during the script. The nil comparisons check that unset references reach
    // Lua as nil. Setting the path's time to its total puts its position at the end point, x =
    // 100.
    lua.DoString(R"(
        opened = 0
        popup:StartPlay(-1, function() opened = opened + 1 end)
        mask:SetHole(origin, 50)
        landed = false
        flyer.callback = function() landed = true end
        flyer:SetStart()
        press:OnDown()
        pressed = press.isPress
        helper.showWhenIsOn = { shown }
        noList = item.scrollRect == nil and item.loopRect == nil
        noCache = pass.CacheGameObject == nil
        adapter:AdaptOnce()
        screen = Host.UIExt.CoordinateHelp.UIPostionToScreenPoint(canvas, Host.UIExt.GameDefine.VECTOR3_ZERO)
        unset = Host.UIExt.GameDefine.VECTOR2_MAX
        local path = Host.UIExt.ParabolaPath()
        pathOk = path:Init(Host.Engine.Vector3(0, 0, 0), Host.Engine.Vector3(100, 0, 0), 50, -1000)
        path.time = path.totalTime
        pathEnd = path.position.x
        flyerPath = flyer.path.totalTime
        holeRead = mask.mfRadius == 50 and mask.mvCirclePoint == origin and not mask.rectForm
        pressScale = Host.ButtonClickAnim.kPressedScale
    )");
    // Half a second covers the 0.2 s fade and the coin's flight, so both script callbacks have run
    // by now.
    scope.StepFrames(15);
    EXPECT_EQ(lua.Globals().RawGet<int>("opened"), 1);
    EXPECT_FLOAT_EQ(mask->mfRadius, 50);
    EXPECT_TRUE(lua.Globals().RawGet<bool>("landed"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("pathOk"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("holeRead"));
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("pressScale"), ButtonClickAnim::kPressedScale);
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("pathEnd"), 100);
    EXPECT_GT(lua.Globals().RawGet<float>("flyerPath"), 0);
    EXPECT_TRUE(lua.Globals().RawGet<bool>("pressed"));
    EXPECT_EQ(helper->showWhenIsOn, std::vector<Ref<GameObject>>{shown});
    EXPECT_TRUE(lua.Globals().RawGet<bool>("noList"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("noCache"));
    // Fetched as a pointer, which is null if the global doesn't hold a vector, so it is asserted
    // before being dereferenced.
    const auto* unset = lua.Globals().RawGet<engine::Vector2*>("unset");
    ASSERT_TRUE(unset);
    EXPECT_EQ(*unset, GameDefine::VECTOR2_MAX);
    ASSERT_TRUE(lua.Globals().RawGet<engine::Vector2*>("screen"));
}

}  // namespace
}  // namespace tideshell
