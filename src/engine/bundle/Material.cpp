/*
 * Keeps a material as a shader name, a keyword list and maps keyed by property name. Floats,
 * 4-vectors and texture names from JSON share one variant map, while textures set at run time and
 * offsets have maps of their own. FromBytes fills the variant map, setters overwrite entries, and
 * getters fall back to zero or empty when a key is absent or holds another kind. Colours and
 * vectors are both stored as four floats, so either getter reads what the other's setter wrote.
 */
#include "engine/bundle/Material.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine {

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// Only the shader's name is kept, not the Ref; shader() looks it up again on each call. The queue
// starts at kDefaultRenderQueue.
std::shared_ptr<Material> Material::Create(const Ref<Shader>& shader) {
    if (!shader) throw std::invalid_argument("Material::Create: the shader is missing or destroyed");
    auto material = std::make_shared<Material>(shader->name());
    material->shader_ = shader->name();
    return material;
}

// Copies field by field, so a new member must be added here or copies lose it. The maps are
// separate afterwards, but their texture Refs point at the same textures.
std::shared_ptr<Material> Material::Copy(const Material& source) {
    auto material = std::make_shared<Material>(source.name());
    material->shader_ = source.shader_;
    material->renderQueue_ = source.renderQueue_;
    material->keywords_ = source.keywords_;
    material->properties_ = source.properties_;
    material->textures_ = source.textures_;
    material->offsets_ = source.offsets_;
    return material;
}

// Replaces the shader name only: the material's own name, queue, keywords and values stay.
void Material::SetShader(const Ref<Shader>& shader) {
    if (!shader) throw std::invalid_argument("Material::SetShader: the shader is missing or destroyed");
    shader_ = shader->name();
}

void Material::EnableKeyword(std::string_view keyword) {
    // Enabling a keyword twice leaves one entry.
    if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

// Removes every equal entry, which matters because FromBytes does not filter repeated keywords. An
// absent keyword is ignored.
void Material::DisableKeyword(std::string_view keyword) { std::erase(keywords_, keyword); }

void Material::SetFloat(std::string_view property, float value) {
    // Also replaces a value of another kind: after SetFloat on a property that held a colour,
    // GetColor gives four zeros.
    properties_.insert_or_assign(std::string(property), value);
}

float Material::GetFloat(std::string_view property) const {
    auto it = properties_.find(property);
    if (it == properties_.end()) return 0;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : 0;
}

std::array<float, 4> Material::GetArray(std::string_view property) const {
    auto it = properties_.find(property);
    if (it == properties_.end()) return {};
    // get_if gives null when the variant holds a float or a string, so a wrong kind reads as zeros
    // instead of throwing.
    const auto* value = std::get_if<std::array<float, 4>>(&it->second);
    return value ? *value : std::array<float, 4>{};
}

void Material::SetColor(std::string_view property, Color value) {
    properties_.insert_or_assign(std::string(property), std::array<float, 4>{value.r, value.g, value.b, value.a});
}

// After SetVector with (1, 0, 0, 0.5) this gives r = 1 and a = 0.5.
Color Material::GetColor(std::string_view property) const {
    auto v = GetArray(property);
    return {v[0], v[1], v[2], v[3]};
}

void Material::SetVector(std::string_view property, Vector4 value) {
    properties_.insert_or_assign(std::string(property), std::array<float, 4>{value.x, value.y, value.z, value.w});
}

Vector4 Material::GetVector(std::string_view property) const {
    auto v = GetArray(property);
    return {v[0], v[1], v[2], v[3]};
}

void Material::SetTexture(std::string_view property, const Ref<Texture2D>& texture) {
    // An empty Ref is stored too, so HasProperty is then true although GetTexture gives nothing.
    textures_.insert_or_assign(std::string(property), texture);
}

Ref<Texture2D> Material::GetTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? Ref<Texture2D>() : it->second;
}

std::string Material::GetTextureName(std::string_view property) const {
    // A live texture set at run time wins. If it is empty or destroyed, the name from the JSON
    // document is used.
    if (auto texture = GetTexture(property)) return texture->name();
    auto it = properties_.find(property);
    if (it == properties_.end()) return {};
    const auto* name = std::get_if<std::string>(&it->second);
    return name ? *name : std::string();
}

std::shared_ptr<Material> Material::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so fails the first check.
    const auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // Always throws, so the code after a failed check does not run. It refers to name, which is
    // why name is copied, not moved, into the material below.
    const auto fail = [&name](const std::string& what) { throw std::runtime_error(name + ": " + what); };
    if (!document.is_object()) fail("a material must be a JSON object");
    const auto shader = document.find("shader");
    if (shader == document.end() || !shader->is_string()) fail("\"shader\" must be a string");
    auto material = std::make_shared<Material>(name);
    material->shader_ = shader->get<std::string>();
    if (const auto queue = document.find("renderQueue"); queue != document.end()) {
        // 3000 passes, but 3000.0 is a floating-point number in JSON terms and is refused.
        if (!queue->is_number_integer()) fail("\"renderQueue\" must be an integer");
        material->renderQueue_ = queue->get<int>();
    }
    if (const auto keywords = document.find("keywords"); keywords != document.end()) {
        if (!keywords->is_array()) fail("\"keywords\" must be an array");
        for (const auto& keyword : *keywords) {
            if (!keyword.is_string()) fail("keywords must be strings");
            material->keywords_.push_back(keyword.get<std::string>());
        }
    }
    if (const auto properties = document.find("properties"); properties != document.end()) {
        if (!properties->is_object()) fail("\"properties\" must be an object");
        for (const auto& [key, value] : properties->items()) {
            // Integers are accepted and stored as float. Booleans, null, objects and arrays
            // without exactly four numbers end in the failure branch.
            if (value.is_number()) {
                material->properties_.emplace(key, value.get<float>());
            } else if (value.is_string()) {
                // Only the name is kept; GetTexture stays empty for this property until SetTexture
                // is called.
                material->properties_.emplace(key, value.get<std::string>());
            } else if (value.is_array() && value.size() == 4 &&
                       std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_number(); })) {
                material->properties_.emplace(
                    key, std::array<float, 4>{value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
                                              value[3].get<float>()});
            } else {
                fail("property " + key + " must be a number, a 4-vector or a texture name");
            }
        }
    }
    return material;
}

// An offset alone does not make HasProperty true, since that looks only at values and textures.
void Material::SetTextureOffset(std::string_view property, Vector2 offset) {
    offsets_.insert_or_assign(std::string(property), offset);
}

Vector2 Material::GetTextureOffset(std::string_view property) const {
    const auto found = offsets_.find(property);
    return found == offsets_.end() ? Vector2{} : found->second;
}

}  // namespace engine
