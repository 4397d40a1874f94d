#pragma once
// Audio clips in bundles ("audio" assets): WAV, Ogg Vorbis or MP3 files
// whose headers are read for length, channels and sample rate; samples are
// not decoded (the headless engine plays nothing).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/bundle/Asset.h"

namespace engine {

struct AudioInfo {
    float length = 0;  // seconds
    int channels = 0;
    int frequency = 0;  // samples per second
};

// Reads the header of a WAV, Ogg Vorbis or MP3 file; throws
// std::runtime_error for anything else or a damaged header.
AudioInfo ReadAudioInfo(std::span<const std::uint8_t> bytes);

class AudioClip final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "audio"; }
    static std::shared_ptr<AudioClip> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    AudioClip(std::string name, AudioInfo info) : Asset(std::move(name)), info_(info) {}
    float length() const { return info_.length; }
    int channels() const { return info_.channels; }
    int frequency() const { return info_.frequency; }

private:
    AudioInfo info_;
};

}  // namespace engine
