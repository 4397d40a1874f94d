#include <gtest/gtest.h>

#include <stdexcept>

#include "basic/CObjectPool.h"
#include "core/AndroidSide.h"
#include "core/BasicDefine.h"
#include "core/SysDefines.h"
#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/MainThreadQueue.h"
#include "engine/Math.h"
#include "engine/tween/Tweens.h"
#include "lua/LuaManager.h"
#include "luabind/Luabind.h"
#include "net/NetComponent.h"
#include "shell/GameController.h"
#include "shell/LogCat.h"
#include "shell/ShellExports.h"
#include "tasks/TimerCore.h"
#include "ui/UIManager.h"
#include "ui/UIMessageBox.h"
#include "ui/LuaWnd.h"
#include "ui/UIWnd.h"

namespace tideshell {
namespace {

// Turns calls from the host into lines of one list, so tests can compare their order across kinds
// as well as their content. Language lookups return the key itself. OnClickHandlerNotFound leaves
// no line, so an empty list says nothing about it.
struct RecordingBridge final : LuaBridge {
    std::vector<std::string> calls;
    std::string GetLanguageValue(const std::string& key) override { return key; }
    void OnEscapeLogic() override { calls.push_back("escape"); }
    void OnRecvNotifyData(const std::string& name, std::span<const std::uint8_t>) override { calls.push_back("ntf " + name); }
    void OnNetError(const std::string& message) override { calls.push_back("error " + message); }
    void OnNetReconnect(std::int32_t action) override { calls.push_back("reconnect " + std::to_string(action)); }
    void OnClickHandlerNotFound(const std::string&, const std::string&) override {}
    void OnSdkCommandNtf(const std::string& command, const std::string& json) override {
        calls.push_back("sdk " + command + " " + json);
    }
};

// Keeps the commands it is given, or throws in place of sending. `fail` is looked at first, so a
// test that wants the odd failure must clear it.
struct StandInAndroid final : AndroidSide {
    std::vector<std::pair<std::string, std::string>> sent;
    bool fail = false;
    bool failOddly = false;  // throws something that is no std::exception
    void SendCommandReq(const std::string& command, const std::string& json) override {
        if (fail) throw std::runtime_error("no activity");
        if (failOddly) throw 7;
        sent.emplace_back(command, json);
    }
};

// A window whose layer and reaction to the back key can be changed while it is open.
class ClosableWnd : public UIWnd {
    ENGINE_COMPONENT(ClosableWnd, UIWnd)
public:
    int layer = 4;
    bool escapeClose = true;
    int OrderInLayer() const override { return layer; }
    bool EscapeClose() const override { return escapeClose; }
    // Lets one test hold several windows of this class open at once.
    bool AllowOnlyOneInstance() const override { return false; }
};

class GameControllerTest : public ::testing::Test {
protected:
    // The version, the canvas distance and the UIParent object come before the controller. Its
    // start-up runs as it is added: the first test reads the results without stepping a frame.
    GameControllerTest() {
        TimerCore::Reset();
        engine::Application::SetVersion("2.0.105");
        canvas = engine::GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>()->SetPlaneDistance(80.0f);
        engine::GameObject::CreateUI("UIParent", canvas->transform());
        controller = canvas->AddComponent<GameController>();
        LuaManager::bridge_ = bridge;
    }
    // Singletons and static settings outlive the fixture and would leak into the next test. This
    // body runs before the members are destroyed, so the UI and net managers go while the engine
    // scope still exists.
    ~GameControllerTest() override {
        LuaManager::bridge_.reset();
        AndroidSide::Install(nullptr);
        UIManager::DestroyInstance();
        NetComponent::DestroyInstance();
        BasicDefine::Reset();
        LogCat::SetNowSource(nullptr);
    }

    // First member, hence destroyed last, after the references below. Its name does not get in the
    // way of `engine::`, because lookup before `::` ignores objects.
    engine::EngineTestScope engine;
    std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
    engine::Ref<engine::GameObject> canvas;
    engine::Ref<GameController> controller;
};

TEST_F(GameControllerTest, StartUpFixesVersionFlagsAndFrameSettings) {
    EXPECT_EQ(GameController::Instance.Get(), controller.Get());
    // The version set by the fixture is "2.0.105"; the number kept is its last part.
    EXPECT_EQ(SysDefines::Version, 105);
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    EXPECT_TRUE(engine::Input::multiTouchEnabled());
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
    EXPECT_TRUE(BasicDefine::ANDROID() && BasicDefine::MOBILE() && BasicDefine::MOBILE_ANDROID());
    EXPECT_TRUE(BasicDefine::ENABLE_HOT() && BasicDefine::ENABLE_LOG());
    EXPECT_FALSE(BasicDefine::EDITOR() || BasicDefine::IPHONE() || BasicDefine::MAC());
    EXPECT_TRUE(LogCat::Instance);
    EXPECT_EQ(controller->UIParent()->owner().name(), "UIParent");
    // The z value is the plane distance of 80 that the fixture gave the canvas.
    EXPECT_FLOAT_EQ(controller->ThisT()->localPosition().z, 80.0f);
    EXPECT_EQ(controller->MainCanvas().Get(), canvas->GetComponent<engine::Canvas>().Get());

    // A second controller (the start-up scene loaded again) removes itself.
    auto again = engine::GameObject::CreateUI("Canvas2")->AddComponent<GameController>();
    // The duplicate is gone once a frame has passed, and Instance must still name the first
    // controller.
    engine.Step();
    EXPECT_EQ(GameController::Instance.Get(), controller.Get());
    EXPECT_FALSE(engine::GameObject::Find("Canvas2"));
}

// The two tagged cameras of the start-up scene, the UI one with its
// designer's shake (deliberately set to other values than any preset).
struct Cameras {
    engine::Ref<engine::GameObject> main = engine::GameObject::Create("Main Camera");
    engine::Ref<engine::GameObject> ui = engine::GameObject::Create("UICamera");
    engine::Ref<engine::TweenAnimation> uiShake;
    Cameras() {
        main->SetTag("MainCamera");
        main->AddComponent<engine::Camera>();
        ui->SetTag("UICamera");
        ui->AddComponent<engine::Camera>();
        // Only the UI camera gets an animation. The main one has none, which is why MainCameraAnim
        // is expected to be empty.
        uiShake = ui->AddComponent<engine::TweenAnimation>();
        uiShake->animationType = engine::TweenAnimation::AnimationType::ShakePosition;
        uiShake->duration = 5;
        uiShake->endValueV3 = {1, 1, 1};
        // Keeps the shake still until the controller plays it, so a playing tween is proof of a
        // call.
        uiShake->autoPlay = false;
    }
};

TEST_F(GameControllerTest, CamerasAreFoundByTagAndLookedUpAgainOnceDestroyed) {
    Cameras cameras;
    EXPECT_EQ(controller->MainCamera().Get(), cameras.main->GetComponent<engine::Camera>().Get());
    EXPECT_EQ(controller->UICamera().Get(), cameras.ui->GetComponent<engine::Camera>().Get());
    EXPECT_EQ(controller->UICameraAnim().Get(), cameras.uiShake.Get());
    EXPECT_FALSE(controller->MainCameraAnim());

    engine::Destroy(cameras.main);
    engine.Step();
    // With no tagged camera left the getter gives an empty reference. That result must not stick:
    // the replacement carrying the same tag has to be found on the next call.
    EXPECT_FALSE(controller->MainCamera());
    auto replacement = engine::GameObject::Create("Main Camera 2");
    replacement->SetTag("MainCamera");
    replacement->AddComponent<engine::Camera>();
    EXPECT_EQ(controller->MainCamera().Get(), replacement->GetComponent<engine::Camera>().Get());
}

TEST_F(GameControllerTest, ShakeMovesTheMainCameraForASecondAndReturnsIt) {
    Cameras cameras;
    auto t = cameras.main->transform();
    // A resting place away from the origin, so that returning to rest differs from being set to
    // zero.
    t->SetLocalPosition({0, 1, -10});
    controller->ShakeCamera();
    auto tweens = engine::Tweens::ActiveOf(t);
    ASSERT_EQ(tweens.size(), 1u);
    EXPECT_EQ(tweens[0]->kind(), "shakePosition");
    EXPECT_FLOAT_EQ(tweens[0]->Duration(), 1.0f);

    float farthest = 0;
    // 29 frames of 1/30 s are about 0.97 s, just short of the one-second duration, so each sample
    // is taken while the shake still runs.
    for (int frame = 0; frame < 29; ++frame) {
        engine.Step(1.0 / 30.0);
        farthest = std::max(farthest, engine::Vector3::Distance(t->localPosition(), {0, 1, -10}));
    }
    EXPECT_GT(farthest, 5.0f);
    // The bound is 45. A reach of 25 on each of the three axes would give 25 times the square root
    // of 3, about 43.3.
    EXPECT_LT(farthest, 25.0f * 1.8f);
    // Takes the tween past its end: the camera must be back at rest and no tween left on it.
    engine.StepFrames(3);
    EXPECT_TRUE(engine::Approximately(t->localPosition(), engine::Vector3{0, 1, -10}));
    EXPECT_TRUE(engine::Tweens::ActiveOf(t).empty());
}

TEST_F(GameControllerTest, ShakeWithPowerPlaysTheUiCameraPresetFromRest) {
    struct Case {
        int power;
        float duration, strength;
        int vibrato;
    };
    // Expected duration, strength and vibrato for each power. Power 1, for example, must replace
    // the designer's 5 s and strength 1 with 0.6 s and strength 20.
    for (const Case& c : {Case{1, 0.6f, 20, 15}, Case{2, 0.8f, 30, 15}, Case{3, 1.0f, 50, 20}}) {
        // New cameras for each case, so the designer's values are back and the numbers checked
        // below can only come from this call.
        Cameras cameras;
        auto t = cameras.ui->transform();
        t->SetLocalPosition({3, 4, 0});
        // Steps once after the camera is placed and before the shake, so (3, 4, 0) is the rest
        // position the checks below refer to.
        engine.Step();
        controller->ShakeCamera(c.power);
        EXPECT_FLOAT_EQ(cameras.uiShake->duration, c.duration);
        EXPECT_TRUE(engine::Approximately(cameras.uiShake->endValueV3, {c.strength, c.strength, c.strength}));
        EXPECT_EQ(cameras.uiShake->vibrato, c.vibrato);
        ASSERT_TRUE(cameras.uiShake->tween()->IsPlaying()) << c.power;
        EXPECT_FLOAT_EQ(cameras.uiShake->tween()->Duration(), c.duration);

        engine.StepFrames(5);
        EXPECT_FALSE(engine::Approximately(t->localPosition(), engine::Vector3{3, 4, 0})) << c.power;
        // A second shake mid-way starts from where the camera rests, not
        // from where the first one left it.
        controller->ShakeCamera(c.power);
        EXPECT_TRUE(engine::Approximately(t->localPosition(), engine::Vector3{3, 4, 0})) << c.power;
        // Counts from the second shake: 18 + 3 = 21 frames for power 1, 27 for power 2 and 33 for
        // power 3. The three spare frames make sure the tween has ended.
        engine.StepFrames(static_cast<int>(c.duration * 30) + 3);
        EXPECT_TRUE(engine::Approximately(t->localPosition(), engine::Vector3{3, 4, 0})) << c.power;
        // The next case creates cameras with the same tags. These must be gone by then, or the
        // lookup by tag could return an old one.
        engine::Destroy(cameras.main);
        engine::Destroy(cameras.ui);
        engine.Step();
    }
}

TEST_F(GameControllerTest, ScriptsReachTheCamerasAndBothShakes) {
    Cameras cameras;
    cameras.ui->GetComponent<engine::Camera>()->depth = 3;
    engine.Step();
    luabind::State lua;
    RegisterAllExports(lua);
    // Calls both forms of ShakeCamera in a row. The argument alone decides: with 2 the UI camera
    // plays its preset, without one the main camera gets a tween.
    lua.DoString(R"(
        local c = Host.GameController.Instance
        depth = c.UICamera.depth
        hasMainAnim = c.MainCameraAnim ~= nil
        c:ShakeCamera(2)
        c:ShakeCamera())");
    EXPECT_EQ(lua.Globals().RawGet<float>("depth"), 3.0f);
    // An empty reference has to reach Lua as nil, or scripts could not test for a missing
    // animation.
    EXPECT_FALSE(lua.Globals().RawGet<bool>("hasMainAnim"));
    // 0.8 s is the preset of power 2, so the number passed from Lua has arrived.
    EXPECT_FLOAT_EQ(cameras.uiShake->duration, 0.8f);
    EXPECT_TRUE(cameras.uiShake->tween()->IsPlaying());
    EXPECT_EQ(engine::Tweens::ActiveOf(cameras.main->transform()).size(), 1u);
}

TEST_F(GameControllerTest, ShakeWithAnUnknownPowerDoesNothing) {
    Cameras cameras;
    engine.Step();
    // The values on both sides of the presets 1 to 3, and a negative one.
    for (int power : {0, 4, -1}) {
        controller->ShakeCamera(power);
        EXPECT_FLOAT_EQ(cameras.uiShake->duration, 5.0f);
        EXPECT_FALSE(cameras.uiShake->tween()->IsPlaying());
        // The one tween counted is the UI camera's own, present but not playing. A fallback to the
        // main camera's shake would make it two.
        EXPECT_TRUE(engine::Tweens::Active().size() == 1u);
    }
}

// Needs no controller, only the static flags, so it runs without the fixture and resets them
// itself at the end.
TEST(BasicDefineTest, EditorDecidesHotUpdateAndMobileFlags) {
    struct Case {
        bool editor;
        PlatformType platform;
        bool enableHot;
        bool hot, mobile, iphone;
    };
    // In the editor, hot update follows the enableHot argument and the mobile flags stay off even
    // for iOS or Android. Outside it, hot update is on although the argument is false, and the
    // platform decides the mobile flags.
    for (const Case& c : {Case{true, PlatformType::IOS, false, false, false, false},
                          Case{true, PlatformType::Android, true, true, false, false},
                          Case{false, PlatformType::IOS, false, true, true, true},
                          Case{false, PlatformType::Windows, false, true, false, false}}) {
        BasicDefine::Init(c.editor, c.platform, false, c.enableHot);
        EXPECT_EQ(BasicDefine::ENABLE_HOT(), c.hot);
        EXPECT_EQ(BasicDefine::MOBILE(), c.mobile);
        EXPECT_EQ(BasicDefine::MOBILE_IPHONE(), c.iphone);
        EXPECT_EQ(BasicDefine::WINDOW(), c.platform == PlatformType::Windows);
        // The strict pool checks are switched by the same Init call and follow the editor flag.
        EXPECT_EQ(PoolChecks::Strict(), c.editor);
    }
    BasicDefine::Reset();
}

// An answer finds its request by name, PayReq being answered by PayAck, and among equal names the
// oldest is served first.
TEST_F(GameControllerTest, SdkAnswersServeTheOldestRequestOfTheirName) {
    auto android = std::make_shared<StandInAndroid>();
    AndroidSide::Install(android);
    std::vector<std::string> answers;
    controller->SendSdkCommandReq("PayReq", R"({"id":1})", [&](const std::string& json) { answers.push_back("first " + json); });
    // The empty JSON text is sent on as "{}", as checked below.
    controller->SendSdkCommandReq("PayReq", "", [&](const std::string& json) { answers.push_back("second " + json); });
    // Without a callback the command is still sent but nothing waits for its answer: three
    // commands sent, two entries in the list.
    controller->SendSdkCommandReq("ShareReq", "{}", nullptr);
    ASSERT_EQ(android->sent.size(), 3u);
    EXPECT_EQ(android->sent[1].second, "{}");
    EXPECT_EQ(controller->sdkCommandList.size(), 2u);

    // Delivered the way the Android side does it: by object name, on the main thread.
    engine::GameObject::PostMessage("Canvas", "OnSdkCommandAck", "ShareAck {}");
    // A message with no JSON part must not use up a waiting request. The first callback still gets
    // {"ok":1} from the message after it.
    engine::GameObject::PostMessage("Canvas", "OnSdkCommandAck", "PayAck");
    engine::GameObject::PostMessage("Canvas", "OnSdkCommandAck", R"(PayAck {"ok":1})");
    engine::GameObject::PostMessage("Canvas", "OnSdkCommandAck", R"(PayAck {"ok":2})");
    // The JSON itself holds a space, so only the first space may separate the name from the data.
    engine::GameObject::PostMessage("Canvas", "OnSdkCommandNtf", R"(LoginNtf {"user":"a b"})");
    // Posted messages wait in the queue; until this call none of the callbacks has run.
    engine::MainThreadQueue::Drain();
    EXPECT_EQ(answers, (std::vector<std::string>{R"(first {"ok":1})", R"(second {"ok":2})"}));
    EXPECT_TRUE(controller->sdkCommandList.empty());
    EXPECT_EQ(bridge->calls, std::vector<std::string>{R"(sdk LoginNtf {"user":"a b"})"});
}

// A request that cannot be sent is answered inside the call itself, with a failure in JSON, so a
// script does not wait for an answer that will not come.
TEST_F(GameControllerTest, SdkRequestsThatCannotBeMadeAnswerAFailureAtOnce) {
    std::string answer;
    // No Android side is installed yet, which is the case of a platform without SDK support.
    controller->SendSdkCommandReq("PayReq", "{}", [&](const std::string& json) { answer = json; });
    EXPECT_EQ(answer, R"({"success":false,"errmessage":"该平台不支持与sdk的交互逻辑"})");
    auto android = std::make_shared<StandInAndroid>();
    android->fail = true;
    AndroidSide::Install(android);
    controller->SendSdkCommandReq("PayReq", "{}", [&](const std::string& json) { answer = json; });
    EXPECT_EQ(answer, R"({"success":false,"errmessage":"Android接口调用异常:no activity"})");
    android->fail = false;
    android->failOddly = true;
    controller->SendSdkCommandReq("PayReq", "{}", [&](const std::string& json) { answer = json; });
    // The thrown value is the int 7, which carries no text, so a fixed one takes the place of
    // what().
    EXPECT_EQ(answer, R"({"success":false,"errmessage":"Android接口调用异常:unknown exception"})");
    // Failed requests must leave no entry, or a later answer of that name would go to a callback
    // that has already been served.
    EXPECT_TRUE(controller->sdkCommandList.empty());
}

// Script callbacks and the bridge may throw anything. The handlers must catch it and log it,
// because they are called from the engine's message delivery.
TEST_F(GameControllerTest, FailuresOfSdkCallbacksAndTheBridgeStayInsideTheMessageHandlers) {
    AndroidSide::Install(std::make_shared<StandInAndroid>());
    struct ThrowingBridge final : LuaBridge {
        std::string GetLanguageValue(const std::string& key) override { return key; }
        void OnEscapeLogic() override {}
        void OnRecvNotifyData(const std::string&, std::span<const std::uint8_t>) override {}
        void OnNetError(const std::string&) override {}
        void OnNetReconnect(std::int32_t) override {}
        void OnClickHandlerNotFound(const std::string&, const std::string&) override {}
        // Throws a character pointer, so a handler that caught only std::exception would let it
        // through.
        void OnSdkCommandNtf(const std::string&, const std::string&) override { throw "not an exception object"; }
    };
    LuaManager::bridge_ = std::make_shared<ThrowingBridge>();
    std::vector<std::string> logged;
    // Holding the subscription in a variable keeps it alive for the test. `logged` is declared
    // before it and so outlives it.
    auto subscription = engine::Log::Subscribe(
        [&](const std::string& message, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Exception) logged.push_back(message);
        });
    controller->SendSdkCommandReq("PayReq", "{}", [](const std::string&) { throw std::runtime_error("script error"); });
    controller->SendSdkCommandReq("ShareReq", "{}", [](const std::string&) { throw 42; });
    // Called as the engine's message delivery calls them.
    EXPECT_NO_THROW(controller->OnSdkCommandAck("PayAck {}"));
    EXPECT_NO_THROW(controller->OnSdkCommandAck("ShareAck {}"));
    EXPECT_NO_THROW(controller->OnSdkCommandNtf("LoginNtf {}"));
    // In order of the calls: a std::exception is logged with its own text, the int and the
    // character pointer with the fixed one.
    EXPECT_EQ(logged, (std::vector<std::string>{"script error", "unknown exception", "unknown exception"}));
    // An entry has to go even when its callback throws, or the next answer of that name would
    // reach the same callback again.
    EXPECT_TRUE(controller->sdkCommandList.empty());
}

TEST_F(GameControllerTest, BackKeyGoesToTheTopmostWindowOfLayersFourToSevenOrToTheScripts) {
    auto open = [&](const std::string& id, int layer, bool escapeClose) {
        auto object = engine::GameObject::CreateUI(id, controller->UIParent());
        auto wnd = object->AddComponent<ClosableWnd>();
        wnd->layer = layer;
        wnd->escapeClose = escapeClose;
        UIManager::Instance().Add(id, wnd);
        return wnd;
    };
    // One full key press. The release and the second step let the next press count as a new one
    // and give a closed window time to disappear.
    auto press = [&] {
        engine::Input::InjectKeyDown(engine::KeyCode::Escape);
        engine.Step();
        engine::Input::InjectKeyUp(engine::KeyCode::Escape);
        engine.Step();
    };
    // Layers 8 and 3 lie just outside the range of 4 to 7. Both windows would close on the key if
    // asked, yet it goes to the scripts.
    open("hint", 8, true);
    open("background", 3, true);
    engine.Step();
    press();
    EXPECT_EQ(bridge->calls, std::vector<std::string>{"escape"});

    auto normal = open("normal", 4, true);
    // The topmost window in range refuses to close. That ends the search: the window on layer 4
    // stays open and the scripts hear nothing.
    auto box = open("box", 7, false);
    engine.Step();
    press();
    // Closed windows are gone after their frame.
    ASSERT_TRUE(box);
    ASSERT_TRUE(normal);
    EXPECT_EQ(bridge->calls.size(), 1u);

    // Now each press closes one window, the box on layer 7 before the one on layer 4. With both
    // gone, the last press goes to the scripts again, although hint and background are still open.
    box->escapeClose = true;
    press();
    EXPECT_FALSE(box);
    ASSERT_TRUE(normal);
    press();
    EXPECT_FALSE(normal);
    press();
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"escape", "escape"}));
}

// One press may answer one box only. The upper box completes with false while the lower one keeps
// waiting, and the scripts are not told.
TEST_F(GameControllerTest, TheBackKeyClosesTheTopMessageBoxWithTheAnswerFalse) {
    auto answer = UIMessageBox::ShowYesNo("Leave the table?");
    auto top = UIMessageBox::Create(MessageBoxType::OkCancel, "Really?");
    auto topAnswer = top->WaitAsync();
    engine.StepFrames(10);
    engine::Input::InjectKeyDown(engine::KeyCode::Escape);
    engine.Step();
    engine::Input::InjectKeyUp(engine::KeyCode::Escape);
    engine.StepFrames(10);
    ASSERT_TRUE(topAnswer.IsCompleted());
    EXPECT_FALSE(topAnswer.GetResult());
    EXPECT_FALSE(answer.IsCompleted()) << "the key reached the box below";
    EXPECT_TRUE(bridge->calls.empty());
}

TEST_F(GameControllerTest, TheBackKeyPassesALuaWindowThatMayNotCloseOnIt) {
    auto wnd = engine::GameObject::CreateUI("Shop", controller->UIParent())->AddComponent<LuaWnd>();
    // Set on the open window, not at its creation, so the flag has to be read when the key
    // arrives.
    wnd->escapeClose = false;
    UIManager::Instance().Add("Shop", wnd);
    engine.Step();
    engine::Input::InjectKeyDown(engine::KeyCode::Escape);
    engine.Step();
    engine::Input::InjectKeyUp(engine::KeyCode::Escape);
    engine.Step();
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(wnd->isClosing);
    EXPECT_TRUE(bridge->calls.empty()) << "the key is swallowed, not handed to the scripts";
    // The same window with only the flag changed: this time one frame with the key down is enough
    // to close it.
    wnd->escapeClose = true;
    engine::Input::InjectKeyDown(engine::KeyCode::Escape);
    engine.Step();
    EXPECT_FALSE(wnd);
}

}  // namespace
}  // namespace tideshell
