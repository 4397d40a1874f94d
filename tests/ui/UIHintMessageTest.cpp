/*
 * Drives hint messages through UIManager and checks their stacking, timing, text and removal. The
 * hints are found by searching below uiParent, and their panel and label are read directly. A
 * hint's offsetY is the height it is heading for, while the panel's anchored position moves there
 * over several frames, so the tests step frames before they compare positions.
 */
#include "ui/UIHintMessage.h"

#include "UiTestFixture.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "locale/TextI18n.h"

namespace tideshell {
namespace {

using engine::Ref;

class HintTest : public testing_ui::DialogTest {
protected:
    // The tests rely on the order of this list: index 0 is the oldest hint.
    std::vector<Ref<UIHintMessage>> Hints() const {
        return uiParent->GetComponentsInChildren<UIHintMessage>();
    }
    static float PanelY(const Ref<UIHintMessage>& hint) {
        return hint->_panel->GetComponent<engine::RectTransform>()->anchoredPosition().y;
    }
    static const TextI18n& Label(const Ref<UIHintMessage>& hint) {
        return *hint->_label->GetComponent<TextI18n>();
    }
};

TEST_F(HintTest, NewerHintsPushTheOlderOnesUpByTheirHeightPlusTheGap) {
    for (const char* text : {"first", "second", "third"}) {
        UIManager::Instance().ShowHintMessage(text);
        scope.Step();
    }
    auto hints = Hints();
    ASSERT_EQ(hints.size(), 3u);
    ASSERT_EQ(hints[0]->_panel->GetComponent<engine::RectTransform>()->rect().height, 60.0f);
    // Each newer hint adds its height of 60 and a gap of 10. The oldest was pushed twice, 2 * 70 =
    // 140, the middle one once, and the newest stays at 0.
    EXPECT_EQ(hints[0]->offsetY(), 140);
    EXPECT_EQ(hints[1]->offsetY(), 70);
    EXPECT_EQ(hints[2]->offsetY(), 0);
    scope.StepFrames(12);
    EXPECT_FLOAT_EQ(PanelY(hints[0]), 140.0f);
    EXPECT_FLOAT_EQ(PanelY(hints[1]), 70.0f);
    EXPECT_FLOAT_EQ(PanelY(hints[2]), 0.0f);
    EXPECT_EQ(Label(hints[2]).lanKey(), "third");
    EXPECT_EQ(hints[0]->GetComponent<engine::Canvas>()->sortingOrder(), 800);
}

TEST_F(HintTest, APushDuringAMoveGoesOnFromWhereTheMoveGotTo) {
    UIManager::Instance().ShowHintMessage("old");
    scope.Step();
    auto old = Hints().at(0);
    UIManager::Instance().ShowHintMessage("second");
    // Four frames stop the first move part of the way, which the two assertions below confirm;
    // otherwise the comparison with midway would prove nothing.
    scope.StepFrames(4);
    const float midway = PanelY(old);
    ASSERT_GT(midway, 0.0f);
    ASSERT_LT(midway, 70.0f);
    UIManager::Instance().ShowHintMessage("third");
    scope.Step();
    EXPECT_GE(PanelY(old), midway) << "the second move started from the bottom again";
    scope.StepFrames(12);
    EXPECT_FLOAT_EQ(PanelY(old), 140.0f);
}

TEST_F(HintTest, AHintPopsInStaysThreeSecondsAndFadesOut) {
    UIManager::Instance().ShowHintMessage("Saved");
    scope.Step();
    auto hint = Hints().at(0);
    auto group = hint->_panel->GetComponent<engine::CanvasGroup>();
    EXPECT_LT(group->alpha(), 1.0f);
    EXPECT_LT(hint->_panel->transform()->localScale().x, 1.0f);
    scope.StepFrames(10);  // past the 0.3 s pop-in
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    // At 30 frames a second, 10 + 87 = 97 frames make about 3.23 s, just short of the 0.3 + 3 =
    // 3.3 s at which the fade starts. The six frames that follow reach about 3.43 s.
    scope.StepFrames(87);  // 2.9 s more
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    scope.StepFrames(6);   // the fade has begun
    EXPECT_LT(group->alpha(), 1.0f);
    EXPECT_FALSE(hint->isClosed);
    // The hint destroys itself after the fade; nobody calls Close here.
    scope.StepFrames(15);
    EXPECT_TRUE(hint.IsDestroyed());
}

TEST_F(HintTest, TheArrayFormReplacesTheArgumentsAnyOtherMessageIsTheKey) {
    // Only text that reads as an array is split: its first item becomes the key and the rest
    // replace the passed arguments, with the number 5 arriving as the text "5". "[VIP] welcome"
    // also starts with a bracket but is no array, so it stays whole and keeps its arguments.
    UIManager::Instance().ShowHintMessage(R"(["Won {0} coins", 5])", {"ignored"});
    UIManager::Instance().ShowHintMessage("[VIP] welcome", {"kept"});
    UIManager::Instance().ShowHintMessage("Lv.{0}", {7});
    auto hints = Hints();
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(Label(hints[0]).lanKey(), "Won {0} coins");
    EXPECT_EQ(Label(hints[0]).lanParams(), FormatArgs{"5"});
    EXPECT_EQ(Label(hints[1]).lanKey(), "[VIP] welcome");
    EXPECT_EQ(Label(hints[1]).lanParams(), FormatArgs{"kept"});
    EXPECT_EQ(Label(hints[2]).lanParams(), FormatArgs{7});
}

TEST_F(HintTest, CloseAllRemovesEveryHintAtOnce) {
    UIManager::Instance().ShowHintMessage("a");
    UIManager::Instance().ShowHintMessage("b");
    scope.Step();
    auto hints = Hints();
    UIManager::Instance().CloseAllHintMessage();
    scope.Step();
    for (const auto& hint : hints) EXPECT_TRUE(hint.IsDestroyed());
    // Removing hints in bulk plays no window closing sound.
    EXPECT_EQ(Played("Wnd_Close"), 0);
}

}  // namespace
}  // namespace tideshell
