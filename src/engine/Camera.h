#pragma once
// Camera: what a scene object looks through. Headless, so it only carries
// the settings scripts and the shell read (draw order, projection, which
// layers it sees) and the projection between world and screen; nothing is
// rendered. Main thread only.
//
// Projection goes through worldToCameraMatrix (the camera looks along its
// local +z from its position unless a matrix is set); the screen is
// Screen::width() x height() pixels with (0, 0) at the bottom left; a screen
// point's z is the distance in front of the camera. Orthographic: the view is 2 * orthographicSize high and as
// wide as the screen's aspect makes it. Perspective: fieldOfView is the
// vertical angle in degrees.
//
// The render phase of each frame (FrameLoop.h) goes through every enabled
// camera in ascending depth: the pre-render listeners and OnPreRender of
// the behaviours on the camera's object, the (empty) rendering, during which
// the command lists attached to the camera run stage by stage, then
// OnRenderObject of every enabled behaviour.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/CommandBuffer.h"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Behaviour {
    ENGINE_COMPONENT(Camera, Behaviour)
public:
    Camera() = default;

    // Cameras draw in ascending depth; the higher one ends on top.
    float depth = 0;
    bool orthographic = false;
    // Half the view's height in world units when orthographic.
    float orthographicSize = 5;
    // Bit per layer the camera sees; all layers by default.
    std::int32_t cullingMask = -1;
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    // screen.z: the distance in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(Vector3 screen) const;
    float aspect() const;

    // The camera of the first active object tagged "MainCamera"; empty when none.
    static Ref<Camera> main();

    // World to camera space (camera space looks down -z): the transform's
    // world-to-local matrix with z flipped, until a matrix is set; the set
    // one stays (the transform no longer counts) until the reset.
    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& matrix) { customWorldToCamera_ = matrix; }
    void ResetWorldToCameraMatrix() { customWorldToCamera_.reset(); }
    bool hasCustomWorldToCameraMatrix() const { return customWorldToCamera_.has_value(); }

    // Runs listener(camera) before each camera renders, every frame, until
    // RemovePreRenderListener with the returned id. Listeners added or
    // removed while the phase runs take effect in the next frame's phase.
    static int AddPreRenderListener(std::function<void(Camera&)> listener);
    static void RemovePreRenderListener(int id);
    // Frames this camera went through the render phase.
    long long renderCount() const { return renderCount_; }

    // Attaches a command list at a stage of this camera's rendering: from
    // the next render on it runs there every frame, after the lists added
    // before it at that stage. A list may be attached more than once. An
    // empty list or an unknown stage is std::invalid_argument.
    void AddCommandBuffer(CameraEvent stage, CommandBufferPtr buffer);
    // Detaches every attachment of buffer at stage; nothing when it has none.
    void RemoveCommandBuffer(CameraEvent stage, const CommandBufferPtr& buffer);
    void RemoveCommandBuffers(CameraEvent stage);
    // The lists at stage in running order.
    const std::vector<CommandBufferPtr>& GetCommandBuffers(CameraEvent stage) const;
    // Attachments over all stages.
    int commandBufferCount() const;

    static void DescribeType(ComponentTypeBuilder<Camera>& type);

protected:
    // Joins the render phase's list of cameras.
    void OnEnable() override;

private:
    std::optional<Matrix4x4> customWorldToCamera_;
    std::array<std::vector<CommandBufferPtr>, kCameraEventCount> commandBuffers_;
    friend class detail::RenderPhase;
    long long renderCount_ = 0;
};

namespace detail {
// The frame loop's render phase.
void RunRenderPhase();
// Forgets the pre-render listeners and the cameras (engine reset).
void ResetRenderPhase();
}  // namespace detail

}  // namespace engine
