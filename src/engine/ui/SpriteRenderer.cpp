/*
 * Registers the colour and sorting order fields, but not the sprite.
 */
#include "engine/ui/SpriteRenderer.h"

namespace engine {

void SpriteRenderer::DescribeType(ComponentTypeBuilder<SpriteRenderer>& type) {
    type.Field("color", &SpriteRenderer::color_).Field("sortingOrder", &SpriteRenderer::sortingOrder_);
}

}  // namespace engine
