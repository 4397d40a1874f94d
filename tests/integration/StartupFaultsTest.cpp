// What the executables do with settings and data directories they cannot
// use: each is found at start-up, before anything is downloaded, and named.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ContentBuilder.h"
#include "testkit/HttpsServer.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ChildRun {
    int exitCode = -1;  // -1: killed after the time limit
    std::string output;  // stdout and stderr
};

// Runs program with args (and extra environment entries "NAME=value") to its
// end, as user uid when uid is not -1.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment = {}, uid_t uid = static_cast<uid_t>(-1)) {
    testkit::TempDir scratch;
    const fs::path output = scratch.path() / "output";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, 1);
        dup2(fd, 2);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        if (uid != static_cast<uid_t>(-1) && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ChildRun run;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.output = testkit::ReadFile(output);
    return run;
}

TEST(StartupFaultsTest, BadSettingsExitWithTwoAndSayWhich) {
    testkit::TempDir dirs;
    testkit::WriteFile(dirs.path() / "a-file", "not a folder");
    const std::string aFile = (dirs.path() / "a-file").string();
    const std::string data = (dirs.path() / "data").string();
    const std::string ca = testkit::TrustedCaFile().string();
    const std::string missing = (dirs.path() / "missing.pem").string();
    // Nothing listens there: a run that got past its checks would fail later, with another code.
    const std::vector<std::string> url{"--resource-url", "https://127.0.0.1:1", "--ca-file", ca};
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        std::string said;
    } cases[] = {
        {"empty resource URL", TIDESHELL_EXECUTABLE, {"--resource-url", "", "--data-dir", data}, {}, "resource URL"},
        {"data directory is a file", TIDESHELL_EXECUTABLE, with(url, {"--data-dir", aFile}), {}, "is not a directory"},
        {"multiplier", TIDESHELL_EXECUTABLE, with(url, {"--data-dir", data}),
         {"TIDESHELL_CONTENT_CIPHER_MULTIPLIER=70000"}, "TIDESHELL_CONTENT_CIPHER_MULTIPLIER"},
        {"addend", TIDESHELL_EXECUTABLE, with(url, {"--data-dir", data}), {"TIDESHELL_CONTENT_CIPHER_ADDEND=x1"},
         "TIDESHELL_CONTENT_CIPHER_ADDEND"},
        {"key template without {1}", TIDESHELL_EXECUTABLE, with(url, {"--data-dir", data}),
         {"TIDESHELL_BUNDLE_KEY_TEMPLATE=key:{0}"}, "must hold both {0} and {1}"},
        {"CA file from the environment", TIDESHELL_EXECUTABLE,
         {"--resource-url", "https://127.0.0.1:1", "--data-dir", data}, {"TIDESHELL_CA_FILE=" + missing},
         "is not a readable file"},
        {"tideupdate: missing CA file", TIDEUPDATE_EXECUTABLE, {data, "--ca-file", missing}, {}, "--ca-file"},
        {"tideupdate: empty resource URL", TIDEUPDATE_EXECUTABLE, {data, "--resource-url", ""}, {}, "resource URL"},
        {"tideupdate: data directory is a file", TIDEUPDATE_EXECUTABLE, with({aFile}, url), {}, "is not a directory"},
        {"tideupdate: key template", TIDEUPDATE_EXECUTABLE, with({data}, url),
         {"TIDESHELL_BUNDLE_KEY_TEMPLATE={1}"}, "must hold both {0} and {1}"},
        {"tidepack: multiplier", TIDEPACK_EXECUTABLE, {"build", dirs.path().string(), data},
         {"TIDESHELL_CONTENT_CIPHER_MULTIPLIER=-1"}, "TIDESHELL_CONTENT_CIPHER_MULTIPLIER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRun run = RunChild(c.program, c.args, c.environment);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dirs.path() / "data" / "languages.pkg"));
    }
}

class BootFaultsTest : public ::testing::Test {
protected:
    // The demo content, packed and served.
    void Serve(const std::function<void(const fs::path&)>& change = {}) {
        fs::copy(fs::path(TIDESHELL_SOURCE_ROOT) / "content/demo", source.path(), fs::copy_options::recursive);
        if (change) change(source.path());
        tidepack::BuildContent({source.path(), served.path(), "android"});
        server = std::make_unique<testkit::HttpsServer>(served.path());
    }
    std::vector<std::string> Args(const fs::path& data) const {
        return {"--resource-url", server->BaseUrl(), "--ca-file", testkit::TrustedCaFile().string(), "--data-dir",
                data.string(), "--log-level", "info", "--max-seconds", "60", "--fps", "120"};
    }

    testkit::TempDir source, served, data;
    std::unique_ptr<testkit::HttpsServer> server;
};

TEST_F(BootFaultsTest, AMissingEntryScriptFailsTheBootWithItsDialog) {
    Serve([](const fs::path& root) { fs::remove(root / "Lobby/Scripts/Main.lua"); });
    const ChildRun run = RunChild(TIDESHELL_EXECUTABLE, Args(data.path() / "data"));
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("dialog: Resource hot update failed: entry script Lobby/Scripts/Main.lua.txt is "
                              "missing  [Retry] [Exit]"),
              std::string::npos)
        << run.output;
}

TEST_F(BootFaultsTest, ADataDirectoryWithoutPermissionIsReportedAsSuch) {
    Serve();
    // Root reads through any permission: the shell then runs as nobody.
    const uid_t uid = geteuid() == 0 ? 65534 : static_cast<uid_t>(-1);
    const fs::path parent = data.path() / "home";
    const fs::path locked = parent / "data";
    fs::create_directories(locked);
    fs::permissions(parent, fs::perms::all);  // the error log folder goes beside the data directory
    fs::permissions(locked, fs::perms::none);
    const ChildRun run = RunChild(TIDESHELL_EXECUTABLE, Args(locked), {}, uid);
    fs::permissions(locked, fs::perms::owner_all);
    if (run.exitCode == 126) GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("cannot resolve '" + (locked / "languages.pkg").string() + "': Permission denied"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("unsafe"), std::string::npos) << run.output;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// libcurl is loaded at run time: one the loader cannot load (here a file of
// that name the library path finds first) fails every download with the
// loader's reason, logged once, and the programs end as on any network failure.
TEST_F(BootFaultsTest, ALibcurlThatCannotBeLoadedFailsEveryDownloadWithTheLoadersReason) {
    Serve();
    testkit::TempDir libraries;
    testkit::WriteFile(libraries.path() / "libcurl.so.4", "");
    const std::string reason =
        "libcurl could not be loaded: " + (libraries.path() / "libcurl.so.4").string() + ": file too short";
    const std::string path = "LD_LIBRARY_PATH=" + libraries.path().string();

    const ChildRun update = RunChild(TIDEUPDATE_EXECUTABLE,
                                     {(data.path() / "update").string(), "--resource-url", server->BaseUrl(),
                                      "--ca-file", testkit::TrustedCaFile().string()},
                                     {path});
    EXPECT_EQ(update.exitCode, 1) << update.output;
    EXPECT_EQ(Occurrences(update.output, "[error] " + reason + "\n"), 1u) << update.output;
    EXPECT_NE(update.output.find("error=" + reason), std::string::npos) << update.output;
    EXPECT_NE(update.output.find("tideupdate: Network connection failed"), std::string::npos) << update.output;

    // The settings are tried three times before the boot's dialog, each try failing alike; Exit is chosen.
    const ChildRun shell = RunChild(TIDESHELL_EXECUTABLE, Args(data.path() / "shell"), {path});
    EXPECT_EQ(shell.exitCode, 3) << shell.output;
    EXPECT_EQ(Occurrences(shell.output, "[error] " + reason + "\n"), 1u) << shell.output;
    EXPECT_EQ(Occurrences(shell.output, "error=" + reason + "\n"), 3u) << shell.output;
    EXPECT_NE(shell.output.find("dialog: Network connection failed  [Retry] [Exit]"), std::string::npos)
        << shell.output;
}

// A boot that fails and exits as chosen runs every exit path: the start-up scene's objects, the world and
// the other statics are destroyed in the order the runtime picks. Memcheck sees any of them touching what
// another already freed, which a plain run survives silently.
TEST_F(BootFaultsTest, AShellThatExitsLeavesNoMemoryErrorBehind) {
    testkit::TempDir closed;
    const ChildRun run = RunChild("/usr/bin/valgrind",
                                  {"--error-exitcode=99", "--quiet", TIDESHELL_EXECUTABLE, "--resource-url",
                                   "https://127.0.0.1:1", "--ca-file", testkit::TrustedCaFile().string(),
                                   "--data-dir", (closed.path() / "data").string(), "--fps", "1000"});
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_EQ(run.output.find("Invalid"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace tideshell
