/*
 * Exercises how asset bundles are found, loaded, shared and unloaded, through synchronous and
 * asynchronous requests. A test declares bundles with the fixture, calls Build, then loads by
 * asset path and compares results with reads_, which records the bundle files read in order.
 * LoadedNames and LoadingNames show the manager's bookkeeping, and asynchronous requests advance
 * only when the test steps frames. Tests that need a fresh count clear reads_ or take a baseline
 * first.
 */
#include "assets/AssetBundleManager.h"

#include <algorithm>

#include "AssetFixture.h"
#include "engine/Template.h"
#include "testkit/LogCapture.h"

namespace tideshell {
namespace {

using Strings = std::vector<std::string>;
using engine::Ref;

class AssetBundleManagerTest : public testing::AssetFixture {
protected:
    // Lobby: ui -> (b, c), b -> d, c -> d. Fish: one bundle.
    void DiamondContent() {
        // d is shared by b and c, which lets tests check that a bundle reached along two paths is
        // queued and read once.
        Bundle("Lobby", "d", {}, {{"D.txt", "d"}});
        Bundle("Lobby", "b", {"d"}, {{"B.txt", "b"}});
        Bundle("Lobby", "c", {"d"}, {{"C.txt", "c"}});
        // One asset for each typed loader. The font and binary contents start with a zero byte, so
        // their lengths are given explicitly; built from a plain C string, both would come out
        // empty.
        Bundle("Lobby", "ui", {"b", "c"},
               {{"UI/Main.prefab", R"({"name": "Main", "children": [{"name": "Body"}]})"},
                {"UI/Icon.png", testing::MakePng(12, 7)},
                {"UI/Click.wav", testing::MakeWav(2, 8000, 0.5)},
                {"UI/Gray.mat", R"({"shader": "UI/Gray", "renderQueue": 3000, "keywords": ["GRAY_ON"],
                                    "properties": {"_Color": [1, 0.5, 0.5, 1], "_Amount": 0.25}})"},
                {"UI/Title.ttf", std::string("\0\1\0\0\0\0\0\0\0\0\0\0", 12)},
                {"UI/Fish_SkeletonData.asset", R"({"bones": []})"},
                {"UI/Fish_Atlas.asset", "fish.png\nsize: 64,64"},
                {"UI/Config.json", R"({"speed": 2})"},
                {"UI/Data.bin", std::string("\0\1\2", 3)}});
        // A second module with no link to Lobby, so that unloading one can be seen to leave the
        // other alone.
        Bundle("Fish", "room", {}, {{"Room.txt", "room"}});
        Build();
    }
};

TEST_F(AssetBundleManagerTest, InBundlePathRule) {
    // The results fit a case-sensitive match on the leading letters Lobby. LobbyExtra/a therefore
    // stays directly under Assets, while lobby/ui/main, in lower case, goes under Assets/Games
    // like fish/x.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Lobby/ui/main", "Assets/Lobby/ui/main"},
        {"lobby/ui/main", "Assets/Games/lobby/ui/main"},
        {"fish/x", "Assets/Games/fish/x"},
        {"LobbyExtra/a", "Assets/LobbyExtra/a"}};
    for (const auto& [name, path] : cases) EXPECT_EQ(AssetBundleManager::to_full_path_in_editor(name), path) << name;
}

TEST_F(AssetBundleManagerTest, SynchronousTypedLoadsWalkDependenciesFirst) {
    DiamondContent();
    // Dependencies come before the bundle that needs them: ui leads to b, b leads to d, so d and b
    // are queued; c finds d already there and adds itself; ui closes the list.
    EXPECT_EQ(AssetBundleManager::GroupQueue("lobby/ui.bundle"),
              (Strings{"lobby/d.bundle", "lobby/b.bundle", "lobby/c.bundle", "lobby/ui.bundle"}));

    const auto prefab = AssetBundleManager::LoadPrefab("Lobby/UI/Main.prefab");
    ASSERT_TRUE(prefab);
    // Loading a single prefab reads the whole group, in the order GroupQueue gave.
    EXPECT_EQ(reads_, (Strings{"lobby/d.bundle", "lobby/b.bundle", "lobby/c.bundle", "lobby/ui.bundle"}));
    const auto instance = engine::Instantiate(prefab->original());
    // Instantiate marks the copy by adding (Clone) to the name of the original.
    EXPECT_EQ(instance->name(), "Main(Clone)");

    const auto sprite = AssetBundleManager::LoadSprite("Lobby/UI/Icon.png");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->sprite()->size(), engine::Vector2(12, 7));
    EXPECT_EQ(sprite->name(), "Icon");
    const auto clip = AssetBundleManager::LoadAudio("Lobby/UI/Click.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    // The clip an AudioSource plays, one object per asset.
    ASSERT_TRUE(clip->clip());
    EXPECT_EQ(clip->clip()->name(), "Click");
    EXPECT_FLOAT_EQ(clip->clip()->length(), 0.5f);
    // A second load must return the identical clip object, not an equal one, so this compares the
    // references.
    EXPECT_EQ(AssetBundleManager::LoadAudio("Lobby/UI/Click.wav")->clip(), clip->clip());
    const auto material = AssetBundleManager::LoadMaterial("Lobby/UI/Gray.mat");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->shaderName(), "UI/Gray");
    EXPECT_EQ(material->renderQueue(), 3000);
    EXPECT_TRUE(material->IsKeywordEnabled("GRAY_ON"));
    // 0.25 is exact in binary floating point, so an exact comparison works here.
    EXPECT_EQ(std::get<float>(material->properties().at("_Amount")), 0.25f);
    EXPECT_TRUE(AssetBundleManager::LoadFont("Lobby/UI/Title.ttf"));
    EXPECT_TRUE(AssetBundleManager::LoadSkeletonData("Lobby/UI/Fish_SkeletonData.asset"));
    EXPECT_TRUE(AssetBundleManager::LoadAsset<engine::AtlasAsset>("Lobby/UI/Fish_Atlas.asset"));
    EXPECT_EQ(AssetBundleManager::LoadJson("Lobby/UI/Config.json"), R"({"speed": 2})");
    EXPECT_EQ(AssetBundleManager::LoadBinary("Lobby/UI/Data.bin"), (Bytes{0, 1, 2}));
    // Loading again hands out the same object and reads nothing.
    EXPECT_EQ(AssetBundleManager::LoadSprite("Lobby/UI/Icon.png"), sprite);
    // Still the four reads made for the prefab: the later typed loads all came from bundles
    // already in memory.
    EXPECT_EQ(reads_.size(), 4u);

    // Missing or of another type: nothing; the strict loads raise.
    EXPECT_FALSE(AssetBundleManager::LoadSprite("Lobby/UI/Main.prefab"));
    EXPECT_FALSE(AssetBundleManager::LoadPrefab("Lobby/UI/Icon.png"));
    // An image asked for as text and an asset that does not exist give the same empty result, so
    // callers cannot tell the two apart from it.
    EXPECT_EQ(AssetBundleManager::LoadText("Lobby/UI/Icon.png"), std::nullopt);
    EXPECT_EQ(AssetBundleManager::LoadText("Lobby/None.txt"), std::nullopt);
    EXPECT_THROW(AssetBundleManager::LoadJson("Lobby/None.txt"), std::runtime_error);
    EXPECT_THROW(AssetBundleManager::LoadBinary("Lobby/UI/Icon.png"), std::runtime_error);

    auto wrongType = AssetBundleManager::LoadAssetAsync<engine::AudioClipAsset>("Lobby/UI/Icon.png");
    ASSERT_TRUE(wrongType.IsCompleted());  // everything is loaded: no frame needed
    EXPECT_FALSE(wrongType.GetResult());
}

// a and b depend on each other, so the walk has to stop at a bundle it has already visited instead
// of recursing for ever.
TEST_F(AssetBundleManagerTest, CyclicDependenciesEndTheWalk) {
    Bundle("Fish", "a", {"b"}, {{"A.txt", "a"}});
    Bundle("Fish", "b", {"a"}, {{"B.txt", "b"}});
    Build();
    // Starting at a, the walk enters b, finds a already visited, queues b and then a. The
    // requested bundle still comes last.
    EXPECT_EQ(AssetBundleManager::GroupQueue("fish/a.bundle"), (Strings{"fish/b.bundle", "fish/a.bundle"}));
    EXPECT_EQ(AssetBundleManager::LoadText("Fish/A.txt"), "a");
    // Empties the manager so that the asynchronous request has to load both bundles again.
    AssetBundleManager::UnloadAll();
    auto text = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Fish/B.txt");
    ASSERT_TRUE(StepUntilCompleted(text));
    EXPECT_EQ(text.GetResult()->text(), "b");
}

TEST_F(AssetBundleManagerTest, AsynchronousLoadsReadEachFileOnceAndMergeRequests) {
    DiamondContent();
    // Taken as a baseline because bundles may have been created earlier in the process; the check
    // below uses the difference.
    const auto created = engine::AssetBundle::CreatedCount();
    Strings order;
    // Two requests for one asset and a third whose group overlaps theirs, all made before a frame
    // is stepped, so they are pending together.
    auto first = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Lobby/B.txt");
    auto second = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Lobby/B.txt");
    auto prefab = AssetBundleManager::LoadAssetAsync<engine::PrefabAsset>("Lobby/UI/Main.prefab");
    first.OnCompleted([&] { order.push_back("first"); });
    second.OnCompleted([&] { order.push_back("second"); });
    EXPECT_FALSE(first.IsCompleted());
    ASSERT_TRUE(StepUntil([&] { return first.IsCompleted() && second.IsCompleted() && prefab.IsCompleted(); }));
    // Requests for the same asset complete in the order they were made.
    EXPECT_EQ(order, (Strings{"first", "second"}));
    EXPECT_EQ(first.GetResult()->text(), "b");
    EXPECT_EQ(first.GetResult(), second.GetResult());
    ASSERT_TRUE(prefab.GetResult());
    // d and b were wanted by both groups: one read and one engine bundle each.
    EXPECT_EQ(reads_, (Strings{"lobby/d.bundle", "lobby/b.bundle", "lobby/c.bundle", "lobby/ui.bundle"}));
    // Four bundles for three requests. Without merging, d and b would be created more than once.
    EXPECT_EQ(engine::AssetBundle::CreatedCount() - created, 4u);
    EXPECT_TRUE(AssetBundleManager::LoadingNames().empty());

    // Everything loaded: the next request completes inside the call.
    auto again = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Lobby/D.txt");
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_EQ(again.GetResult()->text(), "d");
}

// The group has 45 bundles, 44 parts plus the one that depends on them, which is well above the
// limit of twenty and needs several refills.
TEST_F(AssetBundleManagerTest, GroupKeepsAtMostTwentyLoadsInFlight) {
    std::vector<std::string> parts;
    for (int i = 0; i < 44; ++i) {
        const std::string name = std::string("p").append(std::to_string(i));
        parts.push_back(name);
        Bundle("Fish", name, {}, {{name + ".txt", name}});
    }
    Bundle("Fish", "all", parts, {{"All.txt", "all"}});
    Build();
    auto all = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Fish/All.txt");
    // The first twenty reads start inside the call, before any frame is stepped.
    EXPECT_EQ(reads_.size(), 20u);
    std::size_t maxInFlight = 0;
    ASSERT_TRUE(StepUntil([&] {
        // Reads started minus bundles recorded as loaded gives the number in flight. It is sampled
        // at every check of the condition, so a refill that overshot would show in the maximum.
        maxInFlight = std::max(maxInFlight, reads_.size() - AssetBundleManager::LoadedNames().size());
        return all.IsCompleted();
    }));
    EXPECT_EQ(maxInFlight, 20u);
    EXPECT_EQ(reads_.size(), 45u);
    // The dependent bundle is read after all its parts.
    EXPECT_EQ(reads_.back(), "fish/all.bundle");
    EXPECT_EQ(all.GetResult()->text(), "all");
}

TEST_F(AssetBundleManagerTest, UnloadByModuleNameIgnoresCaseAndDestroysHandedOutAssets) {
    DiamondContent();
    const auto lobby = AssetBundleManager::LoadSprite("Lobby/UI/Icon.png");
    const auto fish = AssetBundleManager::LoadAsset<engine::TextAsset>("Fish/Room.txt");
    ASSERT_TRUE(lobby && fish);
    // The bundle names start with lobby in lower case, so this spelling matches only if case is
    // ignored.
    AssetBundleManager::UnloadByModuleName("LOBBY");
    // Unloading destroys the asset behind a reference the test still holds, while the one from
    // Fish stays alive.
    EXPECT_TRUE(lobby.IsDestroyed());
    EXPECT_TRUE(fish);
    EXPECT_EQ(AssetBundleManager::LoadedNames(), Strings{"fish/room.bundle"});
    // Loads afresh afterwards.
    reads_.clear();
    // d has no dependencies, so one read is enough although all four Lobby bundles were dropped.
    EXPECT_EQ(AssetBundleManager::LoadText("Lobby/D.txt"), "d");
    EXPECT_EQ(reads_, Strings{"lobby/d.bundle"});
}

TEST_F(AssetBundleManagerTest, UnloadAllDuringAnAsynchronousLoad) {
    DiamondContent();
    const auto early = AssetBundleManager::LoadAsset<engine::TextAsset>("Fish/Room.txt");
    // Still in flight when UnloadAll runs, in contrast to the Fish text, which is already loaded.
    auto load = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Lobby/D.txt");
    AssetBundleManager::UnloadAll();
    EXPECT_TRUE(early.IsDestroyed());
    EXPECT_TRUE(AssetBundleManager::LoadedNames().empty());
    // UnloadAll does not cancel the pending load: it completes with its text and d is recorded
    // afterwards, so a bundle can appear in LoadedNames after everything was unloaded.
    ASSERT_TRUE(StepUntilCompleted(load));
    EXPECT_EQ(load.GetResult()->text(), "d");
    EXPECT_EQ(AssetBundleManager::LoadedNames(), Strings{"lobby/d.bundle"});
}

TEST_F(AssetBundleManagerTest, SynchronousLoadWinsTheRaceWithAnAsynchronousOne) {
    DiamondContent();
    // Its read has started but the bundle is not recorded yet, so the synchronous load that
    // follows makes a read of its own.
    auto async = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Lobby/D.txt");
    const auto sync = AssetBundleManager::LoadAsset<engine::TextAsset>("Lobby/D.txt");
    ASSERT_TRUE(sync);
    ASSERT_TRUE(StepUntilCompleted(async));
    // The late asynchronous load must adopt the bundle already recorded and return the same
    // object. Replacing it would leave the caller of the synchronous load with a destroyed asset.
    EXPECT_EQ(async.GetResult(), sync);
    EXPECT_TRUE(sync);
    // One read for each path; the race costs a second read but not a second live bundle.
    EXPECT_EQ(reads_.size(), 2u);
    // The asynchronously made duplicate is gone from the engine.
    EXPECT_EQ(engine::AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

TEST_F(AssetBundleManagerTest, UnreadableBundleFileOnBothPaths) {
    DiamondContent();
    // Removed after Build, so the manifest still lists the bundle and the failure comes from the
    // read itself.
    std::filesystem::remove(BundleFile("lobby/d.bundle"));
    testkit::LogCapture log;
    // The synchronous path reports an unreadable file by throwing and records nothing.
    EXPECT_THROW(AssetBundleManager::LoadText("Lobby/D.txt"), std::runtime_error);
    EXPECT_TRUE(AssetBundleManager::LoadedNames().empty());

    // Every waiter completes with nothing and the group of b goes on.
    auto first = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Lobby/D.txt");
    auto second = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Lobby/D.txt");
    auto dependent = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Lobby/B.txt");
    ASSERT_TRUE(StepUntil([&] { return first.IsCompleted() && second.IsCompleted() && dependent.IsCompleted(); }));
    EXPECT_FALSE(first.GetResult());
    EXPECT_FALSE(second.GetResult());
    // b loads although its dependency d failed, so a failed dependency does not fail the group.
    EXPECT_EQ(dependent.GetResult()->text(), "b");
    EXPECT_TRUE(AssetBundleManager::LoadingNames().empty());
    const auto errors = log.Messages(engine::LogType::Error);
    // One error in total, although two requests for d and the group of b all ran into the missing
    // file.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("lobby/d.bundle"), std::string::npos);
    // Not recorded: once the file is back, it loads.
    EXPECT_EQ(AssetBundleManager::LoadedNames(), Strings{"lobby/b.bundle"});
}

TEST_F(AssetBundleManagerTest, DamagedBundleIsRecordedAsNoBundle) {
    DiamondContent();
    // The file can be read, but forty x characters are not a bundle, which separates this case
    // from the missing file above.
    testkit::WriteFile(BundleFile("lobby/d.bundle"), std::string(40, 'x'));
    testkit::LogCapture log;
    EXPECT_EQ(AssetBundleManager::LoadText("Lobby/D.txt"), std::nullopt);
    // The failure is remembered under the bundle's name, so LoadedNames also holds names that have
    // no usable bundle behind them.
    EXPECT_EQ(AssetBundleManager::LoadedNames(), Strings{"lobby/d.bundle"});
    reads_.clear();
    auto again = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("Lobby/D.txt");
    // Completes inside the call with an empty result. The recorded failure answers it without
    // another read or a second error in the log.
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_FALSE(again.GetResult());
    EXPECT_TRUE(reads_.empty());
    EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 1u);
}

TEST_F(AssetBundleManagerTest, DependencyMissingFromTheManifestFailsBeforeAnyRead) {
    // The manifest gives a.bundle a dependency that has no entry of its own, so the group cannot
    // be resolved.
    testkit::WriteFile(data_.path() / "broken" / "version.json",
                       R"([{"name": "broken/a.bundle", "assets": ["broken/A.txt"],
                            "dependencies": ["broken/gone.bundle"]}])");
    auto manifest = AssetBundleManifest::LoadAsync("broken", true);
    // The manifest has to be in place before the loads below, otherwise they would not find the
    // asset or its dependency list.
    ASSERT_TRUE(testkit::PumpUntilCompleted(manifest));
    EXPECT_THROW(AssetBundleManager::LoadText("broken/A.txt"), std::runtime_error);
    auto async = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("broken/A.txt");
    ASSERT_TRUE(async.IsCompleted());
    // The asynchronous request is complete at once but holds the exception until GetResult is
    // called, so the call that starts the load does not throw.
    EXPECT_THROW(async.GetResult(), std::runtime_error);
    EXPECT_TRUE(reads_.empty());
    EXPECT_TRUE(AssetBundleManager::LoadingNames().empty());
    // Unlisted assets yield nothing without an error.
    EXPECT_FALSE(AssetBundleManager::LoadAsset<engine::TextAsset>("broken/none.txt"));
}

}  // namespace
}  // namespace tideshell
