/*
 * Runs the tidepack executable as a user would and checks its output with the shell's own readers.
 * The fixture writes a small source tree and builds it afresh for each test, so a test may rely on
 * finished output and on the exact names, sizes and counts of that tree. The tests cover the
 * content of the build, its repeatability, the cipher settings, the inspect command and the error
 * messages. The last one serves the result over HTTPS and loads it through the shell's settings
 * and downloader.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "content/ABRCDECODER.h"
#include "content/AppSettings.h"
#include "content/Common.h"
#include "content/Downloader.h"
#include "content/FileBytes.h"
#include "content/PackageFileParser.h"
#include "content/ScriptCryptography.h"
#include "content/VersionManifest.h"
#include "core/SysDefines.h"
#include "engine/audio/AudioHeader.h"
#include "engine/bundle/BundleContainer.h"
#include "tasks/TimerCore.h"
#include "testkit/HttpsServer.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode;
    std::string output;  // stdout and stderr
};

// The arguments are shell text, so paths go through Quote. An exit code of -1 stands for a tool
// that could not be started or that a signal ended, and so equals neither the 0 nor the 1 that the
// tests expect.
ToolRun Tidepack(const std::string& arguments) {
    const std::string command = std::string(TIDEPACK_EXECUTABLE) + " " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string output;
    std::array<char, 4096> buffer;
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Single quotes keep blanks and other special characters away from the shell. The path itself must
// not contain a single quote.
std::string Quote(const fs::path& path) { return std::string("'").append(path.string()).append("'"); }

// The expectations below depend on this tree: two tables, three language files, two lobby bundles
// and one fish bundle. Adding a file here changes the counts that the tests and the inspect cases
// compare.
void WriteSourceTree(const fs::path& src) {
    using testkit::WriteFile;
    WriteFile(src / "settings.json", R"({"AppUpdate": {"AllowMinVersion": 3, "DownloadUrl": "https://example.test/app", "MaxDownloadTask": 4}})");
    WriteFile(src / "tables" / "Fish.json", R"([{"id": 1, "name": "鲨鱼"}])");
    WriteFile(src / "tables" / "Room.txt", "room table");
    WriteFile(src / "languages" / "English.json", R"({"Hello": "Hello {0}"})");
    WriteFile(src / "languages" / "ChineseSimplified.json", R"({"Hello": "你好 {0}"})");
    WriteFile(src / "languages" / "LanguageErrcode.json", R"({"1": "error"})");
    WriteFile(src / "Lobby" / "Scripts" / "Main.lua", "print('lobby')");
    WriteFile(src / "Lobby" / "Scripts" / "UI" / "Shop.lua", "return {}");
    WriteFile(src / "Lobby" / "Bundles" / "ui" / "UI" / "Main.json", R"({"name": "Main"})");
    // The length is given because the bytes contain a zero. Without it the string would end after
    // four bytes instead of six.
    WriteFile(src / "Lobby" / "Bundles" / "ui" / "UI" / "icon.png", std::string("\x89PNG\0\1", 6));
    // A dependency may be a bare name within the module: shared becomes lobby/shared.bundle in the
    // manifest. The fish bundle further down names a bundle of another module and writes the full
    // form.
    WriteFile(src / "Lobby" / "Bundles" / "ui" / "bundle.json", R"({"dependencies": ["shared"], "types": {"UI/Main.json": "template"}})");
    WriteFile(src / "Lobby" / "Bundles" / "shared" / "Fonts" / "font.bin", "font");
    WriteFile(src / "Lobby" / "Bundles" / "shared" / "Sounds" / "Click.tone.json",
              R"({"sampleRate": 8000, "notes": [[1760, 0.1], [0, 0.05], [880.5, 0.25]]})");
    WriteFile(src / "Fish" / "Scripts" / "Main.lua", "print('fish')");
    WriteFile(src / "Fish" / "Bundles" / "scene" / "Scene.json", "{}");
    WriteFile(src / "Fish" / "Bundles" / "scene" / "bundle.json", R"({"dependencies": ["lobby/shared.bundle"]})");
}

// Keys are relative to root, so trees in different places can compare equal. Only regular files
// count; an empty folder makes no difference.
std::map<fs::path, std::string> TreeContent(const fs::path& root) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root)] = testkit::ReadFile(entry.path());
    }
    return files;
}

class TidepackTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSourceTree(dir_.path() / "src");
        const ToolRun run = Tidepack("build " + Quote(dir_.path() / "src") + " " + Quote(out()));
        // A fatal failure in SetUp makes gtest skip the test body, so no test reads a build that
        // failed.
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    fs::path out() const { return dir_.path() / "out"; }
    // Module folders are lower case in the output: the source folder Lobby is found as lobby.
    fs::path module(const std::string& name) const { return out() / "res/assetbundles/android" / name; }

    testkit::TempDir dir_;
};

TEST_F(TidepackTest, BuildsWhatTheShellReads) {
    const auto tables = PackageFileParser::ParseFile((out() / "res/packages/tables.pkg").string());
    ASSERT_TRUE(tables.has_value());
    // The entry name is the file name without its extension, and the text is kept byte for byte.
    EXPECT_EQ(*tables, (PackageEntries{{"Fish", R"([{"id": 1, "name": "鲨鱼"}])"}, {"Room", "room table"}}));
    const auto languages = PackageFileParser::ParseFile((out() / "res/packages/languages.pkg").string());
    ASSERT_TRUE(languages.has_value());
    EXPECT_EQ(languages->size(), 3u);
    EXPECT_EQ(languages->at("ChineseSimplified"), R"({"Hello": "你好 {0}"})");

    // The script file is an encrypted package: it has to be decrypted before the strict parser can
    // read it. Each entry keeps its path from the module folder and gains .txt, so UI/Shop.lua is
    // found as Lobby/Scripts/UI/Shop.lua.txt.
    const Bytes scripts = ReadFileBytes((module("lobby") / "scripts.bytes").string());
    EXPECT_EQ(PackageFileParser::ParseStrict(ScriptCryptography::DecryptBytes(scripts)),
              (PackageEntries{{"Lobby/Scripts/Main.lua.txt", "print('lobby')"}, {"Lobby/Scripts/UI/Shop.lua.txt", "return {}"}}));

    const auto ui = engine::BundleContainer::FromBytes(ABRCDECODER::Decode((module("lobby") / "ui.bundle").string()));
    // The bundle's own folder does not appear in asset paths: Lobby/Bundles/ui/UI/Main.json
    // becomes Assets/Lobby/UI/Main.json. Stopping here on null protects the lines that dereference
    // the result.
    ASSERT_NE(ui.Find("Assets/Lobby/UI/Main.json"), nullptr);
    EXPECT_EQ(ui.Find("Assets/Lobby/UI/Main.json")->type, "template");
    // bundle.json gives a type for Main.json only, so sprite is what the tool picks for the image
    // by itself.
    EXPECT_EQ(ui.Find("Assets/Lobby/UI/icon.png")->type, "sprite");
    EXPECT_EQ(ui.Find("Assets/Lobby/UI/icon.png")->bytes.size(), 6u);
    const auto scene = engine::BundleContainer::FromBytes(ABRCDECODER::Decode((module("fish") / "scene.bundle").string()));
    // Modules other than the lobby sit one level deeper, below Assets/Games.
    EXPECT_NE(scene.Find("Assets/Games/Fish/Scene.json"), nullptr);

    const auto items = ParseVersionManifest(testkit::ReadFile(module("lobby") / "version.json"));
    // The items are the script file and the two bundles, in name order. The count has to hold
    // before the indexing below, hence ASSERT.
    ASSERT_EQ(items.size(), 3u);
    for (const auto& item : items) {
        const fs::path file = out() / "res/assetbundles/android" / item.name;
        EXPECT_EQ(item.md5, Common::CalculateFileMd5(file.string())) << item.name;
        EXPECT_EQ(item.size, static_cast<std::int32_t>(fs::file_size(file))) << item.name;
    }
    EXPECT_EQ(items[0].name, "lobby/scripts.bytes");
    EXPECT_EQ(items[2].name, "lobby/ui.bundle");
    // The manifest lists assets without the Assets/ prefix that the bundle itself uses.
    EXPECT_EQ(items[2].assets, (std::vector<std::string>{"Lobby/UI/Main.json", "Lobby/UI/icon.png"}));
    EXPECT_EQ(items[2].dependencies, std::vector<std::string>{"lobby/shared.bundle"});
    const auto fishItems = ParseVersionManifest(testkit::ReadFile(module("fish") / "version.json"));
    EXPECT_EQ(fishItems[0].dependencies, std::vector<std::string>{"lobby/shared.bundle"});

    const auto settings = nlohmann::json::parse(testkit::ReadFile(out() / "res/appsettings/android.txt"));
    EXPECT_EQ(settings["AppUpdate"]["AllowMinVersion"], 3);
    // The hashes form a chain: the settings hold the MD5 of each module's version.json, which in
    // turn holds the MD5 of each content file. A changed bundle therefore changes every level
    // above it.
    EXPECT_EQ(settings["Packages"]["tables.pkg"], Common::CalculateFileMd5((out() / "res/packages/tables.pkg").string()));
    EXPECT_EQ(settings["HotUpdate"]["lobby"], Common::CalculateFileMd5((module("lobby") / "version.json").string()));
    EXPECT_EQ(settings["HotUpdate"]["fish"], Common::CalculateFileMd5((module("fish") / "version.json").string()));
}

TEST_F(TidepackTest, AToneDescriptionBecomesASoundTheEngineReads) {
    const auto shared =
        engine::BundleContainer::FromBytes(ABRCDECODER::Decode((module("lobby") / "shared.bundle").string()));
    // The description is replaced by the sound it makes and must not be shipped as well.
    EXPECT_EQ(shared.Find("Assets/Lobby/Sounds/Click.tone.json"), nullptr);
    const auto* sound = shared.Find("Assets/Lobby/Sounds/Click.wav");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->type, "audio");
    const engine::AudioInfo info = engine::ReadAudioInfo(sound->bytes);
    // The three notes last 0.1, 0.05 and 0.25 seconds, 0.4 together; the rest counts towards the
    // length.
    EXPECT_NEAR(info.length, 0.4, 1e-3);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frequency, 8000);
    // 16-bit samples: silent in the rest, loud in the notes, never past the volume (0.3 by default).
    auto sample = [&](double seconds) {
        // Skips the 44-byte WAV header, then two bytes per sample. At 0.12 seconds that is sample
        // 960, at byte 44 + 1920 = 1964, low byte first.
        const std::size_t at = 44 + 2 * static_cast<std::size_t>(seconds * 8000);
        return static_cast<std::int16_t>(sound->bytes[at] | (sound->bytes[at + 1] << 8));
    };
    int loudest = 0;
    // The window lies inside the first note, which ends at 0.1 seconds. The step of 0.0001 is
    // shorter than the sample period of 0.000125, so no sample between the ends is missed.
    for (double t = 0.01; t < 0.09; t += 0.0001) loudest = std::max(loudest, std::abs(int(sample(t))));
    EXPECT_GT(loudest, 9000);
    // 0.3 of the 16-bit maximum 32767 is 9830.1, so 9831 leaves room for rounding up.
    EXPECT_LE(loudest, 9831);
    // 0.12 seconds falls into the rest, which runs from 0.1 to 0.15.
    EXPECT_EQ(sample(0.12), 0);
}

// The same source must give the same bytes, or the hashes would change and clients would see new
// content where there is none. A time stamp or an unsorted folder listing in the output would fail
// here.
TEST_F(TidepackTest, RebuildIsByteIdentical) {
    const ToolRun again = Tidepack("build -q " + Quote(dir_.path() / "src") + " " + Quote(dir_.path() / "again"));
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // With -q a successful build prints nothing, on stdout or stderr.
    EXPECT_EQ(again.output, "");
    EXPECT_EQ(TreeContent(out()), TreeContent(dir_.path() / "again"));
}

TEST_F(TidepackTest, CipherSettingsComeFromTheEnvironment) {
    // Assignments in front of a command reach only that command, so this test process keeps its
    // own settings. They must precede the executable, which is why the Tidepack helper does not
    // fit here.
    const std::string settings =
        "TIDESHELL_CONTENT_CIPHER_MULTIPLIER=12345 TIDESHELL_CONTENT_CIPHER_ADDEND=777 "
        "TIDESHELL_BUNDLE_KEY_TEMPLATE='deployment:{0}:{1}' ";
    const fs::path other = dir_.path() / "other";
    const std::string command = settings + TIDEPACK_EXECUTABLE + " build -q " + Quote(dir_.path() / "src") + " " +
                                Quote(other) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fs::path scripts = other / "res/assetbundles/android/lobby/scripts.bytes";
    const fs::path bundle = other / "res/assetbundles/android/lobby/ui.bundle";
    // This process runs with the defaults: the other deployment's content is not readable here.
    EXPECT_NE(ReadFileBytes(scripts.string()), ReadFileBytes((module("lobby") / "scripts.bytes").string()));
    // Either step may throw, the decoding or the reading of the container, and the test accepts
    // both.
    EXPECT_THROW(engine::BundleContainer::FromBytes(ABRCDECODER::Decode(bundle.string())), std::exception);
    // With the same settings, it is.
    const std::string inspect = settings + TIDEPACK_EXECUTABLE + " inspect " + Quote(bundle) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(inspect.c_str()), 0);
    // The same file fails with the default settings, so the success above is due to the settings
    // and not to an inspect that accepts anything.
    EXPECT_NE(Tidepack("inspect " + Quote(bundle)).exitCode, 0);
}

TEST_F(TidepackTest, InspectDescribesEveryKind) {
    struct Case {
        fs::path file;
        std::vector<std::string> expected;
    };
    // inspect gets no hint here and has to find out the kind from the file. The sizes follow from
    // the source tree: "room table" has 10 bytes, "return {}" has 9 and the Main.json text has 16.
    const Case cases[] = {
        {out() / "res/packages/tables.pkg", {"package: 2 entries", "  Fish  ", "  Room  10 bytes"}},
        {module("lobby") / "scripts.bytes", {"script package: 2 entries", "Lobby/Scripts/UI/Shop.lua.txt  9 bytes"}},
        {module("lobby") / "ui.bundle", {"bundle: 2 assets", "Assets/Lobby/UI/Main.json  template  16 bytes"}},
        {module("lobby") / "version.json", {"manifest: 3 items", "lobby/ui.bundle", "asset Lobby/UI/icon.png",
                                            "needs lobby/shared.bundle"}},
        {out() / "res/appsettings/android.txt", {"settings:", "\"MaxDownloadTask\": 4"}},
    };
    for (const auto& c : cases) {
        const ToolRun run = Tidepack("inspect " + Quote(c.file));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const auto& text : c.expected) EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
    }
}

TEST_F(TidepackTest, InvalidInputFailsWithAClearError) {
    const fs::path bad = dir_.path() / "bad";
    const Bytes package = ReadFileBytes((out() / "res/packages/tables.pkg").string());
    // Starts with the two gzip marker bytes, so it is reported as a broken package. random.bin
    // lacks them and gets the message for a file of no known kind.
    testkit::WriteFile(bad / "not-a-package.pkg", "\x1f\x8b plainly not gzip");
    // Properly compressed, but the first unpacked byte is 2, the version number that the expected
    // message quotes.
    testkit::WriteFile(bad / "version2.pkg", [] {
        const Bytes b = Common::GZipCompress(Bytes{2, 'a', 0, 'b', 0});
        return std::string(b.begin(), b.end());
    }());
    // Half of a package that was built correctly, so the missing end is its only defect.
    testkit::WriteFile(bad / "truncated.pkg", std::string(package.begin(), package.begin() + static_cast<long>(package.size() / 2)));
    testkit::WriteFile(bad / "random.bin", "random bytes that are nothing");
    // With --as the kind is fixed by the caller, so the same random.bin gives a message about that
    // kind instead of the general one.
    const std::pair<std::string, std::string> inspections[] = {
        {"inspect " + Quote(bad / "not-a-package.pkg"), "not a valid package"},
        {"inspect " + Quote(bad / "version2.pkg"), "无法识别的pkg版本号(2)"},
        {"inspect " + Quote(bad / "truncated.pkg"), "truncated"},
        {"inspect " + Quote(bad / "random.bin"), "not a package, script package, bundle"},
        {"inspect --as bundle " + Quote(bad / "random.bin"), "not a valid bundle"},
        {"inspect --as scripts " + Quote(bad / "random.bin"), "not a valid script package"},
        {"inspect " + Quote(bad / "missing"), "cannot open"},
    };
    for (const auto& [arguments, message] : inspections) {
        const ToolRun run = Tidepack(arguments);
        // Exactly 1 is the tool's own report of an error. A crash would give a different code and
        // must not pass as one.
        EXPECT_EQ(run.exitCode, 1) << arguments;
        EXPECT_NE(run.output.find("tidepack: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << arguments << ": " << run.output;
        // Every error names the file it is about.
        EXPECT_NE(run.output.find(bad.string() + "/"), std::string::npos) << arguments << ": " << run.output;
    }

    // Source trees that cannot be packed.
    struct Broken {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* message;
        const char* file;  // the one the message names, below the source folder
    };
    // Each entry does one kind of damage to an otherwise valid tree, so the message can be traced
    // to it. To add a case, give the damage, a part of the message and the file it should name.
    const Broken broken[] = {
        {"zero byte in a table", [](const fs::path& src) { testkit::WriteFile(src / "tables" / "Bin.txt", std::string("a\0b", 3)); },
         "zero byte", "tables/Bin.txt"},
        {"duplicate table stem", [](const fs::path& src) { testkit::WriteFile(src / "tables" / "Fish.txt", "x"); }, "also given by",
         "tables/Fish"},
        {"unknown dependency", [](const fs::path& src) {
             testkit::WriteFile(src / "Lobby" / "Bundles" / "shared" / "bundle.json", R"({"dependencies": ["nothing"]})");
         }, "is not another bundle", "Lobby/Bundles/shared/bundle.json"},
        {"bad asset type", [](const fs::path& src) {
             testkit::WriteFile(src / "Lobby" / "Bundles" / "shared" / "bundle.json", R"({"types": {"a.txt": 5}})");
             // The asset has to exist, so that the number 5 as its type is the only thing wrong.
             testkit::WriteFile(src / "Lobby" / "Bundles" / "shared" / "a.txt", "a");
         }, "asset type", "Lobby/Bundles/shared/bundle.json"},
        {"bundle.json not JSON", [](const fs::path& src) {
             testkit::WriteFile(src / "Lobby" / "Bundles" / "shared" / "bundle.json", "{");
         }, "bundle.json", "Lobby/Bundles/shared/bundle.json"},
        {"settings not an object", [](const fs::path& src) { testkit::WriteFile(src / "settings.json", "[1]"); }, "JSON object",
         "settings.json"},
        {"stray module file", [](const fs::path& src) { testkit::WriteFile(src / "Lobby" / "notes.txt", "x"); }, "only Scripts/ and Bundles/",
         "Lobby/notes.txt"},
        {"empty bundle", [](const fs::path& src) { fs::create_directories(src / "Lobby" / "Bundles" / "empty"); }, "at least one asset",
         "Lobby/Bundles/empty"},
        {"tone without notes", [](const fs::path& src) {
             testkit::WriteFile(src / "Lobby" / "Bundles" / "shared" / "Sounds" / "Click.tone.json", R"({"notes": []})");
         }, "non-empty array", "Lobby/Bundles/shared/Sounds/Click.tone.json"},
        {"tone note above the sample rate's limit", [](const fs::path& src) {
             // 4001 Hz is just above 4000, half of the sample rate of 8000, which is the highest
             // frequency such a sound can carry.
             testkit::WriteFile(src / "Lobby" / "Bundles" / "shared" / "Sounds" / "Click.tone.json",
                                R"({"sampleRate": 8000, "notes": [[4001, 1]]})");
         }, "frequency", "Lobby/Bundles/shared/Sounds/Click.tone.json"},
        {"tone beside the sound it makes", [](const fs::path& src) {
             // Click.tone.json already produces Click.wav in the same folder, so two sources would
             // claim one asset.
             testkit::WriteFile(src / "Lobby" / "Bundles" / "shared" / "Sounds" / "Click.wav", "RIFF");
         }, "given twice", "Lobby/Bundles/shared/Sounds/Click.wav"},
    };
    for (const auto& b : broken) {
        // Each case gets a new tree, since damage from one would otherwise show up in the next.
        testkit::TempDir tree;
        WriteSourceTree(tree.path() / "src");
        b.damage(tree.path() / "src");
        const ToolRun run = Tidepack("build " + Quote(tree.path() / "src") + " " + Quote(tree.path() / "out"));
        EXPECT_EQ(run.exitCode, 1) << b.what;
        EXPECT_NE(run.output.find(b.message), std::string::npos) << b.what << ": " << run.output;
        EXPECT_NE(run.output.find((tree.path() / "src" / b.file).string()), std::string::npos) << b.what << ": " << run.output;
        // A failed build must leave no output folder behind, so that nobody can publish half a
        // tree.
        EXPECT_FALSE(fs::exists(tree.path() / "out")) << b.what;
    }
    // Output inside the source folder is refused, even though the source itself is valid here.
    const ToolRun inside = Tidepack("build " + Quote(dir_.path() / "src") + " " + Quote(dir_.path() / "src" / "out"));
    EXPECT_EQ(inside.exitCode, 1);
}

TEST_F(TidepackTest, ServedOutputLoadsInTheShell) {
    testkit::HttpsServer server(out());
    // Declared after the server and so destroyed before it: the shell's old address is back before
    // nginx stops.
    testkit::ScopedResourceServer scope(server);
    TimerCore::Reset();
    // The settings are global to the process, so whatever an earlier test loaded has to go before
    // the load starts.
    AppSettings::Unload();
    auto load = AppSettings::LoadAsync();
    ASSERT_TRUE(testkit::PumpUntil([&] {
        // The pump drains only the main-thread queue. Timers advance only when run, so the
        // condition runs them on each round before it looks at the load.
        TimerCore::Run();
        return load.IsCompleted();
    }));
    ASSERT_TRUE(load.GetResult());
    EXPECT_EQ(AppSettings::MaxDownloadTask(), 4);
    // The lookup takes the module name as Lobby, although the settings file stores it as lobby.
    EXPECT_EQ(AppSettings::GetVersionMd5("Lobby"), Common::CalculateFileMd5((module("lobby") / "version.json").string()));

    // A separate folder plays the device, so the downloaded file cannot be confused with the built
    // one.
    testkit::TempDir device;
    auto download = Downloader::DownloadToFileAsync(SysDefines::AssetBundleRootUrl() + "/lobby/ui.bundle",
                                                    device / "lobby/ui.bundle");
    ASSERT_TRUE(testkit::PumpUntilCompleted(download));
    EXPECT_TRUE(download.GetResult().success) << download.GetResult().error;
    // Comparing hashes of both files shows that the bundle came through the server and the
    // downloader unchanged.
    EXPECT_EQ(Common::CalculateFileMd5(device / "lobby/ui.bundle"),
              Common::CalculateFileMd5((module("lobby") / "ui.bundle").string()));
    // Leaves no settings from this server behind for tests that run later in the same process.
    AppSettings::Unload();
}

}  // namespace
}  // namespace tideshell
