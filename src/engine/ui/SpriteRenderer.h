#pragma once
// SpriteRenderer: draws a sprite in the 2D world (outside the UI canvas).
// Main thread only.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/Sprite.h"

namespace engine {

class SpriteRenderer : public Behaviour {
    ENGINE_COMPONENT(SpriteRenderer, Behaviour)
public:
    SpriteRenderer() = default;

    const SpritePtr& sprite() const { return sprite_; }
    void SetSprite(SpritePtr sprite) { sprite_ = std::move(sprite); }
    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    // Draw order within its sorting layer (higher draws on top).
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    static void DescribeType(ComponentTypeBuilder<SpriteRenderer>& type);

private:
    SpritePtr sprite_;
    Color color_ = Color::white();
    int sortingOrder_ = 0;
};

}  // namespace engine
