#pragma once
// SoundClip: a designer data asset holding an audio source's clip and
// settings, copied from and onto sources. Main thread only.
#include "engine/audio/AudioSource.h"

namespace tideshell {

class SoundClip {
public:
    engine::AudioClipPtr audioClip;
    std::string Output;  // mixer group
    bool mute = false;
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    bool playOnAwake = true;
    bool loop = false;
    int priority = 128;
    float volume = 1;
    float pitch = 1;
    float StereoPan = 0;
    float spatialBlend = 0;
    float reverbZoneMix = 1;
    float dopplerLevel = 1;
    float spread = 0;
    engine::AudioRolloffMode VolumeRolloff = engine::AudioRolloffMode::Logarithmic;
    float minDistance = 1;
    float maxDistance = 500;

    // Nothing unless audioSource exists and has a clip.
    void CopyFrom(const engine::Ref<engine::AudioSource>& audioSource);
    // Nothing unless audioSource exists and this asset holds a clip.
    void CopyTo(const engine::Ref<engine::AudioSource>& audioSource) const;
};

}  // namespace tideshell
