#pragma once
// Assets loaded out of asset bundles. Each asset class names the container
// type names it can be made from (Accepts) and builds itself from the
// asset's bytes (FromBytes, which throws std::runtime_error for bytes that
// are not of its kind). The bundle that loaded an asset owns it; unloading
// the bundle with its objects tears the asset down, and every Ref handed out
// then tests as destroyed. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Template;

class Asset : public Object {
public:
    // The asset's file name without folders and extension.
    const std::string& name() const { return name_; }

protected:
    explicit Asset(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

// Text and raw bytes ("text" and "bytes" assets).
class TextAsset final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "text" || type == "bytes"; }
    static std::shared_ptr<TextAsset> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    TextAsset(std::string name, std::vector<std::uint8_t> bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// A scene-object template ("template": the JSON hierarchy of Template.h).
class PrefabAsset final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "template"; }
    static std::shared_ptr<PrefabAsset> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    PrefabAsset(std::string name, std::shared_ptr<const Template> original)
        : Asset(std::move(name)), template_(std::move(original)) {}
    const Template& original() const { return *template_; }
    const std::shared_ptr<const Template>& shared() const { return template_; }

private:
    std::shared_ptr<const Template> template_;
};

// A TrueType/OpenType font file or collection ("font"); the bytes are kept
// for text layout.
class Font final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "font"; }
    static std::shared_ptr<Font> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    Font(std::string name, std::vector<std::uint8_t> bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
    std::size_t byteSize() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Skeletal-animation stand-in: skeleton data ("skeleton", JSON) and its
// texture atlas ("atlas", text). Both keep their text for the runtime.
class SkeletonDataAsset final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "skeleton"; }
    // Checks that the bytes are a JSON object.
    static std::shared_ptr<SkeletonDataAsset> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    SkeletonDataAsset(std::string name, std::string json) : Asset(std::move(name)), json_(std::move(json)) {}
    const std::string& json() const { return json_; }

private:
    std::string json_;
};

class AtlasAsset final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "atlas"; }
    static std::shared_ptr<AtlasAsset> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    AtlasAsset(std::string name, std::string text) : Asset(std::move(name)), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace engine
