#include "engine/Physics.h"

#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {
namespace {

class PhysicsTest : public ::testing::Test {
protected:
    Ref<BoxCollider> Box(const std::string& name, Vector3 position, Vector3 size, int layer = 0) {
        auto object = GameObject::Create(name);
        object->transform()->SetPosition(position);
        object->SetLayer(layer);
        auto box = object->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }
    EngineTestScope scope;
};

TEST_F(PhysicsTest, TheNearestBoxOnTheMaskedLayersWithinReachIsHit) {
    auto near = Box("Near", {0, 0, 5}, {2, 2, 2});
    auto far = Box("Far", {0, 0, 10}, {2, 2, 2}, 3);
    RaycastHit hit;
    const Ray forward{{0, 0, 0}, {0, 0, 1}};
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_EQ(near, hit.collider);
    EXPECT_FLOAT_EQ(4.0f, hit.distance);
    EXPECT_TRUE(Approximately(hit.point, Vector3(0, 0, 4)));
    ASSERT_TRUE(Physics::Raycast(forward, hit, 100, 1 << 3));
    EXPECT_EQ(far, hit.collider);
    EXPECT_FALSE(Physics::Raycast(forward, hit, 3.9f));
    near->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_EQ(far, hit.collider);
    far->owner().SetActive(false);
    EXPECT_FALSE(Physics::Raycast(forward, hit));
}

TEST_F(PhysicsTest, RotatedAndScaledBoxesAndRaysFromInside) {
    auto box = Box("Turned", {0, 0, 0}, {1, 1, 1});
    box->transform()->SetRotation(Quaternion::Euler(0, 0, 45));
    box->transform()->SetLocalScale({4, 1, 1});
    RaycastHit hit;
    // Along the rotated long axis the box reaches 2 from its centre.
    const Vector3 axis = Quaternion::Euler(0, 0, 45) * Vector3::right();
    ASSERT_TRUE(Physics::Raycast({axis * 10, -axis}, hit));
    EXPECT_NEAR(8.0f, hit.distance, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit));  // from inside
    EXPECT_FALSE(Physics::Raycast({{0, 5, 0}, {1, 0, 0}}, hit));   // passes above
}

}  // namespace
}  // namespace engine
