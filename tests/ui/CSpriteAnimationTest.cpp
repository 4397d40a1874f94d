/*
 * Checks a flipbook component that steps an Image through a sprite list, forwards or backwards,
 * looped or once. Tests add the component to the fixture's object, set its public fields and call
 * Run, which advances time in 0.01 s frames up to an absolute time and lists the sprite changes.
 * The sign of the frame rate gives the direction. Starting, pausing and setting the index are
 * exercised from both C++ and Lua.
 */
#include "ui/CSpriteAnimation.h"

#include <gtest/gtest.h>

#include "SpriteSheets.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"
#include "ui/UiExports.h"

namespace tideshell {
namespace {

using testing_ui::Names;

class SpriteAnimationTest : public ::testing::Test {
protected:
    SpriteAnimationTest() {
        object = engine::GameObject::CreateUI("flipbook");
        image = object->AddComponent<engine::Image>();
    }
    std::string ShownSprite() const { return image->sprite() ? image->sprite()->name() : "-"; }
    std::vector<testing_ui::Shown> Run(double until) {
        return testing_ui::Record(scope, 0.01, until, [this] { return ShownSprite(); });
    }

    engine::EngineTestScope scope;
    engine::Ref<engine::GameObject> object;
    engine::Ref<engine::Image> image;
};

TEST_F(SpriteAnimationTest, LoopingForwardWrapsOneSpritePerIntervalAndSizesTheImage) {
    auto anim = object->AddComponent<CSpriteAnimation>();
    anim->sprites = testing_ui::SpriteSheet("s", 4);
    auto shown = Run(0.6);
    ASSERT_GE(shown.size(), 6u);
    // At 0.09 s a sprite, 0.6 s leaves room for a seventh change, so the list is cut to the six
    // that are compared.
    shown.resize(6);
    EXPECT_EQ(Names(shown), (std::vector<std::string>{"s0", "s1", "s2", "s3", "s0", "s1"}));
    // Due 1/12 s after the frame that showed the previous one: the next
    // 0.01 s frame past 0.0833 s, never caught up.
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NEAR(shown[i].time - shown[i - 1].time, 0.09, 1e-6);
    EXPECT_EQ(object->transform().As<engine::RectTransform>()->sizeDelta(), image->sprite()->size());
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(SpriteAnimationTest, BackwardsWithoutLoopRewindsFromTheStartAndStopsOnTheFirstSprite) {
    auto anim = object->AddComponent<CSpriteAnimation>();
    anim->sprites = testing_ui::SpriteSheet("s", 4);
    anim->framerate = -12;
    anim->loop = false;
    // Disabled before the first step, so that step does not start the animation and Play makes the
    // start.
    anim->SetEnabled(false);
    scope.Step(0.01);
    anim->Play();
    // Index 0 is the end of a backward run, so Play jumps to 4 - 1 = 3 and shows s3 at once; the
    // recording therefore begins with s2.
    EXPECT_EQ(anim->frameIndex, 3);
    auto shown = Run(1.0);
    EXPECT_EQ(ShownSprite(), "s0");
    EXPECT_EQ(Names(shown), (std::vector<std::string>{"s2", "s1", "s0"}));
    EXPECT_FALSE(anim->isPlaying());
    // Played again at its end, it rewinds once more.
    anim->Play();
    EXPECT_EQ(ShownSprite(), "s3");
}

TEST_F(SpriteAnimationTest, PauseHoldsTheSpriteAndMissingPartsStopInsteadOfFailing) {
    auto anim = object->AddComponent<CSpriteAnimation>();
    anim->sprites = testing_ui::SpriteSheet("s", 4);
    // 0.12 s is enough for s0 and the change to s1 at about 0.1 s, so the pause falls in mid-run.
    scope.StepFrames(12, 0.01);
    anim->Pause();
    std::string held = ShownSprite();
    EXPECT_TRUE(Run(1.0).empty());
    EXPECT_EQ(ShownSprite(), held);

    // An index a script set beyond a shortened list wraps into it.
    anim->sprites.resize(2);
    // In a list of two, 7 becomes 7 - 3 * 2 = 1.
    anim->frameIndex = 7;
    anim->Play();
    EXPECT_EQ(ShownSprite(), "s1");

    anim->sprites.clear();
    scope.Step(0.01);
    EXPECT_FALSE(anim->isPlaying());
    anim->ResetToBeginning();  // nothing to show: no change, no failure

    // With no Image to draw on, the component stops within the first step.
    auto bare = engine::GameObject::CreateUI("no image")->AddComponent<CSpriteAnimation>();
    bare->sprites = testing_ui::SpriteSheet("s", 2);
    scope.Step(0.01);
    EXPECT_FALSE(bare->isPlaying());
}

TEST(SpriteAnimationRepeatIndex, BringsAnyIndexIntoRange) {
    struct Case {
        int val, max, expected;
    };
    // C++ % keeps the sign of its left operand, so -9 % 4 is -1 and needs 4 added to give 3. A max
    // of 0 cannot be divided by and has to yield 0.
    for (Case c : {Case{-1, 4, 3}, Case{9, 4, 1}, Case{5, 0, 0}, Case{4, 4, 0}, Case{-9, 4, 3}, Case{2, 4, 2}}) {
        EXPECT_EQ(CSpriteAnimation::RepeatIndex(c.val, c.max), c.expected) << c.val << " in " << c.max;
    }
    EXPECT_FALSE(CSpriteAnimation::SetNativeSize(nullptr));
    EXPECT_TRUE(CSpriteAnimation::SetNativeSize(std::make_shared<engine::Sprite>("x", 1, 1)));
}

TEST_F(SpriteAnimationTest, ScriptsPlayBackwardsAndReadTheIndex) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    RegisterUiExports(lua);
    auto anim = object->AddComponent<CSpriteAnimation>();
    anim->sprites = testing_ui::SpriteSheet("s", 4);
    lua.Globals().RawSet("anim", anim);
    lua.DoString(R"(
        anim.framesPerSecond = -12
        anim.loop = false
        anim:Pause()
        anim.frameIndex = 0
        anim:Play()
        first = anim.frameIndex
        count = #anim.sprites
        wrapped = Host.CSpriteAnimation.RepeatIndex(-1, 4))");
    EXPECT_EQ(lua.Globals().RawGet<int>("first"), 3);
    EXPECT_EQ(lua.Globals().RawGet<int>("count"), 4);
    EXPECT_EQ(lua.Globals().RawGet<int>("wrapped"), 3);
    // Three intervals of 1/12 s take the index from 3 down to 0, where it stops long before this
    // run ends.
    Run(1.0);
    lua.DoString("stopped = not anim.isPlaying and anim.frameIndex == 0");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("stopped"));
}

}  // namespace
}  // namespace tideshell
