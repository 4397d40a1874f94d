/*
 * Helpers for ResourceManager's loads: they shorten type names and paths to their last part and
 * read audio bytes.
 */
#include "assets/ResourceManager.h"

namespace tideshell {

std::string ResourceManager::ShortTypeName(const std::string& fullName) {
    const auto colon = fullName.rfind("::");
    return colon == std::string::npos ? fullName : fullName.substr(colon + 2);
}

std::string ResourceManager::NameOf(const std::string& path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // "ui/icon.png" gives "icon"; a leading dot is no extension.
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::optional<std::vector<std::uint8_t>> ResourceManager::LoadAudioBytes(const std::string& path) {
    for (const char* extension : {"", ".wav", ".ogg", ".mp3"}) {
        if (auto bytes = engine::Resources::LoadBytes(path + extension)) return bytes;
    }
    return std::nullopt;
}

}  // namespace tideshell
