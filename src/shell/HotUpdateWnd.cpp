#include "shell/HotUpdateWnd.h"

#include <algorithm>
#include <cmath>

#include "content/AppSettings.h"
#include "content/Common.h"
#include "content/PackagesManager.h"
#include "core/BasicDefine.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "locale/I18n.h"
#include "lua/LuaManager.h"
#include "lua/LuaScriptManager.h"
#include "tasks/TimerCore.h"
#include "ui/EventTriggerListener.h"

namespace tideshell {
namespace {

constexpr float kGlideSeconds = 0.3f;
constexpr float kDialogSeconds = 0.2f;
constexpr float kDialogPanelScale = 0.9f;
// The module the boot brings up to date before the hand-over.
constexpr const char* kBootModule = "Lobby";

std::string Translated(const std::string& key, const HotUpdateWnd::Params& params) {
    std::vector<FormatArg> args(params.begin(), params.end());
    try {
        return I18n::Translate(key, args);
    } catch (const std::exception& e) {
        engine::Log::Warning("translation of '" + key + "' failed: " + e.what());
        return key;
    }
}

}  // namespace

void HotUpdateWnd::StartHotUpdate() { _executeHotUpdateAsync(); }

void HotUpdateWnd::DescribeType(engine::ComponentTypeBuilder<HotUpdateWnd>& type) {
    type.Field("tip", &HotUpdateWnd::tip)
        .Field("percentText", &HotUpdateWnd::percentText)
        .Field("slider", &HotUpdateWnd::slider)
        .Field("messagebox", &HotUpdateWnd::messagebox);
}

void HotUpdateWnd::OnAwake() {
    if (auto bar = slider.Get()) {
        bar->SetMinValue(0.0f);
        bar->SetMaxValue(100.0f);
        bar->SetValueWithoutNotify(0.0f);
    }
    if (auto box = messagebox.Get()) box->SetActive(false);
}

void HotUpdateWnd::OnStart() {
    // In the first frame, while the opening plays: the tables step then finds
    // the device's package read, when the file is the one the settings name.
    // Not at waking: that comes before the first frame, which would wait for it.
    PackagesManager::ReadTablesAhead();
    // The module's scripts likewise: its check loads them once it finds the
    // module current, and a file replaced since is read again.
    if (BasicDefine::ENABLE_HOT()) LuaScriptManager::ReadPackageAhead(kBootModule);
}

GameAwaiter<> HotUpdateWnd::_executeHotUpdateAsync() {
    // The window may go away while a step is awaited; every resumption
    // checks through a reference that notices.
    engine::Ref<HotUpdateWnd> self(this);
    ++bootRuns_;
    set_progress(0.0f);
    GameAwaiter<bool> settings = _loadAppsettingAsync();
    const bool settingsLoaded = co_await settings;
    if (!self) co_return;
    if (!settingsLoaded) {
        _setText("Network connection failed", {});
        open_messagebox_for_retry("Network connection failed", {});
        co_return;
    }
    GameAwaiter<bool> versionCheck = _testAppNeedUpdate();
    if (co_await versionCheck) co_return;
    for (const char* package : {PackagesManager::LANGUAGES_PKG_FILENAME, PackagesManager::TABLES_PKG_FILENAME}) {
        if (!self) co_return;
        _setText("Loading: {0}", {package});
        // A named awaiter: g++ 12 mishandles a temporary chosen by ?: under co_await.
        GameAwaiter<bool> load = std::string_view(package) == PackagesManager::LANGUAGES_PKG_FILENAME
                                     ? PackagesManager::LoadLanguagesAsync()
                                     : PackagesManager::LoadTablesAsync();
        const bool loaded = co_await load;
        if (!self) co_return;
        if (!loaded) {
            _setText("Download data package failed: {0}", {package});
            open_messagebox_for_retry("Download data package failed: {0}", {package});
            co_return;
        }
    }
    if (!BasicDefine::ENABLE_HOT()) {
        on_update_complete();
        co_return;
    }
    bool isFromCache = false;
    _actor = AssetBundleUpdateActor::Create(kBootModule, isFromCache);
    completedSubscription_ = _actor->completed.Subscribe([self] {
        if (auto wnd = self.Get()) wnd->on_update_complete();
    });
    _actor->Start();
}

GameAwaiter<bool> HotUpdateWnd::_loadAppsettingAsync() {
    _setText("Loading configuration", {});
    GameAwaiter<bool> load = AppSettings::LoadAsync();
    co_return co_await load;
}

GameAwaiter<bool> HotUpdateWnd::_testAppNeedUpdate() {
    if (Common::GetVersionCode() >= AppSettings::AllowMinVersion()) co_return false;
    const std::string url = AppSettings::AppDownloadUrl().value_or("");
    open_messagebox_for_update(
        [url] {
            if (!url.empty()) engine::Application::OpenURL(url);
            Common::QuitGame();
        },
        url.empty() ? "Exit game" : "Go to update", "The current game version is too low", {});
    co_return true;
}

void HotUpdateWnd::on_update_complete() {
    auto actor = std::exchange(_actor, nullptr);
    if (actor) actor->completed.Unsubscribe(completedSubscription_);
    if (actor && actor->result != true) {
        const Params params = actor->showTextParams.value_or(Params{});
        _setText(actor->showTextKey, params);
        open_messagebox_for_retry(actor->showTextKey, params);
        return;
    }
    // Without its entry script the host would start and do nothing: the boot
    // fails here instead, with the dialog (and, on Exit, its exit code).
    if (!LuaScriptManager::GetScriptContent(LuaManager::kEntryScript)) {
        const Params params{std::string("entry script ") + LuaManager::kEntryScript + " is missing"};
        _setText(AssetBundleUpdateActor::kFailedKey, params);
        open_messagebox_for_retry(AssetBundleUpdateActor::kFailedKey, params);
        return;
    }
    _setText("Entering game", {});
    on_finish();
}

GameAwaiter<> HotUpdateWnd::on_finish() {
    engine::Ref<HotUpdateWnd> self(this);
    set_progress(1.0f);
    GameAwaiter<> glide = Delay(0.3f);
    // Built while the wait runs, so that the host starts at once after it.
    LuaManager::PrepareRuntime();
    co_await glide;
    if (!self) co_return;
    StopBarTween();
    SetBar(100.0f);
    co_await Delay(0.0f);
    if (!self) co_return;
    handedOver_ = true;
    LuaManager::Init();
}

void HotUpdateWnd::OnUpdate() {
    if (!_actor) return;
    set_progress(_actor->progress.value_or(0.0f));
    if (_actor->isShowTextChanged) {
        _setText(_actor->showTextKey, _actor->showTextParams.value_or(Params{}));
        _actor->isShowTextChanged = false;
    }
}

void HotUpdateWnd::set_progress(float value) {
    StopBarTween();
    const float target = value * 100.0f;
    if (sliderValue_ > target) {
        SetBar(target);
        return;
    }
    engine::Ref<HotUpdateWnd> self(this);
    _tweener = engine::Tweens::To(
        [self] { return self ? self->sliderValue_ : 0.0f; },
        [self](float v) {
            if (auto wnd = self.Get()) wnd->SetBar(v);
        },
        target, kGlideSeconds);
    // Without a bar in the template the glide still drives the shown
    // state, so it is tied to the window instead.
    if (auto bar = slider)
        _tweener->SetTarget(bar);
    else
        _tweener->SetTarget(self);
}

void HotUpdateWnd::StopBarTween() {
    if (_tweener) _tweener->Kill();
    _tweener = nullptr;
}

void HotUpdateWnd::SetBar(float value) {
    sliderValue_ = std::clamp(value, 0.0f, 100.0f);
    percentText_ = PercentText(sliderValue_);
    if (auto bar = slider.Get()) bar->SetValue(sliderValue_);
    if (auto label = percentText.Get()) label->SetText(percentText_);
}

void HotUpdateWnd::SetLabel(std::string_view path, const std::string& key, const Params& params) {
    auto box = messagebox.Get();
    if (!box) return;
    auto at = box->transform()->Find(path);
    if (!at) return;
    if (auto label = at->owner().GetComponent<TextI18n>()) label->SetText(key, FormatArgs(params.begin(), params.end()));
}

std::string HotUpdateWnd::PercentText(float value) {
    return std::to_string(static_cast<long long>(std::nearbyint(value))) + "%";
}

void HotUpdateWnd::_setText(const std::string& lankey, const Params& lanparams) {
    if (lankey.empty()) return;
    tipKey_ = lankey;
    tipParams_ = lanparams;
    if (auto label = tip.Get()) label->SetText(lankey, FormatArgs(lanparams.begin(), lanparams.end()));
    engine::Log::Info(Translated(lankey, lanparams));
}

std::string HotUpdateWnd::tipText() const { return tipKey_.empty() ? "" : Translated(tipKey_, tipParams_); }

void HotUpdateWnd::open_messagebox_for_retry(const std::string& lanKey, const Params& args) {
    dialog_.messageKey = lanKey;
    dialog_.messageParams = args;
    dialog_.cancelVisible = true;
    dialog_.cancelCaptionKey = "Exit";
    dialog_.okCaptionKey = "Retry";
    engine::Ref<HotUpdateWnd> self(this);
    _clickOkCallback = [self] {
        // Hidden before the new run: a run that fails at once opens the
        // dialog again, which must stay open.
        if (auto wnd = self.Get()) {
            wnd->open_messagebox_play_animation(false);
            wnd->_executeHotUpdateAsync();
        }
    };
    _clickCancelCallback = [self] {
        Common::QuitGame();
        if (auto wnd = self.Get()) wnd->open_messagebox_play_animation(false);
    };
    try_register_callback();
    open_messagebox_play_animation(true);
}

void HotUpdateWnd::open_messagebox_for_update(std::function<void()> callback, const std::string& buttonText,
                                              const std::string& lanKey, const Params& args) {
    dialog_.messageKey = lanKey;
    dialog_.messageParams = args;
    dialog_.cancelVisible = false;
    dialog_.okCaptionKey = buttonText;
    engine::Ref<HotUpdateWnd> self(this);
    _clickOkCallback = [self, callback = std::move(callback)] {
        if (callback) callback();
        if (auto wnd = self.Get()) wnd->open_messagebox_play_animation(false);
    };
    _clickCancelCallback = nullptr;
    try_register_callback();
    open_messagebox_play_animation(true);
}

void HotUpdateWnd::open_messagebox_play_animation(bool isOpen) {
    dialog_.open = isOpen;
    auto box = messagebox.Get();
    if (!box) return;
    SetLabel("panel/back/content", dialog_.messageKey, dialog_.messageParams);
    SetLabel("panel/buttons/ok/txt", dialog_.okCaptionKey, {});
    SetLabel("panel/buttons/cancel/txt", dialog_.cancelCaptionKey, {});
    if (auto cancel = box->transform()->Find("panel/buttons/cancel")) cancel->owner().SetActive(dialog_.cancelVisible);

    auto group = box->GetOrAddComponent<engine::CanvasGroup>();
    auto panel = box->transform()->Find("panel");
    // A close still fading would otherwise deactivate a dialog reopened
    // meanwhile (Retry on a run that fails at once).
    engine::Tweens::Kill(group);
    if (panel) engine::Tweens::Kill(panel);
    engine::Ref<engine::GameObject> boxRef = messagebox;
    auto deactivate = [boxRef] {
        if (auto b = boxRef.Get()) b->SetActive(false);
    };
    if (isOpen) {
        box->SetActive(true);
        group->SetAlpha(0.0f);
        engine::Tweens::DOFade(group, 1.0f, kDialogSeconds)->SetEase(engine::Ease::Linear);
        if (panel) {
            panel->SetLocalScale({kDialogPanelScale, kDialogPanelScale, kDialogPanelScale});
            engine::Tweens::DOScale(panel, 1.0f, kDialogSeconds)->SetEase(engine::Ease::OutQuad);
        }
        return;
    }
    auto fade = engine::Tweens::DOFade(group, 0.0f, kDialogSeconds);
    fade->SetEase(engine::Ease::Linear);
    if (!panel) {
        fade->OnComplete(deactivate);
        return;
    }
    engine::Tweens::DOScale(panel, panel->localScale() * kDialogPanelScale, kDialogSeconds)
        ->SetEase(engine::Ease::OutQuad)
        .OnComplete(deactivate);
}

void HotUpdateWnd::try_register_callback() {
    if (_hasRegisterCallback) return;
    _hasRegisterCallback = true;
    auto box = messagebox.Get();
    if (!box) return;
    engine::Ref<HotUpdateWnd> self(this);
    // The actions are looked up at click time: reopening the dialog with
    // other actions needs no new handlers.
    if (auto cancel = box->transform()->Find("panel/buttons/cancel")) {
        EventTriggerListener::Get(cancel)->SetEventHandle(
            EnumTouchEventType::OnClick,
            [self](engine::PointerEventData&) {
                if (auto wnd = self.Get()) wnd->ClickCancel();
            },
            "Btn_Click2", ButtonLockType::None, 0.0f);
    }
    if (auto ok = box->transform()->Find("panel/buttons/ok")) {
        EventTriggerListener::Get(ok)->SetEventHandle(
            EnumTouchEventType::OnClick,
            [self](engine::PointerEventData&) {
                if (auto wnd = self.Get()) wnd->ClickOk();
            },
            "Btn_Click5", ButtonLockType::None, 0.0f);
    }
}

void HotUpdateWnd::ClickOk() {
    if (!dialog_.open || !_hasRegisterCallback) return;
    // Looked up at click time: reopening the dialog changes the action.
    if (auto action = _clickOkCallback) action();
}

void HotUpdateWnd::ClickCancel() {
    if (!dialog_.open || !dialog_.cancelVisible || !_hasRegisterCallback) return;
    if (auto action = _clickCancelCallback) action();
}

}  // namespace tideshell
