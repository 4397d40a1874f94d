#pragma once
// CommandBuffer: a named list of rendering commands recorded once and run
// later, by a camera it is attached to (Camera::AddCommandBuffer, at a stage
// of the camera's rendering) or at once (Graphics::ExecuteCommandBuffer).
// The headless engine keeps only the commands with an effect that reads
// back: setting global shader values (Shader.h). Running a list applies its
// commands in recorded order; the list stays as recorded until Clear.
// Lists are shared (shared_ptr) between their owner and the cameras they are
// attached to. Main thread only.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Texture2D;

// The stages of a camera's rendering a list can be attached to, in the
// order they run.
enum class CameraEvent : int {
    BeforeForwardOpaque = 0,
    AfterForwardOpaque = 1,
    BeforeSkybox = 2,
    AfterSkybox = 3,
    BeforeForwardAlpha = 4,
    AfterForwardAlpha = 5,
    AfterEverything = 6,
};
inline constexpr int kCameraEventCount = 7;

class CommandBuffer {
public:
    explicit CommandBuffer(std::string name = "") : name(std::move(name)) {}

    std::string name;

    void SetGlobalFloat(std::string property, float value);
    void SetGlobalVector(std::string property, Vector4 value);
    void SetGlobalColor(std::string property, Color value);
    void SetGlobalTexture(std::string property, const Ref<Texture2D>& texture);
    // Drops every recorded command.
    void Clear() { commands_.clear(); }
    int commandCount() const { return static_cast<int>(commands_.size()); }

    // Applies the commands in recorded order.
    void Execute() const;

private:
    using Value = std::variant<float, Vector4, Ref<Texture2D>>;
    struct Command {
        std::string property;
        Value value;
    };
    std::vector<Command> commands_;
};

using CommandBufferPtr = std::shared_ptr<CommandBuffer>;

class Graphics {
public:
    // Runs the list now, outside any camera; nothing for an empty pointer.
    static void ExecuteCommandBuffer(const CommandBufferPtr& buffer);
};

}  // namespace engine
