#pragma once
// A sprite: a named picture with its native size in pixels. Loaded assets
// are shared: images and renderers that show a sprite keep it alive.
#include <memory>
#include <string>

#include "engine/Math.h"

namespace engine {

class Sprite {
public:
    Sprite(std::string name, float width, float height) : name_(std::move(name)), size_(width, height) {}

    const std::string& name() const { return name_; }
    // The picture's size in pixels, which "native size" gives an image.
    Vector2 size() const { return size_; }

private:
    std::string name_;
    Vector2 size_;
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace engine
