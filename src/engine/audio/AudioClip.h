#pragma once
// AudioClip: a sound's name and length. Audio output is a model: sources
// play a clip for its length of time and nothing is heard. Clips load from
// the built-in resources; a WAV file gives its length from its header,
// other formats are known by name with length 0 (they end the frame after
// they start). Immutable; shared between sources; any thread once built.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
public:
    AudioClip(std::string name, float length) : name_(std::move(name)), length_(length < 0 ? 0 : length) {}

    const std::string& name() const { return name_; }
    // Seconds.
    float length() const { return length_; }

    // The clip at a resource path ("Audios/Wnd_Open"), tried as given and
    // with ".wav", ".ogg" and ".mp3"; its name is the file's stem and its
    // length comes from the file's header (0 when it has none we can read). Nothing
    // when no file is there or the path is unsafe.
    static AudioClipPtr LoadResource(std::string_view path);

private:
    std::string name_;
    float length_;
};

}  // namespace engine
