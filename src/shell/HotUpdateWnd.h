#pragma once
// The boot window between the opening and the lobby: loads the settings,
// refuses an application that is too old, makes sure the languages and
// tables packages are current, brings the "Lobby" module up to date and
// hands over to the Lua host. It shows a status line (a language key with
// parameters), a progress bar from 0 to 100 with its percentage, and an
// in-window dialog with Retry/Exit or the forced-update button.
//
// The view is state read by whoever presents it (the executable's terminal
// view, tests): status, bar, percentage and dialog. ClickOk/ClickCancel are
// the dialog's buttons.
//
// At its start (the first frame) it starts reading the device's tables
// package and the module's script package ahead
// (PackagesManager::ReadTablesAhead, LuaScriptManager::ReadPackageAhead), so
// that the work overlaps the opening that plays before StartHotUpdate;
// nothing shows or logs before that step.
//
// Main thread only; every awaited step resumes there.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/AssetBundleUpdateActor.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "locale/TextI18n.h"
#include "tasks/GameAwaiter.h"
#include "ui/UIWnd.h"

namespace tideshell {

class HotUpdateWnd : public UIWnd {
    ENGINE_COMPONENT(HotUpdateWnd, UIWnd)
public:
    using Params = std::vector<std::string>;

    struct Dialog {
        bool open = false;
        std::string messageKey;
        Params messageParams;
        bool cancelVisible = false;
        std::string okCaptionKey;
        std::string cancelCaptionKey;
    };

    static void DescribeType(engine::ComponentTypeBuilder<HotUpdateWnd>& type);

    // The window template's controls (each may be absent; the state below
    // is kept either way). messagebox: "panel/back/content",
    // "panel/buttons/cancel", "panel/buttons/ok", each button with "txt".
    engine::Ref<TextI18n> tip;
    engine::Ref<engine::Text> percentText;
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::GameObject> messagebox;

    // The back key never closes the boot window.
    bool EscapeClose() const override { return false; }
    int OrderInLayer() const override { return 5; }
    void StartHotUpdate();

    // Status line: the key and parameters shown, and their translation.
    const std::string& tipKey() const { return tipKey_; }
    const Params& tipParams() const { return tipParams_; }
    std::string tipText() const;
    // Bar value 0..100 and its "{0}%" text.
    float sliderValue() const { return sliderValue_; }
    const std::string& shownPercent() const { return percentText_; }
    const Dialog& dialog() const { return dialog_; }
    // The running lobby update, or nullptr.
    const std::shared_ptr<AssetBundleUpdateActor>& actor() const { return _actor; }
    // Number of boot runs begun (Retry begins another).
    int bootRuns() const { return bootRuns_; }
    // The Lua host was started.
    bool handedOver() const { return handedOver_; }

    void ClickOk();
    void ClickCancel();

    // Steps of the boot, public for tests.
    GameAwaiter<> _executeHotUpdateAsync();
    GameAwaiter<bool> _loadAppsettingAsync();
    GameAwaiter<bool> _testAppNeedUpdate();
    void on_update_complete();
    GameAwaiter<> on_finish();
    void set_progress(float value);
    void _setText(const std::string& lankey, const Params& lanparams);
    void open_messagebox_for_retry(const std::string& lanKey, const Params& args);
    void open_messagebox_for_update(std::function<void()> callback, const std::string& buttonText,
                                    const std::string& lanKey, const Params& args);
    void open_messagebox_play_animation(bool isOpen);
    void try_register_callback();

    // "{0}%" of the value rounded half to even.
    static std::string PercentText(float value);

protected:
    void OnAwake() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void SetBar(float value);
    void StopBarTween();
    void SetLabel(std::string_view path, const std::string& key, const Params& params);

    std::shared_ptr<AssetBundleUpdateActor> _actor;
    int completedSubscription_ = 0;
    // The bar's running glide toward its target, or empty.
    engine::TweenPtr _tweener;
    bool _hasRegisterCallback = false;
    std::function<void()> _clickOkCallback;
    std::function<void()> _clickCancelCallback;

    std::string tipKey_;
    Params tipParams_;
    float sliderValue_ = 0.0f;
    std::string percentText_ = "0%";
    Dialog dialog_;
    int bootRuns_ = 0;
    bool handedOver_ = false;
};

}  // namespace tideshell
