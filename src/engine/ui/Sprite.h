#pragma once
// A sprite: a named picture with its native size in pixels and the texture
// it is cut from (none for a sprite made without one). Loaded assets are
// shared: images and renderers that show a sprite keep it alive, and the
// sprite keeps its texture alive.
#include <memory>
#include <string>

#include "engine/Math.h"

namespace engine {

class Texture2D;

class Sprite {
public:
    Sprite(std::string name, float width, float height, std::shared_ptr<Texture2D> texture = nullptr)
        : name_(std::move(name)), size_(width, height), texture_(std::move(texture)) {}

    const std::string& name() const { return name_; }
    // The picture's size in pixels, which "native size" gives an image.
    Vector2 size() const { return size_; }
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

private:
    std::string name_;
    Vector2 size_;
    std::shared_ptr<Texture2D> texture_;
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace engine
