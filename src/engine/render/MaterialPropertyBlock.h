#pragma once
// MaterialPropertyBlock: per-renderer values of shader properties that go
// over the renderer's materials without copying them. A renderer keeps its
// own copy of the block it was given (SetPropertyBlock) and copies it into
// the caller's block on GetPropertyBlock. A property never set reads 0, a
// clear colour, a zero vector or no texture. Main thread only.
#include <map>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/bundle/ImageAssets.h"

namespace engine {

class MaterialPropertyBlock {
public:
    void SetFloat(std::string_view property, float value) { floats_[std::string(property)] = value; }
    float GetFloat(std::string_view property) const;
    void SetColor(std::string_view property, Color value) { colors_[std::string(property)] = value; }
    Color GetColor(std::string_view property) const;
    void SetVector(std::string_view property, Vector4 value) { vectors_[std::string(property)] = value; }
    Vector4 GetVector(std::string_view property) const;
    void SetTexture(std::string_view property, const Ref<Texture2D>& texture) {
        textures_[std::string(property)] = texture;
    }
    Ref<Texture2D> GetTexture(std::string_view property) const;
    // Whether the property was set under any kind.
    bool HasProperty(std::string_view property) const;
    bool isEmpty() const { return floats_.empty() && colors_.empty() && vectors_.empty() && textures_.empty(); }
    void Clear();

private:
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, Ref<Texture2D>, std::less<>> textures_;
};

}  // namespace engine
