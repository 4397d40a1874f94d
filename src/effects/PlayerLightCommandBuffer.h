#pragma once
// PlayerLightCommandBuffer (scripts: Launch.Lua.PlayerLightCommandBuffer):
// owns the command list through which the character lighting values reach
// the shaders, and attaches it to a camera. When enabled it takes the
// camera on its own object (else the main camera) unless one was set, and
// makes the list "PlayerLight", attached after the sky; before its camera
// renders it runs the list (so a list it was handed without attaching it
// runs too). Disabled or destroyed, it clears the list, detaches it and lets
// it go. Main thread only.
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/render/CommandBuffer.h"

namespace tideshell {

class PlayerLightCommandBuffer : public engine::Behaviour {
    ENGINE_COMPONENT(PlayerLightCommandBuffer, engine::Behaviour)
public:
    static constexpr const char* kListName = "PlayerLight";
    static constexpr engine::CameraEvent kStage = engine::CameraEvent::AfterSkybox;

    engine::Ref<engine::Camera> worldCamera;
    engine::CommandBufferPtr commandBuffer;

    // Clears the list, detaches it from the camera (when that still
    // exists) and forgets it.
    void Cleanup();

    static void DescribeType(engine::ComponentTypeBuilder<PlayerLightCommandBuffer>& type);

protected:
    void OnEnable() override;
    void OnPreRender() override;
    void OnDisable() override { Cleanup(); }
    void OnDestroy() override { Cleanup(); }
};

}  // namespace tideshell
