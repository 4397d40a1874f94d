/*
 * Tests the application-wide services: stored preferences, quitting and opening URLs, injected
 * input, layer tables and built-in resources. Much of this is static state, with the fixture's
 * engine scope supplying a data directory and the frame step. Preferences become files when a
 * frame ends or on an explicit save, and injected input becomes visible at the next step, so the
 * order of calls around Step matters throughout.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/Input.h"
#include "engine/Layers.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"

using namespace engine;
using testing::ElementsAre;

namespace {

class ApplicationTest : public testing::Test {
protected:
    EngineTestScope scope;
};

// A file that cannot be opened yields an empty string and no error, so a missing file shows up as
// a failed comparison.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ApplicationTest, PreferencesPersistAcrossReloadsAndKeepOneKindPerKey) {
    EXPECT_EQ(Application::persistentDataPath(), scope.dataDir());
    PlayerPrefs::SetString("system_language", "ChineseSimplified");
    PlayerPrefs::SetInt("bgmVolumOn", 1);
    PlayerPrefs::SetFloat("bgmVolumScale", 0.75f);
    EXPECT_TRUE(PlayerPrefs::dirty());
    scope.Step();  // the frame end saves
    EXPECT_FALSE(PlayerPrefs::dirty());
    // The frame end may leave the write still running. Without this wait the file checks below
    // could run before the temporary file has become prefs.json.
    PlayerPrefs::WaitForPendingSaves();
    EXPECT_TRUE(std::filesystem::exists(scope.dataDir() / "prefs.json"));
    EXPECT_FALSE(std::filesystem::exists(scope.dataDir() / "prefs.json.tmp"));

    // Reload drops the values in memory and reads the file, so the checks that follow prove what
    // was really written.
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetString("system_language"), "ChineseSimplified");
    EXPECT_EQ(PlayerPrefs::GetInt("bgmVolumOn"), 1);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("bgmVolumScale"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetInt("bgmVolumScale", -1), -1) << "another kind reads as the default";
    EXPECT_EQ(PlayerPrefs::GetString("missing", "d"), "d");
    PlayerPrefs::DeleteKey("bgmVolumOn");
    PlayerPrefs::Save();
    PlayerPrefs::Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("bgmVolumOn"));
    EXPECT_TRUE(PlayerPrefs::HasKey("system_language"));
}

TEST_F(ApplicationTest, MalformedPreferencesFileIsSetAsideNotTrusted) {
    // A wrong value type, text that is not JSON, and valid JSON of the wrong shape. On each pass
    // the .bad file must hold the newest text, so an earlier one is replaced.
    for (const char* text : {"{\"values\": {\"a\": {\"int\": \"x\"}}}", "not json", "{\"values\": []}"}) {
        // The temporary stream closes at the end of this statement, which puts the text on disk
        // before Reload reads it.
        std::ofstream(scope.dataDir() / "prefs.json") << text;
        PlayerPrefs::Reload();
        EXPECT_FALSE(PlayerPrefs::HasKey("a")) << text;
        EXPECT_EQ(ReadAll(scope.dataDir() / "prefs.json.bad"), text);
        EXPECT_FALSE(std::filesystem::exists(scope.dataDir() / "prefs.json"));
    }
    // After a rejected file the store must still accept, save and reload values.
    PlayerPrefs::SetInt("a", 2);
    PlayerPrefs::Save();
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
}

TEST_F(ApplicationTest, QuitAndOpenUrlAreRecordedAndObservable) {
    std::string handled;
    Application::SetOpenUrlHandler([&](const std::string& url) { handled = url; });
    Application::OpenURL("https://example.invalid/download");
    EXPECT_THAT(Application::openedUrls(), ElementsAre("https://example.invalid/download"));
    EXPECT_EQ(handled, "https://example.invalid/download");
    EXPECT_FALSE(Application::quitRequested());
    // Quit only records the request and the exit code; the process runs on, so the caller of the
    // frame loop has to act on it.
    Application::Quit(3);
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::exitCode(), 3);
    Application::SetVersion("2.0.105");
    EXPECT_EQ(Application::version(), "2.0.105");
}

TEST_F(ApplicationTest, InputInjectedBeforeAFrameIsThatFramesInput) {
    Input::InjectKeyDown(KeyCode::Escape);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "not before the frame's input step";
    Input::InjectTouch({1, {10, 20}, {}, TouchPhase::Began, 1});
    Input::InjectTouch({2, {30, 40}, {}, TouchPhase::Began, 1});
    Input::SetAcceleration({0, -1, 0});
    scope.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_EQ(Input::touchCount(), 2);
    // GetTouch takes a position in the list, not a finger id: index 1 holds finger 2.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    EXPECT_EQ(Input::acceleration(), Vector3(0, -1, 0));
    Input::InjectKeyUp(KeyCode::Escape);
    Input::SetMultiTouchEnabled(false);
    Input::InjectTouch({1, {10, 20}, {}, TouchPhase::Ended, 1});
    Input::InjectTouch({2, {30, 40}, {}, TouchPhase::Ended, 1});
    scope.Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    // With multi-touch off, only one of the two injected touches is kept.
    EXPECT_EQ(Input::touchCount(), 1);
    Input::InjectKeyDown(KeyCode::Escape);
    // Two downs in one frame still read as one ordinary key press.
    Input::InjectKeyDown(KeyCode::Escape);
    scope.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    scope.Step();
    // Touches last for the frame they were injected for; with no new ones the list is empty and
    // any index is out of range.
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
}

TEST_F(ApplicationTest, LayerTableHoldsTheGamesLayersAndSortingLayersTheirIds) {
    for (const char* name : {"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "HideUI", "Fish", "Bullet",
                             "FishSkill", "Player", "Item", "Terrain", "Postprocessing", "FishWall", "Effect"})
        EXPECT_GE(LayerMask::NameToLayer(name), 0) << name;
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    // Layer names are case sensitive, and an unknown name gives -1.
    EXPECT_EQ(LayerMask::NameToLayer("ui"), -1);
    EXPECT_EQ(LayerMask::LayerToName(LayerMask::NameToLayer("Fish")), "Fish");
    // Layers 0 and 5 give 1 + 32 = 33.
    EXPECT_EQ(LayerMask::GetMask({"Default", "UI"}), 1 | (1 << 5));
    EXPECT_EQ(SortingLayer::NameToID("Highest"), 1879048185);
    // An unknown sorting layer gives 0, unlike the -1 of NameToLayer, so a sign check cannot
    // detect it.
    EXPECT_EQ(SortingLayer::NameToID("nope"), 0);
}

TEST_F(ApplicationTest, BuiltInResourcesComeFromTheCheckout) {
    EXPECT_EQ(Resources::Root(), std::filesystem::path(TIDESHELL_SOURCE_ROOT) / "resources");
    // Moves the root to the scope's data directory, so the test can write its own files without
    // touching the checkout.
    Resources::SetRoot(scope.dataDir());
    std::ofstream(scope.dataDir() / "hello.txt") << "hi";
    EXPECT_EQ(Resources::LoadText("hello.txt"), "hi");
    EXPECT_EQ(Resources::LoadBytes("hello.txt")->size(), 2u);
    EXPECT_FALSE(Resources::Exists("nothing.txt"));
}

}  // namespace
