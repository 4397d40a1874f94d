/*
 * Checks that the loaders put in place by InstallAssetLoaders connect windows, translated images
 * and sounds to the content behind them. The constructor builds one Lobby bundle with a window, a
 * picture and a sound, and points the built-in resources at an empty directory that single tests
 * fill. Each test then goes through the consuming manager or component and compares what it got
 * with the bundle or the resource file.
 */
#include "shell/AssetLoaders.h"

#include "AssetFixture.h"
#include "assets/ResourceManager.h"
#include "audio/AudioManager.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/ui/Image.h"
#include "locale/ImageI18n.h"
#include "ui/UIHintMessage.h"
#include "ui/UIManager.h"
#include "ui/UIMessageBox.h"
#include "ui/UIWaiting.h"
#include "ui/UIWnd.h"

namespace tideshell {
namespace {

// The start-up wiring against content built by tidepack: every user gets
// what the bundles (or the built-in resources) hold.
class AssetLoadersTest : public testing::AssetFixture {
protected:
    AssetLoadersTest() {
        UIWnd::StaticType();
        // An empty root means that a built-in resource exists only if the test wrote it.
        engine::Resources::SetRoot(resources_.path());
        Bundle("Lobby", "ui", {},
               {{"UI/UIShop.prefab", R"({"name": "UIShop", "rect": {}, "components": [{"type": "tideshell::UIWnd"}]})"},
                {"UI/Flag.png", testing::MakePng(40, 24)},
                {"UI/Click.wav", testing::MakeWav(1, 8000, 0.5)}});
        Build();
        InstallAssetLoaders();
    }
    // This runs before the base destructor, so the loaders and the managers are gone by the time
    // the bundles are unloaded.
    ~AssetLoadersTest() override {
        UIManager::SetPrefabLoader(nullptr);
        ImageI18n::SetSpriteLoader(nullptr);
        AudioManager::SetClipLoaders(nullptr, nullptr);
        UIManager::DestroyInstance();
        ResourceManager::DestroyInstance();
    }

    testkit::TempDir resources_;
};

TEST_F(AssetLoadersTest, WindowsOpenFromBundleTemplates) {
    // Paths are the module followed by the path inside the bundle folder; the bundle's own name,
    // ui, does not appear in them.
    const auto shop = UIManager::Instance().Open("Lobby/UI/UIShop.prefab");
    ASSERT_TRUE(shop);
    EXPECT_EQ(UIManager::Instance().FindWnd("UIShop"), shop);
    // Neither the bundle nor the empty resource root has this path, and the result is a null
    // reference.
    EXPECT_FALSE(UIManager::Instance().Open("Lobby/UI/Missing.prefab"));
}

TEST_F(AssetLoadersTest, WindowsNoBundleHoldsComeFromTheBuiltInResources) {
    // The same path now exists in both places. The differing names tell which source answered.
    testkit::WriteFile(resources_.path() / "Lobby/UI/UIShop.prefab.json",
                       R"({"name": "BuiltInShop", "rect": {}, "components": [{"type": "tideshell::UIWnd"}]})");
    EXPECT_EQ(UIManager::Instance().Open("Lobby/UI/UIShop.prefab")->gameObject()->name(), "UIShop(Clone)")
        << "the bundle's template comes first";

    // The default root holds the shell's own templates, which the Lobby bundle lacks, so these
    // windows can open only through the fallback.
    engine::Resources::SetRoot(engine::Resources::DefaultRoot());
    EXPECT_TRUE(UIManager::Instance().Open(UIMessageBox::kTemplatePath).As<UIMessageBox>());
    EXPECT_TRUE(UIManager::Instance().Open(UIHintMessage::kTemplatePath).As<UIHintMessage>());
    UIManager::Instance().PushWaiting();
    EXPECT_TRUE(UIManager::Instance().FindWnd("UIWaiting").As<UIWaiting>());
}

TEST_F(AssetLoadersTest, LocalisedImagesShowBundleSprites) {
    auto object = engine::GameObject::CreateUI("flag");
    auto image = object->AddComponent<engine::Image>();
    auto translated = object->AddComponent<ImageI18n>();
    translated->resourceKey = "Lobby/UI/Flag.png";
    translated->RefreshImage();
    ASSERT_TRUE(image->sprite());
    // Equality here is between references: the component shows the very sprite the bundle manager
    // hands out, and loading it again makes no second one.
    EXPECT_EQ(image->sprite(), AssetBundleManager::LoadSprite("Lobby/UI/Flag.png")->sprite());
    EXPECT_EQ(image->sprite()->size(), engine::Vector2(40, 24));
}

TEST_F(AssetLoadersTest, SoundsComeFromBundlesByAssetAndFromResourcesByPath) {
    // A quarter second in stereo, against half a second in mono for the bundle's sound, so the
    // lengths tell the two sources apart.
    testkit::WriteFile(resources_.path() / "Audio/loaders_click.wav", testing::MakeWav(2, 8000, 0.25));
    const auto audio = AudioManager::Instance();

    const auto fromBundle = audio->GetClipByAsset("Lobby/UI/Click.wav");
    ASSERT_TRUE(fromBundle);
    EXPECT_EQ(fromBundle, AssetBundleManager::LoadAudio("Lobby/UI/Click.wav")->clip());
    EXPECT_FLOAT_EQ(fromBundle->length(), 0.5f);
    EXPECT_FALSE(audio->GetClipByAsset("Lobby/UI/None.wav"));

    // Addressed without the extension; the resource manager's cache answers again.
    const auto fromResources = audio->GetClipByName("Audio/loaders_click");
    ASSERT_TRUE(fromResources);
    // The clip is named after the file alone, without folder or extension.
    EXPECT_EQ(fromResources->name(), "loaders_click");
    EXPECT_FLOAT_EQ(fromResources->length(), 0.25f);
    EXPECT_EQ(audio->GetClipByName("Audio/loaders_click"), fromResources);
    EXPECT_FALSE(audio->GetClipByName("Audio/none"));
}

}  // namespace
}  // namespace tideshell
