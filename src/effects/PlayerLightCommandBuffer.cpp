/*
 * Manages the life of one shared command list on a camera. OnEnable creates and attaches it,
 * OnPreRender runs it, and Cleanup undoes the attachment.
 */
#include "effects/PlayerLightCommandBuffer.h"

#include "engine/GameObject.h"

namespace tideshell {

void PlayerLightCommandBuffer::DescribeType(engine::ComponentTypeBuilder<PlayerLightCommandBuffer>& type) {
    type.Field("worldCamera", &PlayerLightCommandBuffer::worldCamera);
}

void PlayerLightCommandBuffer::OnEnable() {
    if (!worldCamera) {
        worldCamera = gameObject()->GetComponent<engine::Camera>();
        if (!worldCamera) worldCamera = engine::Camera::main();
    }
    if (!commandBuffer) {
        commandBuffer = std::make_shared<engine::CommandBuffer>(kListName);
        if (worldCamera) worldCamera->AddCommandBuffer(kStage, commandBuffer);
    }
}

void PlayerLightCommandBuffer::OnPreRender() {
    if (worldCamera && commandBuffer) engine::Graphics::ExecuteCommandBuffer(commandBuffer);
}

void PlayerLightCommandBuffer::Cleanup() {
    // OnDisable and OnDestroy both come here, so a second call must find nothing to do.
    if (!commandBuffer) return;
    // Clearing first leaves the list empty for anyone still sharing it.
    commandBuffer->Clear();
    if (worldCamera) worldCamera->RemoveCommandBuffer(kStage, commandBuffer);
    commandBuffer.reset();
}

}  // namespace tideshell
