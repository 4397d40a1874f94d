#pragma once
// Conversions between world, screen and canvas points. A canvas's camera is
// its event camera (none over overlay canvases, where screen points are the
// canvases' world x, y). Every conversion answers the zero vector when the
// canvas or rectangle is missing or the point does not meet the rectangle's
// plane. Main thread only.
#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"

namespace tideshell {

class CoordinateHelp {
public:
    // The world point seen by the main camera, in the canvas rectangle's
    // local space.
    static engine::Vector2 WorldToCanvasPoint(const engine::Ref<engine::Canvas>& canvas, engine::Vector3 worldPos);
    static engine::Vector2 ScreenPointToLocalPointInRectangle(const engine::Ref<engine::RectTransform>& rect,
                                                              const engine::Ref<engine::Canvas>& canvas,
                                                              engine::Vector2 sPosition);
    static engine::Vector2 ScreenPointToLocalPointInRectangle(const engine::Ref<engine::RectTransform>& rect,
                                                              const engine::Ref<engine::Camera>& camera,
                                                              engine::Vector2 sPosition);
    // A UI element's world position on the screen, through the canvas's camera.
    static engine::Vector2 UIPostionToScreenPoint(const engine::Ref<engine::Canvas>& canvas, engine::Vector3 wPoint);
    static engine::Vector2 UIPostionToLocalPointInRectangle(const engine::Ref<engine::RectTransform>& rect,
                                                            const engine::Ref<engine::Canvas>& canvas,
                                                            engine::Vector3 wPoint);
};

}  // namespace tideshell
