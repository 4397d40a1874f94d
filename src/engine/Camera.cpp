/*
 * Converts points between world and screen and drives the per-frame render phase over the cameras.
 * OnEnable enters a camera in the shared Listeners state, and RenderPhase::Run takes its cameras
 * and pre-render listeners from there, so a camera never enabled is not visited. The two
 * projections mirror each other and share HalfExtent and worldToCameraMatrix, so a change to one
 * needs the matching change in the other. Run calls code that may destroy objects or change these
 * lists, which is why it works on copies and checks again that a camera is live.
 */
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/detail/World.h"

namespace engine {
namespace {

// Half the view's width and height at distance 1 (perspective) or at any
// distance (orthographic).
Vector2 HalfExtent(const Camera& camera) {
    // Dividing by 360 halves the angle and turns degrees to radians in one step: 60 degrees gives
    // tan(30 degrees), about 0.577.
    const float halfHeight = camera.orthographic
                                 ? camera.orthographicSize
                                 : std::tan(camera.fieldOfView * std::numbers::pi_v<float> / 360.0f);
    return {halfHeight * camera.aspect(), halfHeight};
}

struct Listeners {
    std::map<int, std::function<void(Camera&)>> byId;  // by id: order added
    int nextId = 1;
    // Cameras enabled at some time, so that the phase need not look through
    // every behaviour; dead and disabled ones are skipped.
    std::vector<Ref<Camera>> cameras;
};

Listeners& L() {
    static Listeners listeners;
    return listeners;
}

}  // namespace

float Camera::aspect() const {
    return Screen::height() > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()) : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    // Camera space looks down -z; depth in front of the camera is -z.
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    view.z = -view.z;
    const Vector2 half = HalfExtent(*this);
    // A perspective point level with the camera has depth 0 and would divide by zero, so it is
    // left unscaled.
    const float depthScale = orthographic || view.z == 0 ? 1.0f : view.z;
    // Runs from -1 to 1 across the view: with orthographicSize 5 and 1080 pixels, view.y 2.5 gives
    // ny 0.5 and screen y 810.
    const float nx = view.x / (half.x * depthScale), ny = view.y / (half.y * depthScale);
    return {(nx * 0.5f + 0.5f) * static_cast<float>(Screen::width()),
            (ny * 0.5f + 0.5f) * static_cast<float>(Screen::height()), view.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Vector2 half = HalfExtent(*this);
    const float nx = (Screen::width() > 0 ? screen.x / static_cast<float>(Screen::width()) : 0.5f) * 2.0f - 1.0f;
    const float ny = (Screen::height() > 0 ? screen.y / static_cast<float>(Screen::height()) : 0.5f) * 2.0f - 1.0f;
    const float depthScale = orthographic ? 1.0f : screen.z;
    const Vector3 view(nx * half.x * depthScale, ny * half.y * depthScale, -screen.z);
    return worldToCameraMatrix().inverse().MultiplyPoint3x4(view);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    const Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    // In perspective a screen point at distance 0 lands on the camera itself, so the difference
    // points from there through the near plane; orthographic rays all run along the view
    // direction.
    const Vector3 direction = orthographic ? worldToCameraMatrix().inverse().MultiplyVector({0, 0, -1})
                                           : nearPoint - ScreenToWorldPoint({screen.x, screen.y, 0});
    return {nearPoint, direction.normalized()};
}

namespace detail {

class RenderPhase {
public:
    static void Run() {
        World& w = World::Get();
        std::erase_if(L().cameras, [](const Ref<Camera>& c) { return c.IsNull(); });
        // A separate list, because callbacks below may enable cameras, and OnEnable then appends
        // to the shared one; such cameras wait for the next frame.
        std::vector<Ref<Camera>> cameras;
        for (const auto& camera : L().cameras)
            if (Live(*camera)) cameras.push_back(camera);
        // Stable, so cameras of equal depth keep the order in which they were first enabled.
        std::stable_sort(cameras.begin(), cameras.end(),
                         [](const Ref<Camera>& a, const Ref<Camera>& b) { return a->depth < b->depth; });
        const auto listeners = L().byId;  // listeners may add or remove listeners
        for (const auto& ref : cameras) {
            Camera* camera = ref.Get();
            if (!camera || !Live(*camera)) continue;
            for (auto& [id, listener] : listeners) {
                try {
                    listener(*camera);
                } catch (const std::exception& e) {
                    Log::Exception(e, "pre-render listener");
                }
            }
            for (const auto& b : camera->owner().GetComponents<Behaviour>())
                if (b && Live(*b)) CallHook(*b, &Behaviour::OnPreRender, "OnPreRender");
            // Tested again because the listeners and OnPreRender may have destroyed the camera;
            // one that was only disabled still counts and runs its lists.
            if (ref) {
                ++ref->renderCount_;
                // A copy per stage: the pointers keep a list alive while it runs.
                for (const auto& stage : ref->commandBuffers_) {
                    const auto buffers = stage;
                    for (const auto& buffer : buffers) buffer->Execute();
                }
            }
            // By index over the length now, as the update walk does.
            const std::size_t count = w.behaviours.size();
            // Behaviours appended while the hooks run are not reached for this camera.
            for (std::size_t i = 0; i < count; ++i) {
                Behaviour* b = w.behaviours[i];
                if (b && Live(*b)) CallHook(*b, &Behaviour::OnRenderObject, "OnRenderObject");
            }
        }
    }

private:
    static bool Live(const Behaviour& b) {
        return b.isActiveAndEnabled() && !b.IsDestroyPending() && !b.owner().IsDestroyPending();
    }
};

void RunRenderPhase() { RenderPhase::Run(); }
void ResetRenderPhase() { L() = Listeners{}; }

}  // namespace detail

void Camera::DescribeType(ComponentTypeBuilder<Camera>& type) {
    type.Field("depth", &Camera::depth)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane);
}

void Camera::OnEnable() {
    Ref<Camera> self(this);
    auto& cameras = L().cameras;
    // Re-enabling must not list the camera twice, or it would render twice a frame; disabling does
    // not take it off the list.
    if (std::find(cameras.begin(), cameras.end(), self) == cameras.end()) cameras.push_back(self);
}

int Camera::AddPreRenderListener(std::function<void(Camera&)> listener) {
    // Ids only grow until ResetRenderPhase, so the map's order is the order of adding.
    int id = L().nextId++;
    L().byId.emplace(id, std::move(listener));
    return id;
}

void Camera::RemovePreRenderListener(int id) { L().byId.erase(id); }

namespace {
std::size_t StageIndex(CameraEvent stage) {
    const int index = static_cast<int>(stage);
    if (index < 0 || index >= kCameraEventCount)
        throw std::invalid_argument("Camera: " + std::to_string(index) + " is not a camera event");
    return static_cast<std::size_t>(index);
}
}  // namespace

void Camera::AddCommandBuffer(CameraEvent stage, CommandBufferPtr buffer) {
    // Both checks come before the append, so a throw leaves the lists unchanged.
    const std::size_t index = StageIndex(stage);
    if (!buffer) throw std::invalid_argument("Camera.AddCommandBuffer: no command buffer");
    commandBuffers_[index].push_back(std::move(buffer));
}

void Camera::RemoveCommandBuffer(CameraEvent stage, const CommandBufferPtr& buffer) {
    std::erase(commandBuffers_[StageIndex(stage)], buffer);
}

void Camera::RemoveCommandBuffers(CameraEvent stage) { commandBuffers_[StageIndex(stage)].clear(); }

const std::vector<CommandBufferPtr>& Camera::GetCommandBuffers(CameraEvent stage) const {
    // A reference to the live list, so later additions and removals show in it.
    return commandBuffers_[StageIndex(stage)];
}

int Camera::commandBufferCount() const {
    std::size_t count = 0;
    for (const auto& stage : commandBuffers_) count += stage.size();
    return static_cast<int>(count);
}

Ref<Camera> Camera::main() {
    // Looked up anew on each call; nothing is kept.
    auto object = GameObject::FindWithTag("MainCamera");
    return object ? object->GetComponent<Camera>() : Ref<Camera>();
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (customWorldToCamera_) return *customWorldToCamera_;
    // The right factor applies first: a point 3 ahead on local +z becomes z -3, which
    // WorldToScreenPoint negates back to depth 3.
    return Matrix4x4::TRS(Vector3::zero(), Quaternion::identity(), {1, 1, -1}) * owner().transformRef().worldToLocalMatrix();
}

}  // namespace engine
