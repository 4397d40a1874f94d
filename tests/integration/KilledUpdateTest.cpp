/*
 * Kills a real update process with SIGKILL in mid-download and checks that a second run finishes
 * the work without fetching completed data again. Both tests pack content into one temporary
 * folder, serve it over HTTPS and let the updater fill another. The first polls the version
 * record, kills the child once an entry appears, then resumes inside the test process, where
 * RunFrames pumps the main-thread queue and the timers. The second throttles the server, kills
 * during one large bundle, resumes with another child process and compares the bytes sent with
 * those already on disk.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ContentBuilder.h"
#include "content/AppSettings.h"
#include "content/AssetBundleManifest.h"
#include "content/AssetBundleUpdateActor.h"
#include "content/Common.h"
#include "content/VersionManifest.h"
#include "engine/MainThreadQueue.h"
#include "lua/LuaScriptManager.h"
#include "tasks/TimerCore.h"
#include "testkit/HttpsServer.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;

// Yields the same pseudo-random bytes for the same size and seed. The arithmetic wraps at 32 bits,
// and the top byte of each state is taken because the low bits of such a generator repeat in short
// cycles. Seed 0 starts at state 7, steps to 1025555898 and so gives 61 as its first byte.
std::string Filler(std::size_t size, unsigned seed) {
    std::string text(size, '\0');
    std::uint32_t state = seed * 2654435761u + 7;
    for (auto& c : text) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return text;
}

// What the local record lists; empty while it is missing.
std::vector<VersionManifestItem> Recorded(const fs::path& file) {
    // With an error code, exists answers false on a failed lookup instead of throwing. Reading or
    // parsing can still throw, which the polling loop below relies on to notice a damaged record.
    std::error_code missing;
    if (!fs::exists(file, missing)) return {};
    return ParseVersionManifest(testkit::ReadFile(file));
}

// Pumps queue and timers on the calling thread until done returns true, or gives up with false
// after 60 seconds. The condition is tested first, so one that already holds succeeds without a
// frame.
bool RunFrames(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        engine::MainThreadQueue::Drain();
        TimerCore::Run();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

TEST(KilledUpdateTest, ARunKilledDuringDownloadsResumesWithOnlyWhatIsMissing) {
    testkit::TempDir source, served, data;
    testkit::WriteFile(source.path() / "settings.json", R"({"AppUpdate": {"MaxDownloadTask": 2}})");
    testkit::WriteFile(source.path() / "Lobby/Scripts/Main.lua", "return 1");
    constexpr int kBundles = 60;
    for (int i = 0; i < kBundles; ++i) {
        const std::string name = std::string("b").append(std::to_string(100 + i));
        // The index as seed gives each bundle its own content, so the MD5 checks can tell one from
        // another.
        testkit::WriteFile(source.path() / "Lobby/Bundles" / name / "data.bin", Filler(1024 * 1024, i));
    }
    tidepack::BuildOptions options;
    options.source = source.path();
    options.output = served.path();
    tidepack::BuildContent(options);
    testkit::HttpsServer server(served.path());
    const fs::path servedModule = served.path() / "res/assetbundles/android";
    const auto manifest = ParseVersionManifest(testkit::ReadFile(servedModule / "lobby/version.json"));
    const fs::path record = data.path() / "lobby/version.json";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string url = server.BaseUrl();
        const std::string ca = testkit::TrustedCaFile().string();
        const std::string dir = data.path().string();
        execl(TIDEUPDATE_EXECUTABLE, TIDEUPDATE_EXECUTABLE, dir.c_str(), "--resource-url", url.c_str(), "--ca-file",
              ca.c_str(), "-q", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the destructors and buffered output that the
        // child inherited from the test process.
        _exit(127);
    }
    // Killed as soon as the first verified file is on record, far from the end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::size_t listedAtKill = 0;
    int status = 0;
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG returns 0 while the child runs. A match means it has been reaped, so its pid
        // must not be signalled afterwards.
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        // An exception leaving the test here would leave the child running, so it becomes a
        // failure and the loop ends in the kill below.
        try {
            listedAtKill = Recorded(record).size();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the record is damaged: " << e.what();
            break;
        }
        if (listedAtKill >= 1) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!exited) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_FALSE(exited) << "the update ended before it could be killed";
    ASSERT_TRUE(WIFSIGNALED(status));

    // Whatever the kill left: the record parses and lists only verified files.
    const auto listed = Recorded(record);
    // The record is read again because the child may have added entries between the last poll and
    // the kill. The upper bound makes sure there is something left to resume.
    ASSERT_GE(listed.size(), 1u);
    ASSERT_LT(listed.size(), manifest.size());
    std::set<std::string> listedNames;
    for (const auto& item : listed) {
        listedNames.insert(item.name);
        EXPECT_EQ(Common::CalculateFileMd5((data.path() / item.name).string()), item.md5) << item.name;
    }
    // A file cut off half-way, as a kill in the middle of its download leaves it.
    std::int64_t missingBytes = 0;
    std::string cutOff;
    for (const auto& item : manifest) {
        if (listedNames.contains(item.name)) continue;
        // Unlisted files count with their full size, including the one cut off below: a 1000-byte
        // file halved to 500 still adds 1000, as a partial file under its final name earns no
        // credit.
        missingBytes += item.size;
        if (cutOff.empty()) cutOff = item.name;
    }
    const std::string whole = testkit::ReadFile(servedModule / cutOff);
    testkit::WriteFile(data.path() / cutOff, whole.substr(0, whole.size() / 2));

    // The next run, in this process, resumes.
    Common::SetPersistentDataPathSource([&] { return data.path().string(); });
    testkit::ScopedResourceServer scope(server);
    // Timers are static state shared by the whole process, so they are reset before the run and
    // again at the end.
    TimerCore::Reset();
    auto settings = AppSettings::ReloadAsync();
    ASSERT_TRUE(RunFrames([&] { return settings.IsCompleted(); }));
    ASSERT_TRUE(settings.GetResult());
    auto actor = std::make_shared<AssetBundleUpdateActor>(std::vector<std::string>{"Lobby"});
    actor->Start();
    // The result stays empty while the update runs; having a value means finished, and the value
    // itself tells success.
    ASSERT_TRUE(RunFrames([&] { return actor->result.has_value(); }));
    ASSERT_TRUE(*actor->result) << actor->showTextParams.value_or(std::vector<std::string>{""}).front();
    EXPECT_EQ(actor->bytesToDownload, missingBytes);
    for (const auto& item : manifest) {
        EXPECT_EQ(Common::CalculateFileMd5((data.path() / item.name).string()), item.md5) << item.name;
    }
    EXPECT_EQ(testkit::ReadFile(record), testkit::ReadFile(servedModule / "lobby/version.json"));
    AppSettings::Unload();
    AssetBundleManifest::UnloadAll();
    LuaScriptManager::Unload();
    TimerCore::Reset();
}

// stdoutPath, when given, receives the update's own lines.
pid_t StartUpdate(const testkit::HttpsServer& server, const fs::path& data, const fs::path& stdoutPath = {}) {
    // Returns the child's pid, or -1 if fork fails; the caller has to reap it. Exit code 126 marks
    // a failed redirection, 127 a failed exec.
    const pid_t child = fork();
    if (child == 0) {
        if (!stdoutPath.empty()) {
            const int out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) _exit(126);
        }
        const std::string url = server.BaseUrl();
        const std::string ca = testkit::TrustedCaFile().string();
        const std::string dir = data.string();
        execl(TIDEUPDATE_EXECUTABLE, TIDEUPDATE_EXECUTABLE, dir.c_str(), "--resource-url", url.c_str(), "--ca-file",
              ca.c_str(), "-q", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// The kill has to land inside one file's download, so the test watches the size of the .part file
// rather than the record.
TEST(KilledUpdateTest, ALargeFileCutOffByAKillContinuesWhereItStopped) {
    testkit::TempDir source, served, data;
    testkit::WriteFile(source.path() / "Lobby/Scripts/Main.lua", "return 1");
    testkit::WriteFile(source.path() / "Lobby/Bundles/big/data.bin", Filler(4 * 1024 * 1024, 3));
    tidepack::BuildContent({source.path(), served.path(), "android"});
    // A slow line: two seconds for the file.
    testkit::HttpsServer server(served.path(), testkit::HttpsServer::Options{.rateLimit = 2 * 1024 * 1024});
    const std::string whole = testkit::ReadFile(served.path() / "res/assetbundles/android/lobby/big.bundle");
    const fs::path partial = data.path() / "lobby/big.bundle.part";

    const pid_t first = StartUpdate(server, data.path());
    ASSERT_GT(first, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto partialSize = [&] {
        std::error_code missing;
        const auto size = fs::file_size(partial, missing);
        // On error file_size returns the largest possible value, which would end the wait at once,
        // so a missing file counts as 0.
        return missing ? 0 : size;
    };
    // At the throttled rate a quarter of the file takes about half a second, which leaves some 1.5
    // seconds for the kill.
    while (std::chrono::steady_clock::now() < deadline && partialSize() < whole.size() / 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The child has not been reaped yet, so the pid is still its own even if it has ended. In that
    // case the status shows a normal exit and the assertion fails.
    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the update ended before it could be killed";
    const std::uintmax_t kept = fs::file_size(partial);
    ASSERT_GE(kept, whole.size() / 4);
    ASSERT_LT(kept, whole.size());
    EXPECT_TRUE(fs::exists(data.path() / "lobby/big.bundle.part.validator"));
    // nginx logs the cut-off request only once it notices the client gone;
    // on a busy machine that can come after the second run started.
    ASSERT_TRUE(server.WaitForRequests(1, "/lobby/big.bundle"));
    ASSERT_EQ(server.Requests("/lobby/big.bundle"), 1);
    // The server's count adds up over requests, so this baseline is subtracted to isolate the
    // second run.
    const std::int64_t sentBefore = server.BodyBytesSent("/lobby/big.bundle");

    const fs::path secondOutput = data.path() / "second-run.txt";
    const pid_t second = StartUpdate(server, data.path(), secondOutput);
    ASSERT_GT(second, 0);
    waitpid(second, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Only the rest came over the line, and the whole file verifies.
    ASSERT_TRUE(server.WaitForRequests(2, "/lobby/big.bundle"));
    const std::int64_t sentAgain = server.BodyBytesSent("/lobby/big.bundle") - sentBefore;
    // Measured against the bytes on disk, since the server may have sent more than the killed
    // process managed to write. With 4,200,000 bytes in all and 1,100,000 kept, exactly 3,100,000
    // must follow.
    EXPECT_EQ(sentAgain, static_cast<std::int64_t>(whole.size() - kept));
    // Its closing line counts what came over the line, not what was listed.
    // The small files may come over in either run; the big one's kept part never again.
    const std::string closing = testkit::ReadFile(secondOutput);
    const std::size_t modules = closing.find("module(s): ");
    ASSERT_NE(modules, std::string::npos) << closing;
    // The searched text is 11 characters long, so parsing starts at the number behind it and stops
    // at the first non-digit.
    const long long reported = std::stoll(closing.substr(modules + 11));
    EXPECT_GE(reported, sentAgain) << closing;
    // Holds as long as the small files together are smaller than the kept part, which is at least
    // a quarter of the bundle.
    EXPECT_LT(reported, static_cast<long long>(whole.size())) << closing;
    EXPECT_EQ(testkit::ReadFile(data.path() / "lobby/big.bundle"), whole);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(data.path() / "lobby/big.bundle.part.validator"));
}

}  // namespace
}  // namespace tideshell
