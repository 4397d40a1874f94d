#include "luabind/EngineExports.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "engine/AsyncOperation.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/RectTransformUtility.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/Transform.h"
#include "engine/animation/SkeletonGraphic.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Shadow.h"
#include "luabind/EngineObjects.h"
#include "luabind/Luabind.h"

namespace luabind {
namespace {

// Screen facts, rays, rectangle screen points and pictures.
void RegisterProjection(State& state) {
    using engine::RectTransformUtility;
    Class<engine::Ray>(state, "Engine.Ray")
        .StaticFunction("New", [](engine::Vector3 origin, engine::Vector3 direction) {
            return engine::Ray{origin, direction.normalized()};
        })
        .Field("origin", &engine::Ray::origin)
        .Field("direction", &engine::Ray::direction)
        .Function("GetPoint", &engine::Ray::GetPoint);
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

void RegisterPhysics(State& state) {
    using namespace engine;
    Class<Collider>(state, "Engine.Collider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Property("enabled", &Collider::enabled, &Collider::SetEnabled);
    Class<BoxCollider>(state, "Engine.BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
    Class<SphereCollider>(state, "Engine.SphereCollider").Base<Collider>().Field("radius", &SphereCollider::radius);
    Class<Collider2D>(state, "Engine.Collider2D")
        .Field("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset)
        .Property("enabled", &Collider2D::enabled, &Collider2D::SetEnabled);
    Class<BoxCollider2D>(state, "Engine.BoxCollider2D").Base<Collider2D>().Field("size", &BoxCollider2D::size);
    Class<CircleCollider2D>(state, "Engine.CircleCollider2D")
        .Base<Collider2D>()
        .Field("radius", &CircleCollider2D::radius);
    Class<Collision>(state, "Engine.Collision")
        .Field("collider", &Collision::collider)
        .Field("gameObject", &Collision::gameObject)
        .Field("transform", &Collision::transform)
        .Field("point", &Collision::point);
    Class<Collision2D>(state, "Engine.Collision2D")
        .Field("collider", &Collision2D::collider)
        .Field("otherCollider", &Collision2D::otherCollider)
        .Field("gameObject", &Collision2D::gameObject)
        .Field("transform", &Collision2D::transform)
        .Field("point", &Collision2D::point);
    Class<RaycastHit>(state, "Engine.RaycastHit")
        .Field("collider", &RaycastHit::collider)
        .Field("transform", &RaycastHit::transform)
        .Field("point", &RaycastHit::point)
        .Field("normal", &RaycastHit::normal)
        .Field("distance", &RaycastHit::distance);
    Class<Physics>(state, "Engine.Physics")
        .StaticFunction("Raycast",
                        [](const Ray& ray, float maxDistance, int layerMask) {
                            RaycastHit hit;
                            const bool found = Physics::Raycast(ray, hit, maxDistance, layerMask);
                            return std::tuple<bool, std::optional<RaycastHit>>(found,
                                                                              found ? std::optional(hit) : std::nullopt);
                        })
        .StaticFunction("InjectContact", &Physics::InjectContact)
        .StaticFunction("RemoveContact", &Physics::RemoveContact)
        .StaticFunction("InjectContact2D", &Physics::InjectContact2D)
        .StaticFunction("RemoveContact2D", &Physics::RemoveContact2D)
        .StaticProperty("ContactCount", &Physics::ContactCount);
}

void RegisterMaterials(State& state) {
    using namespace engine;
    Class<Shader>(state, "Engine.Shader")
        .StaticFunction("Find", [](const std::string& name) { return Shader::Find(name); })
        .Property("name", [](Shader& shader) { return shader.name(); });
    Class<Material>(state, "Engine.Material")
        .StaticFunction("Create", &Material::Create)
        .StaticFunction("Copy", &Material::Copy)
        .Property("name", [](Material& m) { return m.name(); })
        .Property("shader", &Material::shader, &Material::SetShader)
        .Property("renderQueue", &Material::renderQueue, &Material::SetRenderQueue)
        .Property("shaderKeywords", &Material::shaderKeywords)
        .Function("EnableKeyword", [](Material& m, const std::string& k) { m.EnableKeyword(k); })
        .Function("DisableKeyword", [](Material& m, const std::string& k) { m.DisableKeyword(k); })
        .Function("IsKeywordEnabled", [](Material& m, const std::string& k) { return m.IsKeywordEnabled(k); })
        .Function("HasProperty", [](Material& m, const std::string& p) { return m.HasProperty(p); })
        .Function("SetFloat", [](Material& m, const std::string& p, float v) { m.SetFloat(p, v); })
        .Function("GetFloat", [](Material& m, const std::string& p) { return m.GetFloat(p); })
        .Function("SetColor", [](Material& m, const std::string& p, Color v) { m.SetColor(p, v); })
        .Function("GetColor", [](Material& m, const std::string& p) { return m.GetColor(p); })
        .Function("SetVector", [](Material& m, const std::string& p, Vector4 v) { m.SetVector(p, v); })
        .Function("GetVector", [](Material& m, const std::string& p) { return m.GetVector(p); })
        .Function("SetTexture",
                  [](Material& m, const std::string& p, engine::Ref<Texture2D> texture) { m.SetTexture(p, texture); })
        .Function("GetTexture", [](Material& m, const std::string& p) { return m.GetTexture(p); })
        .Function("SetTextureOffset",
                  [](Material& m, const std::string& p, Vector2 offset) { m.SetTextureOffset(p, offset); })
        .Function("GetTextureOffset", [](Material& m, const std::string& p) { return m.GetTextureOffset(p); })
        .Property("mainTextureOffset", &Material::mainTextureOffset, &Material::SetMainTextureOffset);
    Class<Graphic>(state, "Engine.Graphic")
        .Property("color", &Graphic::color, &Graphic::SetColor)
        .Property("material", &Graphic::material, &Graphic::SetMaterial)
        .Function("SetMaterialDirty", &Graphic::SetMaterialDirty)
        .StaticProperty("defaultMaterial", &Graphic::defaultMaterial);
    Class<Shadow>(state, "Engine.Shadow")
        .Field("effectColor", &Shadow::effectColor)
        .Field("effectDistance", &Shadow::effectDistance)
        .Field("useGraphicAlpha", &Shadow::useGraphicAlpha)
        .Property("enabled", &Shadow::enabled, &Shadow::SetEnabled);
    Class<Outline>(state, "Engine.Outline").Base<Shadow>();
}

// Meshes and what draws them.
void RegisterRenderers(State& state) {
    using namespace engine;
    Class<Mesh>(state, "Engine.Mesh")
        .StaticFunction("New", [] { return Mesh::Create(); })
        .Property("name", [](Mesh& m) { return m.name(); })
        .Property("vertices", &Mesh::vertices, &Mesh::SetVertices)
        .Property("colors", &Mesh::colors, &Mesh::SetColors)
        .Property("uv", &Mesh::uv, &Mesh::SetUv)
        .Property("triangles", &Mesh::triangles, &Mesh::SetTriangles)
        .Property("vertexCount", &Mesh::vertexCount)
        .Function("Clear", &Mesh::Clear);
    Class<Renderer>(state, "Engine.Renderer")
        .Property("enabled", &Renderer::enabled, &Renderer::SetEnabled)
        .Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::SetSortingLayerName)
        .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::SetSortingOrder)
        .Property("sharedMaterials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials)
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
        .Property("materials", &Renderer::materials)
        .Property("material", &Renderer::material);
    Class<MeshRenderer>(state, "Engine.MeshRenderer").Base<Renderer>();
    Class<MeshFilter>(state, "Engine.MeshFilter")
        .Property("sharedMesh", &MeshFilter::sharedMesh, &MeshFilter::SetSharedMesh)
        .Property("mesh", &MeshFilter::mesh);
}

void RegisterSkeletonGraphic(State& state) {
    using namespace engine;
    Class<TrackEntry>(state, "Engine.TrackEntry")
        .Field("animation", &TrackEntry::animation)
        .Field("duration", &TrackEntry::duration)
        .Field("loop", &TrackEntry::loop)
        .Field("time", &TrackEntry::time);
    Class<SkeletonGraphic>(state, "Engine.SkeletonGraphic")
        .Base<Graphic>()
        .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
        .Field("startingLoop", &SkeletonGraphic::startingLoop)
        .Field("timeScale", &SkeletonGraphic::timeScale)
        .Field("freeze", &SkeletonGraphic::freeze)
        .Property("IsValid", &SkeletonGraphic::IsValid)
        .Function("Initialize", &SkeletonGraphic::Initialize)
        .Function("SetToSetupPose", &SkeletonGraphic::SetToSetupPose)
        .Function("SetAnimation",
                  [](SkeletonGraphic& g, int track, const std::string& name, bool loop) {
                      return g.animationState().SetAnimation(track, name, loop);
                  })
        .Function("GetCurrent", [](SkeletonGraphic& g, int track) { return g.animationState().GetCurrent(track); })
        .Function("ClearTrack", [](SkeletonGraphic& g, int track) { g.animationState().ClearTrack(track); })
        .Function("ClearTracks", [](SkeletonGraphic& g) { g.animationState().ClearTracks(); });
}

}  // namespace

void RegisterEngineExports(State& state) {
    Class<engine::AsyncOperation>(state, "Engine.AsyncOperation")
        .Property("isDone", &engine::AsyncOperation::isDone)
        .Property("progress", &engine::AsyncOperation::progress);
    Class<engine::SceneManager>(state, "Engine.SceneManager")
        .StaticFunction("LoadSceneAsync", [](const std::string& name) { return engine::SceneManager::LoadSceneAsync(name); })
        .StaticFunction("GetActiveSceneName", [] { return engine::SceneManager::GetActiveScene().name(); });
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
    RegisterPhysics(state);
    RegisterMaterials(state);
    RegisterRenderers(state);
    RegisterSkeletonGraphic(state);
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
