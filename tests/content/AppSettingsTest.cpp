/*
 * Tests loading a JSON settings document over HTTPS, with its retries, and the path lookups and
 * edits on it. Downloads run against a local server on a real I/O thread, while timers and retry
 * delays follow a manual clock the fixture steps, so seconds of waiting pass quickly. Each load
 * has to be driven by RunFrames, which delivers finished downloads and due timers. The document
 * and the timers are static state and are reset around each test; the query tests assign the
 * document directly and need no server.
 */
#include "content/AppSettings.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/Clock.h"
#include "engine/MainThreadQueue.h"
#include "tasks/TimerCore.h"
#include "testkit/HttpsServer.h"
#include "testkit/LogCapture.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

using engine::LogType;
using nlohmann::json;

// The manual clock is a member, so it is in place before the constructor body resets the timers
// and still there when the destructor body does.
class AppSettingsTest : public ::testing::Test {
protected:
    AppSettingsTest() {
        AppSettings::Unload();
        TimerCore::Reset();
    }
    ~AppSettingsTest() override {
        AppSettings::Unload();
        TimerCore::Reset();
    }

    // Runs frames on the manual clock (10 ms each) until the awaiter
    // completes; the downloads themselves take real time on the I/O thread.
    double RunFrames(const GameAwaiter<bool>& load) {
        // Measures simulated time, so the result reflects the retry delays and not how fast the
        // machine is.
        const double start = clock_.clock().Seconds();
        // The limit of 2000 frames is 20 simulated seconds: a load that never finishes fails the
        // check below instead of hanging the run.
        for (int frame = 0; frame < 2000 && !load.IsCompleted(); ++frame) {
            engine::MainThreadQueue::Drain();
            TimerCore::Run();
            if (load.IsCompleted()) break;
            // Gives the I/O thread real time to work; without it the simulated clock could run
            // through all the frames before a download ends.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            clock_.Advance(0.010);
        }
        EXPECT_TRUE(load.IsCompleted());
        return clock_.clock().Seconds() - start;
    }

    // Writes to the path the loader requests, so calling it again changes what the next download
    // gets.
    static void Serve(testkit::TempDir& files, std::string_view body) {
        testkit::WriteFile(files.path() / "res" / "appsettings" / "android.txt", body);
    }

    engine::ScopedManualClock clock_{100.0};
};

TEST_F(AppSettingsTest, ThreeFailedDownloadsTakeAboutThreeSeconds) {
    // Nothing is expected to listen on port 1, so connections fail at once and the time measured
    // comes from the retry delays.
    testkit::ScopedResourceServer refused("https://127.0.0.1:1", testkit::TrustedCaFile());
    TimerCore::Reset();
    testkit::LogCapture log;
    auto load = AppSettings::LoadAsync();
    const double took = RunFrames(load);
    EXPECT_FALSE(load.GetResult());
    // Slightly below 3 because many steps of 10 ms add up with rounding errors.
    EXPECT_GE(took, 2.99);
    EXPECT_LT(took, 3.5);
    const auto errors = log.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 3u);
    for (const auto& error : errors) {
        // Finding the prefix at position 0 means the message starts with it; the error text after
        // it may vary.
        EXPECT_EQ(error.rfind("下载文件失败 url=https://127.0.0.1:1/res/appsettings/android.txt error=", 0), 0u);
    }
    EXPECT_FALSE(AppSettings::RawStringContent.has_value());
}

TEST_F(AppSettingsTest, LoadsOnceParsesAndKeepsTheOldDocumentOnBadBodies) {
    testkit::TempDir files;
    Serve(files, R"({"AppUpdate": {"AllowMinVersion": 3, "MaxDownloadTask": 2}, "Packages": {"tables.pkg": "AB"}})");
    testkit::HttpsServer server(files.path());
    testkit::ScopedResourceServer scope(server);
    TimerCore::Reset();
    {
        testkit::LogCapture log;
        auto load = AppSettings::LoadAsync();
        RunFrames(load);
        EXPECT_TRUE(load.GetResult());
        EXPECT_EQ(log.Messages(LogType::Info), std::vector<std::string>{"[AppSetting]加载成功"});
    }
    EXPECT_EQ(AppSettings::AllowMinVersion(), 3);
    EXPECT_EQ(AppSettings::MaxDownloadTask(), 2);
    EXPECT_EQ(AppSettings::GetPackageMd5("tables"), "AB");

    // Loaded: the next LoadAsync answers at once without downloading.
    Serve(files, "<html>proxy error page</html>");
    auto again = AppSettings::LoadAsync();
    // Complete before any frame has run, and true although the file now holds HTML, so nothing was
    // fetched.
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_TRUE(again.GetResult());

    // A 200 body that is no JSON object fails each attempt at once.
    for (const char* body : {"<html>proxy error page</html>", "[1, 2]"}) {
        Serve(files, body);
        testkit::LogCapture log;
        // Reloading downloads even though a document is present, which is what brings in the bad
        // body.
        auto reload = AppSettings::ReloadAsync();
        const double took = RunFrames(reload);
        EXPECT_FALSE(reload.GetResult());
        // Three bad bodies are retried without the delays that failed connections get, so this
        // stays far below three seconds.
        EXPECT_LT(took, 0.5);
        const auto errors = log.Messages(LogType::Error);
        ASSERT_EQ(errors.size(), 3u) << body;
        for (const auto& error : errors) EXPECT_EQ(error.rfind("[AppSetting]解析失败 ", 0), 0u) << error;
        // The new body replaces the old document after it has parsed as an object, so a failed
        // reload leaves the earlier values usable.
        EXPECT_EQ(AppSettings::AllowMinVersion(), 3);
    }
}

TEST_F(AppSettingsTest, PathQueries) {
    AppSettings::JsonObject = json::parse(R"({
        "AppUpdate": {"DownloadUrl": "https://example.test/app", "MaxDownloadTask": -3},
        "HotUpdate": {"lobby": "abcdef"},
        "Packages": {"tables.pkg": "T", "languages.PKG.pkg": "L"},
        "Numbers": {"text": "42", "fraction": 2.9, "big": 5000000000, "null": null, "a.b": 1}})");
    EXPECT_EQ(AppSettings::AllowMinVersion(), 0);
    EXPECT_EQ(AppSettings::AppDownloadUrl(), "https://example.test/app");
    // -3 is no usable task count, so the default of 5 applies, as it does further down for 0 and
    // for a missing key.
    EXPECT_EQ(AppSettings::MaxDownloadTask(), 5);
    // The name is lowered before the lookup, since the key is "lobby".
    EXPECT_EQ(AppSettings::GetVersionMd5("Lobby"), "abcdef");
    EXPECT_EQ(AppSettings::GetPackageMd5("tables"), "T");
    EXPECT_EQ(AppSettings::GetPackageMd5("tables.pkg"), "T");
    // The check for an existing suffix is case-sensitive: ".PKG" does not count, so ".pkg" is
    // added.
    EXPECT_EQ(AppSettings::GetPackageMd5("languages.PKG"), "L");
    EXPECT_EQ(AppSettings::GetPackageMd5("missing"), std::nullopt);
    // The path goes on below a string, which has no members, and gives nothing instead of
    // throwing.
    EXPECT_EQ(AppSettings::QueryValue<std::optional<std::string>>("AppUpdate/DownloadUrl/deeper"), std::nullopt);
    EXPECT_EQ(AppSettings::QueryValue<std::int32_t>("Numbers/text"), 42);
    EXPECT_EQ(AppSettings::QueryValue<std::int32_t>("Numbers/fraction"), 2);
    // 5000000000 does not fit in 32 bits and gives 0 rather than its low bits.
    EXPECT_EQ(AppSettings::QueryValue<std::int32_t>("Numbers/big"), 0);
    EXPECT_EQ(AppSettings::QueryValue<std::optional<std::string>>("Numbers/null"), std::nullopt);
    // Slashes alone separate levels; a dot is part of the key.
    EXPECT_EQ(AppSettings::QueryValue<std::int32_t>("Numbers/a.b"), 1);
    EXPECT_EQ(AppSettings::QueryValue<std::optional<std::string>>("Numbers/text"), "42");
    EXPECT_EQ(AppSettings::QueryValue<std::string>("Numbers/fraction"), "2.9");

    AppSettings::JsonObject = json::parse(R"({"Other": 1})");
    EXPECT_EQ(AppSettings::AppDownloadUrl(), std::nullopt);
    EXPECT_EQ(AppSettings::MaxDownloadTask(), 5);
    AppSettings::JsonObject = json::parse(R"({"AppUpdate": {"MaxDownloadTask": 0}})");
    EXPECT_EQ(AppSettings::MaxDownloadTask(), 5);
    AppSettings::Unload();
    EXPECT_EQ(AppSettings::AllowMinVersion(), 0);
    EXPECT_EQ(AppSettings::AppDownloadUrl(), std::nullopt);
}

TEST_F(AppSettingsTest, AMinimumVersionThatCannotBeReadOpensTheGateWithAWarning) {
    struct Case {
        // Raw JSON text spliced into the document, so a quoted number and a bare one are different
        // cases.
        const char* value;
        std::int32_t expected;
        bool warns;
    } cases[] = {
        {"7", 7, false}, {"\"12\"", 12, false}, {"\"abc\"", 0, true}, {"1e30", 0, true}, {"null", 0, true},
        {"[3]", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        AppSettings::JsonObject = json::parse(std::string(R"({"AppUpdate": {"AllowMinVersion": )") + c.value + "}}");
        testkit::LogCapture log;
        EXPECT_EQ(AppSettings::AllowMinVersion(), c.expected);
        const auto warnings = log.Messages(engine::LogType::Warning);
        if (c.warns) {
            ASSERT_EQ(warnings.size(), 1u);
            // The expected text is built with dump() because the log shows the parsed value, whose
            // spelling can differ from the input, as with 1e30.
            EXPECT_EQ(warnings[0], std::string("[AppSetting]AppUpdate/AllowMinVersion cannot be read as a version code: ") +
                                       json::parse(c.value).dump() + "; 0 is used");
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
    // Absent: 0 without a word.
    AppSettings::JsonObject = json::parse(R"({"AppUpdate": {}})");
    testkit::LogCapture log;
    EXPECT_EQ(AppSettings::AllowMinVersion(), 0);
    EXPECT_TRUE(log.Messages(engine::LogType::Warning).empty());
}

TEST_F(AppSettingsTest, SetValueCreatesLevelsButNeverCorruptsTheDocument) {
    testkit::LogCapture log;
    AppSettings::SetAppSettingValue("A/B/C", "x");
    // Without a loaded document the call warns and creates none, as a document made up of one
    // setting would look like a loaded one.
    EXPECT_FALSE(AppSettings::JsonObject.has_value());

    AppSettings::JsonObject = json::parse(R"({"AppUpdate": {"DownloadUrl": "u"}})");
    AppSettings::SetAppSettingValue("New/Level/Leaf", "v");
    EXPECT_EQ(AppSettings::QueryValue<std::string>("New/Level/Leaf"), "v");
    AppSettings::SetAppSettingValue("AppUpdate/DownloadUrl", "w");
    EXPECT_EQ(AppSettings::AppDownloadUrl(), "w");
    const json before = *AppSettings::JsonObject;
    AppSettings::SetAppSettingValue("AppUpdate/DownloadUrl/Deeper", "z");
    // DownloadUrl holds a string, so a level below it would mean overwriting that value. The whole
    // document is compared to show that nothing else changed either.
    EXPECT_EQ(*AppSettings::JsonObject, before);
    // One warning for the missing document and one for the blocked path; the two successful edits
    // are silent.
    EXPECT_EQ(log.Messages(LogType::Warning).size(), 2u);
}

}  // namespace
}  // namespace tideshell
