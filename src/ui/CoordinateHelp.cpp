/*
 * Converts points by way of the screen: a camera projects a world point to a screen point, and
 * ToLocal maps that onto a rectangle's plane. The public functions differ in where the camera and
 * the rectangle come from. Callers cannot tell a zero answer for a failed conversion from a real
 * hit at the rectangle's local origin.
 */
#include "ui/CoordinateHelp.h"

#include "engine/RectTransformUtility.h"

namespace tideshell {
namespace {

engine::Vector2 ToLocal(const engine::RectTransform& rect, const engine::Camera* camera, engine::Vector2 screen) {
    engine::Vector2 local{};
    // On failure a fresh zero vector is returned, whatever the call may have left in local.
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screen, camera, local)) return {};
    return local;
}

// Null when the canvas has a plain Transform, so the caller must check. The pointer is borrowed,
// not owned.
engine::RectTransform* CanvasRect(const engine::Canvas& canvas) {
    return dynamic_cast<engine::RectTransform*>(canvas.transform().Get());
}

}  // namespace

engine::Vector2 CoordinateHelp::WorldToCanvasPoint(const engine::Ref<engine::Canvas>& canvas, engine::Vector3 worldPos) {
    if (!canvas) return {};
    auto* rect = CanvasRect(*canvas);
    if (!rect) return {};
    // Two cameras take part: the main one projects the scene point to the screen, and the canvas's
    // event camera maps that screen point onto the canvas. Using one for both steps would misplace
    // the result wherever they differ.
    const auto main = engine::Camera::main();
    const engine::Vector2 screen = engine::RectTransformUtility::WorldToScreenPoint(main.Get(), worldPos);
    return ToLocal(*rect, canvas->eventCamera().Get(), screen);
}

engine::Vector2 CoordinateHelp::ScreenPointToLocalPointInRectangle(const engine::Ref<engine::RectTransform>& rect,
                                                                   const engine::Ref<engine::Canvas>& canvas,
                                                                   engine::Vector2 sPosition) {
    if (!rect || !canvas) return {};
    return ToLocal(*rect, canvas->eventCamera().Get(), sPosition);
}

engine::Vector2 CoordinateHelp::ScreenPointToLocalPointInRectangle(const engine::Ref<engine::RectTransform>& rect,
                                                                   const engine::Ref<engine::Camera>& camera,
                                                                   engine::Vector2 sPosition) {
    // Unlike in the canvas overload, a missing camera is not refused: null is passed on, as suits
    // overlay canvases.
    if (!rect) return {};
    return ToLocal(*rect, camera.Get(), sPosition);
}

engine::Vector2 CoordinateHelp::UIPostionToScreenPoint(const engine::Ref<engine::Canvas>& canvas, engine::Vector3 wPoint) {
    if (!canvas) return {};
    return engine::RectTransformUtility::WorldToScreenPoint(canvas->eventCamera().Get(), wPoint);
}

engine::Vector2 CoordinateHelp::UIPostionToLocalPointInRectangle(const engine::Ref<engine::RectTransform>& rect,
                                                                 const engine::Ref<engine::Canvas>& canvas,
                                                                 engine::Vector3 wPoint) {
    if (!rect || !canvas) return {};
    // The same event camera serves both steps, so the result is where that camera sees the point
    // on the rectangle's plane.
    return ToLocal(*rect, canvas->eventCamera().Get(), UIPostionToScreenPoint(canvas, wPoint));
}

}  // namespace tideshell
