/*
 * Tests the lifetime of objects and components, and the ways to look components up. Destroy only
 * marks its target; the removal happens during the frame step, after which handles report the
 * object as destroyed. Most tests therefore destroy, step once, and then inspect handles taken
 * beforehand. The last test covers searches up and down a hierarchy and by type name.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/EngineTestScope.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

using namespace engine;
using enginetest::Recorder;

namespace {

// Destroys another object from inside its own destruction, which puts new work in the queue while
// it is being processed.
struct Chain : Behaviour {
    ENGINE_COMPONENT(Chain, Behaviour)
    Ref<GameObject> next;
    void OnDestroy() override { Destroy(next); }
};

class DestroyTest : public testing::Test {
protected:
    EngineTestScope scope;
};

TEST_F(DestroyTest, HandlesToAWholeHierarchyReportDestructionAfterTheFrame) {
    auto root = GameObject::Create("root");
    auto child = GameObject::Create("child", root->transform());
    auto childTransform = child->transform();
    auto recorder = child->AddComponent<Recorder>();
    // Handles of base types are taken too, since they must notice the destruction just as the
    // exact ones do.
    Ref<Component> asComponent = recorder;
    Ref<Object> asObject = child;

    Destroy(root);
    Destroy(root);  // twice is harmless
    EXPECT_FALSE(child.IsDestroyed());
    EXPECT_TRUE(child->IsDestroyPending()) << "children are marked with their parent";
    scope.Step();

    for (bool destroyed : {root.IsDestroyed(), child.IsDestroyed(), childTransform.IsDestroyed(),
                           recorder.IsDestroyed(), asComponent.IsDestroyed(), asObject.IsDestroyed()})
        EXPECT_TRUE(destroyed);
    EXPECT_TRUE(child == nullptr);
    EXPECT_FALSE(static_cast<bool>(recorder));
    EXPECT_THROW(recorder->label, MissingReferenceError);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
    // A handle that was never set is null but not destroyed. Both kinds throw the same error when
    // dereferenced.
    Ref<GameObject> empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_FALSE(empty.IsDestroyed());
    EXPECT_THROW(empty->name(), MissingReferenceError);
}

TEST_F(DestroyTest, DestroyingOneComponentLeavesTheObject) {
    auto go = GameObject::Create("go");
    auto a = go->AddComponent<Recorder>();
    auto b = go->AddComponent<Recorder>();
    Destroy(a);
    scope.Step();
    EXPECT_TRUE(a.IsDestroyed());
    EXPECT_FALSE(b.IsDestroyed());
    EXPECT_EQ(go->GetComponent<Recorder>(), b);
    // The Transform and the remaining Recorder.
    EXPECT_EQ(go->componentCount(), 2);
}

TEST_F(DestroyTest, TransformCannotBeDestroyedAlone) {
    auto go = GameObject::Create("go");
    int errors = 0;
    auto sub = Log::Subscribe([&](const std::string&, const std::string&, LogType t) { errors += t == LogType::Error; });
    Destroy(go->transform());
    // The step shows that the refused request was not queued: the object survives it, and the
    // error is logged once.
    scope.Step();
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(go.IsDestroyed());
}

TEST_F(DestroyTest, DestroyFromOnDestroyIsHandledInTheSameFrame) {
    auto first = GameObject::Create("first");
    auto second = GameObject::Create("second");
    first->AddComponent<Chain>()->next = second;
    Destroy(first);
    // A single step must remove both objects, although the second is only requested while the
    // first is being destroyed.
    scope.Step();
    EXPECT_TRUE(second.IsDestroyed());
}

TEST_F(DestroyTest, GetComponentVariants) {
    auto root = GameObject::Create("root");
    auto mid = GameObject::Create("mid", root->transform());
    auto leaf = GameObject::Create("leaf", mid->transform());
    auto onLeaf = leaf->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), onLeaf);
    // An inactive parent hides the leaf from the default search, even though the leaf itself was
    // not switched off. Passing true includes inactive objects.
    mid->SetActive(false);
    EXPECT_TRUE(root->GetComponentInChildren<Recorder>().IsNull());
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), onLeaf);
    // The upward search begins at the object itself, so the leaf finds its own Transform and not
    // that of mid.
    EXPECT_EQ(leaf->GetComponentInParent<Transform>(), leaf->transform());
    // One call adds the Recorder and the other finds it, which is why the next line counts exactly
    // one Behaviour; the Transform does not count as one.
    EXPECT_EQ(root->GetOrAddComponent<Recorder>(), root->GetOrAddComponent<Recorder>());
    EXPECT_EQ(root->GetComponents<Behaviour>().size(), 1u);
    EXPECT_EQ(leaf->GetComponent("enginetest::Recorder"), Ref<Component>(onLeaf));
    // Both "::" and "." are accepted as separators in type names.
    EXPECT_EQ(leaf->GetComponent("enginetest.Recorder"), Ref<Component>(onLeaf));
    EXPECT_EQ(leaf->GetComponent("engine::Behaviour"), Ref<Component>(onLeaf)) << "base names match";
    EXPECT_TRUE(leaf->AddComponent("enginetest::Recorder"));
    EXPECT_THROW(leaf->AddComponent("no::Such"), std::invalid_argument);
}

}  // namespace
