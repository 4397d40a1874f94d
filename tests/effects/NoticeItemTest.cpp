/*
 * Takes a notice item through its life with stepped time: Init hands it a store with its text and
 * sets it moving, and it ends either when its time runs out or when it is pushed past the last
 * slot. Callbacks report the beginning and the end with a store of their own, whose first entry is
 * the state as a number. The tests read the visible result from the label, the transform and the
 * item's state.
 */
#include "effects/SystemBaseItem.h"

#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"
#include "testkit/LogCapture.h"

namespace tideshell {
namespace {

using BasicLib::VarStore;
using engine::GameObject;
using engine::Vector3;

class NoticeItemTest : public ::testing::Test {
protected:
    NoticeItemTest() {
        auto object = GameObject::CreateUI("notice");
        object->AddComponent<engine::Image>();
        label = GameObject::CreateUI("Text", object->transform())->AddComponent<engine::Text>();
        item = object->AddComponent<SystemTextItem>();
        // Both curves are straight lines from 0 to 1, so the curve output equals the share of time
        // passed and halfway values can be worked out by hand.
        item->posCurve = engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
        item->colorCurve = engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
    }
    // The destructor body runs before the members go, so running tweens are stopped while the
    // scope and the item still exist, and none carries over into the next test.
    ~NoticeItemTest() override { engine::Tweens::KillAll(); }
    VarStore::Pointer Store(const std::string& text) {
        auto store = VarStore::CreateVarStore();
        store->AddString(text);
        return store;
    }
    float Alpha() const { return label->color().a; }

    engine::EngineTestScope scope;
    engine::Ref<engine::Text> label;
    engine::Ref<SystemTextItem> item;
};

TEST_F(NoticeItemTest, ATextItemShowsItsStringSizesToItAndFadesOutOverItsTime) {
    item->AutoRest = false;
    std::vector<int> begun;
    std::vector<std::pair<int, bool>> finished;
    item->OnBeigin = [&](VarStore::Pointer store) { begun.push_back(store->GetInt(0)); };
    // The finish store holds the state in entry 0 and the item itself in entry 1, which lets a
    // listener tell which item is done.
    item->OnFinish = [&](VarStore::Pointer store) {
        finished.emplace_back(store->GetInt(0), store->GetUObject(1).Get() == item.Get());
    };
    item->Start();
    item->Init(Store("Jackpot!"));
    EXPECT_EQ(item->Content, "Jackpot!");
    EXPECT_EQ(label->text(), "Jackpot!");
    // The width is the text's preferred width plus the margin on both sides; the height is 48
    // whatever the text.
    EXPECT_EQ(item->transform().As<engine::RectTransform>()->sizeDelta(),
              (engine::Vector2{label->preferredWidth() + 2 * SystemTextItem::HorizontalSpace, 48}));
    EXPECT_EQ(begun, std::vector<int>{0});
    EXPECT_EQ(item->state, SystemItemState::Moving);
    EXPECT_EQ(item->GetSystemType(), 1);

    scope.StepFrames(5, 0.25);  // 1.25 s: halfway through the fade after the 0.5 s delay
    EXPECT_NEAR(Alpha(), 0.5f, 1e-4f);
    EXPECT_EQ(item->state, SystemItemState::Moving);
    // These bring the time to 2 s. The fade runs from 0.5 s to 2 s, so (1.25 - 0.5) / 1.5 gave the
    // half above, and it is complete here.
    scope.StepFrames(3, 0.25);
    EXPECT_EQ(item->state, SystemItemState::End);
    EXPECT_EQ(Alpha(), 0);
    EXPECT_EQ(label->text(), "") << "the text variant clears its text when it finishes";
    EXPECT_EQ(item->Index(), -1);
    // A single entry also shows that the end is reported once; 2 is End as a number.
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{2, true}}));
}

TEST_F(NoticeItemTest, RisingThroughTheSlotsShrinksTheItemAndTheLastSlotFinishesIt) {
    // With the timed fade off the label stays opaque through the slots, so the alpha of 0 at the
    // end can only come from finishing.
    item->useAphla = false;
    item->Init(Store("news"));
    struct Slot {
        int index;
        float y;
        float scale;
    };
    for (const Slot& slot : {Slot{0, 0, 1.2f}, Slot{1, 54, 1}, Slot{2, 102, 0.9f}}) {
        item->SetIndex(slot.index);
        // 0.3 s is enough for the move and the scaling to a slot to arrive before they are
        // compared.
        scope.StepFrames(3, 0.1);
        EXPECT_TRUE(engine::Approximately(item->transform()->position(), Vector3{0, slot.y, 0})) << slot.index;
        EXPECT_NEAR(item->transform()->localScale().x, slot.scale, 1e-4f) << slot.index;
        EXPECT_EQ(item->state, SystemItemState::Moving) << slot.index;
    }
    EXPECT_EQ(Alpha(), 1);
    // Index 3 lies past the last slot. State, index and alpha change within the call, before any
    // frame, while the scale still needs the frames below to ease down to 0.8.
    item->SetIndex(3);
    EXPECT_EQ(item->state, SystemItemState::End);
    EXPECT_EQ(item->Index(), -1);
    EXPECT_EQ(Alpha(), 0);
    scope.StepFrames(3, 0.1);
    EXPECT_NEAR(item->transform()->localScale().x, 0.8f, 1e-4f);
}

TEST_F(NoticeItemTest, WithoutTimeOrPositionCurveItLogsAndStandsStill) {
    testkit::LogCapture log;
    item->Init(Store("x"));
    item->Time = 0;
    scope.Step();
    // A valid time clears the first obstacle, so the missing position curve is what stops the item
    // from here on.
    item->Time = 2;
    item->posCurve = engine::AnimationCurve();
    scope.StepFrames(10, 0.3);
    EXPECT_EQ(item->state, SystemItemState::Moving) << "3 s into a 2 s item, it has not moved on";
    const auto errors = log.Messages(engine::LogType::Error);
    // An assertion rather than an expectation, because front() and back() on an empty vector are
    // undefined.
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors.front(), "Time<=0");
    EXPECT_EQ(errors.back(), "posCurve Animation is Null ");
}

TEST_F(NoticeItemTest, ScriptsStartAnItemAndHearItFinish) {
    luabind::State lua;
    RegisterAllExports(lua);
    lua.Globals().RawSet("item", item);
    lua.DoString(R"(
        local store = Host.BasicLib.VarStore.CreateVarStore()
        store:AddString("Welcome")
        item.AutoRest = false
        item:Start()
        item.OnFinish = function(s) finishedState = s:GetInt(0) end
        item:Init(store)
        content = item.Content
        kind = item:GetSystemType()
        moving = item.state == Host.Launch.State.Moving)");
    // 2.25 s, just past the item's 2 s, so the Lua callback has run. content, kind and moving were
    // taken before any frame.
    scope.StepFrames(9, 0.25);
    EXPECT_EQ(lua.Globals().RawGet<std::string>("content"), "Welcome");
    EXPECT_EQ(lua.Globals().RawGet<int>("kind"), 1);
    EXPECT_TRUE(lua.Globals().RawGet<bool>("moving"));
    EXPECT_EQ(lua.Globals().RawGet<int>("finishedState"), static_cast<int>(SystemItemState::End));
}

}  // namespace
}  // namespace tideshell
