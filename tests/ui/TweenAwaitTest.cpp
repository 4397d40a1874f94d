#include "ui/TweenAwait.h"

#include "UiTestFixture.h"
#include "engine/ui/CanvasGroup.h"

namespace tideshell {
namespace {

class TweenAwaitTest : public testing_ui::UiTest {};

GameAwaiter<> FadeIn(engine::Ref<engine::CanvasGroup> group, engine::TweenPtr& tween, bool& done) {
    tween = engine::Tweens::DOFade(group, 1, 0.2f);
    co_await AwaitTween(tween);
    done = true;
}

TEST_F(TweenAwaitTest, ResumesOnCompletionAndNeverAfterAKill) {
    auto group = engine::GameObject::CreateUI("panel")->AddComponent<engine::CanvasGroup>();
    engine::TweenPtr first, second;
    bool firstDone = false, secondDone = false;
    auto a = FadeIn(group, first, firstDone);
    scope.StepFrames(10);
    EXPECT_TRUE(firstDone);
    auto b = FadeIn(group, second, secondDone);
    second->Kill();
    scope.StepFrames(10);
    EXPECT_FALSE(secondDone);
}

}  // namespace
}  // namespace tideshell
