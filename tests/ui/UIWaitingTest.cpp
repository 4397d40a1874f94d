/*
 * Checks the waiting indicator, which is shared by its callers through a reference count kept
 * behind UIManager. The first push opens it, further pushes only raise the count, and pops lower
 * it. Reaching zero doesn't close it on the spot: a periodic check in the window does that, so the
 * tests step frames before they look for the result.
 */
#include "ui/UIWaiting.h"

#include "UiTestFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"

namespace tideshell {
namespace {

using engine::Ref;

class WaitingTest : public testing_ui::DialogTest {
protected:
    static Ref<UIWaiting> Indicator() { return UIManager::Instance().FindWnd("UIWaiting").As<UIWaiting>(); }
    UIManager& ui() { return UIManager::Instance(); }
};

TEST_F(WaitingTest, TheIndicatorStaysWhileAnyCallerHoldsItAndGoesAtTheNextCheck) {
    ui().PushWaiting();
    ui().PushWaiting();
    auto indicator = Indicator();
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->referenceCount(), 2);
    scope.Step();
    EXPECT_EQ(indicator->GetComponent<engine::Canvas>()->sortingOrder(), 600);
    EXPECT_LT(indicator->GetComponent<engine::CanvasGroup>()->alpha(), 1.0f);
    ui().PopWaiting();
    scope.StepFrames(10);
    EXPECT_FALSE(indicator->isClosed);
    EXPECT_FLOAT_EQ(indicator->GetComponent<engine::CanvasGroup>()->alpha(), 1.0f);
    ui().PopWaiting();
    // One pop more than there were pushes: the count stops at 0 and doesn't go to -1, which would
    // swallow the next push.
    ui().PopWaiting();
    EXPECT_EQ(indicator->referenceCount(), 0);
    scope.Step();
    EXPECT_TRUE(indicator.IsDestroyed());
    EXPECT_FALSE(Indicator());
    ui().PopWaiting();  // none open: nothing
}

TEST_F(WaitingTest, CloseWaitingEndsItWhateverTheCountAndTheNextPushOpensAFreshOne) {
    for (int i = 0; i < 3; ++i) ui().PushWaiting();
    auto first = Indicator();
    scope.Step();
    ui().CloseWaiting();
    EXPECT_TRUE(first->isClosed);
    // Pushed without a frame in between, so the closed indicator may not be torn down yet. The
    // push must open a new one with a count of 1 instead of reviving the old.
    ui().PushWaiting();
    auto second = Indicator();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->referenceCount(), 1);
    scope.StepFrames(5);
    EXPECT_FALSE(second->isClosed);
}

TEST_F(WaitingTest, APushAndPopInOneFrameStillShowsItForOneCheck) {
    ui().PushWaiting();
    ui().PopWaiting();
    auto indicator = Indicator();
    ASSERT_TRUE(indicator);
    // The count is already 0, yet 5 ms is too short for the first check; a further 20 ms brings
    // it.
    scope.Step(0.005);
    EXPECT_FALSE(indicator->isClosed) << "closed before its first check";
    scope.Step(0.02);
    EXPECT_TRUE(indicator.IsDestroyed());
}

}  // namespace
}  // namespace tideshell
