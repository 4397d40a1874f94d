/*
 * Carries one set of audio settings between a live audio source and the data asset, in either
 * direction, doing nothing unless there is both a source and a clip.
 */
#include "audio/SoundClip.h"

namespace tideshell {

void SoundClip::CopyFrom(const engine::Ref<engine::AudioSource>& audioSource) {
    if (!audioSource || !audioSource->clip()) return;
    // The source keeps part of its settings behind accessors of their own and the rest in one
    // routing value, read once here.
    const auto& r = audioSource->routing();
    audioClip = audioSource->clip();
    Output = r.outputAudioMixerGroup;
    mute = audioSource->mute();
    bypassEffects = r.bypassEffects;
    bypassListenerEffects = r.bypassListenerEffects;
    bypassReverbZones = r.bypassReverbZones;
    playOnAwake = audioSource->playOnAwake();
    loop = audioSource->loop();
    priority = audioSource->priority();
    volume = audioSource->volume();
    pitch = audioSource->pitch();
    StereoPan = r.panStereo;
    spatialBlend = audioSource->spatialBlend();
    reverbZoneMix = r.reverbZoneMix;
    dopplerLevel = r.dopplerLevel;
    spread = r.spread;
    VolumeRolloff = r.rolloffMode;
    minDistance = r.minDistance;
    maxDistance = r.maxDistance;
}

void SoundClip::CopyTo(const engine::Ref<engine::AudioSource>& audioSource) const {
    // Without the clip test, an asset with no clip would replace the source's clip with an empty
    // one.
    if (!audioSource || !audioClip) return;
    audioSource->SetClip(audioClip);
    audioSource->SetMute(mute);
    audioSource->SetPlayOnAwake(playOnAwake);
    audioSource->SetLoop(loop);
    audioSource->SetPriority(priority);
    audioSource->SetVolume(volume);
    audioSource->SetPitch(pitch);
    audioSource->SetSpatialBlend(spatialBlend);
    // The list is positional and must follow the routing type's field order; swapping two
    // neighbouring bools or floats would still compile.
    audioSource->SetRouting({Output, bypassEffects, bypassListenerEffects, bypassReverbZones, StereoPan, reverbZoneMix,
                             dopplerLevel, spread, VolumeRolloff, minDistance, maxDistance});
}

}  // namespace tideshell
