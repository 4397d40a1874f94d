/*
 * Offers the shell's services as plain calls: file contents, preloading, module updates, restart
 * and device functions. Work that finishes later reports through callbacks, with a shared counter
 * joining many loads into one answer and a weakly held actor behind each module update. Calls that
 * need the controller fetch the live instance each time and log an error when there is none.
 * IsWifi, IsEmulator, CopyText and OpenWx stop standard exceptions here, so a failed platform call
 * ends in a fixed answer or a log entry.
 */
#include "shell/GameHelper.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "assets/AssetBundleManager.h"
#include "basic/EngineHelper.h"
#include "content/AssetBundleUpdateActor.h"
#include "core/AndroidSide.h"
#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "lua/LuaManager.h"
#include "shell/GameController.h"
#include "shell/RestartGameComponent.h"

namespace tideshell {
namespace {

// Counts the finished loads of one preload; the callback runs once, when
// the last one finished.
struct Preload {
    // Must hold the full number of loads before the first Finish, because the callback is tied to
    // the two counters being equal.
    std::size_t count = 0;
    std::size_t finished = 0;
    std::function<void()> callback;

    void Finish() {
        // Equality after the increment holds exactly once: with a count of 3 the third call runs
        // the callback and a further one would not. The counters are plain integers, so finishes
        // must not run concurrently.
        if (++finished == count && callback) callback();
    }
};

// Awaits one load. The plain conversion of a load completes even when the
// load fails (the conversion logs the failure), so a failed load counts as
// finished and the preload's callback always comes.
GameAwaiter<> AwaitLoad(GameAwaiter<> load, std::shared_ptr<Preload> preload) {
    // Both parameters are taken by value so that they live in the coroutine while it is suspended;
    // references would dangle once the caller's loop moved on.
    co_await load;
    preload->Finish();
}

// The load of a recognised name, or nothing.
std::optional<GameAwaiter<>> StartLoad(const std::string& name) {
    // Only the last path piece is examined, so a dot in a folder name is not mistaken for an
    // extension. 'ui/Coin.PNG' gives the stem 'Coin' and the extension '.png', while the loader
    // still receives the full name with its case unchanged.
    const auto slash = name.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string extension = fileName.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string stem = fileName.substr(0, dot);
    // The size test comes first because the subtraction would wrap for a stem shorter than the
    // suffix. Unlike the extension, the suffix is compared with its case.
    const auto endsWith = [&stem](std::string_view suffix) {
        return stem.size() >= suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    using Manager = AssetBundleManager;
    if (extension == ".ttf" || extension == ".ttc") {
        // The cast drops the typed result, here and in the branches below: a preload needs only to
        // know that the load has ended.
        return static_cast<GameAwaiter<>>(Manager::LoadAssetAsync<engine::Font>(name));
    }
    if (extension == ".prefab") return static_cast<GameAwaiter<>>(Manager::LoadAssetAsync<engine::PrefabAsset>(name));
    if (extension == ".png" || extension == ".jpg") {
        return static_cast<GameAwaiter<>>(Manager::LoadAssetAsync<engine::SpriteAsset>(name));
    }
    if (extension == ".mp3" || extension == ".ogg" || extension == ".wav") {
        return static_cast<GameAwaiter<>>(Manager::LoadAssetAsync<engine::AudioClipAsset>(name));
    }
    if (extension == ".mat") return static_cast<GameAwaiter<>>(Manager::LoadAssetAsync<engine::Material>(name));
    // This extension covers several asset types, so the end of the stem decides:
    // 'Hero_Atlas.asset' loads as an atlas. Other names fall through to the empty result.
    if (extension == ".asset") {
        if (endsWith("_SkeletonData")) {
            return static_cast<GameAwaiter<>>(Manager::LoadAssetAsync<engine::SkeletonDataAsset>(name));
        }
        if (endsWith("_Atlas")) return static_cast<GameAwaiter<>>(Manager::LoadAssetAsync<engine::AtlasAsset>(name));
    }
    return std::nullopt;
}

GameHelper::UpdateResult ResultOf(const AssetBundleUpdateActor& actor) {
    GameHelper::UpdateResult result;
    // An actor that has no result yet is reported as failed.
    result.success = actor.result.value_or(false);
    // The tick counter wraps; the unsigned difference stays right across it.
    result.elapse = static_cast<std::int64_t>(engine::Clock::TickMilliseconds() - actor.StartTickCount);
    // The text key comes first and its parameters follow in order, so a reader can format the
    // message from the list. It is filled on success as well.
    result.error.push_back(actor.showTextKey);
    if (actor.showTextParams) {
        result.error.insert(result.error.end(), actor.showTextParams->begin(), actor.showTextParams->end());
    }
    return result;
}

}  // namespace

std::optional<std::string> GameHelper::GetFileContent(const std::string& relativePath) {
    // An empty bundle text counts as missing, so the script content is asked for in that case too.
    if (auto text = AssetBundleManager::LoadText(relativePath); text && !text->empty()) return text;
    return LuaManager::get_script_content(relativePath);
}

int GameHelper::GetVersion() { return GameController::GetVersionCode(); }

int GameHelper::GetPlatform() {
    // These numbers are what callers compare against, so existing ones must keep their meaning; 0
    // stands for any platform not listed.
    switch (engine::Application::platform()) {
        case engine::RuntimePlatform::Android: return 1;
        case engine::RuntimePlatform::IPhonePlayer: return 2;
        case engine::RuntimePlatform::WindowsPlayer: return 3;
        default: return 0;
    }
}

std::string GameHelper::GetDevice() { return engine::SystemInfo::deviceUniqueIdentifier(); }

void GameHelper::RestartGame() {
    engine::Ref<GameController> controller = GameController::Instance;
    // A missing controller and a controller without a canvas both end as an empty handle, so one
    // test covers the two.
    engine::Ref<engine::Canvas> canvas = controller ? controller->MainCanvas() : engine::Ref<engine::Canvas>();
    if (!canvas) {
        engine::Log::Error("GameHelper.RestartGame: there is no main controller with a canvas to restart from");
        return;
    }
    // Nothing is torn down here; the component added to the canvas's object takes over from this
    // point.
    canvas->gameObject()->AddComponent<RestartGameComponent>();
}

void GameHelper::ListenComplete(const std::shared_ptr<engine::AsyncOperation>& operation,
                                std::function<void()> completeCallback) {
    // Without an operation there is nothing to wait for, and the callback is not run.
    if (!operation || !completeCallback) return;
    operation->OnCompleted([completeCallback = std::move(completeCallback)](engine::AsyncOperation&) { completeCallback(); });
}

void GameHelper::LoadSceneAsync(const std::string& scenePath, std::function<void()> callback) {
    // The load is started while the arguments are evaluated, so the scene loads even when the
    // callback is empty.
    ListenComplete(engine::SceneManager::LoadSceneAsync(scenePath), std::move(callback));
}

void GameHelper::LoadResourcesAsync(const std::vector<std::string>& names, std::function<void()> loadcompleteCallback) {
    // An empty list has to be answered here: no load would ever call Finish, and the callback
    // would not come.
    if (names.empty()) {
        if (loadcompleteCallback) loadcompleteCallback();
        return;
    }
    auto preload = std::make_shared<Preload>();
    // Set before the loop because an unrecognised name finishes inside it. If the count grew name
    // by name, such a first name would bring 1 of 1 and run the callback too early.
    preload->count = names.size();
    preload->callback = std::move(loadcompleteCallback);
    for (const std::string& name : names) {
        if (std::optional<GameAwaiter<>> load = StartLoad(name)) {
            // The returned awaiter is not kept; the coroutine's own share of the preload keeps the
            // counters alive after this method returns.
            AwaitLoad(std::move(*load), preload);
        } else {
            engine::Log::Error("LoadResourcesAsync无法识别的预加载资源: " + name);
            // An unknown name still counts: with one good and one unknown name the count is 2, and
            // the callback comes when the good load ends.
            preload->Finish();
        }
    }
}

void GameHelper::UpdateModule(const std::string& moduleName, ProgressCallback progresschanged, UpdateCallback completed) {
    // Create sets this flag; an actor taken from the cache is only listened to and not started
    // again below.
    bool isFromCache = false;
    std::shared_ptr<AssetBundleUpdateActor> actor = AssetBundleUpdateActor::Create(moduleName, isFromCache);
    // Subscriptions hold the actor weakly: it owns them.
    std::weak_ptr<AssetBundleUpdateActor> weak = actor;
    if (progresschanged) actor->progresschanged.Subscribe(std::move(progresschanged));
    // The handler must know its own subscription id, which exists only after Subscribe returns.
    // The shared cell is captured first and filled afterwards.
    auto subscription = std::make_shared<int>(0);
    *subscription = actor->completed.Subscribe([weak, subscription, completed = std::move(completed)] {
        // The lock also keeps the actor alive until its result has been read.
        auto finished = weak.lock();
        if (!finished) return;
        // One answer per call, even if the actor ran again later.
        finished->completed.Unsubscribe(*subscription);
        if (completed) completed(ResultOf(*finished));
    });
    // Starting comes after both subscriptions, so progress or completion raised during Start is
    // not missed.
    if (!isFromCache) actor->Start();
}

void GameHelper::Vibrate() { engine::Handheld::Vibrate(); }

void GameHelper::SendSdkCommand(const std::string& commandReq, const std::string& jsonContent,
                                std::function<void(const std::string&)> callback) {
    engine::Ref<GameController> controller = GameController::Instance;
    // The request ends here with a log entry and the callback is not run; a missing Android side,
    // in contrast, is answered by the controller with a failure object.
    if (!controller) {
        engine::Log::Error("GameHelper.SendSdkCommand " + commandReq + ": there is no main controller");
        return;
    }
    controller->SendSdkCommandReq(commandReq, jsonContent, std::move(callback));
}

bool GameHelper::IsWifi() {
    try {
        return AndroidSide::IsWifi();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        // A query that fails is answered as if on Wi-Fi, and the log is the only sign of the
        // failure.
        return true;
    }
}

bool GameHelper::IsEmulator() {
    try {
        return AndroidSide::IsEmulator();
    } catch (const std::exception&) {
        // A failed query counts as a real device, which makes GetNotchOffset apply the status bar
        // height.
        return false;
    }
}

void GameHelper::CopyText(const std::string& content) {
    try {
        AndroidSide::CopyText(content);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

void GameHelper::OpenWx() {
    try {
        AndroidSide::OpenWx();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

engine::Vector2 GameHelper::GetNotchOffset() {
    const std::int32_t height = AndroidSide::GetTopStatusBarHeight();
    // The height becomes a horizontal offset: 80 gives {80, 0}, and on an emulator the result is
    // {0, 0}.
    const float x = IsEmulator() ? 0.0f : static_cast<float>(height);
    return {x, 0};
}

}  // namespace tideshell
