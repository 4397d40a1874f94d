/*
 * Checks how world points, screen points and UI rectangles map onto each other, with and without a
 * camera. Screen points are in pixels from the bottom left of a 1920 by 1080 screen, and their z
 * holds the distance ahead of the camera. Without a camera, RectTransformUtility takes world x and
 * y directly as pixels. The last test changes the resolution and safe area, which the others leave
 * at their defaults.
 */
#include "engine/RectTransformUtility.h"

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"

namespace engine {
namespace {

class ProjectionTest : public ::testing::Test {
protected:
    // Settings other than the projection kind stay at their defaults, and the tests rely on some
    // of them, such as the orthographic half height of 5.
    Ref<Camera> MakeCamera(Vector3 position, bool orthographic) {
        auto object = GameObject::Create("Camera");
        object->transform()->SetPosition(position);
        auto camera = object->AddComponent<Camera>();
        camera->orthographic = orthographic;
        return camera;
    }
    EngineTestScope scope;
};

TEST_F(ProjectionTest, OrthographicCameraMapsItsViewOntoTheScreen) {
    auto camera = MakeCamera({0, 0, -10}, true);
    // Half the height, 5, times the aspect ratio: about 8.89 units from the centre to the side.
    const float halfWidth = 5.0f * 1920.0f / 1080.0f;
    EXPECT_TRUE(Approximately(camera->WorldToScreenPoint({0, 0, 0}), Vector3(960, 540, 10)));
    // Depth counts from the camera's position, not its near plane: 3 - (-10) = 13.
    EXPECT_TRUE(Approximately(camera->WorldToScreenPoint({halfWidth, 5, 3}), Vector3(1920, 1080, 13), 1e-2f));
    EXPECT_TRUE(Approximately(camera->WorldToScreenPoint({-halfWidth, -5, 0}), Vector3(0, 0, 10), 1e-2f));
    const Ray ray = camera->ScreenPointToRay({0, 1080, 0});
    EXPECT_TRUE(Approximately(ray.direction, Vector3::forward()));
    // The ray starts on the near plane, under the top left pixel, which is why nearClipPlane is
    // added to z.
    EXPECT_TRUE(Approximately(ray.origin, Vector3(-halfWidth, 5, -10 + camera->nearClipPlane), 1e-3f));
}

TEST_F(ProjectionTest, PerspectiveProjectionRoundTripsThroughARotatedCamera) {
    auto camera = MakeCamera({1, 2, -8}, false);
    camera->transform()->SetRotation(Quaternion::Euler(10, 30, 0));
    camera->fieldOfView = 45;
    for (Vector3 world : {Vector3(0, 0, 0), Vector3(3, -1, 4), Vector3(-2, 5, 1)}) {
        const Vector3 screen = camera->WorldToScreenPoint(world);
        // The depth in screen.z is what picks one point out of all those behind the pixel. Without
        // it the way back would have no single answer.
        EXPECT_TRUE(Approximately(camera->ScreenToWorldPoint(screen), world, 1e-3f)) << ToString(world);
        const Ray ray = camera->ScreenPointToRay(screen);
        const Vector3 toWorld = (world - ray.origin).normalized();
        EXPECT_TRUE(Approximately(ray.direction, toWorld, 1e-3f)) << ToString(world);
    }
    // The view's top edge lies half the field of view above the axis.
    camera->transform()->SetRotation(Quaternion::identity());
    // The point lies 10 ahead of the camera, from z -8 to 2. Half of 45 degrees at that distance
    // rises about 4.14 above the camera's height of 2, which must land on the top row, 1080.
    const float top = std::tan(22.5f * 3.14159265f / 180.0f) * 10.0f;
    EXPECT_NEAR(1080.0f, camera->WorldToScreenPoint({1, 2 + top, 2}).y, 0.05f);
}

TEST_F(ProjectionTest, WithoutCameraScreenPointsAgreeWithTheEventSystemsHits) {
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    auto target = GameObject::CreateUI("Target", canvas->transform());
    target->AddComponent<Image>();
    auto rect = target->GetComponent<RectTransform>();
    rect->SetAnchoredPosition({300, 200});
    // Centred on (300, 200), the rectangle spans 260 to 340 by 180 to 220. The points below lie
    // one pixel to either side of its right and top edges, where the two hit tests would part
    // first.
    rect->SetSizeDelta({80, 40});
    for (Vector2 point : {Vector2(300, 200), Vector2(339, 219), Vector2(341, 200), Vector2(300, 221), Vector2(0, 0)}) {
        const bool hit = !EventSystem::RaycastAll(point).empty();
        EXPECT_EQ(hit, RectTransformUtility::RectangleContainsScreenPoint(*rect, point, nullptr)) << ToString(point);
    }
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {310, 190}, nullptr, local));
    // Local points count from the rectangle's centre here: (310 - 300, 190 - 200).
    EXPECT_TRUE(Approximately(Vector3(local.x, local.y, 0), Vector3(10, -10, 0)));
    EXPECT_EQ(Vector2(5, 6), RectTransformUtility::WorldToScreenPoint(nullptr, {5, 6, 7}));
}

TEST_F(ProjectionTest, ThroughACameraScreenPointsLandOnTheRectanglesPlane) {
    auto camera = MakeCamera({0, 0, -10}, false);
    auto object = GameObject::CreateUI("Panel");
    auto rect = object->GetComponent<RectTransform>();
    rect->SetSizeDelta({4, 2});
    // Screen points are made by projecting world points, so the test needs no pixel figures that
    // depend on the field of view. The panel spans x from -2 to 2, which leaves 2.5 outside.
    const Vector2 centre = RectTransformUtility::WorldToScreenPoint(camera.Get(), {0, 0, 0});
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rect, centre, camera.Get()));
    const Vector2 outside = RectTransformUtility::WorldToScreenPoint(camera.Get(), {2.5f, 0, 0});
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rect, outside, camera.Get()));
    // A plane the camera looks away from is never met.
    camera->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
    Vector3 world;
    EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, centre, camera.Get(), world));
}

TEST_F(ProjectionTest, ScreenFactsFollowTheResolutionAndClipTheSafeArea) {
    EXPECT_EQ(Rect(0, 0, 1920, 1080), Screen::safeArea());
    Screen::SetResolution(1280, 720);
    EXPECT_EQ(1280, Screen::currentResolution().width);
    EXPECT_EQ(Rect(0, 0, 1280, 720), Screen::safeArea());
    Screen::SetSafeArea({88, -5, 2000, 700});
    // The area is cut to the screen edge by edge. In x, 88 to 2088 ends at 1280, a width of 1192;
    // in y, -5 to 695 starts at 0, a height of 695.
    EXPECT_EQ(Rect(88, 0, 1192, 695), Screen::safeArea());
    EXPECT_EQ(ScreenOrientation::LandscapeLeft, Screen::orientation());
}

}  // namespace
}  // namespace engine
