/*
 * Verifies the cache in front of the built-in resources: a successful load is kept under its path
 * and type, and a failed one is tried again on the next request. The test works on real files in a
 * temporary root, deleting one after it is cached and adding another after it was found missing.
 */
#include "assets/ResourceManager.h"

#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "engine/EngineTestScope.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

class ResourceManagerTest : public ::testing::Test {
protected:
    ResourceManagerTest() { engine::Resources::SetRoot(root_.path()); }
    // Dropping the instance drops its cache, so no entry reaches the next test.
    ~ResourceManagerTest() override { ResourceManager::DestroyInstance(); }

    engine::EngineTestScope scope_;
    testkit::TempDir root_;
};

TEST_F(ResourceManagerTest, CachesPerPathAndTypeAndRetriesMissingOnes) {
    testkit::WriteFile(root_.path() / "Audio/click.wav", testing::MakeWav(1, 8000, 0.25));
    testkit::WriteFile(root_.path() / "UI/Panel.json", R"({"name": "Panel"})");
    auto& resources = ResourceManager::Instance();

    const auto clip = resources.Load<engine::AudioClipAsset>("Audio/click.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 1);
    // Same path as another type: a second entry, not the clip.
    const auto raw = resources.Load<engine::TextAsset>("Audio/click.wav");
    ASSERT_TRUE(raw);
    // A 44-byte header, then 8000 samples of 2 bytes for 0.25 s, which is 4000 bytes.
    EXPECT_EQ(raw->bytes().size(), 44u + 4000u);
    // Cached: the file is no longer needed.
    std::filesystem::remove(root_.path() / "Audio/click.wav");
    EXPECT_EQ(resources.Load<engine::AudioClipAsset>("Audio/click.wav"), clip);
    EXPECT_EQ(ResourceManager::CacheTypeName<engine::AudioClipAsset>(), "AudioClip");
    EXPECT_EQ(ResourceManager::CacheTypeName<engine::TextAsset>(), "TextAsset");

    // The path is given without .json, which the lookup adds.
    const auto prefab = resources.LoadPrefab("UI/Panel");
    ASSERT_TRUE(prefab);
    EXPECT_EQ(prefab->original().name(), "Panel");

    testkit::LogCapture log;
    EXPECT_FALSE(resources.LoadFont("Fonts/Main.ttf"));
    // The length is explicit because the data starts with a zero byte; without it the string would
    // end up empty.
    testkit::WriteFile(root_.path() / "Fonts/Main.ttf", std::string("\0\1\0\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_TRUE(resources.LoadFont("Fonts/Main.ttf"));
    // One message for two requests: only the failed one logs.
    EXPECT_EQ(log.Messages(engine::LogType::Info), std::vector<std::string>{"资源不存在path:Fonts/Main.ttf"});
}

}  // namespace
}  // namespace tideshell
