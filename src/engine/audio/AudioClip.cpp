/*
 * Finds a sound by trying the bare path and then each extension in turn, and makes a clip from the
 * first file that exists.
 */
#include "engine/audio/AudioClip.h"

#include <filesystem>
#include <stdexcept>

#include "engine/Resources.h"
#include "engine/audio/AudioHeader.h"

namespace engine {
AudioClipPtr AudioClip::LoadResource(std::string_view path) {
    if (!Resources::IsValidPath(path)) return nullptr;
    for (const char* ext : {"", ".wav", ".ogg", ".mp3"}) {
        std::string candidate = std::string(path) + ext;
        if (!Resources::Exists(candidate)) continue;
        // A folder may share the sound's bare name; skipping it lets the search go on to the
        // extensions.
        if (std::filesystem::is_directory(Resources::FullPath(candidate))) continue;
        std::filesystem::path file(candidate);
        // Only the last extension goes, so "a.b.wav" is named "a.b".
        std::string name = file.stem().string();
        float length = 0;
        if (auto bytes = Resources::LoadBytes(candidate)) {
            try {
                length = ReadAudioInfo(*bytes).length;
            } catch (const std::runtime_error&) {
                // Not a sound file we can read: a clip of no length.
            }
        }
        return std::make_shared<AudioClip>(name, length);
    }
    return nullptr;
}

}  // namespace engine
