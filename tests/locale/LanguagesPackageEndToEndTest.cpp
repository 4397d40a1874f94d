// A languages package built by tidepack, served by nginx over HTTPS,
// validated by the packages manager and loaded by the language selection.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "content/AppSettings.h"
#include "content/Common.h"
#include "content/PackagesManager.h"
#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "locale/I18n.h"
#include "locale/LanguageHelper.h"
#include "locale/LocaleSelector.h"
#include "shell/ShellHooks.h"
#include "testkit/HttpsServer.h"
#include "testkit/LogCapture.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;

// Appends what the tool prints to output and returns its exit code, or -1 when the pipe cannot be
// opened or the process did not exit normally. The arguments pass through a shell, so a path needs
// quotes.
int RunTidepack(const std::string& arguments, std::string& output) {
    // Error output joins standard output, so a failed build explains itself in the assertion
    // message.
    const std::string command = std::string(TIDEPACK_EXECUTABLE) + " " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer;
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), got);
    // pclose waits for the child and returns a wait status, which has to be unpacked to get the
    // exit code.
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Leaves the process-wide state as it found it, also after a failed assertion.
struct StateReset {
    ~StateReset() {
        PackagesManager::Unload();
        AppSettings::Unload();
        LocaleSelector::Reset();
        I18n::Reset();
    }
};

TEST(LanguagesPackageEndToEnd, TidepackPackageLoadsThroughThePackagesManager) {
    // Declared first and so destroyed last, after the server, the directories and the engine
    // scope.
    StateReset reset;
    engine::EngineTestScope engine;
    InstallShellHooks();
    testkit::TempDir source, out, data;
    testkit::WriteFile(source.path() / "tables" / "Room.txt", "room");
    testkit::WriteFile(source.path() / "languages" / "English.json", R"({"Hello {0}": "Hello {0}", "Retry": "Retry"})");
    testkit::WriteFile(source.path() / "languages" / "ChineseSimplified.json",
                       R"({"Hello {0}": "你好 {0}", "Retry": "重试"})");
    // Lies beside the languages but holds error code texts, so it must not show up among the
    // supported languages below.
    testkit::WriteFile(source.path() / "languages" / "LanguageErrcode.json", R"({"1001": "Room is full"})");
    std::string output;
    ASSERT_EQ(RunTidepack("build '" + source.path().string() + "' '" + out.path().string() + "' -q", output), 0)
        << output;

    testkit::HttpsServer server(out.path());
    testkit::ScopedResourceServer scope(server);
    Common::SetPersistentDataPathSource([&] { return data.path().string(); });
    // The settings come from the build's own output, so the manager works with what tidepack
    // published.
    AppSettings::JsonObject =
        nlohmann::json::parse(testkit::ReadFile(out.path() / "res" / "appsettings" / "android.txt"));
    // The loaders keep static state, so whatever an earlier test left is dropped before the load.
    PackagesManager::Unload();
    I18n::Reset();
    LocaleSelector::Reset();
    engine::Application::SetSystemLanguage("ChineseSimplified");

    // Capturing starts after the setup, so the final check covers the load and the lookups only.
    testkit::LogCapture log;
    auto loading = PackagesManager::LoadLanguagesAsync();
    ASSERT_TRUE(testkit::PumpUntilCompleted(loading));
    EXPECT_TRUE(loading.GetResult());
    // The package must have been stored on disk, not just read from the server.
    EXPECT_TRUE(fs::exists(data.path() / "languages.pkg"));
    EXPECT_EQ(LocaleSelector::CurrentLanguage(), SystemLanguage::ChineseSimplified);
    EXPECT_EQ(LanguageHelper::GetLanguageContent("Hello {0}", FormatArgs{"渔夫"}), "你好 渔夫");
    EXPECT_EQ(LanguageHelper::GetLanguageKeyByProtocolErrcode("1001"), "Room is full");
    std::vector<SystemLanguage> supported = {SystemLanguage::ChineseSimplified, SystemLanguage::English};
    EXPECT_EQ(LocaleSelector::SupportedLanguages(), supported);
    EXPECT_TRUE(log.Messages(engine::LogType::Error).empty());
}

}  // namespace
}  // namespace tideshell
