#pragma once
// Pictures in bundles: PNG files ("sprite" or "texture" assets) decoded with
// libpng far enough to know their size; pixels are not kept (the headless
// engine draws nothing). Either kind loads as a Texture2D or a SpriteAsset.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/bundle/Asset.h"
#include "engine/ui/Sprite.h"

namespace engine {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// Width and height of a PNG image; throws std::runtime_error for bytes that
// libpng refuses.
ImageSize ReadPngSize(std::span<const std::uint8_t> bytes);

class Texture2D final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "sprite" || type == "texture"; }
    static std::shared_ptr<Texture2D> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    Texture2D(std::string name, ImageSize size) : Asset(std::move(name)), size_(size) {}
    int width() const { return size_.width; }
    int height() const { return size_.height; }

private:
    ImageSize size_;
};

// The asset form of a Sprite: what images and renderers show.
class SpriteAsset final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "sprite" || type == "texture"; }
    static std::shared_ptr<SpriteAsset> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    SpriteAsset(std::string name, ImageSize size)
        : Asset(name), sprite_(std::make_shared<Sprite>(std::move(name), float(size.width), float(size.height))) {}
    const SpritePtr& sprite() const { return sprite_; }

private:
    SpritePtr sprite_;
};

}  // namespace engine
