/*
 * Tests the camera's view matrix, the cameras attached to pointer events, and the pointer position
 * that results from mouse and touch input. The matrix is checked by transforming known points. The
 * event test builds a small canvas with a raycaster and lets a probe component record what an
 * injected tap delivers. Input is injected first and takes effect when the scope steps.
 */
#include "engine/Camera.h"

#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"

namespace engine {

// Keeps the cameras of the last press so that the test can read them after the frame, when the
// event itself is over.
class PressCameraProbe : public EventTrigger {
    ENGINE_COMPONENT(PressCameraProbe, EventTrigger)
public:
    PressCameraProbe() = default;
    Ref<Camera> press, enter;
    void OnPointerDown(PointerEventData& e) override {
        press = e.pressEventCamera;
        enter = e.enterEventCamera;
    }
};

namespace {

TEST(CameraMatrix, FollowsTheTransformUntilSetAndAgainAfterTheReset) {
    EngineTestScope scope;
    auto go = GameObject::Create("cam");
    auto camera = go->AddComponent<Camera>();
    go->transform()->SetPosition({1, 2, 3});
    // The point is 5 units ahead of the camera along its forward axis, hence z = -5 in camera
    // space.
    Vector3 ahead = camera->worldToCameraMatrix().MultiplyPoint3x4({1, 2, 8});
    EXPECT_TRUE(Approximately(ahead, {0, 0, -5}));  // camera space looks down -z

    Matrix4x4 custom = Matrix4x4::TRS({0, 5, 0}, Quaternion::identity(), Vector3::one());
    camera->SetWorldToCameraMatrix(custom);
    // The move must not show in the matrix while a custom one is set.
    go->transform()->SetPosition({9, 9, 9});
    EXPECT_TRUE(camera->hasCustomWorldToCameraMatrix());
    EXPECT_EQ(camera->worldToCameraMatrix(), custom);

    camera->ResetWorldToCameraMatrix();
    EXPECT_FALSE(camera->hasCustomWorldToCameraMatrix());
    // The reset picks up the position set in the meantime: from (9, 9, 9) the point lies 1 ahead,
    // so z is -1.
    EXPECT_TRUE(Approximately(camera->worldToCameraMatrix().MultiplyPoint3x4({9, 9, 10}), {0, 0, -1}));
}

TEST(PressCamera, PointerEventsCarryTheCanvasCameraAndNoneOverAnOverlay) {
    EngineTestScope scope;
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto camera = GameObject::Create("UICamera")->AddComponent<Camera>();
    auto canvasObject = GameObject::CreateUI("Canvas");
    auto canvas = canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<GraphicRaycaster>();
    canvas->SetWorldCamera(camera);
    auto item = GameObject::CreateUI("item", canvasObject->transform());
    item->AddComponent<Image>();
    auto probe = item->AddComponent<PressCameraProbe>();

    for (auto mode : {Canvas::RenderMode::ScreenSpaceCamera, Canvas::RenderMode::ScreenSpaceOverlay}) {
        canvas->SetRenderMode(mode);
        // Cleared for each mode, so a camera seen in the first pass cannot linger into the overlay
        // pass.
        probe->press = probe->enter = nullptr;
        EventSystem::InjectTap({0, 0});
        scope.Step();
        bool overlay = mode == Canvas::RenderMode::ScreenSpaceOverlay;
        // The canvas was given its world camera once, before the loop; in overlay mode the event
        // must carry none all the same.
        EXPECT_EQ(probe->press.Get(), overlay ? nullptr : camera.Get());
        EXPECT_EQ(probe->enter.Get(), overlay ? nullptr : camera.Get());
    }
}

TEST(PointerPosition, ThePrimaryTouchMovesThePointerAndTheLatestInjectionWins) {
    EngineTestScope scope;
    Input::InjectMouseButton(0, true, {5, 5});
    scope.Step();
    EXPECT_EQ(Input::mousePosition(), Vector3(5, 5, 0));
    Input::InjectTouch({.fingerId = 3, .position = {40, 60}});
    // The second finger is there to be ignored: the pointer follows the touch injected first,
    // finger 3 at (40, 60).
    Input::InjectTouch({.fingerId = 4, .position = {90, 90}});
    scope.Step();
    EXPECT_EQ(Input::mousePosition(), Vector3(40, 60, 0));
    scope.Step();  // the finger is gone, the pointer stays where it lifted
    EXPECT_EQ(Input::mousePosition(), Vector3(40, 60, 0));
    Input::InjectMouseButton(0, false, {7, 8});
    scope.Step();
    EXPECT_EQ(Input::mousePosition(), Vector3(7, 8, 0));
}

}  // namespace
}  // namespace engine
