/*
 * Checks windows whose behaviour comes from a Lua class: greying and restoring graphics, the
 * designer's settings for layer, sound and closing, and the README's example. Templates are built
 * as JSON, registered by path and opened through UIManager, and the results are read from the
 * components or from the tables the scripts fill. The README test pulls its script, prefab and
 * driver code out of the document itself, so the text and the behaviour are checked together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/GameObject.h"
#include "engine/Shader.h"
#include "engine/animation/SkeletonGraphic.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "LuaScriptFixture.h"
#include "testkit/LogCapture.h"
#include "locale/I18n.h"
#include "ui/EventTriggerListener.h"
#include "ui/LuaWnd.h"

namespace tideshell::testing_ui {
namespace {

using nlohmann::json;

// Builds a childless node; the order of `components` is the order in which they are listed on the
// object.
json Child(const std::string& name, json components) {
    return {{"name", name}, {"components", std::move(components)}};
}

// Wraps the fields in a LuaWnd component on the root. `luaFile` is set last, so it replaces an
// entry of that name in `fields`.
json Window(const std::string& luaFile, json fields, json children) {
    fields["luaFile"] = luaFile;
    return {{"name", "Wnd"},
            {"components", json::array({{{"type", "tideshell::LuaWnd"}, {"fields", std::move(fields)}}})},
            {"children", std::move(children)}};
}

// These two match the colours written in the Shop template below; change them together, since the
// restore checks compare against them.
constexpr engine::Color kLabel{1, 0.8f, 0, 1};
constexpr engine::Color kOutline{0.9f, 0.1f, 0.1f, 1};

class LuaWndTest : public LuaScriptTest {
protected:
    // One child for each kind of graphic that greying treats differently: an image on the default
    // material, a text with an outline and a plain shadow, and two skeletons that a test can give
    // separate materials.
    LuaWndTest() {
        AddTemplate("Lobby/UIPanel/Shop.prefab",
                    Window("Lobby.UI.Panel", json::object(),
                           json::array({Child("icon", json::array({{{"type", "engine::Image"}}})),
                                        Child("label", json::array({{{"type", "engine::Text"},
                                                                     {"fields", {{"color", {1, 0.8, 0, 1}}}}},
                                                                    {{"type", "engine::Outline"},
                                                                     {"fields", {{"effectColor", {0.9, 0.1, 0.1, 1}}}}},
                                                                    {{"type", "engine::Shadow"}}})),
                                        Child("hero", json::array({{{"type", "engine::SkeletonGraphic"}}})),
                                        Child("pet", json::array({{{"type", "engine::SkeletonGraphic"}}}))})));
    }
    // The cast keeps the LuaWnd interface at hand for tests that call SetGrey or read luaData.
    engine::Ref<LuaWnd> Open(const std::string& path) { return UIManager::Instance().Open(path).As<LuaWnd>(); }
    template <class T>
    engine::Ref<T> On(const engine::Ref<LuaWnd>& wnd, const std::string& child) {
        // The child has to exist, because the result of Find is used without a check; a missing
        // component shows up as an empty reference instead.
        return wnd->transform()->Find(child)->gameObject()->GetComponent<T>();
    }
};

TEST_F(LuaWndTest, GreyingTwiceThenRestoringOnceGivesEveryGraphicItsOwnStateBack) {
    // Without this registration no grey material can be made, as the test without the shader
    // shows.
    engine::Shader::Register(LuaWnd::kGrayShader);
    auto wnd = Open("Lobby/UIPanel/Shop.prefab");
    ASSERT_TRUE(wnd);
    auto heroLook = engine::Material::Create(engine::Shader::Find(engine::Shader::kUIDefault));
    // Two distinct materials, told apart by `_Color`, so a restore that mixed up the skeletons or
    // gave both the same look would fail.
    auto petLook = engine::Material::Copy(*heroLook);
    petLook->SetColor("_Color", {0, 1, 0, 1});
    On<engine::SkeletonGraphic>(wnd, "hero")->SetMaterial(engine::Ref<engine::Material>(heroLook.get()));
    On<engine::SkeletonGraphic>(wnd, "pet")->SetMaterial(engine::Ref<engine::Material>(petLook.get()));

    wnd->SetGrey(wnd->transform(), true);
    // The second call finds graphics that are already grey. It must not record that look as the
    // original, or the restore would bring the label back white instead of {1, 0.8, 0}.
    wnd->SetGrey(wnd->transform(), true);
    auto gray = wnd->GetGrayMat();
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->shaderName(), "Custom/UI-Gray");
    EXPECT_EQ(On<engine::Image>(wnd, "icon")->material(), gray);
    EXPECT_EQ(On<engine::Image>(wnd, "icon")->materialDirtyCount(), 2);
    EXPECT_EQ(On<engine::SkeletonGraphic>(wnd, "hero")->material(), gray);
    EXPECT_EQ(On<engine::SkeletonGraphic>(wnd, "pet")->material(), gray);
    EXPECT_EQ(On<engine::Text>(wnd, "label")->color(), engine::Color::white());
    EXPECT_EQ(On<engine::Outline>(wnd, "label")->effectColor, engine::Color(0.4f, 0.4f, 0.4f, 1));
    auto shadows = wnd->transform()->Find("label")->gameObject()->GetComponents<engine::Shadow>();
    // Outline is found as a Shadow too, hence two results. They come in template order: index 0 is
    // the outline, index 1 the plain shadow.
    ASSERT_EQ(shadows.size(), 2u);
    EXPECT_FALSE(shadows[1]->enabled()) << "a plain shadow is switched off";

    // A single restore undoes both grey calls; greying is a state, not a counter.
    wnd->SetGrey(wnd->transform(), false);
    // The image had no material of its own, so its reference has to become empty again rather than
    // hold the default material explicitly.
    EXPECT_FALSE(On<engine::Image>(wnd, "icon")->materialRef()) << "back to the default";
    EXPECT_EQ(On<engine::SkeletonGraphic>(wnd, "hero")->material().Get(), heroLook.get());
    EXPECT_EQ(On<engine::SkeletonGraphic>(wnd, "pet")->material().Get(), petLook.get());
    EXPECT_EQ(On<engine::Text>(wnd, "label")->color(), kLabel);
    EXPECT_EQ(On<engine::Outline>(wnd, "label")->effectColor, kOutline);
    EXPECT_TRUE(shadows[1]->enabled());
}

// Follows a click all the way round: the listener finds the invoker for the button, calls
// `Panel:Grey` with the parameter text, and the script calls SetGrey on its owner, where "on"
// greys and other text restores.
TEST_F(LuaWndTest, ScriptsGreyAndRestoreTheirWindowFromAButton) {
    engine::Shader::Register(LuaWnd::kGrayShader);
    // The `ref` values name child nodes of the same template, so they have to match the names
    // given to Child below.
    json window = Window("Lobby.UI.Panel",
                         {{"buttonInvokers", json::array({{{"button", {{"ref", "grey"}}},
                                                           {"luaCallbackName", "Grey"},
                                                           {"luaCallbackParam", "on"}},
                                                          {{"button", {{"ref", "restore"}}},
                                                           {"luaCallbackName", "Grey"},
                                                           {"luaCallbackParam", "off"}}})}},
                         json::array({Child("label", json::array({{{"type", "engine::Text"},
                                                                   {"fields", {{"color", {1, 0.8, 0, 1}}}}}})),
                                      Child("grey", json::array({{{"type", "engine::Button"}}})),
                                      Child("restore", json::array({{{"type", "engine::Button"}}}))}));
    AddTemplate("Lobby/UIPanel/Greyed.prefab", window);
    auto wnd = Open("Lobby/UIPanel/Greyed.prefab");
    engine::PointerEventData data;
    EventTriggerListener::Get(wnd->transform()->Find("grey"))->OnPointerClick(data);
    EXPECT_EQ(On<engine::Text>(wnd, "label")->color(), engine::Color::white());
    EventTriggerListener::Get(wnd->transform()->Find("restore"))->OnPointerClick(data);
    EXPECT_EQ(On<engine::Text>(wnd, "label")->color(), kLabel);
    EXPECT_EQ(lua().DoString("return Host.LuaWnd ~= nil and Host.LuaBehaviour ~= nil").at(0).Type(), LUA_TBOOLEAN);
}

TEST_F(LuaWndTest, WithoutTheGreyShaderImagesKeepTheirDefaultAndEachAttemptLogsNull) {
    // Capture starts before the window opens, so the count below covers messages from opening as
    // well as from greying.
    testkit::LogCapture log;
    auto wnd = Open("Lobby/UIPanel/Shop.prefab");
    wnd->SetGrey(wnd->transform(), true);
    EXPECT_FALSE(On<engine::Image>(wnd, "icon")->materialRef());
    EXPECT_EQ(On<engine::Image>(wnd, "icon")->material(), engine::Graphic::defaultMaterial());
    auto nulls = log.Messages(engine::LogType::Info);
    // The icon, hero and pet each ask for the material once, which makes three. The label adds
    // none, since its text and effects are greyed by colour or by switching off.
    EXPECT_EQ(std::count(nulls.begin(), nulls.end(), "null"), 3) << "the image and the two skeletons asked";

    // The shader is looked up again on a later attempt, so an earlier failure is not remembered
    // and the same window can still turn grey.
    engine::Shader::Register(LuaWnd::kGrayShader);
    wnd->SetGrey(wnd->transform(), true);
    EXPECT_EQ(On<engine::Image>(wnd, "icon")->material()->shaderName(), "Custom/UI-Gray");
}

TEST_F(LuaWndTest, TheGreyMaterialGoesWithItsWindow) {
    engine::Shader::Register(LuaWnd::kGrayShader);
    // An image outside the window's hierarchy: SetGrey works on the transform it is given, yet the
    // material it hands out belongs to the window.
    auto outside = engine::GameObject::CreateUI("Banner")->AddComponent<engine::Image>();
    auto wnd = Open("Lobby/UIPanel/Shop.prefab");
    wnd->SetGrey(outside->transform(), true);
    ASSERT_EQ(outside->material(), wnd->GetGrayMat());
    wnd->CloseDirect();
    // Destruction completes during a frame, so the material is checked after a step.
    scope.Step();
    // The image still holds its reference, but to a destroyed object. `material()` has to treat
    // that like an empty one and fall back to the default.
    EXPECT_TRUE(outside->materialRef().IsDestroyed());
    EXPECT_EQ(outside->material(), engine::Graphic::defaultMaterial());
}

TEST_F(LuaWndTest, DesignerPolicyDecidesLayerSoundsAndTheReleaseButton) {
    // Layer 5 becomes sorting order 500, against 400 for the shop, which sets no layer. The
    // release button needs no component of its own, just the name `btnRelease`.
    AddTemplate("Lobby/UIPanel/Dialog.prefab",
                Window("Lobby.UI.Dialog", {{"orderInLayer", 5}, {"escapeClose", false}, {"isAudio", false}},
                       json::array({Child("btnRelease", json::array())})));
    auto shop = Open("Lobby/UIPanel/Shop.prefab");
    auto dialog = Open("Lobby/UIPanel/Dialog.prefab");
    scope.Step();
    EXPECT_EQ(shop->GetComponent<engine::Canvas>()->sortingOrder(), 400);
    EXPECT_EQ(dialog->GetComponent<engine::Canvas>()->sortingOrder(), 500);
    EXPECT_TRUE(shop->EscapeClose());
    EXPECT_FALSE(dialog->EscapeClose());
    EXPECT_EQ(Played("Wnd_Open"), 1) << "only the shop plays sounds";
    // Lua objects are found by the class's short name, and the lookup has to return the very
    // instance the window holds, not an equal copy.
    EXPECT_EQ(UIManager::Instance().FindLuaObject("Dialog").SameValue(dialog->luaData()), true);
    EXPECT_FALSE(UIManager::Instance().FindLuaObject("Missing"));

    // The release button closes through the Lua "Close".
    lua().DoString("events = {}");
    // The `events` table was emptied just above, so what it holds afterwards comes from this click
    // alone.
    engine::PointerEventData data;
    EventTriggerListener::Get(dialog->transform()->Find("btnRelease"))->OnPointerClick(data);
    // The script's Close replaces the normal closing: it records one entry and does nothing more,
    // so neither OnClose nor OnDestroy has run at this point.
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"Close"}));
    EXPECT_TRUE(dialog->isClosing);

    // One instance per id: opening the shop again closes the first.
    auto again = Open("Lobby/UIPanel/Shop.prefab");
    scope.Step();
    // The first shop's reference turns false once its object is gone, while the new instance stays
    // alive.
    EXPECT_FALSE(shop);
    EXPECT_TRUE(again);
    // The replaced shop accounts for the one close sound; the dialog has `isAudio` off.
    EXPECT_EQ(Played("Wnd_Close"), 1);
}

// Binary mode keeps line endings as they are on disk, which the exact comparisons below depend on.
// A file that can't be opened gives an empty string.
std::string SourceFile(const std::filesystem::path& relative) {
    std::ifstream in(std::filesystem::path(TIDESHELL_SOURCE_ROOT) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fenced block of the README's Lua window example, by its marker.
std::string ReadmeExample(const std::string& marker) {
    // Read once per process and shared by later calls.
    static const std::string readme = SourceFile("README.md");
    // The marker becomes part of the pattern, so regex characters in it keep their meaning. The
    // block must follow its marker on the next line and name a language, and its text can't
    // contain a backtick, because the capture stops at the first one.
    const std::regex block("<!-- example: " + marker + R"( -->\n```\w+\n([^`]*)```)");
    std::smatch match;
    // Throwing stops the test at a renamed or deleted marker instead of letting it run on an empty
    // example.
    if (!std::regex_search(readme, match, block)) throw std::runtime_error("README has no example " + marker);
    return match[1];
}

class ReadmeLuaWndTest : public LuaScriptTest {
protected:
    // The example script has to go in through the base constructor, because the package is loaded
    // and Lua started before this body runs.
    ReadmeLuaWndTest()
        : LuaScriptTest({{"Lobby/Scripts/UI/Hello.lua.txt", ReadmeExample("Lobby/Scripts/UI/Hello.lua")}}) {
        // The greeting translates to itself, so the expected text doesn't depend on a real
        // language table.
        I18n::Configure(R"({"Welcome, {0}": "Welcome, {0}"})", SystemLanguage::English);
    }
    // The translation table is global and would otherwise reach the next test.
    ~ReadmeLuaWndTest() override { I18n::Reset(); }
};

TEST_F(ReadmeLuaWndTest, TheReadmesExampleWindowGreetsPrintsOnItsButtonAndCloses) {
    // The path has to be the one the README's "open and tap" code asks for.
    AddTemplate("Lobby/UI/Hello.prefab", json::parse(ReadmeExample("Lobby/UI/Hello.prefab")));
    testkit::LogCapture log;
    // The README code opens the window, taps and closes it by itself; the test just observes the
    // log and the window registry.
    lua().DoString(ReadmeExample("open and tap"));
    const auto printed = log.Messages(engine::LogType::Info);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "ok pressed on \"Welcome, demo-player\""), 1)
        << ::testing::PrintToString(printed);
    EXPECT_FALSE(UIManager::Instance().FindWnd("Hello")) << "closed, so no longer registered";
    // The demo lobby opens the same window from its content.
    EXPECT_EQ(SourceFile("content/demo/Lobby/Scripts/UI/Hello.lua"), ReadmeExample("Lobby/Scripts/UI/Hello.lua"));
    EXPECT_EQ(SourceFile("content/demo/Lobby/Bundles/ui/UI/Hello.prefab"), ReadmeExample("Lobby/UI/Hello.prefab"));
}

}  // namespace
}  // namespace tideshell::testing_ui
