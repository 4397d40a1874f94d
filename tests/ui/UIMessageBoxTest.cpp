/*
 * Opens real message boxes, taps their buttons at screen positions and steps frames until an
 * answer comes back. An answer reaches the caller through the awaitable from WaitAsync or through
 * the callbacks given to Show and ShowByTime. The awaitable completes only after the close
 * animation, so a typical test settles the opening, taps, settles again and then reads the result.
 * Closing from code, a countdown, destruction and a template that can't be loaded must produce an
 * answer as well, so that no caller is left waiting.
 */
#include "ui/UIMessageBox.h"

#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "locale/TextI18n.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Ref;

class MessageBoxTest : public testing_ui::DialogTest {
protected:
    // A child that doesn't exist yields a marker text instead of a null dereference, so the
    // comparison fails with the missing path in its message.
    static std::string KeyAt(const Ref<UIMessageBox>& box, const std::string& path) {
        auto child = box->Find(path);
        if (!child) return "<missing " + path + ">";
        return child->gameObject()->GetComponent<TextI18n>()->lanKey();
    }
    static std::string ButtonKey(const Ref<GameObject>& button) {
        return button->transform()->Find("txt")->gameObject()->GetComponent<TextI18n>()->lanKey();
    }
    static FormatArgs ParamsAt(const Ref<UIMessageBox>& box, const std::string& path) {
        return box->Find(path)->gameObject()->GetComponent<TextI18n>()->lanParams();
    }
    // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre of the rectangle:
    // (-50, -20) and (50, 20) give (0, 0). The tap goes through hit testing, so it also proves
    // that the button can be reached.
    void TapOn(const Ref<GameObject>& target) {
        engine::Vector3 corners[4];
        target->GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
        Tap({(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
    }
    // Past the 0.2 s open or close animation.
    void Settle() { scope.StepFrames(10); }
};

// Five types times three buttons make fifteen runs, each on a fresh box because an answer uses the
// box up. Each type hides exactly one of the three buttons, so five runs take the branch without a
// tap and ten take the tap.
TEST_F(MessageBoxTest, EachTypeShowsItsButtonsAndEachButtonGivesItsAnswer) {
    struct Case {
        MessageBoxType type;
        const char* okKey;
        const char* cancelKey;  // nullptr: no cancel button, the close button shows
    };
    const Case cases[] = {
        {MessageBoxType::Ok, "Confirm", nullptr},     {MessageBoxType::OkCancel, "Confirm", "Cancel"},
        {MessageBoxType::Yes, "Yes", nullptr},        {MessageBoxType::YesNo, "Yes", "No"},
        {MessageBoxType::GotIt, "Got it", nullptr},
    };
    struct Press {
        const char* button;
        bool answer;
        const char* sound;
    };
    // The close button answers true, like ok: it shows only on types without a cancel button,
    // where dismissing the box has no negative meaning to report.
    const Press presses[] = {{"ok", true, "Btn_Click5"}, {"cancel", false, "Btn_Click2"}, {"close", true, "Btn_Click4"}};
    for (const Case& c : cases) {
        for (const Press& press : presses) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " " + press.button);
            auto box = UIMessageBox::Create(c.type, "Question");
            ASSERT_TRUE(box);
            Settle();
            EXPECT_EQ(KeyAt(box, "panel/back/content"), "Question");
            EXPECT_TRUE(box->_btnOk->activeSelf());
            EXPECT_EQ(ButtonKey(box->_btnOk), c.okKey);
            EXPECT_EQ(box->_btnCancel->activeSelf(), c.cancelKey != nullptr);
            EXPECT_EQ(box->_btnClose->activeSelf(), c.cancelKey == nullptr);
            if (c.cancelKey) {
                EXPECT_EQ(ButtonKey(box->_btnCancel), c.cancelKey);
            }

            const std::string name = press.button;
            const Ref<GameObject> button = name == "ok" ? box->_btnOk : name == "cancel" ? box->_btnCancel : box->_btnClose;
            GameAwaiter<bool> answer = box->WaitAsync();
            // A hidden button can't be tapped, so this run closes the box from code. That must
            // answer false even for the types whose close button would answer true.
            if (!button->activeInHierarchy()) {
                box->Close();
                Settle();
                EXPECT_FALSE(answer.GetResult()) << "closed without an answer";
                continue;
            }
            // Earlier runs have played the same sounds, so the check below is for one more than
            // this count and not for a total of 1.
            const int soundsBefore = Played(press.sound);
            TapOn(button);
            EXPECT_FALSE(answer.IsCompleted()) << "answered before the close animation";
            Settle();
            ASSERT_TRUE(answer.IsCompleted());
            EXPECT_EQ(answer.GetResult(), press.answer);
            EXPECT_EQ(Played(press.sound), soundsBefore + 1);
            EXPECT_TRUE(box.IsDestroyed());
        }
    }
}

TEST_F(MessageBoxTest, OpeningPlaysBothSoundsAndAnimatesFromFadedAndSmaller) {
    auto box = UIMessageBox::Create(MessageBoxType::Ok, "Hello");
    // One frame into the 0.2 s opening, the alpha must be below 1 and the scale within 0.9 to 1,
    // which shows that the animation runs and how small it may start.
    scope.Step();
    EXPECT_EQ(Played("Wnd_Open"), 1);
    EXPECT_EQ(Played("Wnd_Open2"), 1);
    auto group = box->GetComponent<engine::CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_LT(group->alpha(), 1.0f);
    EXPECT_LT(box->Panel->transform()->localScale().x, 1.0f);
    EXPECT_GE(box->Panel->transform()->localScale().x, 0.9f);
    Settle();
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(box->Panel->transform()->localScale().x, 1.0f);
}

TEST_F(MessageBoxTest, ClosingTwiceRunsOneAnimationAndOneClose) {
    auto box = UIMessageBox::Create(MessageBoxType::OkCancel, "Leave?");
    Settle();
    box->Close();
    scope.Step(0.1);
    // Taken 0.1 s into the 0.2 s close. After the second Close and another 0.05 s the scale must
    // be smaller still; an animation begun afresh would be only 0.05 s in and show a larger one.
    const float halfway = box->Panel->transform()->localScale().x;
    box->Close();
    EXPECT_EQ(engine::Tweens::ActiveOf(box->Panel->transform()).size(), 1u);
    scope.Step(0.05);
    EXPECT_LT(box->Panel->transform()->localScale().x, halfway) << "the animation restarted";
    Settle();
    EXPECT_TRUE(box.IsDestroyed());
    EXPECT_EQ(Played("Wnd_Close"), 1);
}

TEST_F(MessageBoxTest, TheFirstAnswerStaysWhileTheBoxCloses) {
    auto box = UIMessageBox::Create(MessageBoxType::YesNo, "Buy?");
    Settle();
    auto answer = box->WaitAsync();
    // The second tap lands while the close animation is running. The box must ignore it, or cancel
    // would replace the true already chosen.
    TapOn(box->_btnOk);
    TapOn(box->_btnCancel);
    Settle();
    EXPECT_TRUE(answer.GetResult());
}

TEST_F(MessageBoxTest, EveryWaiterGetsTheAnswerAndALateOneCompletesAtOnce) {
    std::vector<std::string> calls;
    auto box = UIMessageBox::Show("Continue?", MessageBoxType::OkCancel, [&] { calls.push_back("ok"); },
                                  [&] { calls.push_back("cancel"); });
    ASSERT_TRUE(box);
    auto first = box->WaitAsync();
    auto second = box->WaitAsync();
    // Callers share one awaitable per box, so one completion reaches them all, in addition to the
    // callback passed to Show.
    EXPECT_TRUE(first.SameAs(second));
    Settle();
    TapOn(box->_btnOk);
    Settle();
    EXPECT_EQ(calls, std::vector<std::string>{"ok"});
    ASSERT_TRUE(first.IsCompleted());
    EXPECT_TRUE(first.GetResult());

}

TEST_F(MessageBoxTest, AnAwaitableTakenAfterTheCloseIsCompletedWithTheAnswer) {
    auto box = UIMessageBox::Create(MessageBoxType::YesNo, "Sure?");
    Settle();
    bool answered = false;
    // The callback runs in the middle of the close, when the answer is already fixed. A fresh
    // awaitable taken there must be born completed, because no later event would complete it.
    box->WaitAsync().OnCompleted([&] {
        // Inside the close: the box is closed but not yet torn down.
        auto again = box->WaitAsync();
        ASSERT_TRUE(again.IsCompleted());
        EXPECT_FALSE(again.GetResult());
        // Set last, so it stays false if the callback never runs or if the assertion above returns
        // early from the lambda.
        answered = true;
    });
    TapOn(box->_btnCancel);
    Settle();
    EXPECT_TRUE(answered);
}

TEST_F(MessageBoxTest, ACountdownShowsEachSecondThenAnswersFalse) {
    struct Case {
        MessageBoxType type;
        const char* expected;
    };
    // When time runs out, a box with a cancel button reports cancel, while one with a single
    // button runs its ok callback, the only choice it offers.
    for (const Case& c : {Case{MessageBoxType::OkCancel, "cancel"}, Case{MessageBoxType::Ok, "ok"}}) {
        std::vector<std::string> calls;
        auto box = UIMessageBox::ShowByTime("Reconnecting", c.type, 3, [&] { calls.push_back("ok"); },
                                            [&] { calls.push_back("cancel"); });
        ASSERT_TRUE(box);
        EXPECT_EQ(box->Panel->GetComponent<engine::RectTransform>()->sizeDelta().y, 500.0f);
        FormatArgs shown;
        for (int second = 0; second < 3; ++second) {
            EXPECT_EQ(KeyAt(box, "panel/txtTimeCount"), UIMessageBox::kCountdownKey);
            shown.push_back(ParamsAt(box, "panel/txtTimeCount").at(0));
            EXPECT_TRUE(calls.empty());
            // 31 frames of 1/30 s are about 1.03 s, just past each second boundary. The label is
            // thus read near 0, 1.03 and 2.07 s, giving 3, 2, 1, and the last step ends at 3.1 s,
            // after the countdown.
            scope.StepFrames(31);
        }
        EXPECT_EQ(shown, (FormatArgs{3, 2, 1}));
        Settle();
        EXPECT_EQ(calls, std::vector<std::string>{c.expected});
        EXPECT_TRUE(box.IsDestroyed());
    }

    auto now = UIMessageBox::Create(MessageBoxType::OkCancel, "Now");
    auto answer = now->WaitAsync();
    // Zero seconds ends the countdown without showing a number, and the awaitable taken beforehand
    // still completes with false.
    now->SetDurationTime(0);
    Settle();
    ASSERT_TRUE(answer.IsCompleted());
    EXPECT_FALSE(answer.GetResult());
}

TEST_F(MessageBoxTest, BoxesStackAboveEachOtherAndSurviveASceneClose) {
    auto first = UIMessageBox::Create(MessageBoxType::Ok, "One");
    scope.Step();
    auto second = UIMessageBox::Create(MessageBoxType::Ok, "Two");
    scope.Step();
    // The first box sits at the base of its layer and the next one two above it. Both are
    // registered under the same name, and the lookup gives the newest.
    EXPECT_EQ(first->GetComponent<engine::Canvas>()->sortingOrder(), 700);
    EXPECT_EQ(second->GetComponent<engine::Canvas>()->sortingOrder(), 702);
    EXPECT_EQ(UIManager::Instance().FindWnd("UIMessageBox"), second);
    UIManager::Instance().CloseSceneAll(false);
    Settle();
    EXPECT_FALSE(first->isClosed);
    EXPECT_FALSE(second->isClosed);
}

TEST_F(MessageBoxTest, ContentInTheArrayFormGivesKeyAndParametersAnythingElseIsTheKey) {
    struct Case {
        std::string content;
        std::string key;
        FormatArgs params;
    };
    // Text counts as the array form only if it parses completely and starts with a string key.
    // Numbers arrive as text, so 5 becomes "5". An empty array, a cut-off one or a plain bracketed
    // word stays the key unchanged, without parameters.
    const Case cases[] = {
        {R"(["k", 5, "x"])", "k", {"5", "x"}},
        {R"(["Won {0} coins", 2.5])", "Won {0} coins", {"2.5"}},
        {"[VIP] welcome", "[VIP] welcome", {}},
        {"[]", "[]", {}},
        {"[1, 2", "[1, 2", {}},
        {"plain key", "plain key", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        auto box = UIMessageBox::Show(c.content, MessageBoxType::Ok);
        ASSERT_TRUE(box);
        EXPECT_EQ(KeyAt(box, "panel/back/content"), c.key);
        EXPECT_EQ(ParamsAt(box, "panel/back/content"), c.params);
        box->CloseDirect();
    }
    // Button labels go through the same parsing as the content.
    auto box = UIMessageBox::Create(MessageBoxType::OkCancel, "Trade?");
    box->SetOkText(R"(["Pay {0}", 30])");
    box->SetCancelText("[Later]");
    EXPECT_EQ(ButtonKey(box->_btnOk), "Pay {0}");
    EXPECT_EQ(ButtonKey(box->_btnCancel), "[Later]");
}

TEST_F(MessageBoxTest, WithoutATemplateTheFormsAnswerAtOnce) {
    // A loader that returns null makes creation fail. The forms that return an awaitable must then
    // hand back a completed one, and the callback form must run cancel, or callers would wait for
    // a box that never opened.
    UIManager::SetPrefabLoader([](const std::string&) { return std::shared_ptr<const engine::Template>(); });
    EXPECT_FALSE(UIMessageBox::Create(MessageBoxType::Ok, "x"));
    EXPECT_TRUE(UIMessageBox::ShowOk("x").IsCompleted());
    auto answer = UIMessageBox::ShowYesNo("x");
    ASSERT_TRUE(answer.IsCompleted());
    EXPECT_FALSE(answer.GetResult());
    std::vector<std::string> calls;
    EXPECT_FALSE(UIMessageBox::Show("x", MessageBoxType::OkCancel, [&] { calls.push_back("ok"); },
                                    [&] { calls.push_back("cancel"); }));
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
    UIManager::SetPrefabLoader(nullptr);
}

TEST_F(MessageBoxTest, ARoutineAwaitingABoxThatIsTornDownIsReleased) {
    bool released = false;
    // Lives inside the routine's frame, so its destructor runs when the routine ends or its frame
    // is destroyed, and the flag records that.
    struct Probe {
        bool* flag;
        ~Probe() { *flag = true; }
    };
    // The box and the flag are parameters, not captures, because a coroutine copies its parameters
    // into its own frame, while captures stay in the lambda object.
    auto routine = [](Ref<UIMessageBox> box, bool* flag) -> GameAwaiter<> {
        Probe probe{flag};
        co_await box->WaitAsync();
    };
    auto box = UIMessageBox::Create(MessageBoxType::Ok, "x");
    auto waiting = routine(box, &released);
    EXPECT_FALSE(released);
    // Destroyed the ordinary way, the box answers false and the routine ends.
    engine::Destroy(box->gameObject());
    scope.Step();
    EXPECT_TRUE(waiting.IsCompleted());
    EXPECT_TRUE(released);
}

}  // namespace
}  // namespace tideshell
