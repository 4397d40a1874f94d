/*
 * Records global shader settings as property and value pairs and replays them into Shader on
 * Execute. Nothing reaches Shader while recording, and Execute leaves the list intact, so it can
 * run repeatedly.
 */
#include "engine/render/CommandBuffer.h"

#include "engine/Shader.h"
#include "engine/bundle/ImageAssets.h"

namespace engine {

void CommandBuffer::SetGlobalFloat(std::string property, float value) {
    commands_.push_back({std::move(property), value});
}

void CommandBuffer::SetGlobalVector(std::string property, Vector4 value) {
    commands_.push_back({std::move(property), value});
}

// Stored as a vector, so on replay a colour goes through Shader::SetGlobalVector.
void CommandBuffer::SetGlobalColor(std::string property, Color value) {
    commands_.push_back({std::move(property), Vector4(value.r, value.g, value.b, value.a)});
}

void CommandBuffer::SetGlobalTexture(std::string property, const Ref<Texture2D>& texture) {
    commands_.push_back({std::move(property), texture});
}

void CommandBuffer::Execute() const {
    for (const auto& command : commands_) {
        std::visit(
            [&](const auto& value) {
                using V = std::decay_t<decltype(value)>;
                // The branch is picked at compile time by the stored type. The final else takes
                // whatever is neither float nor Vector4, so a new Value alternative needs its own
                // branch above it.
                if constexpr (std::is_same_v<V, float>) Shader::SetGlobalFloat(command.property, value);
                else if constexpr (std::is_same_v<V, Vector4>) Shader::SetGlobalVector(command.property, value);
                else Shader::SetGlobalTexture(command.property, value);
            },
            command.value);
    }
}

void Graphics::ExecuteCommandBuffer(const CommandBufferPtr& buffer) {
    if (buffer) buffer->Execute();
}

}  // namespace engine
