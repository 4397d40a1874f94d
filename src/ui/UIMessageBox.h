#pragma once
// UIMessageBox: the modal question window. A translated text with one or two
// buttons, an awaitable answer, an optional countdown that answers false,
// open and close animations and sounds. Several boxes may be open at once
// (layer 7, never single-instance); each later one sorts above the earlier.
//
// The answer: a button stores it (confirm and close: true, cancel: false)
// and closes the box; the first answer stays, later clicks during the close
// animation change nothing. Closing without an answer (the back key, a
// scene change, the object destroyed) answers false. Every awaitable from
// WaitAsync completes with the answer when the box closes, all waiters in
// the order they asked; one asked for after the box closed is completed
// already. A routine awaiting a box whose object is torn down without its
// hooks is destroyed with it, never left holding its frame.
//
// Content form: a text beginning with "[" that is a JSON array is the
// language key followed by its parameters (each as text); anything else,
// "[VIP] welcome" included, is the key itself.
//
// When the template cannot be opened (the window manager has logged why),
// Create answers nothing, the awaitable forms answer at once (false where
// there is an answer) and the callback form answers false at once.
// Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "basic/CompositeFormat.h"
#include "engine/GameObject.h"
#include "tasks/GameAwaiter.h"
#include "ui/UIWnd.h"

namespace tideshell {

enum class MessageBoxType : std::int32_t {
    Ok = 0,
    OkCancel = 1,
    Yes = 2,
    YesNo = 3,
    GotIt = 4,
};

class UIMessageBox : public UIWnd {
    ENGINE_COMPONENT(UIMessageBox, UIWnd)
public:
    using Callback = std::function<void()>;

    static constexpr const char* kTemplatePath = "Lobby/UIPanel/UIMessageBox.prefab";
    static constexpr const char* kCountdownKey = "Automatic close for {0} seconds remaining";

    UIMessageBox() = default;
    static void DescribeType(engine::ComponentTypeBuilder<UIMessageBox>& type);

    // Designer fields.
    engine::Ref<engine::GameObject> Mask;
    engine::Ref<engine::GameObject> Panel;
    engine::Ref<engine::GameObject> _btnOk;
    engine::Ref<engine::GameObject> _btnCancel;
    engine::Ref<engine::GameObject> _btnClose;

    int OrderInLayer() const override { return 7; }
    bool AllowOnlyOneInstance() const override { return false; }
    bool IsAudio() const override { return true; }

    static engine::Ref<UIMessageBox> Create(MessageBoxType type, std::string lanKey, FormatArgs args = {});
    // Complete once the box has closed.
    static GameAwaiter<> ShowOk(std::string lanKey, FormatArgs args = {});
    static GameAwaiter<> ShowYes(std::string lanKey, FormatArgs args = {});
    static GameAwaiter<> ShowGotIt(std::string lanKey, FormatArgs args = {});
    // The box's answer.
    static GameAwaiter<bool> ShowOkCancel(std::string lanKey, FormatArgs args = {});
    static GameAwaiter<bool> ShowYesNo(std::string lanKey, FormatArgs args = {});
    // Callback form: OkCancel and YesNo call okclick on true, else
    // cancelclick; the other types call okclick when given, else
    // cancelclick, whatever the answer. A callback that throws is logged and
    // ends there. content is in content form.
    static engine::Ref<UIMessageBox> Show(const std::string& content, MessageBoxType type, Callback okclick = {},
                                          Callback cancelclick = {});
    // Show, then a countdown of time seconds, on a panel 50 units taller.
    static engine::Ref<UIMessageBox> ShowByTime(const std::string& content, MessageBoxType type, int time,
                                                Callback okclick = {}, Callback cancelclick = {});

    // The same awaitable until the box closes; afterwards one already
    // completed with the answer.
    GameAwaiter<bool> WaitAsync();
    void SetTitleTextI18n(std::string lanKey, FormatArgs args = {});
    void SetContentTextI18n(std::string lanKey, FormatArgs args = {});
    void SetOkTextI18n(std::string lanKey, FormatArgs args = {});
    void SetCancelTextI18n(std::string lanKey, FormatArgs args = {});
    // Button texts in content form.
    void SetOkText(const std::string& str);
    void SetCancelText(const std::string& str);
    // Shows "n seconds remaining" and counts down each second; at 0 (or
    // when n <= 0) answers false.
    void SetDurationTime(int durationInSeconds);
    // Animated close: the close animation plays once, then the box closes.
    void Close() override;
    // Answers as a button does and closes; the first answer stays.
    void Answer(bool answer);

    // The answer given so far; empty until a button or the countdown chose.
    const std::optional<bool>& result() const { return _result; }

    // The content form split into key and parameters.
    static std::pair<std::string, FormatArgs> parse_content_to_language_key(const std::string& content);
    // The key and parameters of a content text in the JSON array form;
    // nothing for any other text.
    static std::optional<std::pair<std::string, FormatArgs>> ParseContentArray(const std::string& content);

protected:
    void OnStart() override;
    void OnClose() override;

private:
    void Configure(MessageBoxType type);
    void SetButtonTextI18n(const engine::Ref<engine::GameObject>& button, std::string lanKey, FormatArgs args);
    // Completes when the panel's scale tween completes.
    GameAwaiter<> PlayAnimation(bool isOpen);
    static GameAwaiter<> CloseAfterAnimation(engine::Ref<UIMessageBox> self);
    static GameAwaiter<> CountDown(engine::Ref<UIMessageBox> self, int seconds);

    std::optional<GameAwaiterSource<bool>> _cacheAwaiter;
    std::optional<bool> _result;
};

}  // namespace tideshell
