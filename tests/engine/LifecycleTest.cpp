/*
 * Checks when behaviours receive their hooks as objects are created, activated, disabled,
 * destroyed or made to throw. Recorder components write "label.Hook" entries to a shared journal,
 * and TakeJournal returns and empties it, so each expectation covers what happened since the
 * previous call. Activation hooks appear at once, inside the SetActive or SetEnabled call, while
 * Start and the update hooks need a stepped frame. Destruction also waits for the frame, and its
 * hooks come last.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"

using namespace engine;
using enginetest::AddRecorder;
using enginetest::Recorder;
using enginetest::TakeJournal;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class LifecycleTest : public testing::Test {
protected:
    void SetUp() override {
        TakeJournal();
        // One fixed step per stepped frame keeps the journals short.
        Time::SetFixedDeltaTime(1.0f / 30.0f);
    }
    EngineTestScope scope;
};

// Recorder whose label is set before AddComponent's Awake: the label field is
// not yet set when Awake runs, so these tests add to an inactive holder.
Ref<Recorder> AddLabelled(const Ref<GameObject>& go, const std::string& label) {
    // Switching the object off holds Awake back until the label is set, and restoring the old flag
    // then runs it. On an object that already has live components, this toggle would also journal
    // their OnDisable and OnEnable.
    bool was = go->activeSelf();
    go->SetActive(false);
    auto r = AddRecorder(go, label);
    go->SetActive(was);
    return r;
}

TEST_F(LifecycleTest, ActiveObjectRunsTheUsualOrderAcrossFrames) {
    auto go = GameObject::Create("a");
    auto r = AddLabelled(go, "a");
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Awake", "a.OnEnable"));
    scope.Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Start", "a.Update", "a.LateUpdate", "a.FixedUpdate"));
    scope.Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Update", "a.LateUpdate", "a.FixedUpdate"));
    // The mark takes effect at once, but teardown waits for the next step. That frame runs no
    // update hook on the object and ends with OnDisable and OnDestroy.
    Destroy(go);
    EXPECT_THAT(TakeJournal(), IsEmpty()) << "destroy is deferred";
    scope.Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("a.OnDisable", "a.OnDestroy")) << "a marked object gets no more updates";
    EXPECT_TRUE(r.IsDestroyed());
}

TEST_F(LifecycleTest, ComponentOnInactiveObjectWaitsForActivation) {
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child", parent->transform());
    // The child's own flag stays true; the inactive parent alone is enough to hold back Awake.
    parent->SetActive(false);
    auto r = AddRecorder(child, "c");
    r->label = "c";
    scope.Step();
    EXPECT_THAT(TakeJournal(), IsEmpty()) << "no hook while the hierarchy is inactive";
    EXPECT_FALSE(r->HasAwoken());

    parent->SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("c.Awake", "c.OnEnable"));
    scope.Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("c.Start", "c.Update", "c.LateUpdate", "c.FixedUpdate"));
}

TEST_F(LifecycleTest, ActivationChangesFollowTheTreeWithoutSecondAwakeOrStart) {
    auto root = GameObject::Create("root");
    auto mid = GameObject::Create("mid", root->transform());
    auto leaf = GameObject::Create("leaf", mid->transform());
    // Only the root is switched off. The recorders on all three levels therefore wait, and one
    // call wakes the whole tree from the top down.
    root->SetActive(false);
    AddRecorder(root, "root");
    AddRecorder(mid, "mid");
    AddRecorder(leaf, "leaf");
    root->SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("root.Awake", "root.OnEnable", "mid.Awake", "mid.OnEnable", "leaf.Awake",
                                           "leaf.OnEnable"))
        << "parents before children";
    scope.Step();
    TakeJournal();

    mid->SetActive(false);
    EXPECT_THAT(TakeJournal(), ElementsAre("mid.OnDisable", "leaf.OnDisable"));
    EXPECT_FALSE(leaf->activeInHierarchy());
    EXPECT_TRUE(leaf->activeSelf());
    // The leaf is already inactive through its parent, so clearing its own flag journals nothing.
    // It does keep the leaf off when "mid" returns.
    leaf->SetActive(false);
    mid->SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("mid.OnEnable")) << "leaf stays inactive by its own flag";
    leaf->SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("leaf.OnEnable"));
    scope.Step();
    // Each phase passes over all objects before the next begins, so every Update comes before the
    // first LateUpdate. No second Start shows up after the reactivation.
    EXPECT_THAT(TakeJournal(), ElementsAre("root.Update", "mid.Update", "leaf.Update", "root.LateUpdate",
                                           "mid.LateUpdate", "leaf.LateUpdate", "root.FixedUpdate", "mid.FixedUpdate",
                                           "leaf.FixedUpdate"));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButStartsOnlyOnceEnabled) {
    auto go = GameObject::Create("go");
    go->SetActive(false);
    auto r = AddRecorder(go, "r");
    r->SetEnabled(false);
    go->SetActive(true);
    // Awake depends on the object being active, not on the component being enabled; OnEnable and
    // Start wait for the component's own flag.
    EXPECT_THAT(TakeJournal(), ElementsAre("r.Awake"));
    scope.Step();
    EXPECT_THAT(TakeJournal(), IsEmpty());
    r->SetEnabled(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("r.OnEnable"));
    // Toggled before any frame has run, so Start is still due. It comes once, in the next frame,
    // after both OnEnable calls.
    r->SetEnabled(false);
    r->SetEnabled(true);
    scope.Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.OnDisable", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate",
                                           "r.FixedUpdate"));
}

TEST_F(LifecycleTest, DestroyDuringUpdateSkipsTheVictimsLaterHooksAndTearsDownAtFrameEnd) {
    // Creation order matters: the killer updates first, so the victim is already marked when its
    // own turn comes and it records no Update.
    auto killerObject = GameObject::Create("killer");
    auto victimObject = GameObject::Create("victim");
    auto killer = AddLabelled(killerObject, "k");
    auto victim = AddLabelled(victimObject, "v");
    scope.Step();
    TakeJournal();

    bool victimAliveInsideFrame = false;
    killer->onUpdate = [&] {
        Destroy(victimObject);
        // Read inside the frame, because after the step both references report destroyed and the
        // pending state could no longer be seen.
        victimAliveInsideFrame = !victim.IsDestroyed() && victimObject->IsDestroyPending();
    };
    scope.Step();
    EXPECT_TRUE(victimAliveInsideFrame) << "still usable until the end of the frame";
    EXPECT_THAT(TakeJournal(), ElementsAre("k.Update", "k.LateUpdate", "k.FixedUpdate", "v.OnDisable", "v.OnDestroy"));
    EXPECT_TRUE(victim.IsDestroyed());
    EXPECT_TRUE(victimObject.IsDestroyed());
    // The callback would otherwise run again and use the victim, which is gone by now.
    killer->onUpdate = nullptr;
    scope.Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("k.Update", "k.LateUpdate", "k.FixedUpdate"));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    auto go = GameObject::Create("go");
    auto first = AddLabelled(go, "first");
    scope.Step();
    TakeJournal();
    Ref<Recorder> added;
    first->onUpdate = [&] {
        // The guard keeps the callback from adding another recorder in the second frame.
        if (!added) added = AddRecorder(go, "?");
    };
    scope.Step();
    // Awake and OnEnable run right inside the AddRecorder call, in the middle of Update. The new
    // component then sits out the remaining phases of this frame.
    EXPECT_THAT(TakeJournal(), ElementsAre("first.Update", "?.Awake", "?.OnEnable", "first.LateUpdate",
                                           "first.FixedUpdate"));
    scope.Step();
    // Its Start comes before any Update of the second frame, even that of the older component.
    EXPECT_THAT(TakeJournal(), ElementsAre("?.Start", "first.Update", "?.Update", "first.LateUpdate", "?.LateUpdate",
                                           "first.FixedUpdate", "?.FixedUpdate"));
}

TEST_F(LifecycleTest, ObjectThatNeverAwokeGetsNoDestroyHooks) {
    auto go = GameObject::Create("go");
    go->SetActive(false);
    AddRecorder(go, "r");
    // The object was inactive when the recorder was added and stays so. Awake never ran, so
    // OnDisable and OnDestroy are left out too, though the object itself is destroyed.
    Destroy(go);
    scope.Step();
    EXPECT_THAT(TakeJournal(), IsEmpty());
    EXPECT_TRUE(go.IsDestroyed());
}

TEST_F(LifecycleTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    auto ra = AddLabelled(a, "a");
    AddLabelled(b, "b");
    scope.Step();
    TakeJournal();
    std::vector<std::string> logged;
    auto sub = Log::Subscribe([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Exception) logged.push_back(m);
    });
    ra->onUpdate = [] { throw std::runtime_error("boom"); };
    scope.Step();
    // "a.Update" is listed because the recorder writes its entry before calling onUpdate. The
    // throw ends that one hook: "b" still updates, and "a" keeps its later phases.
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "a.FixedUpdate",
                                           "b.FixedUpdate"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_THAT(logged[0], testing::HasSubstr("boom"));
}

TEST_F(LifecycleTest, ApplicationQuitReachesEveryAwakeBehaviourOnce) {
    auto a = GameObject::Create("a");
    AddLabelled(a, "a");
    auto hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    AddRecorder(hidden, "never");
    TakeJournal();
    FrameLoop::Shutdown();
    FrameLoop::Shutdown();
    // The second Shutdown adds nothing, and the recorder on the inactive object is left out
    // because it never awoke.
    EXPECT_THAT(TakeJournal(), ElementsAre("a.OnApplicationQuit"));
}

}  // namespace
