/*
 * Tests the view that shows a 3D model for a given id. SetId announces which model is wanted, and
 * LoadResComplete later delivers the prefab with a store holding the id and its configuration; the
 * view builds the model only when that id is still current. From the configuration it takes scale,
 * rotation and animation, and timers bring it back to the default state or repeat random actions.
 * Time is advanced by hand, and expected values are traced from clip lengths and a fixed random
 * seed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "basic/VarStore.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Template.h"
#include "shell/ShellExports.h"
#include "tasks/TimerCore.h"
#include "testkit/LogCapture.h"
#include "ui/SceneModel.h"

namespace tideshell {
namespace {

using BasicLib::OtherObject;
using BasicLib::VarStore;
using engine::Vector3;
using testing::HasSubstr;

// A configuration whose answers a test can set field by field. The defaults describe a plain
// model: full scale, no rotation, no extra actions and no talk sounds.
struct Info final : SceneModelInfo {
    std::int32_t id = 0;
    std::string rotation = "0,0,0";
    std::string scale = "100,100,100";
    std::string talkMusic = "0";
    std::string actions;
    std::int32_t actionsCD = 0;
    std::int32_t GetId() override { return id; }
    std::string GetName() override { return "hero"; }
    std::string GetPath() override { return "Models/hero"; }
    std::string GetRotation() override { return rotation; }
    std::string GetScale() override { return scale; }
    std::string GetTalkMusic() override { return talkMusic; }
    std::string GetEnterAction() override { return ""; }
    std::int32_t GetActionsCD() override { return actionsCD; }
    std::string GetActions() override { return actions; }
    std::string GetDefault() override { return "Default"; }
    bool GetLoopState() override { return false; }
};

// A model whose animation sits on a child, as exported models carry it.
const char* kHero = R"({"name": "Hero", "transform": {"position": [4, 5, 6], "scale": [3, 3, 3]},
  "children": [{"name": "Body", "components": [
    {"type": "engine::SimpleAnimation", "fields": {"states": [
        {"name": "Default", "clip": {"name": "idle", "length": 2}},
        {"name": "wave", "clip": {"name": "wave", "length": 1}},
        {"name": "nod", "clip": {"name": "nod", "length": 0.5}}]}},
    {"type": "engine::SimpleAnimationProxy"}]}]})";

class SceneModelTest : public testing::Test {
protected:
    // Runs after the members are built, so the engine scope already exists when the timers attach
    // to its frame loop. The reset before it drops timers left by another test.
    SceneModelTest() {
        TimerCore::Reset();
        TimerCore::AttachToFrameLoop();
    }
    ~SceneModelTest() override { TimerCore::Reset(); }

    // The view reads the id first and the configuration second, so the order of these two entries
    // is part of the format.
    VarStore::Pointer Store(std::int32_t id, std::shared_ptr<Info> info) {
        auto store = VarStore::CreateVarStore();
        store->AddInt(id);
        store->AddObject(OtherObject::Of<SceneModelInfo>(std::move(info), "SceneModelInfo"));
        return store;
    }
    std::shared_ptr<Info> MakeInfo(std::int32_t id) {
        auto info = std::make_shared<Info>();
        info->id = id;
        return info;
    }
    // Gives the first state that is playing, or an empty string when there is no animation or
    // nothing plays.
    std::string Playing() const {
        if (!view->m_Animation) return "";
        for (const auto& state : view->m_Animation->states())
            if (state->isPlaying()) return state->name();
        return "";
    }
    int Children() const { return static_cast<int>(view->transform()->childCount()); }

    // Declared first so that it is destroyed last: the log, prefab and view below are released
    // while the engine is still running.
    engine::EngineTestScope scope;
    testkit::LogCapture log;
    // This pointer keeps the prefab alive for the whole test; the references passed to
    // LoadResComplete are made from it.
    std::shared_ptr<engine::PrefabAsset> hero =
        std::make_shared<engine::PrefabAsset>("hero", engine::Template::Parse(kHero, "Models/hero.json"));
    engine::Ref<SceneModel> view = engine::GameObject::Create("ModelView")->AddComponent<SceneModel>();
};

TEST_F(SceneModelTest, OnlyALoadForTheCurrentIdBuildsAndANewIdLogsAndRemovesTheModel) {
    view->SetId(7);
    EXPECT_THAT(log.Messages(engine::LogType::Error), testing::Contains("模型ID:7"));
    // The view wants 7 while the store says 6, so the arrival is dropped without marking the data
    // as set.
    view->LoadResComplete(engine::MakeRef(hero.get()), "hero", Store(6, MakeInfo(6)));
    EXPECT_EQ(Children(), 0) << "a stale id builds nothing";
    EXPECT_FALSE(view->m_DataSetted);

    view->LoadResComplete(engine::MakeRef(hero.get()), "hero", Store(7, MakeInfo(7)));
    ASSERT_TRUE(view->m_Model);
    EXPECT_EQ(view->m_Model->parent(), view->transform());
    // The prefab's own position {4, 5, 6} is discarded, so the model sits at the view's origin.
    EXPECT_EQ(view->m_Model->localPosition(), Vector3::zero());
    EXPECT_TRUE(view->m_DataSetted);
    EXPECT_EQ(view->m_strFileName, "hero");
    EXPECT_EQ(view->m_Animation->name(), "Body") << "found on a descendant";

    // Keeps a reference past SetId, which clears the view's own one, so that the destruction can
    // be observed.
    auto shown = view->m_Model;
    view->SetId(8);
    EXPECT_THAT(log.Messages(engine::LogType::Error), testing::Contains("模型ID:8"));
    EXPECT_FALSE(view->m_Model);
    scope.Step(0.1);
    EXPECT_TRUE(shown.IsDestroyed());
    view->LoadResComplete(engine::MakeRef(hero.get()), "hero", Store(7, MakeInfo(7)));
    EXPECT_EQ(Children(), 0) << "the late answer for the old id builds nothing";
}

TEST_F(SceneModelTest, ScaleAndRotationTextsAndTheRefusedOnes) {
    struct Case {
        const char* scale;
        const char* rotation;
        Vector3 expectedScale;
        Vector3 expectedAngles;
        const char* refusal;  // nullptr: both accepted
    };
    // The texts are percentages, so "50, 200 ,100" gives {0.5, 2, 1}, with spaces ignored. A
    // refused scale leaves the prefab's {3, 3, 3} and a refused rotation leaves no turn. The two
    // are judged separately: a bad scale in the third row still lets the 90 degrees through.
    for (const Case& c : {Case{"100,100,100", "0,0,0", {1, 1, 1}, {0, 0, 0}, nullptr},
                          Case{"50, 200 ,100", "0,90,0", {0.5f, 2, 1}, {0, 90, 0}, nullptr},
                          Case{"100,100", "0,90,0", {3, 3, 3}, {0, 90, 0}, "the scale \"100,100\""},
                          Case{"100,100,100", "0,90", {1, 1, 1}, {0, 0, 0}, "the rotation \"0,90\""},
                          Case{"a,b,c", "0,0,0", {3, 3, 3}, {0, 0, 0}, "the scale \"a,b,c\""},
                          Case{"", "0,0,0", {3, 3, 3}, {0, 0, 0}, "the scale \"\""}}) {
        auto info = MakeInfo(1);
        info->scale = c.scale;
        info->rotation = c.rotation;
        view->SetId(1);
        // SetId itself logs at error level, so the log is emptied here to count refusals alone.
        log.Clear();
        view->LoadResComplete(engine::MakeRef(hero.get()), "hero", Store(1, info));
        ASSERT_TRUE(view->m_Model) << c.scale;
        const Vector3 scale = view->m_Model->localScale();
        EXPECT_NEAR(scale.x, c.expectedScale.x, 1e-5f) << c.scale;
        EXPECT_NEAR(scale.y, c.expectedScale.y, 1e-5f) << c.scale;
        EXPECT_NEAR(scale.z, c.expectedScale.z, 1e-5f) << c.scale;
        // Just the y angle is compared, since it is the one the cases vary.
        EXPECT_NEAR(view->m_Model->localEulerAngles().y, c.expectedAngles.y, 1e-3f) << c.rotation;
        const auto errors = log.Messages(engine::LogType::Error);
        if (c.refusal) {
            ASSERT_EQ(errors.size(), 1u) << c.scale << " / " << c.rotation;
            EXPECT_THAT(errors[0], HasSubstr(c.refusal));
        } else {
            // The message is evaluated when the check fails, so `front()` is not called on an
            // empty list.
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
        // Moves the view off id 1, so the next round's SetId(1) is a change again and the old
        // model is gone.
        view->SetId(0);
    }
}

TEST_F(SceneModelTest, TheStoreCursorStaysSoTheSameStoreLoadsTwoViews) {
    auto second = engine::GameObject::Create("SecondView")->AddComponent<SceneModel>();
    auto store = VarStore::CreateVarStore();
    store->AddString("ahead of the model's data");
    store->AddInt(3);
    store->AddObject(OtherObject::Of<SceneModelInfo>(MakeInfo(3), "SceneModelInfo"));
    // Skips the leading string. Reading has to start at the caller's cursor rather than at the
    // beginning of the store.
    store->Position = 1;
    view->SetId(3);
    second->SetId(3);
    view->LoadResComplete(engine::MakeRef(hero.get()), "hero", store);
    // LoadResComplete puts the cursor back after reading. If it stayed behind the configuration,
    // the second view would find neither id nor object.
    EXPECT_EQ(store->Position, 1);
    second->LoadResComplete(engine::MakeRef(hero.get()), "hero", store);
    EXPECT_EQ(store->Position, 1);
    ASSERT_TRUE(view->m_Model);
    ASSERT_TRUE(second->m_Model);
    EXPECT_NE(view->m_Model, second->m_Model);
    // Scale 1 comes from the configuration; a view that hadn't read it would show the prefab's 3.
    EXPECT_EQ(second->m_Model->localScale(), Vector3(1, 1, 1)) << "the configuration was read the second time too";
}

TEST_F(SceneModelTest, AStateRunsItsLengthThenDefaultAndAnUnknownStateChangesNothing) {
    view->SetId(2);
    view->LoadResComplete(engine::MakeRef(hero.get()), "hero", Store(2, MakeInfo(2)));
    ASSERT_TRUE(view->PlayAnim("Default"));
    // A refused name must leave the current state playing instead of stopping it first.
    EXPECT_FALSE(view->PlayAnim("dance"));
    EXPECT_EQ(Playing(), "Default");

    ASSERT_TRUE(view->PlayAnim("wave"));
    EXPECT_EQ(Playing(), "wave");
    // Half a second in, the one-second wave is still running; the next three steps bring the total
    // to 1.25 s, past its end.
    scope.StepFrames(2, 0.25);
    EXPECT_EQ(Playing(), "wave");
    scope.StepFrames(3, 0.25);
    EXPECT_EQ(Playing(), "Default") << "after the wave's length of 1 s";
    // Another 2.5 s is longer than the 2 s of Default, so a time below 2 proves that it was
    // started over and didn't simply run on.
    scope.StepFrames(10, 0.25);
    EXPECT_EQ(Playing(), "Default") << "Default starts over after its own length";
    EXPECT_LT(view->m_Animation->GetState("Default")->time(), 2.0f);

    view->m_AnimationProxy->SetEnabled(false);
    // Clearing the reference is what the view can see; PlayAnim then has to report failure
    // although the animation itself is still there.
    view->m_AnimationProxy = nullptr;
    EXPECT_FALSE(view->PlayAnim("wave")) << "no playback without the proxy";
}

TEST_F(SceneModelTest, RandomTalkFollowsTheSeededRandomAndComesBackEveryInterval) {
    auto info = MakeInfo(4);
    info->actions = "wave,nod";
    info->actionsCD = 3;
    info->talkMusic = "hello,bye";
    const char* names[] = {"wave", "nod"};
    // The expected names are drawn first, then the same seed is set again so that the view repeats
    // the sequence. Range excludes its upper bound, giving index 0 or 1. An extra draw anywhere in
    // the load path would shift the results and break this test.
    engine::Random::InitState(1234);
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) expected.push_back(names[engine::Random::Range(0, 2)]);

    engine::Random::InitState(1234);
    view->SetId(4);
    view->LoadResComplete(engine::MakeRef(hero.get()), "hero", Store(4, info));
    // The arrival starts random talk twice over (the actions, then no
    // requested action): two draws.
    EXPECT_EQ(Playing(), expected[1]);
    // Two seconds outlast either action, at most 1 s, but stay short of the 3 s interval, so
    // Default must be showing.
    scope.StepFrames(20, 0.1);
    EXPECT_EQ(Playing(), "Default");
    // The total is now 3.2 s, so the next action began about 0.2 s ago and is still playing even
    // if it is the 0.5 s nod.
    scope.StepFrames(12, 0.1);
    EXPECT_EQ(Playing(), expected[2]) << "again after the 3 s interval";

    ASSERT_TRUE(view->m_TalkMusics);
    EXPECT_EQ(*view->m_TalkMusics, (std::vector<std::string>{"hello", "bye"}));
    // Setting the same id again keeps the model and draws a talk sound. The check accepts either
    // name because this draw isn't among the predicted ones.
    view->SetId(4);
    EXPECT_THAT(view->m_LastTalkMusic, testing::AnyOf("hello", "bye"));
    view->SetMute(true);
    // Emptied so that a sound drawn in spite of the mute would show up.
    view->m_LastTalkMusic.clear();
    view->SetId(4);
    EXPECT_EQ(view->m_LastTalkMusic, "") << "muted: no sound is drawn";

    view->StopRandomAnim();
    view->PlayAnim("Default");
    // Four seconds is more than one full interval, enough for a timer that was still alive to
    // fire.
    scope.StepFrames(40, 0.1);
    EXPECT_EQ(Playing(), "Default") << "stopped: no more random talk";
}

TEST_F(SceneModelTest, APausedViewRecordsTheLoadButBuildsNoModel) {
    view->SetPause(true);
    view->SetId(5);
    view->LoadResComplete(engine::MakeRef(hero.get()), "hero", Store(5, MakeInfo(5)));
    // Pausing holds back the model, not the bookkeeping: the arrival counts as received, while
    // PlayAnim has nothing to play on and returns false.
    EXPECT_TRUE(view->m_DataSetted);
    EXPECT_EQ(Children(), 0);
    EXPECT_FALSE(view->PlayAnim("Default"));
}

TEST_F(SceneModelTest, TheDragTurnsTheModelOnceEnabled) {
    auto drag = engine::GameObject::CreateUI("Drag")->AddComponent<UIModelDrag>();
    view->SetEnableDrag(true);
    // The drag is attached before a model exists, so it takes over the enabled flag at once but
    // has no target until the load fills it in.
    view->SetDrag(drag);
    EXPECT_TRUE(drag->EnableDrag());
    EXPECT_FALSE(drag->Target());
    view->SetId(6);
    view->LoadResComplete(engine::MakeRef(hero.get()), "hero", Store(6, MakeInfo(6)));
    EXPECT_EQ(drag->Target(), view->m_Model);
    view->SetEnableDrag(false);
    EXPECT_FALSE(drag->EnableDrag());
    // The drag must let go of the model here, or it would keep turning one that the view has given
    // up.
    view->ClearModelComponent();
    EXPECT_FALSE(drag->Target());
}

TEST_F(SceneModelTest, ScriptsLoadAModelWithATableConfigurationAndPlayIt) {
    luabind::State lua;
    RegisterAllExports(lua);
    lua.Globals().RawSet("hero", engine::MakeRef(hero.get()));
    lua.Globals().RawSet("view", view);
    // A plain Lua table stands in for the C++ configuration, with one function for each getter of
    // the interface. The script builds the store in the same order as the Store helper: id, then
    // object.
    lua.DoString(R"(
        local info = {}
        function info:GetId() return 9 end
        function info:GetName() return "hero" end
        function info:GetPath() return "Models/hero" end
        function info:GetRotation() return "0,180,0" end
        function info:GetScale() return "50,50,50" end
        function info:GetTalkMusic() return "0" end
        function info:GetEnterAction() return "" end
        function info:GetActionsCD() return 0 end
        function info:GetActions() return "" end
        function info:GetDefault() return "Default" end
        function info:GetLoopState() return false end
        local store = Host.BasicLib.VarStore.CreateVarStore()
        store:AddInt(9)
        store:AddObject(info)
        view.Id = 9
        view.EnableDrag = true
        view:LoadResComplete(hero, "hero", store)
        position = store.Position
        unknown = view:PlayAnim("dance")
        wave = view:PlayAnim("wave")
        view:Play(9, "nod")
        action = view.m_Action
        dataSet = view.m_DataSetted
    )");
    // The script's store was read from 0 and its cursor put back there, just as for a store made
    // in C++.
    EXPECT_EQ(lua.Globals().RawGet<int>("position"), 0);
    EXPECT_FALSE(lua.Globals().RawGet<bool>("unknown"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("wave"));
    // Play is given the current id, so the requested action is recorded and starts at once,
    // replacing the wave begun a line earlier.
    EXPECT_EQ(lua.Globals().RawGet<std::string>("action"), "nod");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("dataSet"));
    ASSERT_TRUE(view->m_Model);
    // The table's "50,50,50" and "0,180,0" arrive as 0.5 and 180 degrees, which shows that its
    // functions were really called.
    EXPECT_NEAR(view->m_Model->localScale().x, 0.5f, 1e-5f);
    EXPECT_NEAR(view->m_Model->localEulerAngles().y, 180, 1e-3f);
    EXPECT_EQ(Playing(), "nod");
    EXPECT_THAT(log.Messages(engine::LogType::Error), testing::Contains("模型ID:9"));
}

}  // namespace
}  // namespace tideshell
