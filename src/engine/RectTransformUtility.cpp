/*
 * Converts between screen points and rectangles by meeting a camera ray with the rectangle's
 * plane. The containment test calls the local-space conversion, which calls the world-space one,
 * so a failed ray makes all three return false. Without a camera the ray is skipped and the point
 * takes the rectangle's own z.
 */
#include "engine/RectTransformUtility.h"

#include <cmath>

namespace engine {

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 world) {
    if (!camera) return {world.x, world.y};
    const Vector3 screen = camera->WorldToScreenPoint(world);
    return {screen.x, screen.y};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& world) {
    if (!camera) {
        world = {screenPoint.x, screenPoint.y, rect.position().z};
        return true;
    }
    const Ray ray = camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    const Vector3 normal = rect.rotation() * Vector3::forward();
    const float facing = Vector3::Dot(ray.direction, normal);
    // A ray almost along the plane would make the division below blow up. Only the size is tested,
    // so either face of the rectangle can be hit.
    if (std::fabs(facing) < 1e-6f) return false;
    // From z = -10 towards a plane at z = 0, with ray and normal both (0, 0, 1), this is 10 / 1 =
    // 10; a negative result lies behind the ray's origin.
    const float distance = Vector3::Dot(rect.position() - ray.origin, normal) / facing;
    if (distance < 0) return false;
    world = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& local) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    const Vector3 point = rect.InverseTransformPoint(world);
    local = {point.x, point.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera) {
    Vector2 local;
    // The order matters: local is set only when the conversion succeeds.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect.rect().Contains(local);
}

}  // namespace engine
