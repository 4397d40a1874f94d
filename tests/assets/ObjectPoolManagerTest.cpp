/*
 * Covers the life of pooled objects: Spawn takes a parked instance or makes one, Unspawn parks it
 * again, New fills a pool in advance and ClearAll drops everything. Pools live in one shared
 * manager and are told apart by their template, so each test starts with prefab_ and leaves the
 * manager empty. LiveEff is tested as a component that returns its own object after a time.
 */
#include "assets/ObjectPoolManager.h"

#include <gtest/gtest.h>

#include "assets/IAdapter.h"
#include "assets/LiveEff.h"
#include "engine/EngineTestScope.h"
#include "engine/Template.h"
#include "testkit/LogCapture.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Ref;

// Counts the calls on each instance separately, so a test can tell the template's count from that
// of a spawned copy.
class CountingAdapter : public engine::Behaviour, public IAdapter {
    ENGINE_COMPONENT(CountingAdapter, engine::Behaviour)
public:
    void AdaptOnce() override { ++adapted; }
    int adapted = 0;
};

class ObjectPoolManagerTest : public ::testing::Test {
protected:
    ObjectPoolManagerTest() {
        prefab_ = GameObject::Create("Bullet");
        // An inactive template gives inactive copies, so an active result shows that Spawn
        // switched it on.
        prefab_->SetActive(false);
    }
    // The manager is shared between tests. Clearing it here happens while scope_ still exists, as
    // members are destroyed after this body.
    ~ObjectPoolManagerTest() override { opm().ClearAll(); }
    static ObjectPoolManager& opm() { return *ObjectPoolManager::Instance(); }
    // Index 0 is the first pool the test created; at() throws if there is none yet.
    std::size_t ParkedCount() const { return opm().pools().at(0).inactiveList.size(); }

    // Declared first, so the engine is up before parent_ and prefab_ are created and outlives both
    // references.
    engine::EngineTestScope scope_;
    Ref<GameObject> prefab_;
    Ref<GameObject> parent_ = GameObject::Create("Layer");
};

TEST_F(ObjectPoolManagerTest, FirstSpawnCreatesThePoolAndRecyclesTheSameInstance) {
    const auto adapter = prefab_->AddComponent<CountingAdapter>();
    const auto first = opm().Spawn(prefab_, {1, 2, 3}, engine::Quaternion::identity(), parent_->transform());
    ASSERT_TRUE(first);
    EXPECT_EQ(opm().GetPoolID(prefab_), 0);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->transform()->parent(), parent_->transform());
    EXPECT_EQ(first->transform()->localPosition(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(first->GetComponent<CountingAdapter>()->adapted, 0);  // made parked: inactive when searched

    // Parking means three things: the object is switched off, moved under the manager's own
    // transform and added to the inactive list.
    opm().Unspawn(first);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->transform()->parent(), opm().GetOPMTransform());
    EXPECT_EQ(ParkedCount(), 1u);

    const auto other = GameObject::Create("Other");
    // The transform overload finds the same pool as the object overload. The recycled instance
    // takes the new parent and position, with nothing left from its first use.
    const auto again = opm().Spawn(prefab_->transform(), {4, 0, 0}, engine::Quaternion::identity(), other->transform());
    EXPECT_EQ(again->gameObject(), first);
    EXPECT_EQ(again->parent(), other->transform());
    EXPECT_EQ(again->localPosition(), engine::Vector3(4, 0, 0));
    EXPECT_EQ(ParkedCount(), 0u);

    // Beyond the parked ones a fresh active instance is made: adapted once.
    prefab_->SetActive(true);
    const auto fresh = opm().Spawn(prefab_, parent_->transform());
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->GetComponent<CountingAdapter>()->adapted, 1);
    // The template's own component stays at zero: only the copy is adapted.
    EXPECT_EQ(adapter->adapted, 0);
}

TEST_F(ObjectPoolManagerTest, NewFillsUpToTheCountWithinTheBound) {
    const auto a = opm().Spawn(prefab_, parent_->transform());
    const auto b = opm().Spawn(prefab_, parent_->transform());
    opm().Spawn(prefab_, parent_->transform());
    opm().Unspawn(b);
    // 2 active, 1 parked.
    EXPECT_EQ(opm().New(prefab_, 5), 0);
    // Active and parked objects both count towards the target: 3 exist, 5 are wanted, so 2 are
    // added to the 1 already parked.
    EXPECT_EQ(ParkedCount(), 3u);
    EXPECT_EQ(opm().pools()[0].activeList.size(), 2u);
    // A count of 1001 is over the bound and the call adds nothing; filling up to it would have
    // left 999 parked.
    opm().New(prefab_, 1001);
    EXPECT_EQ(ParkedCount(), 3u);

    const auto other = GameObject::Create("Coin");
    // The ID is the pool's index in the list, and -1 means that the template has no pool. New
    // creates one, here the second, so it returns 1.
    EXPECT_EQ(opm().GetPoolID(other), -1);
    EXPECT_EQ(opm().New(other->transform(), 2), 1);
    EXPECT_EQ(opm().pools()[1].inactiveList.size(), 2u);
    (void)a;
}

TEST_F(ObjectPoolManagerTest, ForeignObjectsAreDestroyedAndChildrenAllParked) {
    const auto foreign = GameObject::Create("Stray", parent_->transform());
    // The object belongs to no pool, so it is destroyed, not parked; the step lets that take
    // effect.
    opm().Unspawn(foreign);
    scope_.Step();
    EXPECT_TRUE(foreign.IsDestroyed());

    for (int i = 0; i < 3; ++i) opm().Spawn(prefab_, parent_->transform());
    // Parking moves each child away from the parent being walked, so a count of zero shows that
    // none was skipped on the way.
    opm().UnspawnChildren(parent_->transform());
    EXPECT_EQ(parent_->transform()->childCount(), 0);
    EXPECT_EQ(ParkedCount(), 3u);

    testkit::LogCapture log;
    opm().UnspawnChildren(nullptr);
    EXPECT_EQ(log.Messages(engine::LogType::Error), std::vector<std::string>{"UnspawnChildren parent == null"});
}

TEST_F(ObjectPoolManagerTest, FailuresAreLoggedAndYieldNothing) {
    testkit::LogCapture log;
    EXPECT_FALSE(opm().Spawn(Ref<GameObject>(), parent_->transform()));
    EXPECT_EQ(log.Messages(engine::LogType::Info), std::vector<std::string>{"NullReferenceException: obj unspecified"});

    // Unspawned twice: destroyed while parked; the next spawn takes it off
    // the list and fails.
    const auto instance = opm().Spawn(prefab_, parent_->transform());
    opm().Unspawn(instance);
    opm().Unspawn(instance);
    // Destruction is deferred, so the parked entry turns into a dead reference only with this
    // step.
    scope_.Step();
    EXPECT_FALSE(opm().Spawn(prefab_, parent_->transform()));
    EXPECT_EQ(log.Messages(engine::LogType::Error), std::vector<std::string>{"ObjectPoolManager : Bullet (engine::GameObject)失败"});

    opm().ClearAll();
    EXPECT_TRUE(opm().pools().empty());
}

TEST_F(ObjectPoolManagerTest, LiveEffReturnsItsObjectAfterItsLiveTime) {
    prefab_->AddComponent<LiveEff>();
    const auto effect = opm().Spawn(prefab_, parent_->transform());
    // The live time is 0.1 s by default: at 0.05 s the effect is still running, and at 0.11 s it
    // has been returned.
    scope_.Step(0.05);
    EXPECT_TRUE(effect->activeSelf());
    scope_.Step(0.06);
    EXPECT_FALSE(effect->activeSelf());
    EXPECT_EQ(ParkedCount(), 1u);

    // Deactivated meantime: stays where it is.
    const auto again = opm().Spawn(prefab_, parent_->transform());
    ASSERT_EQ(again, effect);
    again->SetActive(false);
    // Well past the live time, yet an object that is already inactive is neither moved nor added
    // to the list.
    scope_.Step(0.2);
    EXPECT_EQ(again->transform()->parent(), parent_->transform());
    EXPECT_EQ(ParkedCount(), 0u);
}

}  // namespace
}  // namespace tideshell
