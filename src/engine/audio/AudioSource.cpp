/*
 * Models playback as a clock. Play resets the time and logs the clip, Update moves the time on,
 * and reaching the clip's length either wraps the time or stops the source. The play log and the
 * listener's volume and pause are process-wide, so they outlast any single source.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/Time.h"

namespace engine {
namespace {

std::vector<AudioSource::PlayRecord>& PlayLogStore() {
    static std::vector<AudioSource::PlayRecord> log;
    return log;
}

float& ListenerVolume() {
    static float volume = 1;
    return volume;
}

bool& ListenerPause() {
    static bool paused = false;
    return paused;
}

}  // namespace

void AudioSource::DescribeType(ComponentTypeBuilder<AudioSource>& type) {
    type.Field("loop", &AudioSource::loop_)
        .Field("volume", &AudioSource::volume_)
        .Field("mute", &AudioSource::mute_)
        .Field("pitch", &AudioSource::pitch_)
        .Field("playOnAwake", &AudioSource::playOnAwake_)
        .Field("spatialBlend", &AudioSource::spatialBlend_)
        .Field("priority", &AudioSource::priority_);
}

void AudioSource::Awake() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::Play() {
    if (!clip_) return;
    playing_ = true;
    paused_ = false;
    time_ = 0;
    // Name, volume and loop are copied, so later changes to the source leave the record as it was.
    PlayLogStore().push_back({clip_->name(), volume_, loop_});
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void AudioSource::Pause() {
    // Only a playing source can be paused, so a stopped one never reports itself as paused.
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    // Touches the log alone; the source's own clip, time and playing state stay as they are.
    if (clip) PlayLogStore().push_back({clip->name(), volume_ * volumeScale, false});
}

void AudioSource::Update() {
    if (!playing_ || paused_ || ListenerPause() || !clip_) return;
    // A negative pitch counts as 0, so the time stands still and never runs backwards.
    time_ += Time::unscaledDeltaTime() * std::max(0.0f, pitch_);
    if (time_ < clip_->length()) return;
    // Subtracting keeps the overshoot: at length 2 a time of 5 becomes 1. Length 0 is kept out
    // because the subtraction would never end.
    if (loop_ && clip_->length() > 0) {
        while (time_ >= clip_->length()) time_ -= clip_->length();
        return;
    }
    // A looping clip of length 0 gets here too and simply goes on playing.
    if (!loop_) Stop();
}

const std::vector<AudioSource::PlayRecord>& AudioSource::PlayLog() { return PlayLogStore(); }
void AudioSource::ClearPlayLog() { PlayLogStore().clear(); }

float AudioListener::volume() { return ListenerVolume(); }
void AudioListener::SetVolume(float volume) { ListenerVolume() = std::clamp(volume, 0.0f, 1.0f); }
bool AudioListener::pause() { return ListenerPause(); }
void AudioListener::SetPause(bool pause) { ListenerPause() = pause; }

}  // namespace engine
