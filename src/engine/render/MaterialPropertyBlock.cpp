/*
 * Looks up shader property values in four separate maps, one per kind. The same name can therefore
 * hold a float and a colour at once, and a getter sees its own kind alone.
 */
#include "engine/render/MaterialPropertyBlock.h"

namespace engine {
namespace {

// The maps compare with std::less<>, so the string_view is searched for directly without building
// a std::string. The type of otherwise sets the type returned.
template <class Map, class V>
V Find(const Map& values, std::string_view property, V otherwise) {
    auto found = values.find(property);
    return found == values.end() ? otherwise : found->second;
}

}  // namespace

float MaterialPropertyBlock::GetFloat(std::string_view property) const { return Find(floats_, property, 0.0f); }
Color MaterialPropertyBlock::GetColor(std::string_view property) const { return Find(colors_, property, Color::clear()); }
Vector4 MaterialPropertyBlock::GetVector(std::string_view property) const {
    return Find(vectors_, property, Vector4{});
}
Ref<Texture2D> MaterialPropertyBlock::GetTexture(std::string_view property) const {
    return Find(textures_, property, Ref<Texture2D>());
}

bool MaterialPropertyBlock::HasProperty(std::string_view property) const {
    return floats_.contains(property) || colors_.contains(property) || vectors_.contains(property) ||
           textures_.contains(property);
}

void MaterialPropertyBlock::Clear() {
    floats_.clear();
    colors_.clear();
    vectors_.clear();
    textures_.clear();
}

}  // namespace engine
