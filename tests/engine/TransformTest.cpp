/*
 * Checks the transform tree: lookup by path, sibling order, reparenting, coordinate conversion and
 * the layout of UI rectangles. Objects are created under one another and moved with the setters,
 * and the results are read straight back without stepping a frame, so changes must take effect at
 * once through the whole subtree. Comparisons of computed positions allow a small tolerance,
 * because rotations and scales bring rounding. The parameterized suites reuse the same fixture and
 * add tables of placements and layouts.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Scene.h"

using namespace engine;

namespace {

// Counts the two notifications so that a test can tell a single call from none or from repeated
// ones.
struct PlacementWatcher : Component {
    ENGINE_COMPONENT(PlacementWatcher, Component)
    int rectChanges = 0, parentChanges = 0;
    void OnRectTransformDimensionsChange() override { ++rectChanges; }
    void OnTransformParentChanged() override { ++parentChanges; }
};

class TransformTest : public testing::Test {
protected:
    EngineTestScope scope;
};

TEST_F(TransformTest, FindByPathAndSiblingOrder) {
    auto root = GameObject::Create("Root");
    auto a = GameObject::Create("A", root->transform());
    auto b = GameObject::Create("B", root->transform());
    auto c = GameObject::Create("C", root->transform());
    auto deep = GameObject::Create("Deep", b->transform());
    deep->SetActive(false);

    EXPECT_EQ(root->transform()->Find("B/Deep"), deep->transform()) << "inactive descendants are found by path";
    EXPECT_EQ(root->transform()->Find(""), root->transform());
    EXPECT_TRUE(root->transform()->Find("B/Nope").IsNull());
    EXPECT_TRUE(GameObject::Find("Root/B/Deep").IsNull()) << "the global find sees active objects only";
    EXPECT_EQ(GameObject::Find("Root/B"), b);
    // Without a slash the name matches at any depth, not just among the roots.
    EXPECT_EQ(GameObject::Find("B"), b);

    // The order goes from A, B, C to C, A, B, and moving A last then gives C, B, A.
    c->transform()->SetSiblingIndex(0);
    EXPECT_EQ(root->transform()->GetChild(0), c->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    a->transform()->SetAsLastSibling();
    EXPECT_EQ(root->transform()->GetChild(2), a->transform());
    // Three children, so index 3 is the first one out of range.
    EXPECT_THROW(root->transform()->GetChild(3), std::out_of_range);

    auto other = GameObject::Create("Other");
    EXPECT_EQ(other->transform()->GetSiblingIndex(), 1) << "roots are ordered in their scene";
    other->transform()->SetAsFirstSibling();
    EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects().front(), other);
}

// One starting placement with two expected outcomes, depending on whether the world or the local
// values are kept when the parent changes.
struct ParentCase {
    const char* name;
    bool worldPositionStays;
    Vector3 expectedLocal;
    Vector3 expectedWorld;
};

class SetParentTest : public TransformTest, public testing::WithParamInterface<ParentCase> {};

TEST_P(SetParentTest, KeepsWorldOrLocalPlacement) {
    const auto& p = GetParam();
    auto parent = GameObject::Create("parent");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    parent->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
    auto child = GameObject::Create("child");
    child->transform()->SetPosition({10, 4, 0});
    // Keeping the world position: the offset from the parent is (0, 4, 0), turning it back by 90
    // degrees gives (4, 0, 0), and dividing by the scale of 2 gives the local (2, 0, 0). Keeping
    // the local one: (10, 4, 0) is doubled to (20, 8, 0), turned to (-8, 20, 0) and moved by 10,
    // which gives the world position (2, 20, 0).
    child->transform()->SetParent(parent->transform(), p.worldPositionStays);
    EXPECT_TRUE(Approximately(child->transform()->localPosition(), p.expectedLocal, 1e-3f))
        << ToString(child->transform()->localPosition());
    EXPECT_TRUE(Approximately(child->transform()->position(), p.expectedWorld, 1e-3f))
        << ToString(child->transform()->position());
    // Rotation and scale are kept as well, so the local values have to cancel the parent's quarter
    // turn and its scale of 2.
    if (p.worldPositionStays) {
        EXPECT_TRUE(Approximately(child->transform()->rotation(), Quaternion::identity()));
        EXPECT_TRUE(Approximately(child->transform()->lossyScale(), Vector3::one()));
    }
    EXPECT_EQ(child->transform()->parent(), parent->transform());
    // Only the parent is left as a root: the child must leave the scene's root list when it gets a
    // parent.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Placement, SetParentTest,
                         testing::Values(ParentCase{"stays", true, {2, 0, 0}, {10, 4, 0}},
                                         ParentCase{"local", false, {10, 4, 0}, {10 - 8, 20, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, CyclicParentIsRefused) {
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b", a->transform());
    std::vector<std::string> errors;
    auto sub = Log::Subscribe([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Error) errors.push_back(m);
    });
    // b is already a child of a, so this would close a loop and cut both off from the scene. The
    // call logs one error and leaves both links as they were.
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(a->transform()->parent().IsNull());
    EXPECT_EQ(b->transform()->parent(), a->transform());
}

TEST_F(TransformTest, ReparentingUnderInactiveParentDisablesAndBack) {
    auto hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    auto go = GameObject::Create("go");
    go->transform()->SetParent(hidden->transform(), false);
    EXPECT_FALSE(go->activeInHierarchy());
    // A null parent makes the object a root of the active scene again. Its own active flag was not
    // touched, so it becomes active as soon as the hidden ancestor is gone.
    go->transform()->SetParent(nullptr);
    EXPECT_TRUE(go->activeInHierarchy());
    EXPECT_EQ(go->scene(), SceneManager::GetActiveScene());
}

TEST_F(TransformTest, MatricesAndEulerRoundTrip) {
    auto go = GameObject::Create("go");
    auto t = go->transform();
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalEulerAngles({30, 45, 60});
    t->SetLocalScale({2, 3, 4});
    // Angles are recovered from a rotation, which costs more precision than the point conversions
    // below, hence the wider tolerance, in degrees.
    EXPECT_TRUE(Approximately(t->localEulerAngles(), {30, 45, 60}, 1e-2f)) << ToString(t->localEulerAngles());
    Vector3 p{0.5f, -1, 2};
    EXPECT_TRUE(Approximately(t->InverseTransformPoint(t->TransformPoint(p)), p, 1e-4f));
    // A matrix times its inverse must leave a point where it is, even with three different scale
    // factors.
    Matrix4x4 m = t->localToWorldMatrix() * t->worldToLocalMatrix();
    EXPECT_TRUE(Approximately(m.MultiplyPoint(p), p, 1e-4f));
    // Fixes the sense of rotation: a positive quarter turn about y takes forward to right.
    EXPECT_TRUE(Approximately(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right()));
}

// Input settings and the resulting layout. The expected rectangle is measured from the panel's own
// pivot, the expected local position from the pivot of the canvas.
struct RectCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
    Rect expectedRect;
    Vector2 expectedLocal;
};

class RectTransformTest : public TransformTest, public testing::WithParamInterface<RectCase> {};

TEST_P(RectTransformTest, RectFollowsAnchorsPivotAndParent) {
    const auto& c = GetParam();
    auto canvas = GameObject::CreateUI("Canvas");
    auto canvasRect = canvas->GetComponent<RectTransform>();
    // The centred canvas spans -960 to 960 and -540 to 540, the numbers the expected layouts are
    // built from.
    canvasRect->SetSizeDelta({1920, 1080});
    auto panel = GameObject::CreateUI("Panel", canvas->transform());
    auto rect = panel->GetComponent<RectTransform>();
    rect->SetAnchorMin(c.anchorMin);
    rect->SetAnchorMax(c.anchorMax);
    rect->SetPivot(c.pivot);
    rect->SetSizeDelta(c.sizeDelta);
    rect->SetAnchoredPosition(c.anchored);
    EXPECT_EQ(rect->rect(), c.expectedRect);
    EXPECT_TRUE(Approximately(rect->localPosition(), Vector3(c.expectedLocal)))
        << ToString(rect->localPosition());
}

// "centered": a 200 by 100 panel around its middle starts at (-100, -50). "stretched": the anchors
// cover the canvas, so sizeDelta shrinks it to 1920 - 20 = 1900 by 1080 - 20 = 1060. "topLeft":
// the anchor lies at (-960, 540), and with the pivot in the panel's own top left corner the
// rectangle reaches from 0 down to -50.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RectTransformTest,
    testing::Values(RectCase{"centered", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {200, 100},
                             {-100, -50, 200, 100}, {10, 20}},
                    RectCase{"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20},
                             {-950, -530, 1900, 1060}, {0, 0}},
                    RectCase{"topLeft", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {100, 50}, {0, -50, 100, 50},
                             {-960 + 5, 540 - 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, RectChildrenFollowTheirParentsSizeAndAddingRectKeepsHierarchy) {
    auto canvas = GameObject::CreateUI("Canvas");
    auto canvasRect = canvas->GetComponent<RectTransform>();
    canvasRect->SetSizeDelta({100, 100});
    auto corner = GameObject::CreateUI("Corner", canvas->transform());
    auto rect = corner->GetComponent<RectTransform>();
    rect->SetAnchorMin({1, 1});
    rect->SetAnchorMax({1, 1});
    // Anchored to the top right corner, which lies at half the canvas size from its centre.
    // Widening the canvas to 200 moves the corner to x = 100 without any call on the child.
    EXPECT_TRUE(Approximately(rect->localPosition(), {50, 50, 0}));
    canvasRect->SetSizeDelta({200, 100});
    EXPECT_TRUE(Approximately(rect->localPosition(), {100, 50, 0}));

    auto plain = GameObject::Create("Plain", canvas->transform());
    auto kid = GameObject::Create("Kid", plain->transform());
    auto oldTransform = plain->transform();
    // An object has one transform, so adding a rectangle replaces it. Children, parent and sibling
    // position carry over, but references to the old transform become invalid and have to be
    // fetched again.
    auto asRect = plain->AddComponent<RectTransform>();
    EXPECT_TRUE(oldTransform.IsDestroyed()) << "the plain transform is replaced";
    EXPECT_EQ(plain->transform(), Ref<Transform>(asRect));
    EXPECT_EQ(kid->transform()->parent(), Ref<Transform>(asRect));
    EXPECT_EQ(canvas->transform()->GetChild(1), Ref<Transform>(asRect));
    // Adding it a second time returns the existing one instead of replacing it again.
    EXPECT_EQ(plain->AddComponent<RectTransform>(), asRect);

    // Added after the earlier resizes, so the counts begin at zero and cover just the two changes
    // below.
    auto watcher = corner->AddComponent<PlacementWatcher>();
    canvasRect->SetSizeDelta({300, 100});
    // The child's own size stays the same, as its anchors coincide, yet it is told because its
    // placement depends on the parent's size.
    EXPECT_EQ(watcher->rectChanges, 1) << "a child told of its parent's resize";
    auto holder = GameObject::Create("Holder");
    canvas->transform()->SetParent(holder->transform());
    EXPECT_EQ(watcher->parentChanges, 1) << "descendants hear of a new parent above them";
}

}  // namespace
