/*
 * Drives the shell's helper functions mostly through Lua scripts and checks them by reading the
 * script's globals back, next to captured logs and recorded device calls. The content fixture
 * builds a small module, serves it over HTTPS and pumps real frames until its updates and loads
 * finish; there Publish has to run before UpdateLobbyFromScript, whose results table the tests
 * then inspect. The device fixture replaces native answers with scripted ones, and the controller
 * fixture puts a GameController on a canvas. Much of the state involved is static, so fixtures
 * reset it around each test.
 */
#include "shell/GameHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ContentBuilder.h"
#include "assets/AssetBundleManager.h"
#include "basic/BasicExports.h"
#include "content/AppSettings.h"
#include "content/AssetBundleManifest.h"
#include "content/AssetBundleUpdateActor.h"
#include "content/Common.h"
#include "content/Downloader.h"
#include "core/BasicDefine.h"
#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Device.h"
#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/bundle/ImageAssets.h"
#include "lua/LuaScriptManager.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"
#include "net/NetComponent.h"
#include "shell/GameController.h"
#include "shell/ShellExports.h"
#include "shell/ShellHooks.h"
#include "tasks/TimerCore.h"
#include "testkit/HttpsServer.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "ui/UIManager.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;
using engine::LogType;

// Encodes a real image, so the build gets valid picture data. The string is built from an iterator
// range, which keeps zero bytes that a C string would cut off.
std::string PngOf(int width, int height) {
    auto texture = engine::Texture2D::CreateFromPixels("picture", width, height);
    const auto bytes = texture->EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

// Frames on the real clock, as the downloads need real time.
bool RunFrames(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline and before any frame, so one that already holds
    // answers true without advancing the engine.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        engine::FrameLoop::RunFrame();
        // Lets real time pass between frames instead of spinning while the download is in
        // progress.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
}

// The Lobby module published over HTTPS, updated and preloaded by scripts.
class GameHelperContentTest : public ::testing::Test {
protected:
    // Runs after all members are constructed, so data_ already names an existing directory. Both
    // the engine and Common are pointed at it, which keeps what a test downloads out of other
    // tests' way.
    GameHelperContentTest() {
        engine::EngineTestScope::ResetEngine(data_.path());
        // The lambda holds this, so the destructor has to clear the source before the fixture goes
        // away.
        Common::SetPersistentDataPathSource([this] { return data_.path().string(); });
        Forget();
        // The update worker loads the module's script package through the shell's hook.
        InstallShellHooks();
        RegisterBasicExports(lua);
        RegisterShellExports(lua);
    }
    // Waits for running downloads before dropping the state they report to. The server still
    // answers meanwhile, because members are destroyed only after this body. The result of
    // RunFrames is ignored: a download that never ends delays the teardown by the 60 second limit
    // but does not fail the test.
    ~GameHelperContentTest() override {
        RunFrames([] { return Downloader::DownloadFileTaskCount() == 0; });
        Forget();
        Common::SetPersistentDataPathSource(nullptr);
    }
    // Drops the static state that would outlive a fixture. It runs at both ends of a test, so
    // neither an earlier test nor a later one shares settings, manifests, bundles, scripts or
    // timers with it.
    static void Forget() {
        AppSettings::Unload();
        AssetBundleManager::UnloadAll();
        AssetBundleManifest::UnloadAll();
        LuaScriptManager::Unload();
        TimerCore::Reset();
    }

    void Source(const std::string& relative, std::string_view content) { testkit::WriteFile(source_.path() / relative, content); }
    // Builds the module and starts serving it. The directory below Bundles names the bundle and
    // the rest names the asset: Lobby/Bundles/ui/UI/Icon.PNG becomes Lobby/UI/Icon.PNG in
    // lobby/ui.bundle. Scripts/Main.lua is later read as Lobby/Main.lua.txt.
    void Publish() {
        Source("Lobby/Scripts/Main.lua", "return 'lobby'");
        Source("Lobby/Bundles/ui/UI/Icon.PNG", PngOf(4, 3));
        Source("Lobby/Bundles/ui/UI/Notes.txt", "notes");
        // Lies in a bundle of its own, so a test can break the fish bundle while the ui bundle
        // still loads.
        Source("Lobby/Bundles/fish/Fish/Shark.png", PngOf(2, 2));
        tidepack::BuildOptions options;
        options.source = source_.path();
        options.output = served_.path();
        tidepack::BuildContent(options);
        server_ = std::make_unique<testkit::HttpsServer>(served_.path());
        // Refers to the server, so it is created after it; being declared after server_ it is also
        // destroyed first.
        scope_ = std::make_unique<testkit::ScopedResourceServer>(*server_);
        // The settings load finishes over several frames, so the frames are pumped until it
        // completes and only then is the result read. Updates start from these loaded settings.
        auto load = AppSettings::ReloadAsync();
        ASSERT_TRUE(RunFrames([&] { return load.IsCompleted(); }));
        ASSERT_TRUE(load.GetResult());
    }
    // The update run from a script; answers its result table's fields.
    void UpdateLobbyFromScript() {
        lua.DoString(R"(
            results, progress = {}, {}
            local function done(result) results[#results + 1] = result end
            Host.GameHelper.UpdateModule('Lobby', function(p) progress[#progress + 1] = p end, done)
            -- A second call while the first runs joins it.
            Host.GameHelper.UpdateModule('Lobby', nil, done)
        )");
        // Lua tables count from 1, so a second entry means that both callbacks have run, whichever
        // came first.
        ASSERT_TRUE(RunFrames([&] { return lua.Globals().RawGet<luabind::Table>("results").RawGet<luabind::Ref>(2).Type() != LUA_TNIL; }));
    }

    testkit::TempDir data_;
    testkit::TempDir source_;
    testkit::TempDir served_;
    std::unique_ptr<testkit::HttpsServer> server_;
    std::unique_ptr<testkit::ScopedResourceServer> scope_;
    luabind::State lua;
    testkit::LogCapture log;
};

// Both callers must see the outcome of the one run, though only the first passed a progress
// function. The script gathers the checks into one flat table, and math.type makes sure that
// elapse arrives as an integer and not as a float.
TEST_F(GameHelperContentTest, UpdateModuleReportsToEveryCallerOfTheRunningUpdate) {
    Publish();
    UpdateLobbyFromScript();
    lua.DoString(R"(
        local first, second = results[1], results[2]
        summary = {
            success = first.success and second.success,
            -- Each answer counts to its own callback: the two lie a moment apart at most.
            sameElapse = math.abs(first.elapse - second.elapse) < 1000 and math.type(first.elapse) == 'integer',
            errorKey = first.error[1],
            lastProgress = progress[#progress],
        }
    )");
    auto summary = lua.Globals().RawGet<luabind::Table>("summary");
    EXPECT_TRUE(summary.RawGet<bool>("success"));
    EXPECT_TRUE(summary.RawGet<bool>("sameElapse"));
    EXPECT_EQ("", summary.RawGet<std::string>("errorKey"));
    EXPECT_FLOAT_EQ(1.0f, summary.RawGet<float>("lastProgress"));
    // The asset is looked up with its published capitals, while the bundle's name is lower case.
    EXPECT_EQ("lobby/ui.bundle", AssetBundleManifest::GetAssetBundleName("Lobby/UI/Icon.PNG"));
    EXPECT_EQ("notes", GameHelper::GetFileContent("Lobby/UI/Notes.txt"));
    EXPECT_EQ("return 'lobby'", GameHelper::GetFileContent("Lobby/Main.lua.txt"));
}

// A joined caller must learn of a failure just as the first one does. The error is a list with the
// message key first and its parameters after it.
TEST_F(GameHelperContentTest, AFailedUpdateAnswersWithItsMessageAndParameters) {
    Publish();
    // The server loses the module's files after publishing its manifest.
    fs::remove(served_.path() / "res/assetbundles/android/lobby/ui.bundle");
    UpdateLobbyFromScript();
    lua.DoString(R"(
        failed = results[1].success == false and results[2].success == false
        key, parameter = results[1].error[1], results[1].error[2]
    )");
    // The script compares success with false exactly, so a result without that field would not
    // pass as a failure.
    EXPECT_TRUE(lua.Globals().RawGet<bool>("failed"));
    EXPECT_EQ(AssetBundleUpdateActor::kFailedKey, lua.Globals().RawGet<std::string>("key"));
    EXPECT_FALSE(lua.Globals().RawGet<std::string>("parameter").empty());
}

// Mixes names that load, fail or are unknown in one request and expects a single callback after
// all of them. The update comes first because it puts the manifest edited below into the data
// directory.
TEST_F(GameHelperContentTest, PreloadCountsKnownUnknownAndFailingNamesAndCallsBackOnce) {
    Publish();
    UpdateLobbyFromScript();
    // The fish bundle's manifest entry now needs a bundle that exists nowhere:
    // loading its assets fails.
    const fs::path manifest = data_.path() / "lobby/version.json";
    auto items = nlohmann::json::parse(testkit::ReadFile(manifest));
    for (auto& item : items) {
        if (item["name"] == "lobby/fish.bundle") item["dependencies"] = {"lobby/ghost.bundle"};
    }
    testkit::WriteFile(manifest, items.dump());
    // The edit reaches the loader only once the manifest is read again; the message about the
    // ghost bundle at the end shows that it did.
    auto reload = AssetBundleManifest::LoadAsync("Lobby", true);
    ASSERT_TRUE(RunFrames([&] { return reload.IsCompleted(); }));
    ASSERT_TRUE(reload.GetResult());

    lua.DoString(R"(
        calls, callsDuringCall = 0, 0
        Host.GameHelper.LoadResourcesAsync({'Lobby/UI/Icon.PNG', 'Lobby/UI/Notes.txt', 'Lobby/Fish/Shark.png',
                                            'Lobby/UI/Missing.png'}, function() calls = calls + 1 end)
        callsDuringCall = calls
        unknownOnly = 0
        Host.GameHelper.LoadResourcesAsync({'a.txt', 'Fish.asset', 'b'}, function() unknownOnly = unknownOnly + 1 end)
        empty = 0
        Host.GameHelper.LoadResourcesAsync({}, function() empty = empty + 1 end)
    )");
    auto g = lua.Globals();
    // With something real to load, the callback waits for later frames and does not fire inside
    // the call.
    EXPECT_EQ(0, g.RawGet<int>("callsDuringCall"));
    // Lists without a loadable name, the empty one included, call back before LoadResourcesAsync
    // returns: no frame has run between the script and this check.
    EXPECT_EQ(1, g.RawGet<int>("unknownOnly"));
    EXPECT_EQ(1, g.RawGet<int>("empty"));
    ASSERT_TRUE(RunFrames([&] { return g.RawGet<int>("calls") > 0; }, std::chrono::seconds(20)));
    // Further frames give a wrongly repeated callback the chance to show up in the count below.
    for (int i = 0; i < 20; ++i) engine::FrameLoop::RunFrame();
    EXPECT_EQ(1, g.RawGet<int>("calls"));
    // The comparison is exact: the icon's bundle stays loaded, while the fish bundle is absent
    // because its dependency could not be found.
    EXPECT_TRUE(AssetBundleManager::LoadedNames() == std::vector<std::string>{"lobby/ui.bundle"});
    const auto lines = log.Lines();
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const testkit::LogCapture::Line& l) { return l.message.find(text) != std::string::npos; });
    };
    // The text file is in the manifest, yet preloading reports it as unrecognised, once, without
    // holding back the callback.
    EXPECT_EQ(1, count("LoadResourcesAsync无法识别的预加载资源: Lobby/UI/Notes.txt"));
    EXPECT_EQ(1, count("LoadResourcesAsync无法识别的预加载资源: Fish.asset"));
    EXPECT_EQ(1, count("lobby/ghost.bundle is not in any manifest"));
}

// The device side, healthy and failing.
class GameHelperDeviceTest : public ::testing::Test {
protected:
    GameHelperDeviceTest() {
        RegisterBasicExports(lua);
        RegisterShellExports(lua);
    }
    // Declared first, so the engine scope is set up before the Lua state and torn down after it.
    engine::EngineTestScope scope;
    testkit::LogCapture log;
    luabind::State lua;
};

// IsEmulator gets no scripted answer at first, so the script sees its default of false.
TEST_F(GameHelperDeviceTest, DeviceQueriesAnswerTheNativeSideOrTheirDefaults) {
    engine::DevicePlatform::SetAnswer("IsWifi", false);
    engine::DevicePlatform::SetAnswer("GetTopStatusBarHeight", 72);
    lua.DoString(R"(
        local G = Host.GameHelper
        wifi = G.IsWifi()
        emulator = G.IsEmulator()
        G.CopyText('邀请码')
        G.Vibrate()
        notch = G.GetNotchOffset()
        platform = G.GetPlatform()
    )");
    auto g = lua.Globals();
    EXPECT_FALSE(g.RawGet<bool>("wifi"));
    EXPECT_FALSE(g.RawGet<bool>("emulator"));
    // The status bar height becomes the offset's x component.
    EXPECT_EQ(72.0f, g.RawGet<engine::Vector2*>("notch")->x);
    EXPECT_EQ(0, g.RawGet<int>("platform"));  // the Linux player
    EXPECT_EQ(1, engine::Handheld::vibrationCount());
    const auto& calls = engine::DevicePlatform::Calls();
    // The script's wifi, emulator and copy calls come first, which puts CopyText at index 2, and
    // two more calls follow. Vibration does not pass through here but is counted by Handheld.
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ("CopyText", calls[2].method);
    EXPECT_EQ(engine::DeviceValue{std::string("邀请码")}, calls[2].args.at(1));

    engine::DevicePlatform::SetAnswer("IsEmulator", true);
    // The height of 72 is still set, so the zero offset comes from the emulator answer alone.
    EXPECT_EQ(engine::Vector2(0, 0), GameHelper::GetNotchOffset());
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    EXPECT_EQ(1, GameHelper::GetPlatform());
    engine::SystemInfo::SetDeviceUniqueIdentifier("device-7");
    EXPECT_EQ("device-7", GameHelper::GetDevice());
}

TEST_F(GameHelperDeviceTest, AFailingNativeSideGivesTheDefaultsAndLogsWhereTheyAreLogged) {
    // Each method throws a text with its own name, so the assertions can tell which failure
    // surfaced where.
    for (const char* method : {"IsWifi", "IsEmulator", "CopyText", "OpenWx", "GetTopStatusBarHeight"}) {
        engine::DevicePlatform::SetFailure(method, std::string(method) + " threw");
    }
    lua.DoString(R"(
        local G = Host.GameHelper
        wifi = G.IsWifi()
        emulator = G.IsEmulator()
        G.CopyText('x')
        G.OpenWx()
        notchOk, notchError = pcall(G.GetNotchOffset)
    )");
    auto g = lua.Globals();
    EXPECT_TRUE(g.RawGet<bool>("wifi"));
    EXPECT_FALSE(g.RawGet<bool>("emulator"));
    // Unlike the queries above, the notch offset has no fallback for a failing height: the
    // exception reaches the script as a Lua error, which pcall catches.
    EXPECT_FALSE(g.RawGet<bool>("notchOk"));
    EXPECT_NE(std::string::npos, g.RawGet<std::string>("notchError").find("GetTopStatusBarHeight threw"));
    // The list is exact and in call order. IsEmulator is missing from it because that failure
    // gives the default without an error entry.
    EXPECT_EQ((std::vector<std::string>{"IsWifi threw", "CopyText threw", "OpenWx threw"}), log.Messages(LogType::Error));
}

TEST_F(GameHelperDeviceTest, SceneLoadsAndOperationsCallBackOnceDone) {
    engine::SceneManager::RegisterScene("Next", engine::Template::Parse(R"({"name": "Next", "objects": []})", "Next.json"));
    // The script reaches the scene manager through Host.Engine, which this call provides.
    luabind::RegisterEngineExports(lua);
    lua.DoString(R"(
        loaded, listened = 0, 0
        Host.GameHelper.LoadSceneAsync('Next', function() loaded = loaded + 1 end)
        operation = Host.Engine.SceneManager.LoadSceneAsync('Next')
        Host.GameHelper.ListenComplete(operation, function() listened = listened + 1 end)
    )");
    EXPECT_EQ(0, lua.Globals().RawGet<int>("loaded"));
    // One frame completes both loads; before it neither callback may have run.
    scope.Step();
    // The expression gives the scene's name only if the operation is done and false otherwise, so
    // reading it as a string checks both.
    lua.DoString("done = operation.isDone and Host.Engine.SceneManager.GetActiveSceneName()");
    EXPECT_EQ(1, lua.Globals().RawGet<int>("loaded"));
    EXPECT_EQ(1, lua.Globals().RawGet<int>("listened"));
    EXPECT_EQ("Next", lua.Globals().RawGet<std::string>("done"));
}

// The controller's channels: SDK commands and the restart.
class GameHelperControllerTest : public ::testing::Test {
protected:
    GameHelperControllerTest() {
        TimerCore::Reset();
        engine::Application::SetVersion("2.0.105");
        canvas = engine::GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject::CreateUI("UIParent", canvas->transform());
        canvas->AddComponent<GameController>();
        RegisterShellExports(lua);
    }
    // These singletons and statics are not members, so they are dropped by hand while the engine
    // scope still exists.
    ~GameHelperControllerTest() override {
        UIManager::DestroyInstance();
        NetComponent::DestroyInstance();
        BasicDefine::Reset();
        TimerCore::Reset();
    }
    engine::EngineTestScope scope;
    engine::Ref<engine::GameObject> canvas;
    testkit::LogCapture log;
    luabind::State lua;
};

TEST_F(GameHelperControllerTest, SdkCommandsGoThroughTheControllerAndRestartDropsIt) {
    lua.DoString(R"(
        answers = {}
        Host.GameHelper.SendSdkCommand('LoginReq', '{}', function(text) answers[#answers + 1] = text end)
        version = Host.GameHelper.GetVersion()
    )");
    const auto answers = lua.Globals().RawGet<std::vector<std::string>>("answers");
    // The answer is there as soon as the script returns, without a frame: with no SDK platform the
    // command is answered at once with the message checked below.
    ASSERT_EQ(1u, answers.size());
    EXPECT_NE(std::string::npos, answers[0].find(GameController::kNoSdkPlatformMessage));
    // Only the last part of the version set in the fixture counts: 2.0.105 gives 105.
    EXPECT_EQ(105, lua.Globals().RawGet<int>("version"));
    ASSERT_TRUE(GameController::Instance);
    lua.DoString("Host.GameHelper.RestartGame()");
    // The restart removes the controller within the call and leaves the scene named Empty active.
    EXPECT_FALSE(GameController::Instance);
    EXPECT_EQ("Empty", engine::SceneManager::GetActiveScene().name());
    // Without a controller neither channel does anything but say so.
    lua.DoString("Host.GameHelper.RestartGame() Host.GameHelper.SendSdkCommand('LoginReq', '{}')");
    // One error per refused call. The total covers the whole test, so the earlier command and the
    // first restart logged none.
    EXPECT_EQ(2u, log.Messages(LogType::Error).size());
}

}  // namespace
}  // namespace tideshell
