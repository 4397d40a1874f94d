/*
 * Sends touches through the engine's event system and checks how dragging an item, dropping it and
 * turning a model respond. In the fixture a canvas holds an item with UGUIDrag, a hidden icon that
 * follows the pointer, and a target with UGUIDrop; callbacks append their arguments to string
 * lists for comparison. The direction of the first movement decides between a drag, which shows
 * the icon and can drop, and a scroll, which moves the list. ModelDragTest builds on this fixture
 * and adds an area whose drags turn a model. Lua tests repeat the main paths with script callbacks
 * and properties.
 */
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "testkit/LogCapture.h"
#include "ui/UGUIDrag.h"
#include "ui/UGUIDrop.h"
#include "ui/UIModelDrag.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"
#include "ui/UiExports.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

// Colour the drop container takes while a dragged item is over it.
const engine::Color kHighlight{1, 0.92156863f, 0.015686275f, 1};

class DragDropTest : public testing_ui::UiTest {
protected:
    DragDropTest() {
        auto canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        canvasT = canvas->transform();

        item = Ui("item", {100, 100}, {80, 60});
        button = item->AddComponent<engine::Button>();
        drag = item->AddComponent<UGUIDrag>();
        icon = Ui("icon", {0, 0}, {10, 10});
        icon->SetActive(false);
        // The icon itself is used, not a copy: during a drag it turns up in m_DraggingIcons and
        // takes the item's 80 by 60 size in place of its own 10 by 10.
        drag->objClone = icon;
        drag->OnDragCallBack = [this](Ref<GameObject> clone, Ref<GameObject> dragged) {
            dragCalls.push_back((clone ? clone->name() : "nil") + "," + (dragged ? dragged->name() : "nil"));
        };
        drag->OnEndDragCallBack = [this](Ref<GameObject> a, Ref<GameObject> b) {
            endCalls.push_back(std::string(a ? "obj" : "nil") + "," + (b ? "obj" : "nil"));
        };

        target = Ui("target", {400, 100}, {100, 100});
        container = target->GetComponent<engine::Image>();
        container->SetColor({0.2f, 0.2f, 0.2f, 1});
        auto slot = Ui("slot", {0, 0}, {20, 20}, target->transform());
        drop = target->AddComponent<UGUIDrop>();
        drop->containerImage = container;
        drop->receivingImage = slot->GetComponent<engine::Image>();
        drop->SetEnabled(false);
        drop->SetEnabled(true);  // takes the normal colour from the container
        drop->OnDropCallBack = [this](Ref<GameObject> dragged, Ref<GameObject> receiving) {
            dropCalls.push_back((dragged ? dragged->name() : "nil") + "," + (receiving ? receiving->name() : "nil"));
        };
    }

    // With no parent given, the object hangs under canvasT, so canvasT must be set before the
    // first call. Each object gets an Image, which the constructor later fetches from target and
    // slot.
    Ref<GameObject> Ui(const std::string& name, Vector2 at, Vector2 size, Ref<engine::Transform> parent = nullptr) {
        auto go = GameObject::CreateUI(name, parent ? parent : canvasT);
        auto rect = go->transform().As<engine::RectTransform>();
        rect->SetAnchoredPosition(at);
        rect->SetSizeDelta(size);
        go->AddComponent<engine::Image>();
        return go;
    }

    // One touch event per frame: the step lets the event system handle it before the caller checks
    // anything. Finger 0 is also the key under which the drag keeps its icon.
    void Touch(Vector2 at, TouchPhase phase) {
        engine::Input::InjectTouch({.fingerId = 0, .position = at, .phase = phase});
        scope.Step();
    }

    Ref<engine::Transform> canvasT;
    Ref<GameObject> item, icon, target;
    Ref<engine::Button> button;
    Ref<UGUIDrag> drag;
    Ref<UGUIDrop> drop;
    Ref<engine::Image> container;
    std::vector<std::string> dragCalls, endCalls, dropCalls;
};

TEST_F(DragDropTest, AngleOfAMovementAndWhetherItDragsOrScrolls) {
    struct Case {
        Vector2 to;
        float angle;
        bool drags;
    };
    // Angles run clockwise from straight up, within -180 to 180: to {140, 40} the step is 40 right
    // and 60 down, giving 146.31 degrees. The two sides are not mirror images, since 146.31 drags
    // and -146.31 scrolls, and a step of no length counts as a drag.
    const Case cases[] = {
        {{100, 160}, 0, true},      {{160, 100}, 90, false},   {{100, 40}, 180, true},
        {{40, 40}, -135, false},    {{160, 40}, 135, false},   {{40, 100}, -90, false},
        {{160, 160}, 45, false},    {{140, 40}, 146.30994f, true}, {{60, 40}, -146.30994f, false},
        {{40, 160}, -45, false},    {{60, 160}, -33.690067f, true},    {{100, 100}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::ToString(c.to));
        EXPECT_NEAR(UGUIDrag::GetAngle({100, 100, 0}, {c.to.x, c.to.y, 0}), c.angle, 1e-3f);
        // bDragOrMove measures from vectLast to the current pointer and then stores the pointer
        // there, so the start has to be set again for each case. The event passed in is empty; the
        // position comes from Input.
        drag->vectLast = {100, 100, 0};
        engine::Input::InjectMouseButton(1, false, c.to);  // moves the pointer only
        scope.Step();
        engine::PointerEventData event;
        EXPECT_EQ(drag->bDragOrMove(event), c.drags);
        EXPECT_EQ(drag->vectLast, Vector3(c.to.x, c.to.y, 0));
    }
    drag->vectLast = Vector3::zero();  // no press seen yet: a scroll
    engine::PointerEventData event;
    EXPECT_FALSE(drag->bDragOrMove(event));
}

TEST_F(DragDropTest, ADragShowsTheIconOverTheTargetHighlightsItAndHandsTheDropOver) {
    Touch({100, 100}, TouchPhase::Began);
    EXPECT_TRUE(button->enabled());
    Touch({100, 130}, TouchPhase::Moved);  // straight up: a drag
    EXPECT_FALSE(drag->bMoveing);
    EXPECT_EQ(dragCalls, std::vector<std::string>{"icon,item"});
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_FALSE(button->enabled());
    EXPECT_EQ(drag->m_DraggingIcons.at(0), icon);
    EXPECT_EQ(icon->transform().As<engine::RectTransform>()->sizeDelta(), Vector2(80, 60));
    // If the icon caught raycasts it would lie between the pointer and the target, and the target
    // would get neither the hover nor the drop.
    EXPECT_FALSE(icon->GetComponent<engine::CanvasGroup>()->blocksRaycasts());
    EXPECT_EQ(icon->transform()->position(), Vector3(100, 130, 0));

    // Inside the target, which spans 350 to 450 across and 50 to 150 up.
    Touch({390, 110}, TouchPhase::Moved);
    EXPECT_EQ(icon->transform()->position(), Vector3(390, 110, 0));
    EXPECT_EQ(container->color(), kHighlight);
    Touch({390, 110}, TouchPhase::Ended);
    EXPECT_EQ(dropCalls, std::vector<std::string>{"item,slot"});
    EXPECT_EQ(container->color(), engine::Color(0.2f, 0.2f, 0.2f, 1));
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_TRUE(button->enabled());
    EXPECT_EQ(endCalls, std::vector<std::string>{"nil,nil"});
    EXPECT_EQ(drag->m_DraggingIcons.count(0), 1u);  // the entry stays, empty
    EXPECT_FALSE(drag->m_DraggingIcons.at(0));
}

TEST_F(DragDropTest, ASidewaysGestureInAListScrollsItNeverHighlightsAndNeverDrops) {
    auto list = GameObject::CreateUI("list", canvasT)->AddComponent<engine::ScrollRect>();
    drag->scroll = list;
    list->SetHorizontalNormalizedPosition(0.5f);
    Touch({100, 100}, TouchPhase::Began);
    // The press selects the item through its Button, and the scroll steps below depend on that
    // selection.
    EXPECT_EQ(engine::EventSystem::current()->currentSelectedGameObject(), item);
    Touch({130, 100}, TouchPhase::Moved);  // right: a scroll
    EXPECT_TRUE(drag->bMoveing);
    EXPECT_TRUE(dragCalls.empty());
    // Begin drag and the first drag step each move by the distance from the item.
    EXPECT_NEAR(list->horizontalNormalizedPosition(), 0.5f - 2 * 0.03f, 1e-5f);
    // The distance is taken from the item at x 100, not from the last touch at 130: 300 units at
    // 0.001 each give 0.3.
    Touch({400, 100}, TouchPhase::Moved);
    EXPECT_NEAR(list->horizontalNormalizedPosition(), 0.44f - 0.3f, 1e-5f);
    EXPECT_NE(container->color(), kHighlight);
    Touch({400, 100}, TouchPhase::Ended);
    EXPECT_TRUE(dropCalls.empty());
    EXPECT_FALSE(drag->bMoveing);
    EXPECT_TRUE(button->enabled());
    EXPECT_EQ(endCalls, std::vector<std::string>{"nil,nil"});
    EXPECT_FALSE(icon->activeSelf());
}

TEST_F(DragDropTest, MissingIconOrSelectionIsRefusedWithALogAndAnItemWithoutListAlwaysDrags) {
    testkit::LogCapture log;
    drag->objClone = nullptr;
    Touch({100, 100}, TouchPhase::Began);
    Touch({140, 100}, TouchPhase::Moved);  // sideways, but no list: a drag
    // The callback still runs, with a null clone, though no icon is stored and the button stays
    // on.
    EXPECT_EQ(dragCalls, std::vector<std::string>{"nil,item"});
    EXPECT_TRUE(drag->m_DraggingIcons.empty());
    EXPECT_TRUE(button->enabled());
    ASSERT_EQ(log.Messages(engine::LogType::Error).size(), 1u);
    EXPECT_NE(log.Messages(engine::LogType::Error)[0].find("objClone"), std::string::npos);
    // Lifts the finger so that the second half starts with no drag in progress.
    Touch({140, 100}, TouchPhase::Ended);

    // A scroll step needs the pressed item selected; without a button nothing is.
    log.Clear();
    auto list = GameObject::CreateUI("list", canvasT)->AddComponent<engine::ScrollRect>();
    engine::EventSystem::current()->SetSelectedGameObject(nullptr);
    engine::Destroy(button);
    scope.Step();
    drag->scroll = list;
    drag->vectLast = Vector3::zero();
    engine::PointerEventData event;
    event.position = {150, 100};
    drag->OnBeginDrag(event);  // before any press: a scroll
    // bMoveing is set even though the scroll step is refused; the list stays at 0 and one error is
    // logged.
    EXPECT_TRUE(drag->bMoveing);
    EXPECT_EQ(list->horizontalNormalizedPosition(), 0.0f);
    EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 1u);
}

TEST_F(DragDropTest, WithoutRequiringADraggedObjectTheDropCallsBackWithNothing) {
    drop->bReceviImage = false;
    engine::PointerEventData event;
    drop->OnDrop(event);
    EXPECT_EQ(dropCalls, std::vector<std::string>{"nil,slot"});
    // The same empty event again, but now a dragged object is required, so the drop is refused and
    // the count stays at 1.
    drop->bReceviImage = true;
    drop->OnDrop(event);
    EXPECT_EQ(dropCalls.size(), 1u);
}

// Adds an area spanning 500 to 900 across, clear of the item and the target, so the touches at x
// 650 to 720 do not hit either of them.
class ModelDragTest : public DragDropTest {
protected:
    ModelDragTest() {
        model = GameObject::Create("model")->transform();
        auto area = GameObject::CreateUI("area", canvasT);
        area->transform().As<engine::RectTransform>()->SetAnchoredPosition({700, 300});
        area->transform().As<engine::RectTransform>()->SetSizeDelta({400, 400});
        modelDrag = area->AddComponent<UIModelDrag>();
        modelDrag->SetEnableDrag(true);
        modelDrag->SetTarget(model);
    }
    // Touch steps at 60 frames per second; the y turn of each.
    std::vector<float> Turns(const std::vector<float>& xs) {
        std::vector<float> turns;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            float before = model->eulerAngles().y;
            // The finger is not lifted here, so a caller can go on with a Moved touch, and has to
            // send Ended before a new press.
            engine::Input::InjectTouch({.fingerId = 1,
                                        .position = {xs[i], 300},
                                        .phase = i == 0 ? TouchPhase::Began : TouchPhase::Moved});
            scope.Step(1.0 / 60.0);
            // The first touch only presses, so n positions give n - 1 turns.
            if (i == 0) continue;
            float turn = model->eulerAngles().y - before;
            // Euler angles wrap: a turn of -5 from 0 reads 355, and taking off 360 restores -5.
            if (turn > 180) turn -= 360;
            if (turn < -180) turn += 360;
            turns.push_back(turn);
        }
        return turns;
    }
    Ref<engine::Transform> model;
    Ref<UIModelDrag> modelDrag;
};

TEST_F(ModelDragTest, EachDragEventTurnsFiveDegreesAtSixtyFramesOneWayForLeftTheOtherOtherwise) {
    // The first step passes the drag threshold: begin drag and a drag with no movement.
    auto turns = Turns({700, 680, 670, 660, 665, 665});
    ASSERT_EQ(turns.size(), 5u);
    // A move left turns +5; a move right, or none at all, turns -5. Distance does not count: 10
    // and 5 units both give 5 degrees, which is 300 degrees a second over 1/60 s.
    const float expected[] = {-5, 5, 5, -5, -5};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(turns[static_cast<std::size_t>(i)], expected[i], 1e-3f) << i;
}

TEST_F(ModelDragTest, DisabledWithoutTargetOrClearedItIgnoresDrags) {
    modelDrag->SetEnableDrag(false);
    for (float t : Turns({700, 680, 660})) EXPECT_EQ(t, 0);
    engine::Input::InjectTouch({.fingerId = 1, .position = {660, 300}, .phase = TouchPhase::Ended});
    scope.Step(1.0 / 60.0);

    modelDrag->SetEnableDrag(true);
    auto turning = Turns({700, 680});
    EXPECT_NEAR(turning.at(0), -5, 1e-3f);
    // Clear comes while the finger is still down; the next move must leave the model at 360 - 5 =
    // 355.
    modelDrag->Clear();
    EXPECT_FALSE(modelDrag->m_IsDraging);
    EXPECT_FALSE(modelDrag->Target());
    engine::Input::InjectTouch({.fingerId = 1, .position = {650, 300}, .phase = TouchPhase::Moved});
    scope.Step(1.0 / 60.0);
    EXPECT_NEAR(model->eulerAngles().y, 355, 1e-3f);
}

TEST_F(DragDropTest, ScriptsSetTheDragAndDropCallbacksAndReadThemBack) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    RegisterUiExports(lua);
    lua.Globals().RawSet("drag", drag);
    lua.Globals().RawSet("drop", drop);
    lua.DoString(R"(
        calls = {}
        local function note(what) return function(a, b)
            calls[#calls + 1] = what .. ':' .. tostring(a ~= nil) .. ',' .. tostring(b ~= nil)
        end end
        onDrag = note('drag')
        drag.OnDragCallBack = onDrag
        drag.OnEndDragCallBack = note('end')
        drop.OnDropCallBack = note('drop')
        drop.bReceviImage = true
        sameFunction = drag.OnDragCallBack == onDrag)");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("sameFunction"));
    Touch({100, 100}, TouchPhase::Began);
    Touch({100, 130}, TouchPhase::Moved);
    Touch({390, 110}, TouchPhase::Moved);
    Touch({390, 110}, TouchPhase::Ended);
    // Two Moved touches give one drag call, so that callback belongs to the start of the drag; the
    // drop is reported before the end.
    EXPECT_EQ(lua.Globals().RawGet<std::vector<std::string>>("calls"),
              (std::vector<std::string>{"drag:true,true", "drop:true,true", "end:false,false"}));
    // Assigning nil in Lua empties the C++ callback too, as the last check confirms.
    lua.DoString("moving = drag.bMoveing; drag.OnDragCallBack = nil; cleared = drag.OnDragCallBack == nil");
    EXPECT_FALSE(lua.Globals().RawGet<bool>("moving"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("cleared"));
    EXPECT_FALSE(drag->OnDragCallBack);
}

TEST_F(ModelDragTest, ScriptsSwitchTheDragOnAndSetItsSpeedAndTarget) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    RegisterUiExports(lua);
    // Undoes the fixture's setup, so the turns below depend on what the script sets.
    modelDrag->Clear();
    modelDrag->SetEnableDrag(false);
    lua.Globals().RawSet("area", modelDrag);
    lua.Globals().RawSet("model", model);
    lua.DoString("area.EnableDrag = true; area.Speed = 600; area.Target = model");
    auto turns = Turns({700, 720, 710});
    ASSERT_EQ(turns.size(), 2u);
    // 600 degrees a second over 1/60 s is 10. The first step counts as no movement, hence -10; the
    // move left from 720 to 710 gives +10.
    EXPECT_NEAR(turns[0], -10, 1e-3f);
    EXPECT_NEAR(turns[1], 10, 1e-3f);
    lua.DoString("area:Clear(); gone = area.Target == nil and not area.m_IsDraging");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("gone"));
}

}  // namespace
}  // namespace tideshell
