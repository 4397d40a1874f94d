/*
 * Turns raw bytes into assets, each factory checking as much as its class needs: templates are
 * parsed, skeleton data must be a JSON object, fonts need a known leading tag, and text and
 * atlases are taken as they come. The checks made here throw std::runtime_error with the asset's
 * name in front.
 */
#include "engine/bundle/Asset.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/Template.h"

namespace engine {

namespace {

std::string AsText(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::shared_ptr<TextAsset> TextAsset::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    return std::make_shared<TextAsset>(std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::shared_ptr<PrefabAsset> PrefabAsset::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    auto parsed = Template::Parse(AsText(bytes), name);
    if (parsed->isScene()) throw std::runtime_error(name + ": a scene document is no template");
    // The name is moved only here, since the parse and the error message above still need it.
    return std::make_shared<PrefabAsset>(std::move(name), std::move(parsed));
}

std::shared_ptr<Font> Font::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    // TrueType (0x00010000, "true"), OpenType ("OTTO") and collections ("ttcf").
    if (bytes.size() < 12) throw std::runtime_error(name + ": too short for a font");
    const std::string tag = AsText(bytes.first(4));
    // The explicit length 4 is needed: the tag begins with a zero byte, so a plain C string would
    // come out empty.
    if (tag != std::string("\0\1\0\0", 4) && tag != "true" && tag != "OTTO" && tag != "ttcf") {
        throw std::runtime_error(name + ": not a TrueType or OpenType font");
    }
    return std::make_shared<Font>(std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::shared_ptr<SkeletonDataAsset> SkeletonDataAsset::FromBytes(std::string name,
                                                                std::span<const std::uint8_t> bytes) {
    std::string text = AsText(bytes);
    // With exceptions switched off, broken JSON yields a discarded value. That is no object
    // either, so the next check refuses it together with arrays and plain numbers.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) throw std::runtime_error(name + ": skeleton data must be a JSON object");
    return std::make_shared<SkeletonDataAsset>(std::move(name), std::move(text));
}

std::shared_ptr<AtlasAsset> AtlasAsset::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    return std::make_shared<AtlasAsset>(std::move(name), AsText(bytes));
}

}  // namespace engine
