#include "engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// Where the ray (origin + t * direction) enters the box [low, high]; a
// negative answer for a miss or a start inside.
float EntryDistance(Vector3 origin, Vector3 direction, Vector3 low, Vector3 high) {
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-12f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return -1;
            continue;
        }
        float t0 = (lo[axis] - o[axis]) / d[axis], t1 = (hi[axis] - o[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave || enter < 0) return -1;
    return enter;
}

}  // namespace

void BoxCollider::DescribeType(ComponentTypeBuilder<BoxCollider>& type) {
    type.Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    std::vector<Scene> scenes = SceneManager::GetLoadedScenes();
    scenes.push_back(SceneManager::GetDontDestroyOnLoadScene());
    bool found = false;
    for (const Scene& scene : scenes) {
        for (const auto& root : scene.GetRootGameObjects()) {
            for (const auto& collider : root->GetComponentsInChildren<BoxCollider>()) {
                if (!collider->isActiveAndEnabled() || !(layerMask & (1 << collider->owner().layer()))) continue;
                const Transform& t = *collider->transform();
                // In the box's space the ray keeps its parameter: t counts world units.
                const Matrix4x4 toLocal = t.worldToLocalMatrix();
                const Vector3 half = collider->size * 0.5f;
                const float distance = EntryDistance(toLocal.MultiplyPoint3x4(ray.origin), toLocal.MultiplyVector(ray.direction),
                                                     collider->center - half, collider->center + half);
                if (distance < 0 || distance > maxDistance || (found && distance >= hit.distance)) continue;
                hit = {collider, collider->transform(), ray.GetPoint(distance), distance};
                found = true;
            }
        }
    }
    return found;
}

}  // namespace engine
