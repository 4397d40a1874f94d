#pragma once
// AudioManager: background music on one looping source and sound effects on
// a fixed pool of 20 sources, with the music and effect switches and volume
// scales kept in the preferences store ("bgmVolumScale", "effVolumScale",
// "bgmVolumOn", "effVolumOn"; the two switches hold 0 for on, 1 for off).
// Every write is saved at once.
//
// A persistent component singleton on "DDOLGameObject"; the sources are made
// when it is created and none after. Clips come from the clip loaders: by
// name (resource path) and by asset name; both default to the built-in
// resources until the asset layer installs its own. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "core/DDOLSingleton.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace tideshell {

class AudioManager final : public DDOLSingleton<AudioManager> {
    ENGINE_COMPONENT(AudioManager, DDOLSingleton<AudioManager>)
public:
    static constexpr int kPoolSize = 20;
    using ClipLoader = std::function<engine::AudioClipPtr(const std::string&)>;

    AudioManager() = default;

    // Replaces the loaders (empty: the built-in resources).
    static void SetClipLoaders(ClipLoader byName, ClipLoader byAsset);

    float fadeDistance = 20.0f;
    float fadeVolume = 0.5f;
    float fadeVolumeScale = 0.5f;
    float bgmVolumScale = 1.0f;
    float effectVolumScale = 0.5f;
    bool musicOn = true;
    bool soundOn = true;
    engine::Ref<engine::AudioSource> musicAudio;
    std::vector<engine::Ref<engine::AudioSource>> audioSourceList;

    // The cache argument is not used (the resource layer caches).
    engine::AudioClipPtr GetClipByName(const std::string& path, bool cache = true);
    engine::AudioClipPtr GetClipByAsset(const std::string& asset);

    void PlayMusic(const std::string& music);
    void PlayMusic(const engine::AudioClipPtr& clip, float volum);
    void PlayMusicEx(const std::string& asset, float volum);
    bool IsPlayingMusic(const std::string& music) const;
    bool IsPlayingMusic() const;
    void StopMusic();
    void SetBGMVolumScale(float scale);
    float GetBGMVolumScale() const { return bgmVolumScale; }
    bool MusicOn() const { return musicOn; }
    void SetMusicOn(bool value);

    void PlayEffectSound2D(const std::string& effectSoundName, bool loop);
    void PlayEffectSound2D(const engine::AudioClipPtr& clip, bool loop);
    void PlayEffectSound2DEx(const std::string& asset, float volume, bool loop);
    // Plays clip on a pool source at volume (0 while effects are off),
    // leaving the stored effect volume scale alone.
    void PlayEffectSound2DAtVolume(const engine::AudioClipPtr& clip, float volume, bool loop);
    void SetEffectSoundVolumScale(float scale);
    float GetEffectSoundVolumScale() const { return effectVolumScale; }
    bool SoundOn() const { return soundOn; }
    void SetSoundOn(bool value);
    void StopEffectSound(const std::string& effectSoundName);
    void StopEffectSound(const engine::AudioClipPtr& clip);
    void StopEffectSoundEx(const std::string& asset);
    void StopAllEffectSound();
    bool IsPlayingEffectSound(const std::string& effectSoundName) const;

    void Stop();
    void Pause();
    void UnPause();
    void SetMute(bool isMute);

    // First idle pool source; when all play, the first one, stopped.
    engine::Ref<engine::AudioSource> GetIdleAudioSource();

protected:
    void Awake() override;
};

}  // namespace tideshell
