#pragma once
// Shaders by name. The headless engine compiles nothing: a shader is a
// registered name that materials refer to. The registry owns every shader;
// "Shaders/UI/UI-Default" (the UI controls' default) is always registered,
// others are registered by whatever provides them (a bundle, a test).
// Main thread only.
#include <string>
#include <string_view>

#include "engine/Object.h"

namespace engine {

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

private:
    std::string name_;
};

namespace detail {
// Back to the built-in shaders only (engine reset).
void ResetShaders();
}  // namespace detail

}  // namespace engine
