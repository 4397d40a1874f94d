/*
 * Keeps two process-wide stores, each created on first use: the registry that owns the shaders by
 * name, and the tables of global values. Find and Register return handles to shaders that the
 * registry goes on owning. ResetShaders brings both stores back to their first state.
 */
#include "engine/Shader.h"

#include <map>
#include <memory>

#include "engine/bundle/ImageAssets.h"

namespace engine {
namespace {

using Registry = std::map<std::string, std::shared_ptr<Shader>, std::less<>>;

Registry WithBuiltIns() {
    Registry registry;
    registry.emplace(Shader::kUIDefault, std::make_shared<Shader>(Shader::kUIDefault));
    return registry;
}

Registry& R() {
    static Registry registry = WithBuiltIns();
    return registry;
}

// One name may be set as a float, a vector and a texture at once, as the tables are separate;
// colours go into vectors.
struct Globals {
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, Vector4, std::less<>> vectors;
    std::map<std::string, Ref<Texture2D>, std::less<>> textures;
};

Globals& G() {
    static Globals globals;
    return globals;
}

template <class Map>
typename Map::mapped_type Lookup(const Map& map, std::string_view name) {
    auto it = map.find(name);
    // The braces value-initialise the result, so an unset float reads 0 rather than garbage.
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

}  // namespace

Ref<Shader> Shader::Find(std::string_view name) {
    auto it = R().find(name);
    return it == R().end() ? Ref<Shader>() : Ref<Shader>(it->second.get());
}

Ref<Shader> Shader::Register(std::string name) {
    auto it = R().find(name);
    // The name is needed twice, as key and inside the shader; a second call with it returns the
    // first shader.
    if (it == R().end()) it = R().emplace(name, std::make_shared<Shader>(name)).first;
    return Ref<Shader>(it->second.get());
}

void Shader::Unregister(std::string_view name) {
    if (name == kUIDefault) return;
    if (auto it = R().find(name); it != R().end()) R().erase(it);
}

void Shader::SetGlobalFloat(const std::string& name, float value) { G().floats[name] = value; }
float Shader::GetGlobalFloat(std::string_view name) { return Lookup(G().floats, name); }
void Shader::SetGlobalVector(const std::string& name, Vector4 value) { G().vectors[name] = value; }
Vector4 Shader::GetGlobalVector(std::string_view name) { return Lookup(G().vectors, name); }
void Shader::SetGlobalColor(const std::string& name, Color value) {
    SetGlobalVector(name, {value.r, value.g, value.b, value.a});
}
Color Shader::GetGlobalColor(std::string_view name) {
    const Vector4 v = GetGlobalVector(name);
    return {v.x, v.y, v.z, v.w};
}
void Shader::SetGlobalTexture(const std::string& name, const Ref<Texture2D>& texture) { G().textures[name] = texture; }
Ref<Texture2D> Shader::GetGlobalTexture(std::string_view name) { return Lookup(G().textures, name); }
bool Shader::HasGlobal(std::string_view name) {
    return G().floats.contains(name) || G().vectors.contains(name) || G().textures.contains(name);
}

namespace detail {

void ResetShaders() {
    // The default's entry is kept, not made again, so handles to it stay good across a reset.
    std::erase_if(R(), [](const auto& entry) { return entry.first != Shader::kUIDefault; });
    G() = Globals{};
}

}  // namespace detail
}  // namespace engine
