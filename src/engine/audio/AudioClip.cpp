#include "engine/audio/AudioClip.h"

#include <filesystem>

#include "engine/Resources.h"

namespace engine {
namespace {

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return b[at] == tag[0] && b[at + 1] == tag[1] && b[at + 2] == tag[2] && b[at + 3] == tag[3];
}

}  // namespace

std::optional<float> AudioClip::WavLength(std::span<const std::uint8_t> b) {
    if (b.size() < 12 || !Tag(b, 0, "RIFF") || !Tag(b, 8, "WAVE")) return std::nullopt;
    std::uint32_t byteRate = 0;
    bool haveFormat = false;
    std::size_t at = 12;
    // Chunks: 4-byte tag, 4-byte size, data padded to even length. Sizes are
    // checked against what is left so a lying header cannot run past the end.
    while (b.size() - at >= 8) {
        std::uint32_t size = Le32(b, at + 4);
        std::size_t body = at + 8;
        if (Tag(b, at, "fmt ")) {
            if (size < 16 || b.size() - body < 16) return std::nullopt;
            byteRate = Le32(b, body + 8);
            haveFormat = true;
        } else if (Tag(b, at, "data")) {
            if (!haveFormat || byteRate == 0) return std::nullopt;
            // A streamed file may claim more data than it holds: count what is there.
            std::size_t available = b.size() - body;
            std::size_t bytes = size < available ? size : available;
            return static_cast<float>(static_cast<double>(bytes) / byteRate);
        }
        std::size_t advance = static_cast<std::size_t>(size) + (size & 1u);
        if (advance > b.size() - body) return std::nullopt;
        at = body + advance;
    }
    return std::nullopt;
}

AudioClipPtr AudioClip::LoadResource(std::string_view path) {
    if (!Resources::IsValidPath(path)) return nullptr;
    for (const char* ext : {"", ".wav", ".ogg", ".mp3"}) {
        std::string candidate = std::string(path) + ext;
        if (!Resources::Exists(candidate)) continue;
        if (std::filesystem::is_directory(Resources::FullPath(candidate))) continue;
        std::filesystem::path file(candidate);
        std::string name = file.stem().string();
        float length = 0;
        if (file.extension() == ".wav")
            if (auto bytes = Resources::LoadBytes(candidate))
                length = WavLength(*bytes).value_or(0.0f);
        return std::make_shared<AudioClip>(name, length);
    }
    return nullptr;
}

}  // namespace engine
