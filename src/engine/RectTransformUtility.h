#pragma once
// Screen points and rectangle transforms. Without a camera (a screen-space
// overlay canvas) a screen point is the world x, y of the canvases, which is
// how the event system reads pointer positions; with one, points go through
// the camera's projection onto the rectangle's plane. Main thread only.
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/RectTransform.h"

namespace engine {

class RectTransformUtility {
public:
    // The screen point of a world position seen through camera (null: none).
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);
    // Where the screen point meets the rectangle's plane; false (and world
    // untouched) when the camera's ray runs parallel to it or away from it.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector3& world);
    // The same point in the rectangle's local space (x, y).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector2& local);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera);
};

}  // namespace engine
