/*
 * Plays music on one source and effects on pooled child sources, applying the stored switches and
 * scales as source volumes. Awake restores the preferences and then builds the sources, so it has
 * to run before anything can sound. Play calls resolve a name to a clip through the loaders, then
 * set clip and volume and start a source. Switching music or effects off sets volumes to 0 and
 * stops nothing.
 */
#include "audio/AudioManager.h"

#include "engine/PlayerPrefs.h"

namespace tideshell {
namespace {

using engine::PlayerPrefs;

// The function-local static is built on first use, so a loader can be installed before any manager
// exists.
AudioManager::ClipLoader& NameLoader() {
    static AudioManager::ClipLoader loader;
    return loader;
}

AudioManager::ClipLoader& AssetLoader() {
    static AudioManager::ClipLoader loader;
    return loader;
}

void StoreFloat(const char* key, float value) {
    PlayerPrefs::SetFloat(key, value);
    PlayerPrefs::Save();
}

void StoreInt(const char* key, int value) {
    PlayerPrefs::SetInt(key, value);
    PlayerPrefs::Save();
}

}  // namespace

void AudioManager::SetClipLoaders(ClipLoader byName, ClipLoader byAsset) {
    NameLoader() = std::move(byName);
    AssetLoader() = std::move(byAsset);
}

void AudioManager::Awake() {
    // With no saved key the member's initial value stands.
    if (PlayerPrefs::HasKey("bgmVolumScale")) bgmVolumScale = PlayerPrefs::GetFloat("bgmVolumScale", 1.0f);
    if (PlayerPrefs::HasKey("effVolumScale")) effectVolumScale = PlayerPrefs::GetFloat("effVolumScale", 0.5f);
    // A missing key reads as 0, which means on, so both switches start on at first run.
    musicOn = PlayerPrefs::GetInt("bgmVolumOn", 0) == 0;
    soundOn = PlayerPrefs::GetInt("effVolumOn", 0) == 0;

    musicAudio = owner().AddComponent<engine::AudioSource>();
    musicAudio->SetPlayOnAwake(false);
    musicAudio->SetLoop(true);
    musicAudio->SetVolume(musicOn ? bgmVolumScale : 0);

    // With the initial values this is 0.5 / 20 = 0.025, replacing the field's initial 0.5.
    fadeVolumeScale = fadeVolume / fadeDistance;

    for (int i = 1; i <= kPoolSize; ++i) {
        // Each effect source has its own child object, "AudioSource:1" to "AudioSource:20".
        auto child = engine::GameObject::Create("AudioSource:" + std::to_string(i), transform());
        auto source = child->AddComponent<engine::AudioSource>();
        source->SetPlayOnAwake(false);
        source->SetLoop(false);
        source->SetVolume(soundOn ? effectVolumScale : 0);
        audioSourceList.push_back(source);
    }
}

// An installed loader has the last word: if it returns no clip, the built-in resources are not
// tried.
engine::AudioClipPtr AudioManager::GetClipByName(const std::string& path, bool) {
    if (NameLoader()) return NameLoader()(path);
    return engine::AudioClip::LoadResource(path);
}

engine::AudioClipPtr AudioManager::GetClipByAsset(const std::string& asset) {
    if (AssetLoader()) return AssetLoader()(asset);
    return engine::AudioClip::LoadResource(asset);
}

// Music already playing under this clip name goes on without a restart. Otherwise it starts at
// scale 1.0, which also becomes the stored scale.
void AudioManager::PlayMusic(const std::string& music) {
    if (IsPlayingMusic(music)) return;
    PlayMusic(GetClipByName(music), 1.0f);
}

// volum is not a setting for this clip alone: it replaces the music scale and is saved. An empty
// clip returns first and changes nothing.
void AudioManager::PlayMusic(const engine::AudioClipPtr& clip, float volum) {
    if (!clip || !musicAudio) return;
    musicAudio->SetClip(clip);
    SetBGMVolumScale(volum);
    musicAudio->Play();
}

void AudioManager::PlayMusicEx(const std::string& asset, float volum) { PlayMusic(GetClipByAsset(asset), volum); }

bool AudioManager::IsPlayingMusic(const std::string& music) const {
    return musicAudio && musicAudio->isPlaying() && musicAudio->clip() && musicAudio->clip()->name() == music;
}

bool AudioManager::IsPlayingMusic() const { return musicAudio && musicAudio->isPlaying(); }

void AudioManager::StopMusic() {
    if (musicAudio) musicAudio->Stop();
}

// While music is off the source stays at 0, but the scale is kept for SetMusicOn to apply later.
void AudioManager::SetBGMVolumScale(float scale) {
    bgmVolumScale = scale;
    if (musicAudio) musicAudio->SetVolume(musicOn ? scale : 0);
    StoreFloat("bgmVolumScale", scale);
}

// Music keeps running silently while off, so switching it on makes it audible again at its current
// position.
void AudioManager::SetMusicOn(bool value) {
    StoreInt("bgmVolumOn", value ? 0 : 1);
    if (musicAudio) musicAudio->SetVolume(value ? bgmVolumScale : 0);
    musicOn = value;
}

void AudioManager::PlayEffectSound2D(const std::string& effectSoundName, bool loop) {
    PlayEffectSound2D(GetClipByName(effectSoundName), loop);
}

void AudioManager::PlayEffectSound2D(const engine::AudioClipPtr& clip, bool loop) {
    PlayEffectSound2DAtVolume(clip, effectVolumScale, loop);
}

// With effects off the sound still plays at volume 0 and occupies a pool source.
void AudioManager::PlayEffectSound2DAtVolume(const engine::AudioClipPtr& clip, float volume, bool loop) {
    if (!clip) return;
    auto source = GetIdleAudioSource();
    if (!source) return;
    source->SetLoop(loop);
    source->SetClip(clip);
    source->SetVolume(soundOn ? volume : 0);
    source->Play();
}

void AudioManager::PlayEffectSound2DEx(const std::string& asset, float volume, bool loop) {
    auto clip = GetClipByAsset(asset);
    // Must come before the play call, which reads effectVolumScale for its volume.
    SetEffectSoundVolumScale(volume);
    PlayEffectSound2D(clip, loop);
}

// Sources already playing keep their volume; the new scale applies from the next sound.
void AudioManager::SetEffectSoundVolumScale(float scale) {
    effectVolumScale = scale;
    StoreFloat("effVolumScale", scale);
}

// Gives every source the common scale, including those started with their own volume.
void AudioManager::SetSoundOn(bool value) {
    StoreInt("effVolumOn", value ? 0 : 1);
    for (auto& source : audioSourceList)
        if (source) source->SetVolume(value ? effectVolumScale : 0);
    soundOn = value;
}

// Stops every source playing a clip of this name, where StopEffectSoundEx stops only the first.
void AudioManager::StopEffectSound(const std::string& effectSoundName) {
    for (auto& source : audioSourceList)
        if (source && source->isPlaying() && source->clip() && source->clip()->name() == effectSoundName)
            source->Stop();
}

void AudioManager::StopEffectSound(const engine::AudioClipPtr& clip) {
    if (clip) StopEffectSound(clip->name());
}

// Reduces the asset path to a clip name: for "Audio/click.wav" begin is 6 and end is 11, giving
// "click". In "v1.2/click" the dot lies before begin, so the name runs to the end.
void AudioManager::StopEffectSoundEx(const std::string& asset) {
    std::size_t slash = asset.rfind('/');
    std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = asset.rfind('.');
    // Without an extension after the last "/" the whole file part is the name.
    std::size_t end = dot == std::string::npos || dot < begin ? asset.size() : dot;
    std::string name = asset.substr(begin, end - begin);
    for (auto& source : audioSourceList)
        if (source && source->isPlaying() && source->clip() && source->clip()->name() == name) {
            source->Stop();
            return;
        }
}

void AudioManager::StopAllEffectSound() {
    for (auto& source : audioSourceList)
        if (source) source->Stop();
}

bool AudioManager::IsPlayingEffectSound(const std::string& effectSoundName) const {
    for (const auto& source : audioSourceList)
        if (source && source->isPlaying() && source->clip() && source->clip()->name() == effectSoundName) return true;
    return false;
}

// Searches in creation order. When all 20 are busy the first is cut off, even if it is looping.
engine::Ref<engine::AudioSource> AudioManager::GetIdleAudioSource() {
    for (auto& source : audioSourceList)
        if (source && !source->isPlaying()) return source;
    // The list is empty until Awake has run; callers must expect an empty handle.
    if (audioSourceList.empty() || !audioSourceList.front()) return {};
    audioSourceList.front()->Stop();
    return audioSourceList.front();
}

void AudioManager::Stop() {
    StopMusic();
    StopAllEffectSound();
}

void AudioManager::Pause() {
    if (musicAudio) musicAudio->Pause();
    for (auto& source : audioSourceList)
        if (source) source->Pause();
}

void AudioManager::UnPause() {
    if (musicAudio) musicAudio->UnPause();
    for (auto& source : audioSourceList)
        if (source) source->UnPause();
}

// Mute is separate from volume, so the switches and scales are untouched, and it is not saved.
void AudioManager::SetMute(bool isMute) {
    if (musicAudio) musicAudio->SetMute(isMute);
    for (auto& source : audioSourceList)
        if (source) source->SetMute(isMute);
}

}  // namespace tideshell
