/*
 * Tests the sound manager's settings, its fixed pool of effect sources and its single music
 * source. Settings go through the player preferences and must survive a new manager; effects are
 * spread over the pool, which has rules for being full and for sounds that end. The last test
 * reaches the same objects from Lua.
 */
#include "audio/AudioManager.h"

#include "../ui/UiTestFixture.h"
#include "engine/PlayerPrefs.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"

namespace tideshell {
namespace {

using engine::PlayerPrefs;

class AudioManagerTest : public testing_ui::UiTest {};

TEST_F(AudioManagerTest, FreshInstallDefaultsAndPoolLayout) {
    auto audio = AudioManager::Instance();
    EXPECT_TRUE(audio->MusicOn());
    EXPECT_TRUE(audio->SoundOn());
    EXPECT_FLOAT_EQ(audio->GetBGMVolumScale(), 1.0f);
    EXPECT_FLOAT_EQ(audio->GetEffectSoundVolumScale(), 0.5f);
    EXPECT_FLOAT_EQ(audio->fadeVolumeScale, 0.025f);
    // The pool has a fixed size of twenty, and its objects are numbered from 1 while the list
    // starts at 0.
    ASSERT_EQ(audio->audioSourceList.size(), 20u);
    EXPECT_EQ(audio->audioSourceList.front()->gameObject()->name(), "AudioSource:1");
    EXPECT_EQ(audio->audioSourceList.back()->gameObject()->name(), "AudioSource:20");
    EXPECT_TRUE(audio->musicAudio->loop());
}

TEST_F(AudioManagerTest, SettingsPersistAcrossRunsWithZeroMeaningOn) {
    {
        auto audio = AudioManager::Instance();
        audio->SetMusicOn(false);
        audio->SetBGMVolumScale(0.8f);
        // Switching music off sets the source's volume to zero but leaves the chosen scale alone,
        // which is how 0.8 can return later.
        EXPECT_FLOAT_EQ(audio->musicAudio->volume(), 0.0f);
        audio->SetSoundOn(false);
        audio->SetEffectSoundVolumScale(0.3f);
    }
    // The stored flags are inverted: 1 stands for off. A missing key reads as 0, so a fresh
    // install starts with sound on.
    EXPECT_EQ(PlayerPrefs::GetInt("bgmVolumOn"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("effVolumOn"), 1);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("bgmVolumScale"), 0.8f);
    EXPECT_FALSE(PlayerPrefs::dirty());  // saved at once
    // Next run: a new manager reads the saved file.
    engine::Destroy(AudioManager::go());
    // The old manager goes away only with this step. Reload then drops the values held in memory,
    // so what follows can come from the file alone.
    scope.Step();
    PlayerPrefs::Reload();
    auto audio = AudioManager::Instance();
    EXPECT_FALSE(audio->MusicOn());
    EXPECT_FALSE(audio->SoundOn());
    EXPECT_FLOAT_EQ(audio->GetBGMVolumScale(), 0.8f);
    EXPECT_FLOAT_EQ(audio->GetEffectSoundVolumScale(), 0.3f);
    audio->SetMusicOn(true);
    EXPECT_FLOAT_EQ(audio->musicAudio->volume(), 0.8f);
    EXPECT_EQ(PlayerPrefs::GetInt("bgmVolumOn"), 0);
}

TEST_F(AudioManagerTest, TwentyFirstEffectTakesOverTheFirstPoolSource) {
    auto audio = AudioManager::Instance();
    // All twenty loop, so no source becomes free and the next effect has to displace one.
    for (int i = 1; i <= 20; ++i) audio->PlayEffectSound2D("Sfx/e" + std::to_string(i), true);
    audio->PlayEffectSound2D("Sfx/late", false);
    // The displaced source is the first in the list, where e1 was playing; e2 in the second is
    // untouched.
    EXPECT_EQ(audio->audioSourceList[0]->clip()->name(), "late");
    EXPECT_FALSE(audio->IsPlayingEffectSound("e1"));
    EXPECT_TRUE(audio->IsPlayingEffectSound("e2"));
}

TEST_F(AudioManagerTest, EffectsEndAfterTheirLengthUnlessLooping) {
    auto audio = AudioManager::Instance();
    audio->PlayEffectSound2D("Sfx/once", false);
    audio->PlayEffectSound2D("Sfx/loop", true);
    // The looping sound runs beside the other as a control: the same time passes for both, and
    // only the one that doesn't loop ends.
    scope.StepFrames(35);  // past the 1 s clips
    EXPECT_FALSE(audio->IsPlayingEffectSound("once"));
    EXPECT_TRUE(audio->IsPlayingEffectSound("loop"));
}

TEST_F(AudioManagerTest, MusicIsNotRestartedAndStopByAssetHitsTheFirstOnly) {
    auto audio = AudioManager::Instance();
    audio->PlayMusic("bgm");
    scope.StepFrames(10);
    float position = audio->musicAudio->time();
    // Asking for the music already playing must leave it alone; a restart would put its position
    // back to zero.
    audio->PlayMusic("bgm");
    EXPECT_FLOAT_EQ(audio->musicAudio->time(), position);
    EXPECT_TRUE(audio->IsPlayingMusic("bgm"));

    audio->PlayEffectSound2D("Sfx/hit", true);
    audio->PlayEffectSound2D("Sfx/hit", true);
    // The folder and extension differ from those used to play the sound, so the match is on the
    // bare name hit. Of the two sources playing it, only the first in pool order stops.
    audio->StopEffectSoundEx("Sounds/hit.ogg");
    EXPECT_FALSE(audio->audioSourceList[0]->isPlaying());
    EXPECT_TRUE(audio->audioSourceList[1]->isPlaying());
    // Stop covers music and effects alike, including the second hit that was still looping.
    audio->Stop();
    EXPECT_FALSE(audio->IsPlayingMusic());
    EXPECT_FALSE(audio->IsPlayingEffectSound("hit"));
}

// The pool's sources and clips as scripts reach them.
TEST_F(AudioManagerTest, ScriptsReachThePoolSourcesAndClips) {
    luabind::State lua;
    RegisterAllExports(lua);
    // Lua counts from one, so audioSourceList[1] is the pool's first source, which an empty pool
    // uses first. While it plays, the idle source offered must be a different one.
    lua.DoString(R"(
        local audio = Host.AudioManager.Instance
        local clip = audio:GetClipByName('Sfx/coin')
        clipName, clipLength = clip.name, clip.length
        audio:PlayEffectSound2DAtVolume(clip, 0.5, false)
        local first = audio.audioSourceList[1]
        playing = first.isPlaying and first.clip.name == 'coin' and not first.loop
        idle = audio:GetIdleAudioSource() ~= first
        pool = #audio.audioSourceList
        musicLoops = audio.musicAudio.loop and audio.musicAudio.enabled
        first:Stop()
        stopped = not first.isPlaying)");
    EXPECT_EQ(lua.Globals().RawGet<std::string>("clipName"), "coin");
    EXPECT_GT(lua.Globals().RawGet<float>("clipLength"), 0);
    for (const char* name : {"playing", "idle", "musicLoops", "stopped"}) EXPECT_TRUE(lua.Globals().RawGet<bool>(name)) << name;
    EXPECT_EQ(lua.Globals().RawGet<int>("pool"), 20);
}

}  // namespace
}  // namespace tideshell
