/*
 * Checks that a coroutine awaiting a tween goes on once the tween has ended, and that killing the
 * tween leaves its awaiter uncompleted.
 */
#include "ui/TweenAwait.h"

#include "UiTestFixture.h"
#include "engine/ui/CanvasGroup.h"

namespace tideshell {
namespace {

class TweenAwaitTest : public testing_ui::UiTest {};

GameAwaiter<> FadeIn(engine::Ref<engine::CanvasGroup> group, bool& done) {
    co_await AwaitTween(engine::Tweens::DOFade(group, 1, 0.2f));
    done = true;
}

TEST_F(TweenAwaitTest, CompletesWithTheTweenAndNeverAfterAKill) {
    auto group = engine::GameObject::CreateUI("panel")->AddComponent<engine::CanvasGroup>();
    bool done = false;
    auto a = FadeIn(group, done);
    // Ten frames outlast the 0.2 s fade, so the coroutine has had time to resume.
    scope.StepFrames(10);
    EXPECT_TRUE(done);
    auto killed = engine::Tweens::DOFade(group, 0, 0.2f);
    auto b = AwaitTween(killed);
    killed->Kill();
    scope.StepFrames(10);
    EXPECT_FALSE(b.IsCompleted());
}

}  // namespace
}  // namespace tideshell
