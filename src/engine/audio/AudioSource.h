#pragma once
// AudioSource: plays one clip at a time (a model: it only keeps state).
// Play starts the clip from the beginning; a non-looping clip stops being
// played once its length of unscaled time has passed while not paused
// (checked in Update). Every Play is written to the process-wide play log
// so that tests see which sounds played. Main thread only.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"

namespace engine {

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

class AudioSource : public Behaviour {
    ENGINE_COMPONENT(AudioSource, Behaviour)
public:
    // Mixer routing and 3D settings: kept for designers and copies only.
    struct Routing {
        std::string outputAudioMixerGroup;
        bool bypassEffects = false;
        bool bypassListenerEffects = false;
        bool bypassReverbZones = false;
        float panStereo = 0;
        float reverbZoneMix = 1;
        float dopplerLevel = 1;
        float spread = 0;
        AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
        float minDistance = 1;
        float maxDistance = 500;
        bool operator==(const Routing&) const = default;
    };

    AudioSource() = default;

    const AudioClipPtr& clip() const { return clip_; }
    void SetClip(AudioClipPtr clip) { clip_ = std::move(clip); }
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    float volume() const { return volume_; }
    void SetVolume(float volume) { volume_ = volume < 0 ? 0 : (volume > 1 ? 1 : volume); }
    bool mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }
    float pitch() const { return pitch_; }
    void SetPitch(float pitch) { pitch_ = pitch; }
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool value) { playOnAwake_ = value; }
    float spatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float value) { spatialBlend_ = value; }
    int priority() const { return priority_; }
    void SetPriority(int value) { priority_ = value; }
    const Routing& routing() const { return routing_; }
    void SetRouting(Routing routing) { routing_ = std::move(routing); }

    // Nothing without a clip.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Playing (paused counts as not playing).
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    // Seconds into the clip.
    float time() const { return time_; }
    // Plays clip once at volume (scaled), alongside whatever this source plays.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);

    struct PlayRecord {
        std::string clip;
        float volume = 0;
        bool loop = false;
    };
    static const std::vector<PlayRecord>& PlayLog();
    static void ClearPlayLog();

    static void DescribeType(ComponentTypeBuilder<AudioSource>& type);

protected:
    void Awake() override;
    void Update() override;

private:
    AudioClipPtr clip_;
    bool loop_ = false;
    float volume_ = 1;
    bool mute_ = false;
    float pitch_ = 1;
    bool playOnAwake_ = true;
    float spatialBlend_ = 0;
    int priority_ = 128;
    Routing routing_;
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
};

// AudioListener: the ear of the scene; its volume scales all sources.
class AudioListener : public Behaviour {
    ENGINE_COMPONENT(AudioListener, Behaviour)
public:
    AudioListener() = default;
    static float volume();
    static void SetVolume(float volume);
    static bool pause();
    static void SetPause(bool pause);
};

}  // namespace engine
