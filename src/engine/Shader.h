#pragma once
// Shaders by name. The headless engine compiles nothing: a shader is a
// registered name that materials refer to. The registry owns every shader;
// "Shaders/UI/UI-Default" (the UI controls' default) is always registered,
// others are registered by whatever provides them (a bundle, a test).
//
// The global shader values: named floats, vectors and textures that every
// shader can read (the lighting values of character shaders, say), set here
// or by a command list (CommandBuffer). Colours and vectors share one table:
// a colour reads back as the vector (r, g, b, a) and the other way round.
// Unset names read 0, the zero vector and no texture. Nothing draws with
// them; they read back as set until the engine resets. Main thread only.
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Texture2D;

class Shader final : public Object {
public:
    static constexpr const char* kUIDefault = "Shaders/UI/UI-Default";

    explicit Shader(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // The registered shader of that name, or empty.
    static Ref<Shader> Find(std::string_view name);
    // Registers a shader under name; answers the one already registered
    // under that name when there is one.
    static Ref<Shader> Register(std::string name);
    // Removes a shader: handles to it test as destroyed, and materials using
    // it find no shader until one of that name is registered again. The
    // built-in default stays.
    static void Unregister(std::string_view name);

    static void SetGlobalFloat(const std::string& name, float value);
    static float GetGlobalFloat(std::string_view name);
    static void SetGlobalVector(const std::string& name, Vector4 value);
    static Vector4 GetGlobalVector(std::string_view name);
    static void SetGlobalColor(const std::string& name, Color value);
    static Color GetGlobalColor(std::string_view name);
    static void SetGlobalTexture(const std::string& name, const Ref<Texture2D>& texture);
    // Empty when unset or the texture is gone.
    static Ref<Texture2D> GetGlobalTexture(std::string_view name);
    // A global of that name was set, of any kind (an empty texture counts).
    static bool HasGlobal(std::string_view name);

private:
    std::string name_;
};

namespace detail {
// Back to the built-in shaders only, without global values (engine reset).
void ResetShaders();
}  // namespace detail

}  // namespace engine
