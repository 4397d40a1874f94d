#pragma once
// Audio clips in bundles ("audio" assets): WAV, Ogg Vorbis or MP3 files
// whose headers are read for length, channels and sample rate; samples are
// not decoded (the headless engine plays nothing). The asset wraps the
// AudioClip that audio sources play.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioHeader.h"
#include "engine/bundle/Asset.h"

namespace engine {

class AudioClipAsset final : public Asset {
public:
    static bool Accepts(std::string_view type) { return type == "audio"; }
    static std::shared_ptr<AudioClipAsset> FromBytes(std::string name, std::span<const std::uint8_t> bytes);

    AudioClipAsset(std::string name, AudioInfo info)
        : Asset(name), info_(info), clip_(std::make_shared<const AudioClip>(std::move(name), info.length)) {}
    float length() const { return info_.length; }
    int channels() const { return info_.channels; }
    int frequency() const { return info_.frequency; }
    // What an AudioSource plays; shared by every user of this asset.
    const AudioClipPtr& clip() const { return clip_; }

private:
    AudioInfo info_;
    AudioClipPtr clip_;
};

}  // namespace engine
