#include "luabind/EngineExports.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "engine/AsyncOperation.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Physics.h"
#include "engine/RectTransformUtility.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/tween/TweenAnimation.h"
#include "luabind/EngineObjects.h"
#include "luabind/Luabind.h"

namespace luabind {
namespace {

// Screen facts, rays, physics hits, rectangle screen points and pictures.
void RegisterProjection(State& state) {
    using engine::RectTransformUtility;
    Class<engine::Ray>(state, "Engine.Ray")
        .StaticFunction("New", [](engine::Vector3 origin, engine::Vector3 direction) {
            return engine::Ray{origin, direction.normalized()};
        })
        .Field("origin", &engine::Ray::origin)
        .Field("direction", &engine::Ray::direction)
        .Function("GetPoint", &engine::Ray::GetPoint);
    Class<engine::RaycastHit>(state, "Engine.RaycastHit")
        .Field("collider", &engine::RaycastHit::collider)
        .Field("transform", &engine::RaycastHit::transform)
        .Field("point", &engine::RaycastHit::point)
        .Field("distance", &engine::RaycastHit::distance);
    Class<engine::BoxCollider>(state, "Engine.BoxCollider")
        .Field("center", &engine::BoxCollider::center)
        .Field("size", &engine::BoxCollider::size);
    Class<engine::Physics>(state, "Engine.Physics")
        .StaticFunction("Raycast", [](const engine::Ray& ray, float maxDistance, int layerMask) {
            engine::RaycastHit hit;
            const bool found = engine::Physics::Raycast(ray, hit, maxDistance, layerMask);
            return std::tuple<bool, std::optional<engine::RaycastHit>>(found, found ? std::optional(hit) : std::nullopt);
        });
    Class<engine::Screen>(state, "Engine.Screen")
        .StaticProperty("width", &engine::Screen::width)
        .StaticProperty("height", &engine::Screen::height)
        .StaticProperty("safeArea", &engine::Screen::safeArea)
        .StaticProperty("orientation", &engine::Screen::orientation)
        .StaticProperty("currentResolution", [] {
            const engine::Resolution r = engine::Screen::currentResolution();
            return std::map<std::string, int>{{"width", r.width}, {"height", r.height}, {"refreshRate", r.refreshRate}};
        });
    Enum<engine::ScreenOrientation>(state, "Engine.ScreenOrientation",
                                    {{"Portrait", engine::ScreenOrientation::Portrait},
                                     {"PortraitUpsideDown", engine::ScreenOrientation::PortraitUpsideDown},
                                     {"LandscapeLeft", engine::ScreenOrientation::LandscapeLeft},
                                     {"LandscapeRight", engine::ScreenOrientation::LandscapeRight},
                                     {"AutoRotation", engine::ScreenOrientation::AutoRotation}});
    Class<RectTransformUtility>(state, "Engine.RectTransformUtility")
        .StaticFunction("WorldToScreenPoint", [](engine::Camera* camera, engine::Vector3 world) {
            return RectTransformUtility::WorldToScreenPoint(camera, world);
        })
        .StaticFunction("ScreenPointToLocalPointInRectangle",
                        [](engine::RectTransform* rect, engine::Vector2 point, engine::Camera* camera) {
                            engine::Vector2 local;
                            const bool ok = rect && RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, point, camera, local);
                            return std::tuple<bool, engine::Vector2>(ok, local);
                        })
        .StaticFunction("ScreenPointToWorldPointInRectangle",
                        [](engine::RectTransform* rect, engine::Vector2 point, engine::Camera* camera) {
                            engine::Vector3 world;
                            const bool ok = rect && RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, point, camera, world);
                            return std::tuple<bool, engine::Vector3>(ok, world);
                        })
        .StaticFunction("RectangleContainsScreenPoint",
                        [](engine::RectTransform* rect, engine::Vector2 point, engine::Camera* camera) {
                            return rect && RectTransformUtility::RectangleContainsScreenPoint(*rect, point, camera);
                        });
    Class<engine::Texture2D>(state, "Engine.Texture2D")
        .Property("width", &engine::Texture2D::width)
        .Property("height", &engine::Texture2D::height)
        .Function("EncodeToPNG", [](engine::Texture2D& texture) { return texture.EncodeToPNG(); });
}

}  // namespace

void RegisterEngineExports(State& state) {
    Class<engine::AsyncOperation>(state, "Engine.AsyncOperation")
        .Property("isDone", &engine::AsyncOperation::isDone)
        .Property("progress", &engine::AsyncOperation::progress);
    Class<engine::Camera>(state, "Camera")
        .Field("depth", &engine::Camera::depth)
        .Field("orthographic", &engine::Camera::orthographic)
        .Field("orthographicSize", &engine::Camera::orthographicSize)
        .Field("cullingMask", &engine::Camera::cullingMask)
        .Field("fieldOfView", &engine::Camera::fieldOfView)
        .Field("nearClipPlane", &engine::Camera::nearClipPlane)
        .Field("farClipPlane", &engine::Camera::farClipPlane)
        .Property("aspect", &engine::Camera::aspect)
        .Function("WorldToScreenPoint", &engine::Camera::WorldToScreenPoint)
        .Function("ScreenToWorldPoint", &engine::Camera::ScreenToWorldPoint)
        .Function("ScreenPointToRay", &engine::Camera::ScreenPointToRay);
    RegisterProjection(state);
    Class<engine::TweenAnimation>(state, "TweenAnimation")
        .Field("duration", &engine::TweenAnimation::duration)
        .Field("delay", &engine::TweenAnimation::delay)
        .Field("vibrato", &engine::TweenAnimation::vibrato)
        .Function("DOPlay", &engine::TweenAnimation::DOPlay)
        .Function("DOPause", &engine::TweenAnimation::DOPause)
        .Function("DORestart", &engine::TweenAnimation::DORestart)
        .Function("DORewind", &engine::TweenAnimation::DORewind)
        .Function("DOComplete", &engine::TweenAnimation::DOComplete)
        .Function("CreateTween", &engine::TweenAnimation::CreateTween);
}

}  // namespace luabind
