#pragma once
// Pictures in bundles: PNG files ("sprite" or "texture" assets) decoded with
// libpng far enough to know their size; pixels are not kept (the headless
// engine draws nothing). Either kind loads as a Texture2D or a SpriteAsset.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// An 8-bit-per-channel colour.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
};

// A picture. Loaded from a bundle it knows only its size; made from pixels
// (CreateFromPixels) it keeps them, row by row from the top, and can be
// written out as PNG.
class Texture2D final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "sprite" || type == "texture"; }
    static std::shared_ptr<Texture2D> FromBytes(std::string name, std::span<const std::uint8_t> bytes);
    // width x height transparent pixels; throws std::invalid_argument for a
    // size below 1 or above 8192.
    static std::shared_ptr<Texture2D> CreateFromPixels(std::string name, int width, int height);
    // The engine's 4 x 4 opaque white texture, drawn by graphics that have
    // no texture of their own; owned by the engine for the whole run.
    static Ref<Texture2D> whiteTexture();

    Texture2D(std::string name, ImageSize size) : Asset(std::move(name)), size_(size) {}
    int width() const { return size_.width; }
    int height() const { return size_.height; }

    // Empty for a texture loaded from a bundle.
    const std::vector<Color32>& GetPixels32() const { return pixels_; }
    // Replaces every pixel; throws std::invalid_argument unless pixels holds
    // exactly width x height of them.
    void SetPixels32(std::span<const Color32> pixels);
    // The pixels as an 8-bit RGBA PNG file; throws std::logic_error for a
    // texture without pixels.
    std::vector<std::uint8_t> EncodeToPNG() const;

private:
    ImageSize size_;
    std::vector<Color32> pixels_;
};

// The asset form of a Sprite: what images and renderers show.
class SpriteAsset final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "sprite" || type == "texture"; }
    static std::shared_ptr<SpriteAsset> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    // The sprite covers a texture of the same name and size.
    SpriteAsset(std::string name, ImageSize size)
        : Asset(name),
          sprite_(std::make_shared<Sprite>(name, float(size.width), float(size.height),
                                           std::make_shared<Texture2D>(name, size))) {}
    const SpritePtr& sprite() const { return sprite_; }

private:
    SpritePtr sprite_;
};

}  // namespace engine
