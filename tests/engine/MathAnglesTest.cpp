/*
 * Checks vector angles, quaternion slerp and look rotation, and Transform::Rotate against degree
 * values that can be worked out by hand. The first three tests are plain arithmetic and use no
 * engine objects. The last one builds a parent and child inside an EngineTestScope, since turning
 * in own or world space only differs once a hierarchy is involved.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Transform.h"

namespace engine {
namespace {

TEST(VectorAngles, UnsignedAndSignedAnglesBetweenVectors) {
    struct Case {
        Vector3 from, to;
        // The signed angle has the size of the plain one and takes its sign from the cross product
        // of from and to along up: z cross x is +y, hence +90, and x cross z gives -90. For
        // opposite vectors the cross product is zero, and +180 is expected.
        float angle, signedAboutY;
    };
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, 90, 90},     // z to x turns clockwise seen from above (left-handed)
        {{1, 0, 0}, {0, 0, 1}, 90, -90},
        {{1, 0, 0}, {-1, 0, 0}, 180, 180},
        {{1, 0, 0}, {2, 0, 0}, 0, 0},
        {{0, 0, 0}, {1, 0, 0}, 0, 0},  // a zero vector has no direction
        {{1, 0, 0}, {1, 0, 1}, 45, -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.from) + " -> " + ToString(c.to));
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f);
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, Vector3::up()), c.signedAboutY, 1e-3f);
    }
    EXPECT_NEAR(Vector2::Angle({1, 0}, {0, 1}), 90, 1e-3f);
    // In the plane the sign runs the other way round from the table above: x to y, anticlockwise,
    // is positive.
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, 1}), 90, 1e-3f);
    EXPECT_NEAR(Vector2::SignedAngle({0, 1}, {1, 0}), -90, 1e-3f);
}

TEST(QuaternionSlerp, FollowsTheShorterArcAtConstantSpeedAndClampsT) {
    Quaternion a = Quaternion::Euler(0, 10, 0);
    Quaternion b = Quaternion::Euler(0, 110, 0);
    // The arc from 10 to 110 degrees is 100 long, so a quarter of it ends at 35.
    EXPECT_TRUE(Approximately(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 35, 0)));
    EXPECT_TRUE(Approximately(Quaternion::Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(Approximately(Quaternion::Slerp(a, b, -1.0f), a));
    // The same rotation written with all signs flipped still takes the short way.
    Quaternion flipped{-b.x, -b.y, -b.z, -b.w};
    // Halfway along the short arc is 60 degrees; the long way round would end at 240.
    EXPECT_TRUE(Approximately(Quaternion::Slerp(a, flipped, 0.5f), Quaternion::Euler(0, 60, 0)));
    // Equal ends span no angle, where the sine that slerp usually divides by is zero.
    EXPECT_TRUE(Approximately(Quaternion::Slerp(a, a, 0.5f), a));
}

TEST(QuaternionLookRotation, ForwardAndUpLandOnTheirAxes) {
    struct Case {
        Vector3 forward, up;
    };
    const Case cases[] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}, {{1, 1, 1}, {0, 1, 0}},
                          {{0, -1, 1}, {0, 0, 1}}, {{0, 0, 1}, {1, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.forward));
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(Approximately(q * Vector3::forward(), c.forward.normalized(), 1e-4f));
        Vector3 up = q * Vector3::up();
        // The given up need not be perpendicular to forward, as with (1, 1, 1) and (0, 1, 0). The
        // result's up is therefore only held to be square to forward and on the same side as the
        // requested one.
        EXPECT_NEAR(Vector3::Dot(up, c.forward.normalized()), 0, 1e-4f);
        EXPECT_GT(Vector3::Dot(up, c.up), 0);
    }
    EXPECT_TRUE(Approximately(Quaternion::LookRotation({0, 0, 1}), Quaternion::identity()));
    EXPECT_TRUE(Approximately(Quaternion::LookRotation({0, 0, 0}), Quaternion::identity()));
    // Forward along up has no plane to keep up in: a pure turn about x.
    EXPECT_TRUE(Approximately(Quaternion::LookRotation({0, 1, 0}) * Vector3::forward(), {0, 1, 0}));
    EXPECT_TRUE(Approximately(Quaternion::LookRotation({0, -3, 0}) * Vector3::forward(), {0, -1, 0}));
}

TEST(TransformRotate, SelfTurnsAboutOwnAxesWorldAboutTheWorlds) {
    EngineTestScope scope;
    auto parent = GameObject::Create("parent");
    parent->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    auto child = GameObject::Create("child", parent->transform());
    auto t = child->transform();

    t->Rotate(Vector3{90, 0, 0});  // own x, which the parent turned onto world -z
    EXPECT_TRUE(Approximately(t->localRotation(), Quaternion::Euler(90, 0, 0)));
    EXPECT_TRUE(Approximately(t->rotation(), Quaternion::Euler(0, 90, 0) * Quaternion::Euler(90, 0, 0)));

    // Clearing the pitch leaves the child's y axis along the world's, so the turns below simply
    // add up: 90 + 30 = 120, then 120 - 45 = 75.
    t->SetLocalRotation(Quaternion::identity());
    t->Rotate(Vector3::up(), 30, Space::World);
    EXPECT_TRUE(Approximately(t->rotation(), Quaternion::Euler(0, 120, 0)));
    t->Rotate(Vector3::up(), -45);
    EXPECT_TRUE(Approximately(t->rotation(), Quaternion::Euler(0, 75, 0)));
}

}  // namespace
}  // namespace engine
