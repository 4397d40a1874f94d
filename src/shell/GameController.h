#pragma once
// The application controller: the component on the start-up scene's
// persistent root. It wires the network events to the scripts' bridge,
// fixes the platform flags and frame settings, loads the last chosen
// language, and drives the per-frame services in a fixed order (network,
// timers, back key). It is also the SDK command channel's end point: the
// Android side delivers its answers and notifications to this object by
// message name.
//
// One per process: a second controller (the start-up scene loaded again)
// destroys its own object when created. Main thread only, including the
// SDK entry points and every callback they run.
#include <deque>
#include <functional>
#include <string>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/FrameLoop.h"
#include "engine/RectTransform.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"

namespace tideshell {

class GameController : public engine::Behaviour {
    ENGINE_COMPONENT(GameController, engine::Behaviour)
public:
    static constexpr const char* kNoSdkPlatformMessage = "该平台不支持与sdk的交互逻辑";
    static constexpr const char* kAndroidCallFailurePrefix = "Android接口调用异常:";

    struct SdkCommandData {
        std::string CommandAck;
        std::function<void(const std::string&)> Callback;
    };

    static void DescribeType(engine::ComponentTypeBuilder<GameController>& type);

    // The live controller, or empty.
    static inline engine::Ref<GameController> Instance;

    bool enableHotUpdate = true;
    bool enableLog = true;
    // Requests waiting for their answer, oldest first.
    std::deque<SdkCommandData> sdkCommandList;

    engine::Ref<engine::RectTransform> ThisT();
    engine::Ref<engine::RectTransform> UIParent();
    engine::Ref<engine::RectTransform> EffectUp();
    engine::Ref<engine::RectTransform> EffectDown();
    // The canvas and its scaler on the controller's object (looked up again
    // once the cached one is destroyed).
    engine::Ref<engine::Canvas> MainCanvas();
    engine::Ref<engine::CanvasScaler> MainCanvasScaler();
    // The cameras of the objects tagged "MainCamera" and "UICamera" (looked
    // up again once the cached one is destroyed).
    engine::Ref<engine::Camera> MainCamera();
    engine::Ref<engine::Camera> UICamera();
    // The designer's animation on that camera's object, looked up each time.
    engine::Ref<engine::TweenAnimation> MainCameraAnim();
    engine::Ref<engine::TweenAnimation> UICameraAnim();
    static bool isEditor() { return false; }

    // Shakes the main camera's position for a second.
    void ShakeCamera();
    // Plays the UI camera's shake with the preset of power 1, 2 or 3; any
    // other power does nothing.
    void ShakeCamera(int power);

    void DoQuitScene();
    void DoQuitGame();
    // The last "."-separated piece of the application's version as a
    // decimal integer; throws std::invalid_argument otherwise.
    static int GetVersionCode();

    // Sends a command to the SDK; the callback (may be empty) receives the
    // answer's JSON text, or a failure object when the call could not be made.
    void SendSdkCommandReq(const std::string& commandReq, const std::string& jsonContent,
                           std::function<void(const std::string&)> callback);
    // "<name> <json>" from the Android side; a text without a blank is dropped.
    // Nothing thrown by a callback or the bridge leaves them: it is logged.
    void OnSdkCommandAck(const std::string& content);
    void OnSdkCommandNtf(const std::string& content);

    // One frame of the shell's services, in order: network, timers, back key.
    void FrameDriver();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Init();
    void OnEscape();
    engine::Ref<engine::RectTransform> CachedChild(engine::Ref<engine::RectTransform>& cache, std::string_view childName);

    engine::Ref<engine::RectTransform> thisT_, uiParent_, effectUp_, effectDown_;
    engine::Ref<engine::Canvas> mainCanvas_;
    engine::Ref<engine::CanvasScaler> mainCanvasScaler_;
    engine::Ref<engine::Camera> mainCamera_, uiCamera_;
    engine::FrameLoop::HookHandle driverHook_;
};

}  // namespace tideshell
