#include "content/AssetBundleUpdateActor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "ContentBuilder.h"
#include "content/AppSettings.h"
#include "content/AssetBundleManifest.h"
#include "content/Common.h"
#include "content/Downloader.h"
#include "content/VersionManifest.h"
#include "engine/Clock.h"
#include "engine/MainThreadQueue.h"
#include "lua/LuaScriptManager.h"
#include "shell/ShellHooks.h"
#include "tasks/TimerCore.h"
#include "testkit/HttpsServer.h"
#include "testkit/LogCapture.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;
using engine::LogType;
using nlohmann::json;
using Actor = AssetBundleUpdateActor;

// Deterministic filler that does not compress away.
std::string Filler(std::size_t size, unsigned seed) {
    std::string text(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& c : text) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return text;
}

struct UpdateRun {
    std::shared_ptr<Actor> actor;
    std::vector<float> progress;
    int completions = 0;
    int maxInFlight = 0;

    bool ok() const { return actor->result.value_or(false); }
    std::string error() const {
        return actor->showTextParams && !actor->showTextParams->empty() ? actor->showTextParams->front() : "";
    }
};

class UpdateActorTest : public ::testing::Test {
protected:
    UpdateActorTest() {
        InstallShellHooks();
        Common::SetPersistentDataPathSource([this] { return data_.path().string(); });
        Forget();
    }
    ~UpdateActorTest() override { Forget(); }

    static void Forget() {
        AppSettings::Unload();
        AssetBundleManifest::UnloadAll();
        LuaScriptManager::Unload();
        TimerCore::Reset();
    }

    void Source(const std::string& relative, std::string_view content) { testkit::WriteFile(source_.path() / relative, content); }
    // A Lobby module of count bundles a, b, c ... (bundle i holds one asset
    // of sizes[i] bytes) and one script.
    void LobbySource(const std::vector<std::size_t>& sizes) {
        Source("Lobby/Scripts/Main.lua", "return 'lobby'");
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string bundle(1, static_cast<char>('a' + i));
            Source("Lobby/Bundles/" + bundle + "/" + bundle + ".bin", Filler(sizes[i], static_cast<unsigned>(i)));
        }
    }
    // Packs the source for the server and (re)loads the settings it lists.
    void Publish() {
        tidepack::BuildOptions options;
        options.source = source_.path();
        options.output = served_.path();
        tidepack::BuildContent(options);
        if (!server_) {
            server_ = std::make_unique<testkit::HttpsServer>(served_.path());
            scope_ = std::make_unique<testkit::ScopedResourceServer>(*server_);
        }
        auto load = AppSettings::ReloadAsync();
        ASSERT_TRUE(RunFrames([&] { return load.IsCompleted(); }));
        ASSERT_TRUE(load.GetResult());
    }
    void StopServer() {
        scope_.reset();
        server_.reset();
    }

    fs::path Served(const std::string& name) const { return served_.path() / "res/assetbundles/android" / name; }
    fs::path Local(const std::string& name) const { return data_.path() / name; }
    std::int64_t ServedSize(const std::string& name) const { return static_cast<std::int64_t>(fs::file_size(Served(name))); }

    std::vector<std::string> Listed(const std::string& file = "lobby/version.json") const {
        std::vector<std::string> names;
        for (const auto& item : ParseVersionManifest(testkit::ReadFile(Local(file)))) names.push_back(item.name);
        return names;
    }
    std::set<std::string> FilesIn(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Local(folder))) {
            if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), data_.path()).generic_string());
        }
        return names;
    }

    // Frames on the real clock: the scheduler's 0.1 s wait is only an upper
    // bound, so nothing here waits for it.
    static bool RunFrames(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            engine::MainThreadQueue::Drain();
            TimerCore::Run();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    static UpdateRun Update(std::vector<std::string> modules = {"Lobby"}) {
        UpdateRun run;
        run.actor = std::make_shared<Actor>(std::move(modules));
        const int progressId = run.actor->progresschanged.Subscribe([&run](float p) { run.progress.push_back(p); });
        const int completedId = run.actor->completed.Subscribe([&run] {
            ++run.completions;
            EXPECT_TRUE(run.actor->result.has_value());
        });
        run.actor->Start();
        EXPECT_TRUE(RunFrames([&] {
            run.maxInFlight = std::max(run.maxInFlight, Downloader::DownloadFileTaskCount());
            return run.actor->result.has_value();
        }));
        // Downloads still running after a failure finish without effect.
        RunFrames([] { return Downloader::DownloadFileTaskCount() == 0; });
        EXPECT_EQ(run.completions, 1);
        EXPECT_EQ(run.actor->_currentTaskIndex, -1);
        run.actor->progresschanged.Unsubscribe(progressId);
        run.actor->completed.Unsubscribe(completedId);
        return run;
    }

    static std::vector<float> ModuleProgress(float from, float span, int files) {
        std::vector<float> expected = {from, from + 0.05f * span, from + 0.1f * span, from + 0.2f * span};
        for (int k = 1; k <= files; ++k) expected.push_back(from + (0.2f + 0.8f * k / files) * span);
        return expected;
    }
    static void ExpectProgress(const std::vector<float>& actual, const std::vector<float>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << "report " << i;
    }

    testkit::TempDir data_;
    testkit::TempDir source_;
    testkit::TempDir served_;
    std::unique_ptr<testkit::HttpsServer> server_;
    std::unique_ptr<testkit::ScopedResourceServer> scope_;
};

TEST_F(UpdateActorTest, FirstRunFetchesEverythingAndACurrentRunNeedsNoServer) {
    LobbySource({3000, 300000});
    Publish();
    const UpdateRun first = Update();
    ASSERT_TRUE(first.ok()) << first.error();
    std::vector<float> expected = ModuleProgress(0, 1, 3);
    expected.back() = 1;  // the last item completes the module
    ExpectProgress(first.progress, expected);
    const std::set<std::string> files = {"lobby/a.bundle", "lobby/b.bundle", "lobby/scripts.bytes",
                                         "lobby/version.json", "lobby/latest_version.json"};
    EXPECT_EQ(FilesIn("lobby"), files);
    for (const std::string name : {"lobby/a.bundle", "lobby/b.bundle", "lobby/scripts.bytes", "lobby/version.json"}) {
        EXPECT_EQ(testkit::ReadFile(Local(name)), testkit::ReadFile(Served(name))) << name;
    }
    const std::int64_t all = ServedSize("lobby/a.bundle") + ServedSize("lobby/b.bundle") + ServedSize("lobby/scripts.bytes");
    EXPECT_EQ(first.actor->bytesToDownload, all);
    EXPECT_EQ(first.actor->bytesVerified, all);
    EXPECT_EQ(first.actor->showTextKey, "");
    EXPECT_EQ(AssetBundleManifest::GetAssetBundleName("Lobby/b.bin"), "lobby/b.bundle");
    EXPECT_EQ(LuaScriptManager::GetScriptContent("Lobby/Scripts/Main.lua.txt"), "return 'lobby'");

    // Current content: the local manifest's digest matches the settings, so
    // the run needs neither the server nor any file but that manifest.
    StopServer();
    LuaScriptManager::Unload();
    const UpdateRun second = Update();
    ASSERT_TRUE(second.ok()) << second.error();
    ExpectProgress(second.progress, {0, 1});
    EXPECT_EQ(second.actor->bytesToDownload, 0);
    EXPECT_EQ(FilesIn("lobby"), files);
    EXPECT_EQ(LuaScriptManager::GetScriptContent("Lobby/Scripts/Main.lua.txt"), "return 'lobby'");
}

TEST_F(UpdateActorTest, ChangedAddedRemovedAndResizedFilesAreReconciled) {
    LobbySource({1000, 2000, 3000});
    Publish();
    ASSERT_TRUE(Update().ok());
    // A record that lists the same files in other words: nothing to fetch,
    // and the record becomes the server's copy again.
    testkit::WriteFile(Local("lobby/version.json"), json::parse(testkit::ReadFile(Local("lobby/version.json"))).dump(4));
    const UpdateRun reworded = Update();
    ASSERT_TRUE(reworded.ok()) << reworded.error();
    EXPECT_EQ(reworded.actor->bytesToDownload, 0);
    EXPECT_EQ(testkit::ReadFile(Local("lobby/version.json")), testkit::ReadFile(Served("lobby/version.json")));

    Source("Lobby/Bundles/a/a.bin", Filler(1500, 99));                   // changed
    fs::remove_all(source_.path() / "Lobby/Bundles/c");                  // removed
    Source("Lobby/Bundles/e/e.bin", Filler(700, 5));                     // added
    Publish();
    // Same digest, other size in the local record: fetched again.
    json local = json::parse(testkit::ReadFile(Local("lobby/version.json")));
    for (auto& item : local) {
        if (item["name"] == "lobby/b.bundle") item["size"] = item["size"].get<int>() + 1;
    }
    testkit::WriteFile(Local("lobby/version.json"), local.dump());

    const UpdateRun run = Update();
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.actor->bytesToDownload,
              ServedSize("lobby/a.bundle") + ServedSize("lobby/b.bundle") + ServedSize("lobby/e.bundle"));
    EXPECT_EQ(FilesIn("lobby"), (std::set<std::string>{"lobby/a.bundle", "lobby/b.bundle", "lobby/e.bundle",
                                                       "lobby/scripts.bytes", "lobby/version.json",
                                                       "lobby/latest_version.json"}));
    for (const std::string name : {"lobby/a.bundle", "lobby/b.bundle", "lobby/e.bundle", "lobby/version.json"}) {
        EXPECT_EQ(testkit::ReadFile(Local(name)), testkit::ReadFile(Served(name))) << name;
    }
}

TEST_F(UpdateActorTest, DigestMismatchOnTheThirdOfFiveKeepsTheFirstTwoListed) {
    // One download at a time, but digests run beside the next download: b's
    // digest may end after c has been found bad (b must stay listed), and d,
    // large as it is, could verify before c's digest ends on a loaded machine.
    LobbySource({1000, 1000, 1000, 2000000});
    Publish();
    (*AppSettings::JsonObject)["AppUpdate"]["MaxDownloadTask"] = 1;
    const std::string good = testkit::ReadFile(Served("lobby/c.bundle"));
    const std::string bad = Filler(good.size(), 42);
    testkit::WriteFile(Served("lobby/c.bundle"), bad);
    std::string recorded;
    for (const auto& item : ParseVersionManifest(testkit::ReadFile(Served("lobby/version.json")))) {
        if (item.name == "lobby/c.bundle") recorded = item.md5;
    }

    testkit::LogCapture log;
    const UpdateRun run = Update();
    EXPECT_FALSE(run.ok());
    EXPECT_EQ(run.actor->showTextKey, Actor::kFailedKey);
    EXPECT_EQ(run.error(), "lobby/c.bundle md5 invalid!");
    std::vector<std::string> listed = Listed();  // in the order the digests ended
    std::sort(listed.begin(), listed.end());
    const bool dVerifiedFirst = listed.size() == 3 && listed[2] == "lobby/d.bundle";
    EXPECT_EQ(listed, dVerifiedFirst
                          ? (std::vector<std::string>{"lobby/a.bundle", "lobby/b.bundle", "lobby/d.bundle"})
                          : (std::vector<std::string>{"lobby/a.bundle", "lobby/b.bundle"}));
    const auto errors = log.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "下载的Md5与记录不一致 file:lobby/c.bundle (" + Common::CalculateMd5(std::string_view(bad)) +
                             ")≠(" + recorded);

    // The next run fetches only what is not listed.
    testkit::WriteFile(Served("lobby/c.bundle"), good);
    const UpdateRun retry = Update();
    ASSERT_TRUE(retry.ok()) << retry.error();
    EXPECT_EQ(retry.actor->bytesToDownload, ServedSize("lobby/c.bundle") +
                                                (dVerifiedFirst ? 0 : ServedSize("lobby/d.bundle")) +
                                                ServedSize("lobby/scripts.bytes"));
    EXPECT_EQ(testkit::ReadFile(Local("lobby/c.bundle")), good);
}

TEST_F(UpdateActorTest, MaxDownloadTaskBoundsTheDownloadsInFlightAndFreedSlotsRefillAtOnce) {
    LobbySource({200000, 200000, 200000, 200000, 200000, 200000, 200000, 200000});
    Publish();
    (*AppSettings::JsonObject)["AppUpdate"]["MaxDownloadTask"] = 2;
    // Game time stands still: the scheduler's 0.1 s poll never fires, so
    // the run only ends if each finished download starts the next one.
    engine::ScopedManualClock frozen(50.0);
    TimerCore::Reset();
    const UpdateRun run = Update();
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.maxInFlight, 2);
    EXPECT_EQ(Listed().size(), 9u);
}

TEST_F(UpdateActorTest, TwoModulesShareTheProgressRange) {
    LobbySource({1000, 1000});
    Source("Fish/Scripts/Main.lua", "return 'fish'");
    Publish();
    const UpdateRun run = Update({"Lobby", "Fish"});
    ASSERT_TRUE(run.ok()) << run.error();
    std::vector<float> expected = ModuleProgress(0, 0.5f, 3);
    const std::vector<float> fish = ModuleProgress(0.5f, 0.5f, 1);
    expected.insert(expected.end(), fish.begin() + 1, fish.end());  // 0.5 is reported once
    ExpectProgress(run.progress, expected);
    EXPECT_EQ(LuaScriptManager::GetScriptContent("Fish/Scripts/Main.lua.txt"), "return 'fish'");
    EXPECT_EQ(testkit::ReadFile(Local("fish/version.json")), testkit::ReadFile(Served("fish/version.json")));
}

TEST_F(UpdateActorTest, ItemNamesReachTheServerAsPaths) {
    LobbySource({100});
    Publish();
    json manifest = json::array();
    for (const std::string name : {"lobby/with space.bin", "lobby/hash#and?query.bin", "lobby/100%.bin"}) {
        testkit::WriteFile(Served(name), name);
        manifest.push_back({{"name", name}, {"size", name.size()}, {"md5", Common::CalculateMd5(std::string_view(name))}});
    }
    testkit::WriteFile(Served("lobby/version.json"), manifest.dump());
    const UpdateRun run = Update();
    ASSERT_TRUE(run.ok()) << run.error();
    for (const auto& item : manifest) EXPECT_EQ(testkit::ReadFile(Local(item["name"])), item["name"].get<std::string>());
}

TEST_F(UpdateActorTest, ListedFailuresNameTheirCause) {
    LobbySource({100});
    Publish();
    const std::string manifest = testkit::ReadFile(Served("lobby/version.json"));
    struct Case {
        const char* what;
        std::string localRecord;   // empty: none
        std::string serverRecord;  // empty: not served
        std::string expected;
    } cases[] = {
        {"server manifest missing", "", "", "version.json"},
        {"server manifest damaged", "[]", "[{\"name\": 5}]", "latest_version.json load error!"},
        {"served file missing", "", R"([{"name": "lobby/nowhere.bin", "size": 1, "md5": "00"}])", "lobby/nowhere.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Local("lobby"));
        if (!c.localRecord.empty()) testkit::WriteFile(Local("lobby/version.json"), c.localRecord);
        fs::remove(Served("lobby/version.json"));
        if (!c.serverRecord.empty()) testkit::WriteFile(Served("lobby/version.json"), c.serverRecord);
        const UpdateRun run = Update();
        EXPECT_FALSE(run.ok());
        EXPECT_EQ(run.actor->showTextKey, Actor::kFailedKey);
        EXPECT_EQ(run.error(), c.expected);
        if (!c.localRecord.empty()) {
            EXPECT_EQ(testkit::ReadFile(Local("lobby/version.json")), c.localRecord);
        }
    }
}

TEST_F(UpdateActorTest, ADamagedLocalRecordIsMovedAsideAndTheModuleHeals) {
    LobbySource({1000, 2000});
    Publish();
    const std::string manifest = testkit::ReadFile(Served("lobby/version.json"));
    const std::string first = manifest.substr(0, manifest.find('\n', 2) + 1);  // "[" and the first item
    struct Case {
        const char* what;
        std::string record;  // written as lobby/version.json; "/" makes it a folder
    } cases[] = {
        {"garbage", "garbage"},
        {"cut short", manifest.substr(0, manifest.size() / 2)},
        {"empty", ""},
        {"an object", "{}"},
        {"a folder", "/"},
        {"one name twice", first + first.substr(1) + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Local("lobby"));
        if (c.record == "/") {
            fs::create_directories(Local("lobby/version.json/inside"));
        } else {
            testkit::WriteFile(Local("lobby/version.json"), c.record);
        }
        testkit::LogCapture log;
        const UpdateRun run = Update();
        ASSERT_TRUE(run.ok()) << run.error();
        EXPECT_EQ(testkit::ReadFile(Local("lobby/version.json")), manifest);
        EXPECT_TRUE(fs::exists(Local("lobby/version.json.bad")));
        const auto warnings = log.Messages(LogType::Warning);
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings[0].find("version.json is damaged"), std::string::npos) << warnings[0];
    }
}

TEST_F(UpdateActorTest, ListedFilesThatAreGoneOrResizedAreFetchedAgain) {
    LobbySource({1000, 2000, 3000});
    Publish();
    ASSERT_TRUE(Update().ok());
    // The record still matches the settings: only the files can tell.
    fs::remove(Local("lobby/a.bundle"));
    testkit::WriteFile(Local("lobby/b.bundle"), "short");
    fs::remove(Local("lobby/scripts.bytes"));
    // The settings, then the first run's manifest and four files.
    ASSERT_TRUE(server_->WaitForRequests(6));
    const UpdateRun run = Update();
    ASSERT_TRUE(run.ok()) << run.error();
    for (const std::string name : {"lobby/a.bundle", "lobby/b.bundle", "lobby/c.bundle", "lobby/scripts.bytes"}) {
        EXPECT_EQ(testkit::ReadFile(Local(name)), testkit::ReadFile(Served(name))) << name;
    }
    EXPECT_EQ(run.actor->bytesToDownload,
              ServedSize("lobby/a.bundle") + ServedSize("lobby/b.bundle") + ServedSize("lobby/scripts.bytes"));
    // The server's manifest and the three files.
    ASSERT_TRUE(server_->WaitForRequests(10));
    EXPECT_EQ(LuaScriptManager::GetScriptContent("Lobby/Scripts/Main.lua.txt"), "return 'lobby'");

    ASSERT_TRUE(Update().ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server_->Requests(), 10);
}

TEST_F(UpdateActorTest, LeftoversOfInterruptedWritesAreRemoved) {
    LobbySource({1000, 2000});
    Publish();
    const std::set<std::string> module = {"lobby/a.bundle", "lobby/b.bundle", "lobby/scripts.bytes",
                                          "lobby/version.json", "lobby/latest_version.json"};
    const auto leaveLeftovers = [&] {
        testkit::WriteFile(Local("lobby/version.json.Ab12Cd.tmp"), "[");
        testkit::WriteFile(Local("lobby/old/gone.bundle.part"), "half");
        testkit::WriteFile(Local("lobby/old/gone.bundle.part.validator"), "url\n\"tag\"\n");
        // Not leftovers: a name that only looks like one, and a file outside the module.
        testkit::WriteFile(Local("lobby/notes.tmp"), "mine");
        testkit::WriteFile(Local("elsewhere.part"), "not the module's");
    };
    // A first run, which fetches everything, and a run that finds the module current.
    for (const char* what : {"full run", "current module"}) {
        SCOPED_TRACE(what);
        leaveLeftovers();
        const UpdateRun run = Update();
        ASSERT_TRUE(run.ok()) << run.error();
        std::set<std::string> expected = module;
        expected.insert("lobby/notes.tmp");
        EXPECT_EQ(FilesIn("lobby"), expected);
        EXPECT_TRUE(fs::exists(Local("elsewhere.part")));
    }
}

TEST_F(UpdateActorTest, ACurrentModuleOfManyFilesIsCheckedWholeOnSeveralWorkers) {
    // Enough files for the size check to be split over three workers.
    constexpr int kBundles = 7500;
    Source("Lobby/Scripts/Main.lua", "return 'lobby'");
    char bundle[16];
    for (int i = 0; i < kBundles; ++i) {
        std::snprintf(bundle, sizeof bundle, "b%05d", i);
        Source(std::string("Lobby/Bundles/") + bundle + "/" + bundle + ".bin", bundle);
    }
    Publish();
    // The module as a finished run leaves it, without thousands of downloads.
    fs::copy(Served("lobby"), Local("lobby"), fs::copy_options::recursive);
    const std::string last = "lobby/b07499.bundle";  // listed in the last worker's share
    ASSERT_EQ(Listed().size(), static_cast<std::size_t>(kBundles + 1));
    const int requests = server_->Requests();

    // Intact: current without the server; a leftover of an interrupted
    // download is removed.
    testkit::WriteFile(Local("lobby/b00001.bundle.part"), "half");
    UpdateRun run = Update();
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.actor->bytesToDownload, 0);
    EXPECT_FALSE(fs::exists(Local("lobby/b00001.bundle.part")));
    EXPECT_EQ(AssetBundleManifest::GetAssetBundleName("Lobby/b07499.bin"), last);

    // One file gone from the end of the list: only it is fetched.
    fs::remove(Local(last));
    run = Update();
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run.actor->bytesToDownload, ServedSize(last));
    EXPECT_EQ(testkit::ReadFile(Local(last)), testkit::ReadFile(Served(last)));
    // The server's manifest and the file.
    ASSERT_TRUE(server_->WaitForRequests(requests + 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server_->Requests(), requests + 2);
}

TEST_F(UpdateActorTest, AServerManifestListingANameTwiceIsRefusedBeforeAnyChange) {
    LobbySource({1000});
    Publish();
    testkit::WriteFile(Local("lobby/version.json"), "[]\n");
    const auto item = ParseVersionManifest(testkit::ReadFile(Served("lobby/version.json"))).front();
    VersionManifestItem other = item;
    other.md5 = std::string(32, '0');
    testkit::WriteFile(Served("lobby/version.json"), WriteVersionManifest({item, other}));
    const UpdateRun run = Update();
    EXPECT_FALSE(run.ok());
    EXPECT_EQ(run.error(), "latest_version.json load error!");
    EXPECT_EQ(testkit::ReadFile(Local("lobby/version.json")), "[]\n");
    EXPECT_EQ(FilesIn("lobby"), (std::set<std::string>{"lobby/version.json", "lobby/latest_version.json"}));
}

TEST_F(UpdateActorTest, ADownloadThatEndsAfterTheRunFailedChangesNoCountAndNoProgress) {
    LobbySource({600000});
    Publish();
    // A large file on a slow line beside one that is not there: the run has
    // failed long before the large one ends.
    auto items = ParseVersionManifest(testkit::ReadFile(Served("lobby/version.json")));
    items.push_back({"lobby/missing.bin", 10, std::string(32, '0'), {}, {}});
    testkit::WriteFile(Served("lobby/version.json"), WriteVersionManifest(items));
    testkit::HttpsServer slow(served_.path(), testkit::HttpsServer::Options{.rateLimit = 400 * 1024});
    testkit::ScopedResourceServer scope(slow);
    // The run reports its failure once its downloads have ended (a retry
    // must not meet them), so the large one has ended by then.
    const UpdateRun run = Update();
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error(), "lobby/missing.bin");
    // The small script package may have verified before the failure; the
    // large bundle verified after it and counts nowhere.
    const std::int64_t scripts = ServedSize("lobby/scripts.bytes");
    EXPECT_TRUE(run.actor->bytesVerified == 0 || run.actor->bytesVerified == scripts) << run.actor->bytesVerified;
    const auto counted = std::count_if(run.progress.begin(), run.progress.end(), [](float p) { return p > 0.2f + 1e-5f; });
    EXPECT_EQ(counted, run.actor->bytesVerified == scripts ? 1 : 0);
    // Complete and verified, it is on record for the next run all the same.
    const auto listed = Listed();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "lobby/a.bundle"), listed.end());
}

TEST_F(UpdateActorTest, AFailureWithdrawsTheDownloadsWaitingForASlot) {
    LobbySource({200000, 200000, 200000, 200000});
    Publish();
    (*AppSettings::JsonObject)["AppUpdate"]["MaxDownloadTask"] = 2;
    // The first item is not on the server; beside it one slow one runs and
    // two more wait for a slot. The missing one frees its slot as its
    // transfer ends, so one waiting item is sent at once; the failure then
    // withdraws the other before it is sent.
    auto items = ParseVersionManifest(testkit::ReadFile(Served("lobby/version.json")));
    items.insert(items.begin(), {"lobby/0missing.bin", 10, std::string(32, '0'), {}, {}});
    testkit::WriteFile(Served("lobby/version.json"), WriteVersionManifest(items));
    testkit::HttpsServer slow(served_.path(), testkit::HttpsServer::Options{.rateLimit = 400 * 1024});
    testkit::ScopedResourceServer scope(slow);
    const UpdateRun run = Update();
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error(), "lobby/0missing.bin");
    EXPECT_EQ(run.maxInFlight, 2);
    EXPECT_EQ(slow.Requests("/lobby/a.bundle") + slow.Requests("/lobby/b.bundle"), 2);
    EXPECT_EQ(slow.Requests("/lobby/c.bundle") + slow.Requests("/lobby/d.bundle") + slow.Requests("/lobby/scripts.bytes"), 0);
    EXPECT_EQ(Downloader::WaitingFileTaskCount(), 0);
    // What was sent before the failure completes and is listed; nothing else is on disk.
    EXPECT_EQ(FilesIn("lobby"), (std::set<std::string>{"lobby/a.bundle", "lobby/b.bundle", "lobby/latest_version.json",
                                                      "lobby/version.json"}));
}

TEST_F(UpdateActorTest, NamesLeadingOutOfTheDataDirectoryAreRefusedBeforeAnyChange) {
    LobbySource({100});
    Publish();
    testkit::TempDir outside;
    fs::create_directories(Local("lobby"));
    fs::create_directory_symlink(outside.path(), Local("lobby/link"));
    // Links deeper down and as the file itself lead out as well.
    fs::create_directories(Local("lobby/deep"));
    fs::create_directory_symlink(outside.path(), Local("lobby/deep/link"));
    testkit::TempDir elsewhere;
    testkit::WriteFile(elsewhere.path() / "kept.bin", "kept");
    fs::create_symlink(elsewhere.path() / "kept.bin", Local("lobby/file.bin"));
    testkit::WriteFile(Local("lobby/version.json"), "[]\n");
    const std::string evil = "evil";
    for (const std::string name : {"../evil.bin", "/tmp/evil.bin", "lobby\\evil.bin", "lobby/../../evil.bin",
                                   "lobby/./evil.bin", "lobby/link/evil.bin", "lobby/deep/link/evil.bin",
                                   "lobby/deep/link/more/evil.bin", "lobby/file.bin"}) {
        SCOPED_TRACE(name);
        json manifest = json::array({{{"name", "lobby/scripts.bytes"}, {"size", 4}, {"md5", Common::CalculateMd5(std::string_view(evil))}},
                                     {{"name", name}, {"size", 4}, {"md5", Common::CalculateMd5(std::string_view(evil))}}});
        testkit::WriteFile(Served("lobby/version.json"), manifest.dump());
        const UpdateRun run = Update();
        EXPECT_FALSE(run.ok());
        EXPECT_EQ(run.error(), "unsafe item name: " + name + " (it must stay inside the data directory)");
        EXPECT_EQ(testkit::ReadFile(Local("lobby/version.json")), "[]\n");
        EXPECT_TRUE(fs::is_empty(outside.path()));
        EXPECT_FALSE(fs::exists(Local("lobby/scripts.bytes")));
    }
    EXPECT_FALSE(fs::exists(data_.path().parent_path() / "evil.bin"));
    EXPECT_EQ(testkit::ReadFile(elsewhere.path() / "kept.bin"), "kept");

    const UpdateRun module = Update({"../lobby"});
    EXPECT_EQ(module.error(), "unsafe module name: ../lobby (it must stay inside the data directory)");
}

TEST_F(UpdateActorTest, QueuedFilesThatCannotFitFailBeforeAnyDownload) {
    LobbySource({100});
    Publish();
    json manifest = json::array();
    for (int i = 0; i < 200; ++i) {
        manifest.push_back({{"name", "lobby/huge" + std::to_string(i)}, {"size", 2147483647}, {"md5", "00"}});
    }
    testkit::WriteFile(Served("lobby/version.json"), manifest.dump());
    const UpdateRun run = Update();
    EXPECT_FALSE(run.ok());
    const std::string needed = std::to_string(200 * std::int64_t{2147483647});
    EXPECT_EQ(run.error().rfind("not enough free space: " + needed + " bytes to download, ", 0), 0u) << run.error();
    EXPECT_TRUE(run.error().ends_with(" bytes free")) << run.error();
    EXPECT_EQ(FilesIn("lobby"), (std::set<std::string>{"lobby/version.json", "lobby/latest_version.json"}));
    EXPECT_TRUE(Listed().empty());  // a first run starts its record empty
    EXPECT_EQ(run.actor->bytesToDownload, 0);
}

TEST_F(UpdateActorTest, AnUnlistedFailureEndsTheRunOnceAndTheCacheLetsGo) {
    LobbySource({100});
    Publish();
    // A script package that cannot be loaded once the files are current: a
    // failure none of the listed ones names. Produced through the loader the
    // shell installs, since as root no file on disk refuses to be read.
    Actor::SetScriptPackageLoader([](std::string) -> GameAwaiter<> {
        throw std::runtime_error("the script package cannot be read");
    });

    bool fromCache = true;
    const auto actor = Actor::Create("Lobby", fromCache);
    EXPECT_FALSE(fromCache);
    int completions = 0;
    actor->completed.Subscribe([&] { ++completions; });
    actor->Start();
    EXPECT_EQ(Actor::Create("Lobby", fromCache), actor);
    EXPECT_TRUE(fromCache);
    ASSERT_TRUE(RunFrames([&] { return actor->result.has_value(); }));
    RunFrames([] { return engine::MainThreadQueue::Pending() == 0; }, std::chrono::seconds(1));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(*actor->result);
    EXPECT_EQ(actor->showTextKey, Actor::kFailedKey);
    ASSERT_TRUE(actor->showTextParams.has_value());
    EXPECT_EQ(actor->showTextParams->front(), "the script package cannot be read");
    InstallShellHooks();

    const auto next = Actor::Create("Lobby", fromCache);
    EXPECT_FALSE(fromCache);
    EXPECT_NE(next, actor);
}

}  // namespace
}  // namespace tideshell
