/*
 * Exercises three kinds of shared object: components that sit together on one host in the
 * persistent scene, a list of objects kept across scene loads, and plain singletons created on
 * first use and destroyed by an explicit call. The engine tests run inside a scope that steps
 * frames, since deferred destruction and timed routines need frames to take effect. An empty scene
 * is registered before each of them so that a scene load has somewhere to go. The plain singleton
 * test needs no engine and tracks its object through static counters.
 */
#include <gtest/gtest.h>

#include "core/CoroutineController.h"
#include "core/DDOLSingleton.h"
#include "core/Singleton.h"
#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "shell/GameDontDestroys.h"

using namespace tideshell;
using engine::GameObject;
using engine::Ref;

namespace {

class AudioLike final : public DDOLSingleton<AudioLike> {
    ENGINE_COMPONENT(AudioLike, DDOLSingleton<AudioLike>)
public:
    // Counts wake-ups, so a second component made behind the same accessor would show up as a
    // changed count or a fresh object.
    int awakes = 0;
    void Awake() override { ++awakes; }
};

class PoolLike final : public DDOLSingleton<PoolLike> {
    ENGINE_COMPONENT(PoolLike, DDOLSingleton<PoolLike>)
};

class DDOLSingletonTest : public testing::Test {
protected:
    void SetUp() override {
        engine::SceneManager::RegisterScene(
            "Empty", engine::Template::Parse(R"({"name":"Empty","objects":[]})", "Empty.json"));
    }
    // Built with the fixture, before SetUp runs, so the scene is registered inside this scope.
    engine::EngineTestScope scope;
};

TEST_F(DDOLSingletonTest, EveryPersistentSingletonSharesTheOneSurvivingObject) {
    auto audio = AudioLike::Instance();
    auto pool = PoolLike::Instance();
    auto host = AudioLike::go();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->name(), "DDOLGameObject");
    EXPECT_EQ(pool->gameObject(), host);
    EXPECT_EQ(PoolLike::go(), host);
    EXPECT_EQ(AudioLike::Instance(), audio);
    EXPECT_EQ(audio->awakes, 1);
    EXPECT_EQ(host->GetComponents<AudioLike>().size(), 1u);
    EXPECT_EQ(host->scene(), engine::SceneManager::GetDontDestroyOnLoadScene());

    engine::SceneManager::LoadScene("Empty");
    EXPECT_EQ(AudioLike::Instance(), audio) << "survives scene loads";
}

TEST_F(DDOLSingletonTest, AnExistingHostIsAdoptedAndADestroyedOneReplaced) {
    auto prepared = GameObject::Create("DDOLGameObject");
    auto existing = prepared->AddComponent<PoolLike>();
    EXPECT_EQ(PoolLike::Instance(), existing) << "the component already on the host is taken";
    EXPECT_EQ(PoolLike::go(), prepared);

    // The handles are kept after destruction, so the new instance can be compared with the old
    // one; the component dies with its host.
    engine::Destroy(prepared);
    scope.Step();
    EXPECT_TRUE(existing.IsDestroyed());
    auto fresh = PoolLike::Instance();
    EXPECT_NE(fresh, existing);
    EXPECT_NE(PoolLike::go(), prepared);
    EXPECT_EQ(PoolLike::go()->name(), "DDOLGameObject");
    // One root means the replacement is the sole host left: the destroyed one is no longer
    // counted.
    EXPECT_EQ(engine::SceneManager::GetDontDestroyOnLoadScene().rootCount(), 1);
}

TEST_F(DDOLSingletonTest, ApplicationQuitForgetsTheInstance) {
    auto before = AudioLike::Instance();
    // Shutdown drops the stored reference but leaves the host object alive, which is why the same
    // component is found again below.
    engine::FrameLoop::Shutdown();
    EXPECT_FALSE(AudioLike::HasInstance());
    EXPECT_EQ(AudioLike::Instance(), before) << "the next use takes the component on the host again";
}

// Writes through a raw pointer after the wait, so the flag must outlive the routine. The test
// keeps it as a local and steps past the wait before returning.
engine::Routine Unlock(bool* locked) {
    co_await engine::WaitForSeconds{0.5};
    *locked = false;
}

TEST_F(DDOLSingletonTest, CoroutineControllerRunsRoutinesThatOutliveTheirStarter) {
    bool locked = true;
    auto button = GameObject::Create("Button");
    // The routine belongs to the controller, not to the button, so neither destroying the button
    // nor loading a scene stops it. Ten steps of 0.1 s then pass its 0.5 s wait.
    CoroutineController::Instance()->StartRoutine(Unlock(&locked));
    engine::Destroy(button);
    engine::SceneManager::LoadScene("Empty");
    scope.StepFrames(10, 0.1);
    EXPECT_FALSE(locked);
}

TEST_F(DDOLSingletonTest, DestroyAllSkipsDestroyedObjectsAndEmptiesTheList) {
    auto& keep = GameDontDestroys::Instance();
    EXPECT_EQ(&keep, &GameDontDestroys::Instance());
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    keep.DontDestroyOnLoad(a);
    keep.DontDestroyOnLoad(b);
    EXPECT_EQ(a->scene(), engine::SceneManager::GetDontDestroyOnLoadScene());
    engine::SceneManager::LoadScene("Empty");
    EXPECT_FALSE(a.IsDestroyed());
    // Leaves a dead entry in the list, which DestroyAll has to pass over while still destroying b.
    engine::DestroyImmediate(a);
    keep.DestroyAll();
    EXPECT_TRUE(keep.dontdestroyObjects().empty());
    scope.Step();
    EXPECT_TRUE(b.IsDestroyed());
}

// Plain singletons.
struct Counted : Singleton<Counted> {
    static inline int inits = 0, uninits = 0;
    // Starts as true so that the check for false also fails if Init did not run.
    bool sawInstanceInInit = true;
    void Init() override {
        ++inits;
        sawInstanceInInit = HasInstance();
    }
    void UnInit() override { ++uninits; }
};

TEST(SingletonTest, CreatedOnFirstUseDestroyedExplicitlyAndRefusingASecondInstance) {
    Counted::DestroyInstance();  // nothing there: does nothing
    // The counters are static and outlast each instance, so they are zeroed before counting.
    Counted::inits = Counted::uninits = 0;
    Counted& first = Counted::Instance();
    EXPECT_EQ(&first, &Counted::Instance());
    EXPECT_EQ(Counted::inits, 1);
    EXPECT_FALSE(first.sawInstanceInInit) << "the instance is registered only after Init";
    try {
        // The constructor throws, so no second object exists to be destroyed and the first stays
        // registered, as the address check after the catch confirms.
        Counted second;
        FAIL() << "a second instance was made";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "This (anonymous namespace)::Counted Singleton Instance is not null !!!");
    }
    EXPECT_EQ(&Counted::Instance(), &first);
    Counted::DestroyInstance();
    EXPECT_EQ(Counted::uninits, 1);
    EXPECT_FALSE(Counted::HasInstance());
    // Use after destruction builds a new object and runs Init again, taking the count from 1 to 2.
    Counted::Instance();
    EXPECT_EQ(Counted::inits, 2);
    Counted::DestroyInstance();
}

}  // namespace
