// A lobby script run by the real Lua host builds a scene through the
// shell's exports: objects, a window from a bundle, a click, a translation,
// a pooled object and a sound.
#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "assets/ObjectPoolManager.h"
#include "audio/AudioManager.h"
#include "content/PackageFileParser.h"
#include "content/ScriptCryptography.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/EventSystem.h"
#include "locale/I18n.h"
#include "lua/LuaManager.h"
#include "lua/LuaScriptManager.h"
#include "shell/AssetLoaders.h"
#include "shell/ShellComponents.h"
#include "shell/ShellHooks.h"
#include "ui/EventTriggerListener.h"
#include "ui/UIManager.h"

namespace tideshell {
namespace {

// Run as the lobby's main script. Its awake function builds the scene and leaves its findings in
// the global results table, which the test reads afterwards. The clicks counter, wnd and tapPoint
// are global too, because the test uses them after awake has returned.
constexpr const char* kMain = R"(
local E = Host.Engine
results = {}
clicks = 0

function awake()
    local stage = E.GameObject('Stage')
    stage.transform.position = E.Vector3(10, 0, 0)
    stage.transform.localScale = E.Vector3(2, 2, 2)
    fish = E.GameObject.Create('Fish', stage.transform)
    fish.transform.localPosition = E.Vector3(1, 2, 3)
    results.fishWorld = tostring(fish.transform.position)
    results.effect = fish:AddComponent('LiveEff').LiveTime

    local parent = E.GameObject.CreateUI('UIParent')
    parent.transform.sizeDelta = E.Vector2(1920, 1080)
    local ui = Host.UIManager.Instance
    wnd = ui:Open('Lobby/UI/ShopWnd.prefab', parent.transform)
    results.found = ui:FindWnd('ShopWnd') == wnd and wnd.OrderInLayer == Host.UILayerLevel.UINormal
    local buy = wnd:GetGameObject('Buy')
    Host.EventTriggerListener.Get(buy):SetEventHandle(Host.EnumTouchEventType.OnClick, function(eventData)
        clicks = clicks + 1
        results.clickedAt = eventData.position
    end)
    buy:OnPointDown(function(go) results.downOn = go.name end)

    results.hello = Host.LanguageHelper.GetLanguageContent('Hello {0}', {'鱼'})
    results.config = Host.AssetBundleManager.LoadText('Lobby/UI/Config.json')

    local pool = Host.ObjectPoolManager.Instance
    local first = pool:Spawn(fish, stage.transform)
    results.spawned = first ~= fish and first.activeSelf
    pool:Unspawn(first)
    results.despawned = not first.activeSelf
    results.reused = pool:Spawn(fish, stage.transform) == first

    Host.AudioManager.Instance:PlayEffectSound2DEx('Lobby/UI/Click.wav', 0.5, false)
end

function tapPoint()
    local corners = wnd:GetRectTransform('Buy'):GetWorldCorners()
    return (corners[1].x + corners[3].x) / 2, (corners[1].y + corners[3].y) / 2
end
)";

// Installs the shell's wiring but no content. A test has to declare its bundles, call Build and
// then WriteScripts before it starts the Lua host.
class ScriptSceneTest : public testing::AssetFixture {
protected:
    ScriptSceneTest() {
        RegisterShellComponents();
        InstallShellHooks();
        InstallAssetLoaders();
        // The play log is static, so it is emptied to keep sounds from earlier tests out of the
        // check on its last entry.
        engine::AudioSource::ClearPlayLog();
        EventTriggerListener::isLockAllClick = false;
        // Injected taps are handled by this component, so one has to be in the scene.
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    // The Lua object goes first and at once, since no further frame will run to finish a deferred
    // destruction. Only then are the host shut down, the Lua state released and the script package
    // unloaded. Everything reset here is static and would otherwise reach the next test.
    ~ScriptSceneTest() override {
        if (LuaManager::Instance) engine::DestroyImmediate(LuaManager::Instance->gameObject());
        LuaManager::UnInit();
        LuaManager::luaEnv.reset();
        LuaScriptManager::Unload();
        UIManager::DestroyInstance();
        I18n::Reset();
    }

    // Puts the entries through the same form the loader reads: they are packed, encrypted and
    // written to the module's data folder, then loaded. The folder is lower case although the
    // module is addressed as Lobby.
    void WriteScripts(const PackageEntries& entries) {
        Bytes cipher = ScriptCryptography::EncryptBytes(PackageFileParser::Write(entries));
        // The size is passed along because encrypted bytes can contain zeros, which would cut a
        // plain C string short.
        testkit::WriteFile(data_.path() / "lobby" / "scripts.bytes",
                           std::string_view(reinterpret_cast<const char*>(cipher.data()), cipher.size()));
        auto loaded = LuaScriptManager::LoadScriptPackage("Lobby");
        ASSERT_TRUE(StepUntilCompleted(loaded));
        loaded.GetResult();
    }

    // Reads one entry of the script's results table. It needs a live Lua state in which the main
    // script has already run, so it is of use only after Init.
    template <class T>
    T Result(const char* name) {
        return LuaManager::luaEnv->Globals().RawGet<luabind::Table>("results").RawGet<T>(name);
    }
};

TEST_F(ScriptSceneTest, LobbyScriptBuildsASceneOpensAWindowAndAnswersAClick) {
    Bundle("Lobby", "ui", {},
           {{"UI/ShopWnd.prefab",
             R"({"name": "ShopWnd", "rect": {"sizeDelta": [400, 300]}, "components": [{"type": "tideshell.UIWnd"}],
                 "children": [{"name": "Buy", "rect": {"sizeDelta": [120, 60]},
                               "components": [{"type": "engine.Image"}]}]})"},
            {"UI/Config.json", R"({"price": 12})"},
            {"UI/Click.wav", testing::MakeWav(1, 8000, 0.25)}});
    Build();
    WriteScripts({{"Lobby/Scripts/Main.lua.txt", kMain}});
    // Translations must be set before Init, because awake asks for one. The lookup uses the text
    // with its placeholder, and 鱼 is filled into the translated pattern.
    ASSERT_TRUE(I18n::Configure(R"({"Hello {0}": "你好，{0}"})", SystemLanguage::ChineseSimplified));

    // Starts the host and with it the lobby script, so bundles, scripts and translations all have
    // to be ready by now.
    LuaManager::Init();
    scope_.Step();  // the window sorts itself into its layer and gets its raycaster
    // The stage sits at (10, 0, 0) with scale 2 and the fish at local (1, 2, 3), so x is 10 + 2 *
    // 1 = 12, y is 2 * 2 = 4 and z is 2 * 3 = 6.
    EXPECT_EQ(Result<std::string>("fishWorld"), "(12.00, 4.00, 6.00)");
    EXPECT_FLOAT_EQ(Result<float>("effect"), 0.1f);
    EXPECT_TRUE(Result<bool>("found"));
    EXPECT_EQ(Result<std::string>("hello"), "你好，鱼");
    EXPECT_EQ(Result<std::string>("config"), R"({"price": 12})");
    EXPECT_TRUE(Result<bool>("spawned"));
    EXPECT_TRUE(Result<bool>("despawned"));
    EXPECT_TRUE(Result<bool>("reused"));
    const auto& played = engine::AudioSource::PlayLog();
    ASSERT_FALSE(played.empty());
    // The clip carries the file's name without folder or extension.
    EXPECT_EQ(played.back().clip, "Click");

    // The button's centre is the midpoint of two opposite corners, 1 and 3 in Lua's counting from
    // one. The layout is asked for the point, so the test needs no fixed coordinates.
    auto tap = LuaManager::luaEnv->DoString("return tapPoint()");
    ASSERT_EQ(tap.size(), 2u);
    tap[0].Push(LuaManager::luaEnv->L());
    tap[1].Push(LuaManager::luaEnv->L());
    // x was pushed first and lies at -2, y on top at -1. The pop afterwards leaves the Lua stack
    // as it was.
    engine::Vector2 point{static_cast<float>(lua_tonumber(LuaManager::luaEnv->L(), -2)),
                          static_cast<float>(lua_tonumber(LuaManager::luaEnv->L(), -1))};
    lua_pop(LuaManager::luaEnv->L(), 2);
    // The tap is only queued here; the following step delivers it as a press and a click, which is
    // why both handlers have run.
    engine::EventSystem::InjectTap(point);
    scope_.Step();
    EXPECT_EQ(LuaManager::luaEnv->Globals().RawGet<int>("clicks"), 1);
    EXPECT_EQ(Result<std::string>("downOn"), "Buy");
    // The handler got the event record of the tap.
    LuaManager::luaEnv->DoString("local x, y = tapPoint(); tappedThere = results.clickedAt == Host.Engine.Vector2(x, y)");
    EXPECT_TRUE(LuaManager::luaEnv->Globals().RawGet<bool>("tappedThere"));

    // The strict surface, from the same runtime.
    for (const auto& [code, error] : std::vector<std::pair<std::string, std::string>>{
             {"Host.HotPatch.LuaManager.Bridge = 42", "HotPatch.LuaManager.Bridge is read-only"},
             {"return wnd.nope", "UIWnd has no member 'nope'"},
             {"Host.UIManager.Instance.Nope = 1", "UIManager has no member of that name"},
             {"return Host.UILayerLevel.UIHuge", "UILayerLevel has no static member 'UIHuge'"}}) {
        // Every snippet has to throw. One that runs through is recorded as a failure and the loop
        // goes on, so a single run reports them all.
        try {
            LuaManager::luaEnv->DoString(code);
            ADD_FAILURE() << code;
        } catch (const luabind::LuaError& e) {
            // Only part of the text is compared, as the message may carry more around it.
            EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tideshell
