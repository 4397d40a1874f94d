/*
 * Drives an AnimPlayer with simulated time and checks which sprite its target shows, when its
 * callback runs and whether the object hides afterwards. The fixture prepares a UI object with
 * three sprites, s0 to s2, and a separate rest sprite; tests call Play, step the engine in small
 * slices and read the outcome through Current or a recorded list of changes. Two tests outside the
 * fixture build their own objects to vary the target component and the sprite list.
 */
#include "ui/AnimPlayer.h"

#include <gtest/gtest.h>

#include "SpriteSheets.h"
#include "engine/GameObject.h"
#include "testkit/LogCapture.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"
#include "ui/UiExports.h"

namespace tideshell {
namespace {

using testing_ui::Names;

class AnimPlayerTest : public ::testing::Test {
protected:
    AnimPlayerTest() {
        object = engine::GameObject::CreateUI("player");
        image = object->AddComponent<engine::Image>();
        image->SetSprite(rest);
        // The player is added while the object is inactive, so PlayAwake and Sprites are set
        // before activation and no play starts by itself.
        object->SetActive(false);
        player = object->AddComponent<AnimPlayer>();
        player->PlayAwake = false;
        player->Sprites = testing_ui::SpriteSheet("s", 3);
        object->SetActive(true);
    }
    // A hidden object answers "hidden" whatever its image holds, so a check of the sprite after
    // hiding has to read image directly.
    std::string Current() const {
        if (!object->activeSelf()) return "hidden";
        return image->sprite() ? image->sprite()->name() : "-";
    }

    // Declared first, so it is constructed before the objects below and destroyed after them.
    engine::EngineTestScope scope;
    engine::SpritePtr rest = std::make_shared<engine::Sprite>("rest", 5, 5);
    engine::Ref<engine::GameObject> object;
    engine::Ref<engine::Image> image;
    engine::Ref<AnimPlayer> player;
};

TEST_F(AnimPlayerTest, OnePlayShowsEachSpriteThenCallsBackShowsTheRestAndHides) {
    double calledAt = -1;
    std::vector<std::pair<double, bool>> playing;
    player->Play([&] { calledAt = engine::Time::timeAsDouble(); });
    EXPECT_EQ(Current(), "s0");
    // The recording holds changes, not samples: s0 is already up when it starts and so does not
    // appear. The lambda also logs IsPlay at each sample for the time check below.
    auto shown = testing_ui::Record(scope, 0.01, 0.5, [&] {
        playing.emplace_back(engine::Time::timeAsDouble(), player->IsPlay());
        return Current();
    });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(Names(shown), (std::vector<std::string>{"s1", "s2", "hidden"}));
    EXPECT_NEAR(shown[0].time, 0.1, 1e-6);
    EXPECT_NEAR(shown[1].time, 0.2, 1e-6);
    EXPECT_NEAR(shown[2].time, 0.4, 1e-6);
    // isPlay falls at 0.3 s; the callback, the rest sprite and the hiding come at 0.4 s.
    for (auto [time, isPlay] : playing) EXPECT_EQ(isPlay, time < 0.3 - 1e-6) << time;
    EXPECT_NEAR(calledAt, 0.4, 1e-6);
    EXPECT_FALSE(object->activeSelf());
    EXPECT_EQ(image->sprite(), rest);
}

TEST_F(AnimPlayerTest, IntervalIsOneOverTheFrameRateWithAtLeastOneFramePerSecond) {
    // Rates below one are raised to one: 0 and -3 both give 1 s, while 25 gives 1/25 = 0.04 s.
    for (auto [frame, interval] : {std::pair{0, 1.0}, {25, 0.04}, {-3, 1.0}, {10, 0.1}}) {
        SCOPED_TRACE(frame);
        object->SetActive(true);
        player->SetFrame(frame);
        EXPECT_DOUBLE_EQ(player->wait, interval);
        player->Play(nullptr);
        double start = engine::Time::timeAsDouble();
        // Ends half a step after one interval, so exactly one sprite change fits: at 25 frames per
        // second it comes at 0.04 s and the window closes at 0.045 s.
        auto shown = testing_ui::Record(scope, 0.01, start + interval + 0.005, [&] { return Current(); });
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NEAR(shown[0].time - start, interval, 1e-6);
        player->Play(nullptr);  // stop this play before the next case
    }
}

TEST_F(AnimPlayerTest, PlayDuringAPlayRestartsWithTheNewCallbackOnly) {
    int first = 0, second = 0;
    player->Play([&] { ++first; });
    scope.StepFrames(15, 0.01);
    EXPECT_EQ(Current(), "s1");
    player->Play([&] { ++second; });
    EXPECT_EQ(Current(), "s0");
    // These 0.6 s cover the new play's 0.4 s and also the moment the first play would have ended,
    // so first staying 0 shows that its callback was dropped.
    scope.StepFrames(60, 0.01);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(AnimPlayerTest, PauseStandsStillAfterOneMoreSpriteAndUnPauseGoesOn) {
    int done = 0;
    player->HideWhenDone = false;
    player->Play([&] { ++done; });
    scope.StepFrames(5, 0.01);
    player->Pause();
    EXPECT_TRUE(player->IsPause());
    scope.StepFrames(300, 0.01);
    EXPECT_EQ(Current(), "s1");  // the wait already begun ran out, then the long one
    EXPECT_TRUE(player->IsPlay());
    player->UnPause();
    EXPECT_FALSE(player->IsPause());
    // The pause wait began 2.9 s ago: it ends at once, then one interval per sprite.
    scope.Step(0.01);
    EXPECT_EQ(Current(), "s2");
    // After s2 appears, its own interval and the last wait take 0.2 s; 25 steps give 0.25 s.
    scope.StepFrames(25, 0.01);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(object->activeSelf());
    EXPECT_EQ(image->sprite(), rest);
}

TEST(AnimPlayerTargets, ConflictIsLoggedAndTheImageWinsAnObjectWithNeitherStillRunsItsTiming) {
    engine::EngineTestScope scope;
    testkit::LogCapture log;
    auto both = engine::GameObject::CreateUI("fish");
    auto image = both->AddComponent<engine::Image>();
    auto renderer = both->AddComponent<engine::SpriteRenderer>();
    // Added last, so both candidate targets exist when it looks for one; the error is expected
    // before Play is called.
    auto player = both->AddComponent<AnimPlayer>();
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              std::vector<std::string>{"存在冲突组件：fish (SpriteRenderer) 与 fish (Image)"});
    player->Sprites = testing_ui::SpriteSheet("s", 1);
    player->Play(nullptr);
    EXPECT_EQ(image->sprite()->name(), "s0");
    EXPECT_EQ(renderer->sprite(), nullptr);

    auto bare = engine::GameObject::Create("bare")->AddComponent<AnimPlayer>();
    bare->Sprites = testing_ui::SpriteSheet("s", 2);
    bool called = false;
    bare->Play([&] { called = true; });
    // Two sprites and the last wait need 0.3 s at the default interval; the run lasts 1 s.
    scope.StepFrames(10, 0.1);
    EXPECT_TRUE(called);
    EXPECT_FALSE(bare->gameObject()->activeSelf());
}

TEST(AnimPlayerTargets, EmptyListEndsAtOnceWithoutCallbackAndAnEmptiedLoopEnds) {
    engine::EngineTestScope scope;
    auto go = engine::GameObject::Create("r");
    auto renderer = go->AddComponent<engine::SpriteRenderer>();
    auto player = go->AddComponent<AnimPlayer>();
    bool called = false;
    player->Play([&] { called = true; });
    scope.StepFrames(30, 0.1);
    EXPECT_FALSE(called);
    EXPECT_FALSE(player->IsPlay());

    player->Sprites = testing_ui::SpriteSheet("s", 2);
    player->Loop = true;
    player->HideWhenDone = false;
    player->Play([&] { called = true; });
    scope.StepFrames(30, 0.1);
    EXPECT_TRUE(player->IsPlay());
    EXPECT_EQ(renderer->sprite()->name().substr(0, 1), "s");
    player->Sprites.clear();
    scope.StepFrames(5, 0.1);
    EXPECT_FALSE(player->IsPlay());
    EXPECT_TRUE(called);
}

TEST_F(AnimPlayerTest, AScriptCallbackRunsWhenThePlayEnds) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    RegisterUiExports(lua);
    lua.Globals().RawSet("player", player);
    // The callback reads player.wait when it runs, so ended changes from -1 to 1/25 = 0.04 only if
    // the script function was really called.
    lua.DoString(R"(
        ended = -1
        player:SetFrame(25)
        player.HideWhenDone = false
        player:Play(function() ended = player.wait end)
        playing = player:IsPlay())");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("playing"));
    scope.StepFrames(20, 0.01);  // three sprites and the last wait, 0.04 s each
    EXPECT_DOUBLE_EQ(lua.Globals().RawGet<double>("ended"), 0.04);
    EXPECT_TRUE(object->activeSelf());
    EXPECT_EQ(Current(), "rest");
}

}  // namespace
}  // namespace tideshell
