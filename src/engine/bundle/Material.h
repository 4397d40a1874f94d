#pragma once
// Materials: a shader by name with keywords and property values.
//
// Ownership: whoever makes a material owns it. A bundle's materials
// ("material" assets) stay the bundle's and go when it is unloaded; one made
// at run time (Create, Copy) is owned by the shared_ptr its maker keeps.
// Everything else (graphics among them) holds a Ref, which tests as
// destroyed once the owner let go, never a dangling pointer.
//
// The bundle form is a JSON object:
//   {"shader": "UI/Default", "renderQueue": 3000,
//    "keywords": ["GRAY_ON"], "properties": {"_Color": [1, 1, 1, 1], "_Speed": 2, "_MainTex": "Icons/a.png"}}
// Only "shader" is required; numbers, 4-vectors and texture names are kept
// per property. Main thread only.
#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/Math.h"
#include "engine/Shader.h"
#include "engine/bundle/Asset.h"
#include "engine/bundle/ImageAssets.h"

namespace engine {

class Material final : public Asset {
public:
    using Property = std::variant<float, std::array<float, 4>, std::string>;
    // The engine's default queue for opaque geometry.
    static constexpr int kDefaultRenderQueue = 2000;

    static bool Accepts(std::string_view type) { return type == "material"; }
    // Throws std::runtime_error for a malformed document.
    static std::shared_ptr<Material> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    // A new material using shader, named after it, owned by the caller.
    // Throws std::invalid_argument for an empty or destroyed shader.
    static std::shared_ptr<Material> Create(const Ref<Shader>& shader);
    // A copy of source (shader, queue, keywords, values), owned by the caller.
    static std::shared_ptr<Material> Copy(const Material& source);

    explicit Material(std::string name) : Asset(std::move(name)) {}
    const std::string& shaderName() const { return shader_; }
    // The registered shader of that name, or empty.
    Ref<Shader> shader() const { return Shader::Find(shader_); }
    void SetShader(const Ref<Shader>& shader);
    int renderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    const std::vector<std::string>& shaderKeywords() const { return keywords_; }
    bool IsKeywordEnabled(std::string_view keyword) const;
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);

    const std::map<std::string, Property, std::less<>>& properties() const { return properties_; }
    bool HasProperty(std::string_view property) const {
        return properties_.contains(property) || textures_.contains(property);
    }
    // Values by property name; a missing one (or one of another kind) reads
    // as zero, and a missing texture as empty.
    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property) const;
    void SetColor(std::string_view property, Color value);
    Color GetColor(std::string_view property) const;
    void SetVector(std::string_view property, Vector4 value);
    Vector4 GetVector(std::string_view property) const;
    void SetTexture(std::string_view property, const Ref<Texture2D>& texture);
    Ref<Texture2D> GetTexture(std::string_view property) const;
    // The texture's name: a set texture's own, or a bundle material's
    // texture name; empty when neither.
    std::string GetTextureName(std::string_view property) const;
    // Where sampling of a texture property starts (zero until set); kept
    // apart from the texture so that changing one leaves the other.
    void SetTextureOffset(std::string_view property, Vector2 offset);
    Vector2 GetTextureOffset(std::string_view property) const;
    // The offset of "_MainTex".
    Vector2 mainTextureOffset() const { return GetTextureOffset(kMainTexture); }
    void SetMainTextureOffset(Vector2 offset) { SetTextureOffset(kMainTexture, offset); }
    static constexpr std::string_view kMainTexture = "_MainTex";

private:
    std::array<float, 4> GetArray(std::string_view property) const;

    std::string shader_;
    int renderQueue_ = kDefaultRenderQueue;
    std::vector<std::string> keywords_;
    std::map<std::string, Property, std::less<>> properties_;
    std::map<std::string, Ref<Texture2D>, std::less<>> textures_;
    std::map<std::string, Vector2, std::less<>> offsets_;
};

}  // namespace engine
