/*
 * Ties the engine's frame loop, the network, the Lua scripts and the Android SDK together through
 * one component. Awake lets a single controller through to Init, which routes network events to
 * the script bridge and takes the timers over from the frame loop; OnDestroy hands them back. SDK
 * traffic has two paths: a request with a callback waits in sdkCommandList until an answer carries
 * its derived name, while a notification goes straight to the bridge. The object and camera
 * getters share one pattern, a handle filled on demand and searched for again whenever it tests
 * empty.
 */
#include "shell/GameController.h"
#include "shell/ShellHooks.h"

#include <nlohmann/json.hpp>

#include "content/Common.h"
#include "core/AndroidSide.h"
#include "core/BasicDefine.h"
#include "core/SysDefines.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/tween/Tweens.h"
#include "locale/LocaleSelector.h"
#include "locale/SystemLanguage.h"
#include "lua/LuaManager.h"
#include "net/NetComponent.h"
#include "tasks/TimerCore.h"
#include "ui/UIManager.h"

namespace tideshell {
namespace {

// Depth first: a child is compared before its own subtree, and that subtree before the next
// sibling. With children A (holding an X) and X, the X inside A is returned. The root itself is
// not compared, and null means no descendant has the name.
engine::Transform* FindDescendant(engine::Transform& root, std::string_view name) {
    for (int i = 0; i < root.childCount(); ++i) {
        engine::Transform& child = root.ChildAt(i);
        if (child.owner().name() == name) return &child;
        if (auto* found = FindDescendant(child, name)) return found;
    }
    return nullptr;
}

// The cache is the caller's member, so a hit lasts across calls. A miss leaves it empty and the
// next call searches again, which lets a camera that appears later still be found.
engine::Ref<engine::Camera> TaggedCamera(engine::Ref<engine::Camera>& cache, std::string_view tag) {
    if (!cache) {
        if (auto object = engine::GameObject::FindWithTag(tag)) cache = object->GetComponent<engine::Camera>();
    }
    return cache;
}

// An empty camera gives an empty animation, so callers need to test only the final handle.
engine::Ref<engine::TweenAnimation> AnimationOf(const engine::Ref<engine::Camera>& camera) {
    return camera ? camera->GetComponent<engine::TweenAnimation>() : engine::Ref<engine::TweenAnimation>();
}

struct ShakePreset {
    int power;
    float duration;
    float strength;
    int vibrato;
};

// Rows are matched by their power value and not by position, so they may stand in any order, but
// each power must stay unique: the search does not stop at the first match.
constexpr ShakePreset kShakePresets[] = {{1, 0.6f, 20.0f, 15}, {2, 0.8f, 30.0f, 15}, {3, 1.0f, 50.0f, 20}};

// Ordered: the answer's members keep the order the SDK's callers read them in.
std::string FailureJson(const std::string& message) {
    return nlohmann::ordered_json{{"success", false}, {"errmessage", message}}.dump();
}

// The message handlers are entered from the engine's message delivery; a
// failing callback or bridge call (a script error, or anything else thrown)
// is logged there and goes no further.
template <class Body>
void Guarded(Body&& body) {
    // The body runs before Guarded returns, which is why callers may capture their locals by
    // reference.
    try {
        body();
    } catch (...) {
        engine::Log::Exception(std::current_exception());
    }
}

// "<name> <json>": false for a text without a blank.
bool SplitContent(const std::string& content, std::string& name, std::string& json) {
    // Only the first blank separates, so blanks inside the JSON survive: 'LoginAck {"a": 1}' gives
    // the name 'LoginAck' and the text '{"a": 1}'. Without a blank both outputs stay untouched.
    const auto blank = content.find(' ');
    if (blank == std::string::npos) return false;
    name = content.substr(0, blank);
    json = content.substr(blank + 1);
    return true;
}

}  // namespace

// The quoted message names are what the sender addresses, so renaming a handler method must leave
// its string as it is.
void GameController::DescribeType(engine::ComponentTypeBuilder<GameController>& type) {
    type.Field("enableHotUpdate", &GameController::enableHotUpdate)
        .Field("enableLog", &GameController::enableLog)
        .Message("OnSdkCommandAck", &GameController::OnSdkCommandAck)
        .Message("OnSdkCommandNtf", &GameController::OnSdkCommandNtf);
}

void GameController::Awake() {
    // A duplicate leaves before Init, so it neither clears the live controller's network
    // subscriptions nor installs a second frame hook.
    if (Instance && Instance.Get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = engine::Ref<GameController>(this);
    engine::DontDestroyOnLoad(gameObject());
    InstallShellHooks();
    Init();
}

void GameController::OnDestroy() {
    // A duplicate is destroyed while the live controller is still registered, so the handle is
    // cleared only by its owner.
    if (Instance.Get() == this) Instance = {};
    // The hook is active only in a controller that went through Init. Without this return, a dying
    // duplicate would attach the timers to the frame loop while the live controller still drives
    // them.
    if (!driverHook_.active()) return;
    driverHook_.Reset();
    // Without a controller the timers still have to run (the restart scene
    // relies on them), so the frame loop takes the call back.
    TimerCore::AttachToFrameLoop();
}

void GameController::Init() {
    auto& net = NetComponent::Instance();
    // The network component is shared and can outlast a controller. Clearing comes first so that
    // handlers left by an earlier controller do not forward each event a second time.
    net.ClearEvents();
    net.RecvNtfEvent.Subscribe([](std::string_view protoName, NetComponent::Payload buffer) {
        // The bridge is looked up at each event instead of being captured, so a replaced bridge is
        // picked up, and an event that arrives while there is none is dropped.
        if (auto bridge = LuaManager::Bridge()) bridge->OnRecvNotifyData(std::string(protoName), buffer);
    });
    net.NetErrorEvent.Subscribe([](const std::string& errmessage) {
        if (auto bridge = LuaManager::Bridge()) bridge->OnNetError(errmessage);
    });
    net.NetReconnectEvent.Subscribe([](int action) {
        if (auto bridge = LuaManager::Bridge()) bridge->OnNetReconnect(action);
    });
    SysDefines::Version = GetVersionCode();
    engine::Application::SetTargetFrameRate(30);
    engine::Input::SetMultiTouchEnabled(true);
    engine::Screen::SetSleepTimeout(engine::Screen::kNeverSleep);
    if (auto rect = ThisT()) {
        const auto canvas = MainCanvas();
        // Depth follows the canvas's plane distance, or is 0 when the object has no canvas; x and
        // y are zeroed either way.
        rect->SetLocalPosition({0.0f, 0.0f, canvas ? canvas->planeDistance() : 0.0f});
    }
    // Both flags are fields registered in DescribeType and are handed on here, so they need their
    // final values before Awake runs.
    BasicDefine::Init(false, PlatformType::Android, enableLog, enableHotUpdate);
    engine::Log::Info("SystemLanguage:" + std::string(LanguageName(LocaleSelector::DeviceLanguage())));
    LocaleSelector::Reload();
    // The controller drives the timers from here on, right after the
    // network, so the order of the two is fixed in one place.
    TimerCore::DetachFromFrameLoop();
    // The hook captures nothing and asks Instance every frame, so it does nothing once the
    // controller is gone. Keeping the handle in the member lets OnDestroy remove the hook.
    driverHook_ = engine::FrameLoop::AddSystemHook("GameController", [] {
        if (auto controller = Instance.Get()) controller->FrameDriver();
    });
}

void GameController::FrameDriver() {
    // The network runs before the timers, so a timer due in this frame already sees what the
    // received messages changed.
    NetComponent::Instance().Run();
    TimerCore::Run();
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) OnEscape();
}

void GameController::OnEscape() {
    // The topmost window of layers 4 to 7 takes the key; one that does not
    // close on it swallows it.
    if (auto wnd = UIManager::Instance().TopmostBackKeyWindow()) {
        if (wnd->EscapeClose()) wnd->Close();
        return;
    }
    // The scripts get the key only when no window was there to take it.
    if (auto bridge = LuaManager::Bridge()) bridge->OnEscapeLogic();
}

engine::Ref<engine::RectTransform> GameController::ThisT() {
    if (!thisT_) thisT_ = gameObject()->GetComponent<engine::RectTransform>();
    return thisT_;
}

engine::Ref<engine::RectTransform> GameController::UIParent() { return CachedChild(uiParent_, "UIParent"); }
engine::Ref<engine::RectTransform> GameController::EffectUp() { return CachedChild(effectUp_, "EffectUp"); }
engine::Ref<engine::RectTransform> GameController::EffectDown() { return CachedChild(effectDown_, "EffectDown"); }

engine::Ref<engine::RectTransform> GameController::CachedChild(engine::Ref<engine::RectTransform>& cache,
                                                               std::string_view childName) {
    // The search covers the whole tree below the controller's object, at any depth. Only a hit is
    // kept, so a name that does not exist costs a full walk on each call.
    if (!cache) {
        if (auto* found = FindDescendant(owner().transformRef(), childName))
            cache = found->owner().GetComponent<engine::RectTransform>();
    }
    return cache;
}

engine::Ref<engine::Canvas> GameController::MainCanvas() {
    if (!mainCanvas_) mainCanvas_ = gameObject()->GetComponent<engine::Canvas>();
    return mainCanvas_;
}

engine::Ref<engine::CanvasScaler> GameController::MainCanvasScaler() {
    if (!mainCanvasScaler_) mainCanvasScaler_ = gameObject()->GetComponent<engine::CanvasScaler>();
    return mainCanvasScaler_;
}

engine::Ref<engine::Camera> GameController::MainCamera() { return TaggedCamera(mainCamera_, "MainCamera"); }
engine::Ref<engine::Camera> GameController::UICamera() { return TaggedCamera(uiCamera_, "UICamera"); }
engine::Ref<engine::TweenAnimation> GameController::MainCameraAnim() { return AnimationOf(MainCamera()); }
engine::Ref<engine::TweenAnimation> GameController::UICameraAnim() { return AnimationOf(UICamera()); }

void GameController::ShakeCamera() {
    auto camera = MainCamera();
    if (!camera) return;
    // This shake is built in code on the main camera's transform; the overload with a power
    // replays the animation component of the UI camera instead.
    engine::Tweens::DOShakePosition(camera->transform(), 1.0f, {25.0f, 25.0f, 25.0f}, 10, true, 90.0f);
}

void GameController::ShakeCamera(int power) {
    // Power 2, for example, selects 0.8 seconds, strength 30 on each axis and vibrato 15. An
    // unknown power leaves the pointer null and returns before the animation is touched.
    const ShakePreset* preset = nullptr;
    for (const auto& p : kShakePresets)
        if (p.power == power) preset = &p;
    if (!preset) return;
    auto anim = UICameraAnim();
    if (!anim) return;
    // Rewind first so the camera is back at its rest position before the
    // new settings are taken; otherwise a shake cut short would move the
    // origin of the next one.
    anim->DORewind();
    anim->duration = preset->duration;
    anim->endValueV3 = {preset->strength, preset->strength, preset->strength};
    anim->vibrato = preset->vibrato;
    // The tween is built from the fields just set, so this has to follow them and precede DOPlay.
    anim->CreateTween();
    anim->DOPlay();
}

void GameController::DoQuitScene() {
    if (auto host = LuaManager::Instance.Get()) host->DoQuitRoom();
}

void GameController::DoQuitGame() { engine::Application::Quit(0); }

int GameController::GetVersionCode() { return Common::GetVersionCode(engine::Application::version()); }

void GameController::SendSdkCommandReq(const std::string& commandReq, const std::string& jsonContent,
                                       std::function<void(const std::string&)> callback) {
    // An empty text is sent as an empty JSON object, so the receiver gets an object to parse.
    const std::string json = jsonContent.empty() ? "{}" : jsonContent;
    AndroidSide* side = AndroidSide::Current();
    if (!side) {
        // The failure answer is delivered before this method returns, so callers must be ready for
        // their callback to run inside the call.
        if (callback) callback(FailureJson(kNoSdkPlatformMessage));
        return;
    }
    try {
        side->SendCommandReq(commandReq, json);
    } catch (const std::exception& e) {
        // A failed call returns without queuing, so no entry is left waiting for an answer that
        // will not come.
        if (callback) callback(FailureJson(std::string(kAndroidCallFailurePrefix) + e.what()));
        return;
    } catch (...) {
        if (callback) callback(FailureJson(std::string(kAndroidCallFailurePrefix) + "unknown exception"));
        return;
    }
    if (!callback) return;
    // The last three characters give way to 'Ack': 'LoginReq' becomes 'Login' and then 'LoginAck'.
    // The ending itself is not checked, and a name shorter than three characters yields plain
    // 'Ack', since substr must not get a wrapped length.
    const std::string stem = commandReq.size() >= 3 ? commandReq.substr(0, commandReq.size() - 3) : "";
    sdkCommandList.push_back({stem + "Ack", std::move(callback)});
}

void GameController::OnSdkCommandAck(const std::string& content) {
    std::string name, json;
    if (!SplitContent(content, name, json)) {
        engine::Log::Warning("SDK answer without a command name dropped");
        return;
    }
    // The search starts at the oldest entry and removes one per answer, so two pending requests of
    // the same command are answered in the order they were sent. An answer that matches no entry
    // is ignored.
    for (auto it = sdkCommandList.begin(); it != sdkCommandList.end(); ++it) {
        if (it->CommandAck != name) continue;
        // The callback is moved out and its entry erased before it runs, because it may send
        // another command; that would append to the deque and invalidate the iterator.
        auto callback = std::move(it->Callback);
        sdkCommandList.erase(it);
        if (callback) Guarded([&] { callback(json); });
        return;
    }
}

void GameController::OnSdkCommandNtf(const std::string& content) {
    std::string name, json;
    if (!SplitContent(content, name, json)) {
        engine::Log::Warning("SDK notification without a command name dropped");
        return;
    }
    Guarded([&] {
        // Notifications belong to no request, so the waiting list is not consulted; without a
        // bridge they are dropped.
        if (auto bridge = LuaManager::Bridge()) bridge->OnSdkCommandNtf(name, json);
    });
}

}  // namespace tideshell
