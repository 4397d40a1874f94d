#pragma once
// Image: the UI image control showing a sprite. Main thread only.
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

class Image : public Graphic {
    ENGINE_COMPONENT(Image, Graphic)
public:
    Image() = default;

    const SpritePtr& sprite() const { return sprite_; }
    void SetSprite(SpritePtr sprite) { sprite_ = std::move(sprite); }
    // Resizes the object's rectangle to the sprite's size in pixels
    // (anchors collapsed to one point first, so the size is exact). Nothing
    // without a sprite or without a rectangle transform.
    void SetNativeSize();

private:
    SpritePtr sprite_;
};

}  // namespace engine
