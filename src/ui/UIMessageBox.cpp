/*
 * Opens a question window, wires its buttons and hands the answer to whoever waits. The static
 * forms go through Create, which opens the template, sets up the buttons for the type and fills in
 * the text. Buttons and the countdown meet in Answer, which stores _result and calls Close; the
 * closing animation then leads to CloseDirect. OnClose completes the one awaitable shared by all
 * waiters, so _result has to be stored before the close begins.
 */
#include "ui/UIMessageBox.h"

#include <nlohmann/json.hpp>

#include "audio/AudioManager.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "ui/EventTriggerListener.h"
#include "ui/MethodExtension.h"
#include "ui/TweenAwait.h"
#include "ui/UIManager.h"

namespace tideshell {
namespace {

constexpr float kAnimationSeconds = 0.2f;
constexpr float kClosedScale = 0.9f;
constexpr float kTimedPanelExtraHeight = 50.0f;

// Both strings are language keys, handed to the I18n setters rather than shown as they are.
struct ButtonTexts {
    const char* ok;
    const char* cancel;  // nullptr: the cancel button is hidden
};

// Indexed by MessageBoxType.
constexpr ButtonTexts kButtonTexts[] = {
    {"Confirm", nullptr}, {"Confirm", "Cancel"}, {"Yes", nullptr}, {"Yes", "No"}, {"Got it", nullptr},
};

// Must agree with the table above: true for exactly the types whose cancel text is not null.
bool HasCancel(MessageBoxType type) { return type == MessageBoxType::OkCancel || type == MessageBoxType::YesNo; }

// Strings are taken without their JSON quotes and anything else in its JSON spelling, so 5 becomes
// "5" and true becomes "true".
std::string ElementText(const nlohmann::json& element) {
    return element.is_string() ? element.get<std::string>() : element.dump();
}

// Runs a script's callback; its failure ends that callback only.
void RunCallback(const UIMessageBox::Callback& callback) {
    // Calling an empty std::function would throw, so a callback that was not given is skipped
    // here.
    if (!callback) return;
    try {
        callback();
    } catch (...) {
        engine::Log::Exception(std::current_exception());
    }
}

// The box's answer; false at once for a box that could not open.
GameAwaiter<bool> AnswerOf(const engine::Ref<UIMessageBox>& box) {
    return box ? box->WaitAsync() : GameAwaiter<bool>::FromResult(false);
}

// Completes once the box has closed; at once for a box that could not open.
GameAwaiter<> WhenClosed(const engine::Ref<UIMessageBox>& box) {
    return box ? static_cast<GameAwaiter<>>(box->WaitAsync()) : GameAwaiter<>::CompletedAwaiter();
}

// The parameters are taken by value because the coroutine frame outlives the call that started it;
// references to the caller's callbacks would dangle after the first suspension.
GameAwaiter<> AnswerCallbacks(GameAwaiter<bool> answer, MessageBoxType type, UIMessageBox::Callback okclick,
                              UIMessageBox::Callback cancelclick) {
    const bool accepted = co_await answer;
    if (HasCancel(type)) {
        RunCallback(accepted ? okclick : cancelclick);
    } else {
        // With one button there is nothing to decline, so okclick runs even when the box was
        // closed with no answer.
        RunCallback(okclick ? okclick : cancelclick);
    }
}

}  // namespace

void UIMessageBox::DescribeType(engine::ComponentTypeBuilder<UIMessageBox>& type) {
    type.Field("Mask", &UIMessageBox::Mask)
        .Field("Panel", &UIMessageBox::Panel)
        .Field("_btnOk", &UIMessageBox::_btnOk)
        .Field("_btnCancel", &UIMessageBox::_btnCancel)
        .Field("_btnClose", &UIMessageBox::_btnClose);
}

std::optional<std::pair<std::string, FormatArgs>> UIMessageBox::ParseContentArray(const std::string& content) {
    if (!content.starts_with('[')) return std::nullopt;
    // With exceptions switched off, a parse failure yields a discarded value, which is not an
    // array; "[VIP] welcome" therefore ends up as a plain key.
    const auto parsed = nlohmann::json::parse(content, nullptr, false);
    if (!parsed.is_array() || parsed.empty()) return std::nullopt;
    FormatArgs params;
    // Starts at 1 because element 0 is the key: ["Got {0}", 5] gives the key "Got {0}" and the
    // single parameter "5".
    for (std::size_t i = 1; i < parsed.size(); ++i) params.emplace_back(ElementText(parsed[i]));
    return std::pair{ElementText(parsed[0]), std::move(params)};
}

std::pair<std::string, FormatArgs> UIMessageBox::parse_content_to_language_key(const std::string& content) {
    if (auto parsed = ParseContentArray(content)) return std::move(*parsed);
    return {content, {}};
}

engine::Ref<UIMessageBox> UIMessageBox::Create(MessageBoxType type, std::string lanKey, FormatArgs args) {
    auto box = UIManager::Instance().Open(kTemplatePath).As<UIMessageBox>();
    if (!box) return {};
    box->Configure(type);
    box->SetContentTextI18n(std::move(lanKey), std::move(args));
    return box;
}

void UIMessageBox::Configure(MessageBoxType type) {
    const auto index = static_cast<std::int32_t>(type);
    // A value outside the table returns before any button is changed or bound.
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kButtonTexts))) return;
    const ButtonTexts& texts = kButtonTexts[index];
    if (_btnOk) {
        _btnOk->SetActive(true);
        SetOkTextI18n(texts.ok);
    }
    if (_btnCancel) _btnCancel->SetActive(texts.cancel != nullptr);
    // Two-button types hide the close button, since it answers true just as confirm does;
    // one-button types leave it as the template has it.
    if (texts.cancel) {
        SetCancelTextI18n(texts.cancel);
        if (_btnClose) _btnClose->SetActive(false);
    }
    engine::Ref<UIMessageBox> self(this);
    const auto bind = [&self](const engine::Ref<engine::GameObject>& button, bool answer, const char* sound) {
        if (!button) return;
        EventTriggerListener::Get(button)->SetEventHandle(
            EnumTouchEventType::OnClick,
            [self, answer](engine::PointerEventData&) {
                // The handle is tested at click time, because the handler is kept by the button's
                // listener and runs long after Configure has returned.
                if (self) self->Answer(answer);
            },
            sound, ButtonLockType::None, 0);
    };
    bind(_btnOk, true, "Btn_Click5");
    bind(_btnClose, true, "Btn_Click4");
    bind(_btnCancel, false, "Btn_Click2");
}

// Stores the answer before closing, since OnClose reads it from _result. The guard keeps the first
// answer: a cancel click during the animation of a confirmed box changes nothing.
void UIMessageBox::Answer(bool answer) {
    if (isClosing || isClosed) return;
    _result = answer;
    Close();
}

GameAwaiter<> UIMessageBox::ShowOk(std::string lanKey, FormatArgs args) {
    return WhenClosed(Create(MessageBoxType::Ok, std::move(lanKey), std::move(args)));
}

GameAwaiter<> UIMessageBox::ShowYes(std::string lanKey, FormatArgs args) {
    return WhenClosed(Create(MessageBoxType::Yes, std::move(lanKey), std::move(args)));
}

GameAwaiter<> UIMessageBox::ShowGotIt(std::string lanKey, FormatArgs args) {
    return WhenClosed(Create(MessageBoxType::GotIt, std::move(lanKey), std::move(args)));
}

GameAwaiter<bool> UIMessageBox::ShowOkCancel(std::string lanKey, FormatArgs args) {
    return AnswerOf(Create(MessageBoxType::OkCancel, std::move(lanKey), std::move(args)));
}

GameAwaiter<bool> UIMessageBox::ShowYesNo(std::string lanKey, FormatArgs args) {
    return AnswerOf(Create(MessageBoxType::YesNo, std::move(lanKey), std::move(args)));
}

engine::Ref<UIMessageBox> UIMessageBox::Show(const std::string& content, MessageBoxType type, Callback okclick,
                                             Callback cancelclick) {
    auto [key, params] = parse_content_to_language_key(content);
    auto box = Create(type, std::move(key), std::move(params));
    // A box that could not open still goes through here with false, so a two-button type runs
    // cancelclick and the caller is not left without a callback.
    AnswerCallbacks(AnswerOf(box), type, std::move(okclick), std::move(cancelclick));
    return box;
}

engine::Ref<UIMessageBox> UIMessageBox::ShowByTime(const std::string& content, MessageBoxType type, int time,
                                                   Callback okclick, Callback cancelclick) {
    auto box = Show(content, type, std::move(okclick), std::move(cancelclick));
    if (!box) return box;
    box->SetDurationTime(time);
    if (box->Panel) {
        if (auto rect = box->Panel->GetComponent<engine::RectTransform>()) {
            engine::Vector2 size = rect->sizeDelta();
            // Only the height grows, making room for the countdown line: a sizeDelta of (400, 300)
            // becomes (400, 350).
            size.y += kTimedPanelExtraHeight;
            rect->SetSizeDelta(size);
        }
    }
    return box;
}

GameAwaiter<bool> UIMessageBox::WaitAsync() {
    // After the close the shared source is gone, so the answer comes from _result, with false
    // standing for no answer.
    if (isClosed) return GameAwaiter<bool>::FromResult(_result.value_or(false));
    // Created on the first request and then shared, so every waiter hangs on the same source, and
    // a box nobody awaits has none.
    if (!_cacheAwaiter) _cacheAwaiter.emplace();
    return _cacheAwaiter->Awaiter();
}

void UIMessageBox::SetTitleTextI18n(std::string lanKey, FormatArgs args) {
    MethodExtension::SetChildTextI18n(transform(), "panel/title", std::move(lanKey), std::move(args));
}

void UIMessageBox::SetContentTextI18n(std::string lanKey, FormatArgs args) {
    MethodExtension::SetChildTextI18n(transform(), "panel/back/content", std::move(lanKey), std::move(args));
}

void UIMessageBox::SetButtonTextI18n(const engine::Ref<engine::GameObject>& button, std::string lanKey,
                                     FormatArgs args) {
    // A template without this button is accepted; the text is then dropped.
    if (button) MethodExtension::SetChildTextI18n(button->transform(), "txt", std::move(lanKey), std::move(args));
}

void UIMessageBox::SetOkTextI18n(std::string lanKey, FormatArgs args) {
    SetButtonTextI18n(_btnOk, std::move(lanKey), std::move(args));
}

void UIMessageBox::SetCancelTextI18n(std::string lanKey, FormatArgs args) {
    SetButtonTextI18n(_btnCancel, std::move(lanKey), std::move(args));
}

void UIMessageBox::SetOkText(const std::string& str) {
    auto [key, params] = parse_content_to_language_key(str);
    SetOkTextI18n(std::move(key), std::move(params));
}

void UIMessageBox::SetCancelText(const std::string& str) {
    auto [key, params] = parse_content_to_language_key(str);
    SetCancelTextI18n(std::move(key), std::move(params));
}

void UIMessageBox::SetDurationTime(int durationInSeconds) { CountDown(engine::Ref<UIMessageBox>(this), durationInSeconds); }

// The window's Delay stops with the box, and this routine with it.
GameAwaiter<> UIMessageBox::CountDown(engine::Ref<UIMessageBox> self, int seconds) {
    // The text is set before each wait, so 3 shows 3, 2 and 1 for a second each and answers after
    // the third wait. A start of 0 or less skips the loop and answers at once.
    for (; seconds > 0; --seconds) {
        MethodExtension::SetChildTextI18n(self->transform(), "panel/txtTimeCount", kCountdownKey, {seconds});
        co_await self->Delay(1);
    }
    // Has no effect when a button has already started the close, because Answer checks the closing
    // flags.
    self->Answer(false);
}

void UIMessageBox::OnStart() {
    AudioManager::Instance()->PlayEffectSound2D("Audios/Wnd_Open2", false);
    // Answered before its first frame (a countdown of 0): the close
    // animation runs already and the opening would cut it off.
    if (!isClosing) PlayAnimation(true);
}

// Fades the whole window and scales the panel together, both over the same time. Opening runs from
// transparent and 0.9 of the panel's scale up to the values found on entry; closing runs from the
// current values down. Without a panel the fade alone is awaited.
GameAwaiter<> UIMessageBox::PlayAnimation(bool isOpen) {
    auto group = owner().GetOrAddComponent<engine::CanvasGroup>();
    auto panel = Panel ? Panel->transform() : engine::Ref<engine::Transform>();
    // A close during the opening takes over from where the opening got to.
    engine::Tweens::Kill(group);
    if (panel) engine::Tweens::Kill(panel);
    // Read before the next line zeroes it, as this is the value the opening fades back to.
    const float alpha = group->alpha();
    if (isOpen) group->SetAlpha(0);
    auto fade = engine::Tweens::DOFade(group, isOpen ? alpha : 0.0f, kAnimationSeconds);
    fade->SetEase(engine::Ease::Linear);
    if (!panel) return AwaitTween(fade);
    const engine::Vector3 scale = panel->localScale();
    if (isOpen) panel->SetLocalScale(scale * kClosedScale);
    // From a scale of 1, opening grows from 0.9 to 1. A close that interrupts it at 0.95 shrinks
    // from there to 0.855, with no jump.
    auto grow = engine::Tweens::DOScale(panel, isOpen ? scale : scale * kClosedScale, kAnimationSeconds);
    grow->SetEase(engine::Ease::OutQuad);
    return AwaitTween(grow);
}

void UIMessageBox::Close() {
    if (isClosed || isClosing) return;
    // Set before the animation starts, so a second Close or a late Answer during it returns early
    // and the animation plays once.
    isClosing = true;
    CloseAfterAnimation(engine::Ref<UIMessageBox>(this));
}

// Destroying the box kills its tweens, which ends this routine unrun.
GameAwaiter<> UIMessageBox::CloseAfterAnimation(engine::Ref<UIMessageBox> self) {
    co_await self->PlayAnimation(false);
    // Tested again after the wait, since the box may have gone while the routine was suspended.
    if (self) self->CloseDirect();
}

// Completes the shared awaitable. When nobody asked for one there is nothing to do, and later
// requests are served from _result by WaitAsync.
void UIMessageBox::OnClose() {
    if (!_cacheAwaiter) return;
    // Taken out first: a waiter may ask for the answer again, and gets the
    // completed form.
    GameAwaiterSource<bool> answer = std::move(*_cacheAwaiter);
    // Moving the value out leaves the optional engaged, so it is reset explicitly; otherwise
    // WaitAsync could hand out the moved-from source.
    _cacheAwaiter.reset();
    try {
        answer.SetResult(_result.value_or(false));
    } catch (...) {
        // A waiter's failure must not stop the close half-way.
        engine::Log::Exception(std::current_exception());
    }
}

}  // namespace tideshell
