#pragma once
// Materials in bundles ("material" assets), a JSON object:
//   {"shader": "UI/Default", "renderQueue": 3000,
//    "keywords": ["GRAY_ON"], "properties": {"_Color": [1, 1, 1, 1], "_Speed": 2, "_MainTex": "Icons/a.png"}}
// Only "shader" is required; numbers, 4-vectors and texture names are kept
// per property.
#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/bundle/Asset.h"

namespace engine {

class Material final : public Asset {
public:
    using Property = std::variant<float, std::array<float, 4>, std::string>;
    // The engine's default queue for opaque geometry.
    static constexpr int kDefaultRenderQueue = 2000;

    static bool Accepts(std::string_view type) { return type == "material"; }
    // Throws std::runtime_error for a malformed document.
    static std::shared_ptr<Material> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    explicit Material(std::string name) : Asset(std::move(name)) {}
    const std::string& shaderName() const { return shader_; }
    int renderQueue() const { return renderQueue_; }
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::map<std::string, Property, std::less<>>& properties() const { return properties_; }
    bool HasProperty(std::string_view property) const { return properties_.contains(property); }

private:
    std::string shader_;
    int renderQueue_ = kDefaultRenderQueue;
    std::vector<std::string> keywords_;
    std::map<std::string, Property, std::less<>> properties_;
};

}  // namespace engine
