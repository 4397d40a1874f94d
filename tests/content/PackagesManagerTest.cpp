/*
 * Takes packages from a test server to the tables and languages the game reads, and checks when a
 * local copy is used, replaced or kept. The fixture stands for a device: one temporary folder is
 * its data directory, another is what the server offers, and the settings list the digest expected
 * for a package. A test typically serves a package, lists its digest, loads or refreshes, and then
 * compares tables, disk and log. The manager, the settings and the locale are shared by the
 * process, so the fixture clears them before and after a test.
 */
#include "content/PackagesManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "content/AppSettings.h"
#include "content/Common.h"
#include "content/PackageFileParser.h"
#include "engine/Application.h"
#include "engine/WorkerPool.h"
#include "locale/I18n.h"
#include "locale/LocaleSelector.h"
#include "shell/ShellHooks.h"
#include "testkit/HttpsServer.h"
#include "testkit/LogCapture.h"
#include "testkit/MainThreadPump.h"
#include "testkit/SmallFilesystem.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;
using engine::LogType;
using nlohmann::json;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

class PackagesManagerTest : public ::testing::Test {
protected:
    PackagesManagerTest() {
        InstallShellHooks();
        // Asked again when a path is needed, so a test may install another source later, as the
        // full-disk case does.
        Common::SetPersistentDataPathSource([this] { return data_.path().string(); });
        // Loaded tables are answered from memory, so a leftover from an earlier test would keep
        // the next one from touching disk or network.
        PackagesManager::Unload();
        AppSettings::JsonObject = json::object();
    }
    ~PackagesManagerTest() override {
        PackagesManager::Unload();
        AppSettings::Unload();
        LocaleSelector::Reset();
        engine::Application::SetSystemLanguage({});
        I18n::Reset();
    }

    // Puts a package on the server and returns its digest.
    std::string Serve(const std::string& name, const PackageEntries& entries) {
        // The digest is taken from the bytes of the package file, the same value that the settings
        // list, and not from the entries.
        const Bytes bytes = PackageFileParser::Write(entries);
        testkit::WriteFile(files_.path() / "res" / "packages" / name, AsText(bytes));
        return Common::CalculateMd5(bytes);
    }
    std::string PutLocal(const std::string& name, const PackageEntries& entries) {
        const Bytes bytes = PackageFileParser::Write(entries);
        testkit::WriteFile(data_.path() / name, AsText(bytes));
        return Common::CalculateMd5(bytes);
    }
    // The "Packages" object need not exist: operator[] of the json library creates it on first
    // use.
    static void ListInSettings(const std::string& name, const std::string& md5) {
        (*AppSettings::JsonObject)["Packages"][name] = md5;
    }

    template <class T>
    static T Await(GameAwaiter<T> awaiter) {
        EXPECT_TRUE(testkit::PumpUntilCompleted(awaiter));
        return awaiter.GetResult();
    }

    // Runs a refresh to its callback and returns the reported names.
    static std::vector<std::string> Refresh(std::optional<std::string> md5) {
        // An empty list is a valid report, so the optional tells "reported nothing" from "has not
        // reported yet".
        std::optional<std::vector<std::string>> reported;
        PackagesManager::RefreshTables(std::move(md5), [&](std::vector<std::string> names) { reported = names; });
        EXPECT_TRUE(testkit::PumpUntil([&] { return reported.has_value(); }));
        // After a timeout this gives a name that no package contains, so the caller's comparison
        // fails even where it expects an empty list.
        return reported.value_or(std::vector<std::string>{"<no callback>"});
    }

    testkit::TempDir data_;
    testkit::TempDir files_;
    // Members are built in the order of declaration, so the files exist before the server and the
    // server before the scope that points to it; they go in reverse.
    testkit::HttpsServer server_{files_.path()};
    testkit::ScopedResourceServer scope_{server_};
};

TEST_F(PackagesManagerTest, LocalCopyWithTheListedDigestInEitherCaseIsUsedWithoutDownloading) {
    const std::string local = PutLocal("tables.pkg", {{"fish", "local fish"}});
    Serve("tables.pkg", {{"fish", "server fish"}});  // would win if anything were downloaded
    for (const std::string& listed : {local, Lower(local)}) {
        SCOPED_TRACE(listed);
        // Without this the second round would be answered from the tables the first one loaded,
        // and the lower-case digest would not be compared.
        PackagesManager::Unload();
        ListInSettings("tables.pkg", listed);
        // What a cut-off download left goes once the package is found current.
        testkit::WriteFile(data_.path() / "tables.pkg.part", "cut");
        testkit::WriteFile(data_.path() / "tables.pkg.part.validator", "url\n\"tag\"\n");
        // So do the copies earlier versions downloaded beside it; look-alikes stay.
        testkit::WriteFile(data_.path() / "tables.pkg.download.3", "old copy");
        testkit::WriteFile(data_.path() / "tables.pkg.download.notes", "kept");
        ASSERT_TRUE(Await(PackagesManager::LoadTablesAsync()));
        EXPECT_EQ(PackagesManager::GetTableContent("fish"), "local fish");
        EXPECT_FALSE(fs::exists(data_.path() / "tables.pkg.part"));
        EXPECT_FALSE(fs::exists(data_.path() / "tables.pkg.part.validator"));
        EXPECT_FALSE(fs::exists(data_.path() / "tables.pkg.download.3"));
        EXPECT_TRUE(fs::exists(data_.path() / "tables.pkg.download.notes"));
        // The same through an explicit digest, which wins over the settings.
        ListInSettings("tables.pkg", "00000000000000000000000000000000");
        // The digest passed in is the one that counts. The file is read back next to show that the
        // local copy was not replaced.
        EXPECT_TRUE(Await(PackagesManager::makesure_package_validate(Lower(listed), "tables.pkg")));
        EXPECT_EQ(PackageFileParser::ParseFile((data_.path() / "tables.pkg").string())->at("fish"), "local fish");
    }
    EXPECT_EQ(PackagesManager::GetTableContent("fish"), "local fish");
    const auto tables = Await(PackagesManager::reload_table_package(local));
    ASSERT_TRUE(tables.has_value());
    // A table carries the digest of its own text, which is what lets a refresh tell changed tables
    // from unchanged ones.
    EXPECT_EQ(tables->at("fish").Md5, Common::CalculateMd5(std::string_view("local fish")));
}

// The boot reads the device's package ahead of its tables step. The step
// uses that read only when it read the package the settings name, and what
// the read would log is logged by the step.
TEST_F(PackagesManagerTest, ATablesReadAheadCountsOnlyForTheExpectedPackageAndLogsWhenUsed) {
    // The read ahead returns nothing to wait on, so the tests wait for the shared worker pool to
    // run dry.
    const auto readAheadDone = [] { return engine::WorkerPool::Shared().Idle(); };
    // The device holds the old package while the settings name the new one, so the read ahead
    // picks up tables that the step has to throw away.
    PutLocal("tables.pkg", {{"fish", "old"}});
    ListInSettings("tables.pkg", Serve("tables.pkg", {{"fish", "new"}}));
    PackagesManager::ReadTablesAhead();
    ASSERT_TRUE(testkit::PumpUntil(readAheadDone));
    ASSERT_TRUE(Await(PackagesManager::LoadTablesAsync()));
    EXPECT_EQ(PackagesManager::GetTableContent("fish"), "new");

    // Read while current, then overwritten on disk before the step: the
    // step's check digests the file again and downloads the expected one.
    PackagesManager::Unload();
    const std::string served = Serve("tables.pkg", {{"fish", "served"}});
    // Equal entries are written as equal bytes, so the local file counts as current without having
    // been downloaded.
    ASSERT_EQ(PutLocal("tables.pkg", {{"fish", "served"}}), served);
    ListInSettings("tables.pkg", served);
    // Past the file system clock's tick, so that the read can be vouched for.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PackagesManager::ReadTablesAhead();
    ASSERT_TRUE(testkit::PumpUntil(readAheadDone));
    // "stale!" has as many characters as "served", so the length of the payload does not give the
    // change away.
    PutLocal("tables.pkg", {{"fish", "stale!"}});
    ASSERT_TRUE(Await(PackagesManager::LoadTablesAsync()));
    EXPECT_EQ(PackagesManager::GetTableContent("fish"), "served");
    EXPECT_EQ(Common::CalculateFileMd5((data_.path() / "tables.pkg").string()), served);

    // Current, but its payload ends inside the second table.
    PackagesManager::Unload();
    // The 16 bytes are 1 + 5 + 4 + 5 + 1: the version, "fish", "one" and "reef" with their zeros,
    // and one letter of the text that breaks off.
    const std::string cut("\x01" "fish\0" "one\0" "reef\0" "co", 16);
    const Bytes damaged = Common::GZipCompress(Bytes(cut.begin(), cut.end()));
    testkit::WriteFile(data_.path() / "tables.pkg", AsText(damaged));
    // The listed digest is that of the damaged file, so the check accepts it and the fault appears
    // only on parsing.
    ListInSettings("tables.pkg", Common::CalculateMd5(damaged));
    testkit::LogCapture log;
    PackagesManager::ReadTablesAhead();
    ASSERT_TRUE(testkit::PumpUntil(readAheadDone));
    // The read ahead must stay silent here, because its result might yet be discarded; the error
    // is due once the step uses it.
    EXPECT_TRUE(log.Messages(LogType::Error).empty());
    ASSERT_TRUE(Await(PackagesManager::LoadTablesAsync()));
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{"加载package文件失败：the data ends inside a string"});
    // The table before the break is loaded, the one cut short is dropped, and the load still
    // counts as successful.
    EXPECT_EQ(PackagesManager::GetTables(), (std::map<std::string, std::string>{{"fish", "one"}}));
}

TEST_F(PackagesManagerTest, MismatchDownloadsAndWithoutAnyDigestEveryCallDownloads) {
    PutLocal("tables.pkg", {{"fish", "old"}});
    const std::string md5 = Serve("tables.pkg", {{"fish", "new"}, {"reef", "coral"}});
    ListInSettings("tables.pkg", md5);
    ASSERT_TRUE(Await(PackagesManager::LoadTablesAsync()));
    EXPECT_EQ(PackagesManager::GetTables(), (std::map<std::string, std::string>{{"fish", "new"}, {"reef", "coral"}}));
    EXPECT_EQ(Common::CalculateFileMd5((data_.path() / "tables.pkg").string()), md5);
    // Loaded tables answer at once, without the network.
    fs::remove(files_.path() / "res" / "packages" / "tables.pkg");
    EXPECT_TRUE(Await(PackagesManager::LoadTablesAsync()));

    // No digest anywhere: even a present file is fetched again.
    AppSettings::JsonObject = json::object();
    Serve("tables.pkg", {{"fish", "newest"}});
    // Makes sure that the fetch below is due to the missing digest and not to a missing file.
    EXPECT_TRUE(fs::exists(data_.path() / "tables.pkg"));
    EXPECT_TRUE(Await(PackagesManager::makesure_package_validate(std::nullopt, "tables.pkg")));
    EXPECT_EQ(PackageFileParser::ParseFile((data_.path() / "tables.pkg").string())->at("fish"), "newest");
}

TEST_F(PackagesManagerTest, RefreshReportsChangedAndAddedTablesInPackageOrder) {
    // Package order, which is not name order.
    ListInSettings("tables.pkg", Serve("tables.pkg", {{"reef", "1"}, {"gone", "x"}, {"coral", "s"}}));
    // With nothing loaded every table is new.
    EXPECT_EQ(Refresh(std::nullopt), (std::vector<std::string>{"reef", "gone", "coral"}));

    const std::string next = Serve("tables.pkg", {{"whale", "n"}, {"reef", "2"}, {"coral", "s"}, {"abyss", "f"}});
    // whale and abyss are new and reef has another text. coral is unchanged and left out, and
    // gone, which the new package lacks, is not reported either.
    EXPECT_EQ(Refresh(next), (std::vector<std::string>{"whale", "reef", "abyss"}));
    EXPECT_EQ(PackagesManager::GetTableContent("reef"), "2");
    EXPECT_EQ(PackagesManager::GetTableContent("gone"), std::nullopt);

    // Current package: nothing to report.
    EXPECT_EQ(Refresh(next), std::vector<std::string>{});
}

TEST_F(PackagesManagerTest, FailedDownloadKeepsTheOldTablesAndTheOldFile) {
    ListInSettings("tables.pkg", Serve("tables.pkg", {{"fish", "kept"}}));
    ASSERT_TRUE(Await(PackagesManager::LoadTablesAsync()));
    const std::string onDisk = testkit::ReadFile(data_.path() / "tables.pkg");
    fs::remove(files_.path() / "res" / "packages" / "tables.pkg");

    testkit::LogCapture log;
    // No package has this digest, so a download is needed and finds nothing on the server. A
    // failure is reported through the callback as an empty list, the same as "no change"; the log
    // holds the difference.
    EXPECT_EQ(Refresh("0123456789ABCDEF0123456789ABCDEF"), std::vector<std::string>{});
    EXPECT_EQ(PackagesManager::GetTables(), (std::map<std::string, std::string>{{"fish", "kept"}}));
    EXPECT_EQ(testkit::ReadFile(data_.path() / "tables.pkg"), onDisk);
    // One entry in the data directory: the failed download left no partial file beside the
    // package.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_.path()), fs::directory_iterator()), 1);
    const auto errors = log.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("下载文件失败 url=" + server_.Url("/res/packages/tables.pkg") + " savePath=", 0), 0u);
}

TEST_F(PackagesManagerTest, TheGoodCopyIsReplacedOnlyByACompletePackageOfTheExpectedDigest) {
    // Random text does not compress: the package stays larger than the disk.
    std::string large(200000, '\0');
    std::uint32_t state = 7;
    for (auto& c : large) c = static_cast<char>('a' + (state = state * 1664525u + 1013904223u) % 26);
    testkit::SmallFilesystem disk(64 * 1024);
    // Serve runs while this array is built, before the first case. Both cases therefore download
    // the large package: the first gets it complete but lists a digest it does not have, the
    // second lists the right one and runs out of space.
    struct Case {
        const char* what;
        fs::path dataDir;
        std::string listed;  // the digest the settings give
        std::string logged;  // in the error line
    } cases[] = {
        {"damaged on the server", data_.path(), std::string(32, 'A'), "is not the expected"},
        {"a full disk", disk.path(), Serve("tables.pkg", {{"fish", large}}), "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The skip leaves the whole test, but the first case has run by then, so it is checked on
        // machines that cannot mount the disk too.
        if (c.dataDir == disk.path() && !disk.mounted()) {
            GTEST_SKIP() << "needs a small file system (tmpfs mount as root): " << disk.why();
        }
        // The folder is captured by copy, since the source may be asked after this round of the
        // loop has ended.
        Common::SetPersistentDataPathSource([dir = c.dataDir] { return dir.string(); });
        PackagesManager::Unload();
        // Small enough for either folder, and its digest is not the listed one, so a download has
        // to be tried.
        testkit::WriteFile(c.dataDir / "tables.pkg", AsText(PackageFileParser::Write({{"fish", "good"}})));
        const std::string good = testkit::ReadFile(c.dataDir / "tables.pkg");
        ListInSettings("tables.pkg", c.listed);
        testkit::LogCapture log;
        EXPECT_FALSE(Await(PackagesManager::LoadTablesAsync()));
        EXPECT_EQ(testkit::ReadFile(c.dataDir / "tables.pkg"), good);
        EXPECT_EQ(std::distance(fs::directory_iterator(c.dataDir), fs::directory_iterator()), 1);
        const auto errors = log.Messages(LogType::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
    }
}

TEST_F(PackagesManagerTest, PackageNamesThatLeaveTheDataDirectoryAreRefused) {
    // Placed one level above the packages, where a request for "../evil.pkg" would find it, so a
    // missing file cannot pass for a refusal.
    testkit::WriteFile(files_.path() / "res" / "evil.pkg", "payload");
    // The forms differ: a step up, an absolute path, a backslash as separator, a path that climbs
    // out only after entering a folder, and no name.
    for (const std::string name : {"../evil.pkg", "/tmp/evil.pkg", "sub\\evil.pkg", "a/../../evil.pkg", ""}) {
        SCOPED_TRACE(name);
        testkit::LogCapture log;
        EXPECT_FALSE(Await(PackagesManager::makesure_package_validate("AB", name)));
        ASSERT_EQ(log.Messages(LogType::Error).size(), 1u);
        EXPECT_NE(log.Messages(LogType::Error)[0].find(name), std::string::npos);
    }
    // This is where "../evil.pkg" would land if it were simply joined to the data directory.
    EXPECT_FALSE(fs::exists(data_.path().parent_path() / "evil.pkg"));
    EXPECT_TRUE(fs::is_empty(data_.path()));
}

TEST_F(PackagesManagerTest, LanguagesLoadOnceAndReloadLogsItsOutcome) {
    // Set before a load, since the language in use is chosen from the system's when the package is
    // read.
    engine::Application::SetSystemLanguage("English");

    testkit::LogCapture log;
    PackagesManager::ReloadLanguageAsync();  // nothing served, no digest: the download fails
    // The reload hands back nothing to await; its line in the info log is the sign that it has
    // ended.
    ASSERT_TRUE(testkit::PumpUntil([&] { return !log.Messages(LogType::Info).empty(); }));
    EXPECT_EQ(log.Messages(LogType::Info).back(), "重载语言完成 success=False");

    ListInSettings("languages.pkg", Serve("languages.pkg", {{"LanguageErrcode", "{}"}, {"English", R"({"Hello": "Hi"})"}}));
    // The failed reload above must not count as loaded, or this call would return without the
    // package and leave English unset.
    ASSERT_TRUE(Await(PackagesManager::LoadLanguagesAsync()));
    EXPECT_EQ(I18n::Language(), SystemLanguage::English);
    // Loaded once per process: no disk, no network (the package is gone from both).
    fs::remove(files_.path() / "res" / "packages" / "languages.pkg");
    fs::remove(data_.path() / "languages.pkg");
    EXPECT_TRUE(Await(PackagesManager::LoadLanguagesAsync()));
    EXPECT_FALSE(fs::exists(data_.path() / "languages.pkg"));
    // A reload works regardless and reports the failure.
    log.Clear();
    PackagesManager::ReloadLanguageAsync();
    ASSERT_TRUE(testkit::PumpUntil([&] { return !log.Messages(LogType::Info).empty(); }));
    EXPECT_EQ(log.Messages(LogType::Info).back(), "重载语言完成 success=False");
}

}  // namespace
}  // namespace tideshell
