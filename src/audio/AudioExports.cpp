/*
 * Binds AudioManager to the script state, so that script calls land directly on the component that
 * Instance returns. Settings with side effects are bound through their getters and setters, while
 * plain data is bound as fields. Lambdas stand in where a C++ method is overloaded, has a default
 * argument or returns a clip pointer to const.
 */
#include "audio/AudioExports.h"

#include "audio/AudioManager.h"
#include "luabind/EngineObjects.h"
#include "luabind/Luabind.h"

namespace tideshell {

// The volume scales and switches appear both as properties and as functions; both routes use the
// same setters, so a script write also updates the preferences. The fade values are raw fields:
// writing fadeDistance or fadeVolume does not recompute fadeVolumeScale, which is derived once in
// Awake. Where two lambdas follow one name, they are its forms with and without the last argument;
// PlayEffectSound2D without loop plays once.
void RegisterAudioExports(luabind::State& state) {
    using A = AudioManager;
    luabind::Class<A>(state, "AudioManager")
        .Base<engine::Behaviour>()
        .StaticProperty("Instance", [] { return A::Instance(); })
        .Constant("kPoolSize", A::kPoolSize)
        .Field("fadeDistance", &A::fadeDistance)
        .Field("fadeVolume", &A::fadeVolume)
        .Field("fadeVolumeScale", &A::fadeVolumeScale)
        .Property("bgmVolumScale", &A::GetBGMVolumScale, &A::SetBGMVolumScale)
        .Property("effectVolumScale", &A::GetEffectSoundVolumScale, &A::SetEffectSoundVolumScale)
        .Property("musicOn", &A::MusicOn, &A::SetMusicOn)
        .Property("soundOn", &A::SoundOn, &A::SetSoundOn)
        .Field("musicAudio", &A::musicAudio)
        .Field("audioSourceList", &A::audioSourceList)
        .Function("GetIdleAudioSource", &A::GetIdleAudioSource)
        .Function(
            "GetClipByName",
            [](A& a, const std::string& path) { return std::const_pointer_cast<engine::AudioClip>(a.GetClipByName(path)); },
            [](A& a, const std::string& path, bool cache) {
                // The cast drops const because the script side takes clips as pointers to
                // non-const; ownership stays shared.
                return std::const_pointer_cast<engine::AudioClip>(a.GetClipByName(path, cache));
            })
        .Function("GetClipByAsset",
                  [](A& a, const std::string& asset) {
                      // Same cast as for GetClipByName, so clips from either getter can be passed
                      // to PlayEffectSound2DAtVolume.
                      return std::const_pointer_cast<engine::AudioClip>(a.GetClipByAsset(asset));
                  })
        .Function("PlayEffectSound2DAtVolume",
                  [](A& a, std::shared_ptr<engine::AudioClip> clip, float volume, bool loop) {
                      // The non-const pointer converts implicitly to the AudioClipPtr that the
                      // method expects.
                      a.PlayEffectSound2DAtVolume(clip, volume, loop);
                  })
        .Function("PlayMusic", [](A& a, const std::string& music) { a.PlayMusic(music); })
        .Function("PlayMusicEx", &A::PlayMusicEx)
        .Function(
            "IsPlayingMusic", [](const A& a, const std::string& music) { return a.IsPlayingMusic(music); },
            [](const A& a) { return a.IsPlayingMusic(); })
        .Function("StopMusic", &A::StopMusic)
        .Function("SetBGMVolumScale", &A::SetBGMVolumScale)
        .Function("GetBGMVolumScale", &A::GetBGMVolumScale)
        .Function("MusicOn", &A::MusicOn)
        .Function("SetMusicOn", &A::SetMusicOn)
        .Function("PlayEffectSound2D",
                  [](A& a, const std::string& name, bool loop) { a.PlayEffectSound2D(name, loop); },
                  [](A& a, const std::string& name) { a.PlayEffectSound2D(name, false); })
        .Function("PlayEffectSound2DEx", &A::PlayEffectSound2DEx)
        .Function("SetEffectSoundVolumScale", &A::SetEffectSoundVolumScale)
        .Function("GetEffectSoundVolumScale", &A::GetEffectSoundVolumScale)
        .Function("SoundOn", &A::SoundOn)
        .Function("SetSoundOn", &A::SetSoundOn)
        .Function("StopEffectSound", [](A& a, const std::string& name) { a.StopEffectSound(name); })
        .Function("StopEffectSoundEx", &A::StopEffectSoundEx)
        .Function("StopAllEffectSound", &A::StopAllEffectSound)
        .Function("IsPlayingEffectSound", &A::IsPlayingEffectSound)
        .Function("Stop", &A::Stop)
        .Function("Pause", &A::Pause)
        .Function("UnPause", &A::UnPause)
        .Function("SetMute", &A::SetMute);
}

}  // namespace tideshell
