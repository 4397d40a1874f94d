/*
 * Checks that a SoundClip carries a whole set of playback settings from one AudioSource to
 * another, and that a missing clip turns a copy in either direction into a no-op.
 */
#include "audio/SoundClip.h"

#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"

namespace tideshell {
namespace {

TEST(SoundClip, CopiesEverySettingBetweenSourcesAndIgnoresClipless) {
    engine::EngineTestScope scope;
    auto from = engine::GameObject::Create("from")->AddComponent<engine::AudioSource>();
    auto to = engine::GameObject::Create("to")->AddComponent<engine::AudioSource>();
    SoundClip asset;
    asset.CopyFrom(from);  // no clip: nothing taken
    EXPECT_FALSE(asset.audioClip);

    from->SetClip(std::make_shared<engine::AudioClip>("hit", 0.3f));
    from->SetLoop(true);
    from->SetVolume(0.25f);
    from->SetPitch(1.5f);
    from->SetPriority(7);
    // Routing is compared as a whole at the end, so the three fields changed here have to survive
    // both copies, and the untouched ones have to match as well.
    engine::AudioSource::Routing routing;
    routing.outputAudioMixerGroup = "Sfx";
    routing.rolloffMode = engine::AudioRolloffMode::Linear;
    routing.maxDistance = 42;
    from->SetRouting(routing);
    asset.CopyFrom(from);
    asset.CopyTo(to);
    EXPECT_EQ(to->clip()->name(), "hit");
    EXPECT_TRUE(to->loop());
    EXPECT_FLOAT_EQ(to->volume(), 0.25f);
    EXPECT_FLOAT_EQ(to->pitch(), 1.5f);
    EXPECT_EQ(to->priority(), 7);
    EXPECT_EQ(to->routing(), routing);

    SoundClip empty;
    empty.CopyTo(to);  // no clip: source unchanged
    EXPECT_EQ(to->clip()->name(), "hit");
}

}  // namespace
}  // namespace tideshell
