// The tideshell executable against real servers: nginx over HTTPS for the
// content and tideserver for the game, with the demo content.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "ContentBuilder.h"
#include "testkit/HttpsServer.h"
#include "testkit/TempDir.h"
#include "testkit/TideServerProcess.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that does not exist yet reads as an empty string, so a caller can poll the output before
// the child has created it.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below dir with its last write time.
std::map<std::string, fs::file_time_type> WriteTimes(const fs::path& dir) {
    // Keys are relative to dir. Two equal maps therefore mean the same set of files with unchanged
    // write times.
    std::map<std::string, fs::file_time_type> times;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) times[fs::relative(entry.path(), dir).string()] = entry.last_write_time();
    return times;
}

// Counts matches that do not overlap, as the search resumes behind each hit: "aa" occurs once in
// "aaa". The searched text must not be empty, or the position would not move on.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// One tideshell child process with its output in a file.
class ShellProcess {
public:
    // Forks, and the child redirects its streams and replaces itself with the executable. The
    // arguments are taken by value because execv wants pointers to writable characters that stay
    // valid until the call.
    ShellProcess(std::vector<std::string> arguments, fs::path output) : output_(std::move(output)) {
        pid_ = fork();
        if (pid_ == 0) {
            // Truncating lets a file name be used again by a later run without keeping the earlier
            // text.
            const int fd = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            // Both streams share one open file and so one write position, which keeps errors and
            // normal output from overwriting each other.
            dup2(fd, 2);
            const int null = open("/dev/null", O_RDONLY);
            // Standard input reads as ended at once, so the program cannot wait for a terminal.
            dup2(null, 0);
            // No device language whoever runs the tests: the English fallback.
            for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
            std::vector<char*> argv;
            static std::string program = TIDESHELL_EXECUTABLE;
            argv.push_back(program.data());
            for (auto& a : arguments) argv.push_back(a.data());
            // execv finds the end of the argument list by this null pointer.
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only when execv fails. _exit leaves without running the exit handlers and
            // flushing the buffers copied from the test process, and 127 then shows up as the exit
            // code in Wait.
            _exit(127);
        }
    }
    // Stops a child that is still running, for instance after a failed assertion. The waitpid call
    // collects it so that no zombie remains.
    ~ShellProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string Output() const { return Slurp(output_); }
    // Waits until the output holds text; false after the limit.
    bool WaitForOutput(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            // The whole file is read again on each round, so text that arrives in several writes
            // is still found.
            if (Output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit code; -1 when it did not end in time (then it is killed).
    int Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto deadline = Clock::now() + limit;
        int status = 0;
        while (Clock::now() < deadline) {
            // With WNOHANG the call returns 0 while the child runs, which keeps the loop in charge
            // of the time limit.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Once collected, the process id may be given to another process, so the
                // destructor must not signal it any more.
                exited_ = true;
                // A death by signal maps to 128 plus its number, as shells do: SIGKILL, number 9,
                // gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The child still runs at this point. Because exited_ stays false, the destructor does the
        // killing.
        return -1;
    }

private:
    fs::path output_;
    pid_t pid_ = -1;
    // Set once waitpid has collected the child.
    bool exited_ = false;
};

class BootTest : public ::testing::Test {
protected:
    // The demo content pointed at this test's game server.
    void WriteSource(const std::string& settings = {}) {
        // Overwriting allows a second call in the same test, which puts the demo files back before
        // the replacements are written.
        fs::copy(fs::path(TIDESHELL_SOURCE_ROOT) / "content/demo", source.path(), fs::copy_options::recursive |
                                                                                   fs::copy_options::overwrite_existing);
        // Replaces the demo's server table with the port of this test's server. The temporary
        // stream closes at the end of the statement, so the file is complete before Pack reads it.
        std::ofstream(source.path() / "tables/GameServer.txt") << "127.0.0.1 " << game.Port() << "\n";
        // Empty settings keep the demo's own settings.json.
        if (!settings.empty()) std::ofstream(source.path() / "settings.json") << settings;
    }
    // Builds the content from source into out. WriteSource has to come first, and the directory
    // can already be served while it is filled.
    void Pack(const fs::path& out) { tidepack::BuildContent({source.path(), out, "android"}); }

    // Starts the executable against the given server. Calls within one test share the data
    // directory, so a second boot finds what the first one stored, while the name keeps their logs
    // apart. Extra arguments follow the common ones.
    ShellProcess Shell(const testkit::HttpsServer& server, const std::string& name, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--resource-url", server.BaseUrl(), "--ca-file", testkit::TrustedCaFile().string(),
                                      "--data-dir", (data.path() / "data").string(), "--log-level", "info",
                                      "--max-seconds", "60", "--fps", "120"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The returned object is built in place in the caller. A copy would be dangerous here, as
        // the destructor of a discarded one would kill the running child.
        return ShellProcess(args, logs.path() / (name + ".log"));
    }

    // The game server and the directories belong to the fixture, and GoogleTest makes a new
    // fixture for each test, so downloaded files do not carry over from one test to the next.
    testkit::TideServerProcess game;
    testkit::TempDir source, served, data, logs;
};

TEST_F(BootTest, FreshBootHandsOverToTheLobbyAndASecondBootDownloadsNothing) {
    WriteSource();
    Pack(served.path());
    testkit::HttpsServer server(served.path());

    auto first = Shell(server, "first");
    // Waits for the end of the run before the log and the stored files are examined, so neither
    // changes during the checks.
    ASSERT_EQ(first.Wait(), 0) << first.Output();
    const std::string out = first.Output();
    // The download statuses may come and go between two frames, unseen by
    // the view: the files on disk tell what the boot fetched.
    const fs::path lobby = data.path() / "data" / "lobby";
    const auto fetched = WriteTimes(lobby);
    EXPECT_TRUE(fetched.contains("scripts.bytes") && fetched.contains("version.json")) << out;
    EXPECT_NE(out.find("[Lobby] logged in"), std::string::npos) << out;
    EXPECT_NE(out.find("[Lobby] connection lost, reconnecting"), std::string::npos) << out;
    EXPECT_NE(out.find("[Lobby] echo after the reconnect: still here"), std::string::npos) << out;
    EXPECT_NE(out.find("[Lobby] sdk answer: {\"success\":false,\"errmessage\":\"该平台不支持与sdk的交互逻辑\"}"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("3 notifications"), std::string::npos) << out;
    // The lobby's dialogs come from the built-in templates the start-up's loader finds.
    EXPECT_NE(out.find("waiting: shown"), std::string::npos) << out;
    EXPECT_NE(out.find("waiting: done"), std::string::npos) << out;
    EXPECT_NE(out.find("hint: Welcome, demo-player"), std::string::npos) << out;
    EXPECT_NE(out.find("message box: Leave the lobby?  [Yes] [No]"), std::string::npos) << out;
    // No --answer was passed, and the question about leaving ends as false. The next test passes
    // "ok" and gets true.
    EXPECT_NE(out.find("[Lobby] leave the lobby: false"), std::string::npos) << out;

    auto second = Shell(server, "second");
    ASSERT_EQ(second.Wait(), 0) << second.Output();
    const std::string again = second.Output();
    // Equal maps rule out new files, missing files and files written again with the same content.
    EXPECT_EQ(WriteTimes(lobby), fetched) << "nothing fetched or rewritten again\n" << again;
    EXPECT_NE(again.find("[Lobby] summary"), std::string::npos) << again;
}

TEST_F(BootTest, TheDemoLobbyPlaysItsRoundAsThePlayerWouldSeeIt) {
    WriteSource();
    Pack(served.path());
    testkit::HttpsServer server(served.path());
    // With this answer the program confirms its dialogs by itself, so the round runs to its end
    // without input.
    auto shell = Shell(server, "lobby", {"--answer", "ok"});
    ASSERT_EQ(shell.Wait(), 0) << shell.Output();
    const std::string out = shell.Output();
    // What the player sees and hears, in this order.
    const char* inOrder[] = {
        "[Lobby] started; tables: 2; game server 127.0.0.1:",
        "; music playing",
        "hint: Welcome, demo-player",
        "window opened: Hello",
        "ok pressed on \"Welcome, demo-player\"",
        "window opened: LobbyWnd",
        "[Lobby] shop: 2 items",
        "[Lobby] fish: 3 spawned from Lobby/Fish/Fish.prefab, all back in the pool, 3 reused",
        "[Lobby] notification TickNtf 3 (a store of 2 values)",
        "[Lobby] echo after the reconnect: still here",
        "[Lobby] the wheel stopped on segment 3 of 8",
        "[Lobby] camera shake finished",
        "language: ChineseSimplified",
        "[Lobby] the shop button reads \"商店\"",
        "language: English",
        "[Lobby] the shop button reads \"Shop\"",
        "message box: Leave the lobby?  [Yes] [No]",
        "answer: ok",
        "[Lobby] leave the lobby: true",
    };
    std::size_t at = 0;
    for (const char* line : inOrder) {
        // The search starts at the previous hit, so a line that appears only before that point
        // does not count.
        const auto found = out.find(line, at);
        // Stops at the first gap, since the offset for the remaining lines would no longer mean
        // anything.
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << out;
        at = found;
    }
    // Shown as the steps above happen, at a frame of their own choosing.
    for (const char* line : {"window Hello: Welcome, demo-player",
                             "window LobbyWnd: Lobby: logged in as demo-player  [Shop]  [Release the fish]  "
                             "[Spin the wheel]  [Switch language]",
                             "window LobbyWnd: 大厅：已登录 demo-player  [商店]  [放鱼]  [转动转盘]  [切换语言]",
                             "waiting: shown", "waiting: done", "hint: Shop: 2 items on sale",
                             "hint: The wheel stopped on 3", "hint: 语言已切换", "hint: Language switched"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // The totals are fixed apart from the reconnects, where any number from 1 upwards will do
    // because it can vary with timing.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\[Lobby\] summary: 6 requests, 6 answers, 3 notifications, [1-9]\d* )"
                                                  R"(reconnects, 0 errors; 5 taps \(5 with their click sound\), 3 fish, )"
                                                  R"(wheel on 3, 2 language switches, ticks adding up to 6\n)")))
        << out;
    EXPECT_EQ(out.find("[Lobby] failed"), std::string::npos) << out;
}

TEST_F(BootTest, UnreachableSettingsOfferRetryThatSucceedsOnceTheServerHasThem) {
    WriteSource();
    testkit::HttpsServer server(served.path());  // empty: the settings are not there yet
    auto shell = Shell(server, "retry", {"--answer", "ok"});
    // The content is packed only after the dialog has been seen. Packing earlier could let the
    // first attempt succeed and leave the retry untested.
    ASSERT_TRUE(shell.WaitForOutput("dialog: Network connection failed  [Retry] [Exit]")) << shell.Output();
    Pack(served.path());
    ASSERT_EQ(shell.Wait(), 0) << shell.Output();
    EXPECT_NE(shell.Output().find("[Lobby] summary"), std::string::npos);

    // The failed downloads were errors: they went to this hour's log folder beside the data directory.
    const fs::path logs = data.path() / "data-logs";
    ASSERT_TRUE(fs::is_directory(logs));
    std::vector<fs::path> hours;
    for (const auto& entry : fs::directory_iterator(logs)) hours.push_back(entry.path());
    // A run that crosses a full hour can leave two folders, hence at least one and not exactly
    // one.
    ASSERT_GE(hours.size(), 1u);
    // Four digits and three pairs name the year, month, day and hour.
    EXPECT_TRUE(std::regex_match(hours.front().filename().string(), std::regex(R"(\d{4}_\d{2}_\d{2}_\d{2}_Log)")))
        << hours.front();
    EXPECT_NE(Slurp(hours.front() / "log.txt").find("[类型]：Error\r\n"), std::string::npos);
}

TEST_F(BootTest, TablesFailureRetryReloadsNothingAlreadyLoaded) {
    WriteSource();
    Pack(served.path());
    const fs::path tables = served.path() / "res/packages/tables.pkg";
    // Takes one package away after the build, so the settings and the other packages are still
    // served and the boot gets as far as the tables.
    fs::rename(tables, logs.path() / "tables.pkg");
    testkit::HttpsServer server(served.path());
    auto shell = Shell(server, "tables", {"--answer", "ok"});
    ASSERT_TRUE(shell.WaitForOutput("dialog: Download data package failed: tables.pkg  [Retry] [Exit]"))
        << shell.Output();
    // Puts the package back once the failure has been shown, and the answer "ok" then lets the
    // retry find it.
    fs::rename(logs.path() / "tables.pkg", tables);
    ASSERT_EQ(shell.Wait(), 0) << shell.Output();
    const std::string out = shell.Output();
    // Until the hand-over: the lobby switches languages itself later.
    const std::string boot = out.substr(0, out.find("boot: handed over"));
    // Both messages belong to steps finished before the tables failed. A retry that started over
    // would print them twice.
    EXPECT_EQ(Count(boot, "[AppSetting]加载成功"), 1) << out;
    EXPECT_EQ(Count(boot, "[Language ReloadAsync] 重载语言成功"), 1) << out;
    EXPECT_NE(out.find("[Lobby] summary"), std::string::npos);
}

TEST_F(BootTest, TooOldVersionSendsThePlayerAwayAndQuits) {
    struct Case {
        std::string settings;
        std::string button;
        bool opensUrl;
    };
    // The first case names a download address, so the button leads there and the URL is opened.
    // The second has none and can only offer to exit.
    for (const Case& c : {Case{R"({"AppUpdate": {"AllowMinVersion": 5, "DownloadUrl": "https://example.invalid/app"}})",
                               "[Go to update]", true},
                          Case{R"({"AppUpdate": {"AllowMinVersion": 5}})", "[Exit game]", false}}) {
        SCOPED_TRACE(c.settings);
        // A new directory for each case keeps the packages of the previous one from being served.
        testkit::TempDir out;
        WriteSource(c.settings);
        Pack(out.path());
        testkit::HttpsServer server(out.path());
        auto shell = Shell(server, "old", {"--answer", "ok"});
        // Exit code 3 separates this ending from a normal end with 0 and from bad arguments with
        // 2.
        EXPECT_EQ(shell.Wait(), 3) << shell.Output();
        const std::string text = shell.Output();
        // The line break right after the button proves that no second button is offered.
        EXPECT_NE(text.find("dialog: The current game version is too low  " + c.button + "\n"), std::string::npos)
            << text;
        EXPECT_EQ(text.find("open URL: https://example.invalid/app") != std::string::npos, c.opensUrl) << text;
        // The boot must stop at the version check, before the language package is loaded.
        EXPECT_EQ(text.find("Loading: languages.pkg"), std::string::npos) << text;
    }
}

// Uses no fixture, as these runs end while the arguments are handled and need neither content nor
// servers.
TEST(ShellCommandLineTest, BadValuesExitWithTwoAndHelpExplainsTheFlags) {
    testkit::TempDir logs;
    // Each list has one bad value: an unknown level, a frame rate of zero, an unknown answer, an
    // address that is not HTTPS and a negative frame count.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--log-level", "loud"},
                                                 {"--fps", "0"},
                                                 {"--answer", "maybe"},
                                                 {"--resource-url", "http://127.0.0.1:1"},
                                                 {"--max-frames", "-3"}}) {
        ShellProcess shell(args, logs.path() / "bad.log");
        EXPECT_EQ(shell.Wait(), 2) << args[0] << ": " << shell.Output();
        // The program's name in front shows that the message came from the executable itself, not
        // from a failed start.
        EXPECT_NE(shell.Output().find("tideshell: "), std::string::npos);
    }
    ShellProcess help({"--help"}, logs.path() / "help.log");
    EXPECT_EQ(help.Wait(), 0);
    // A flag left out of the help text fails here under its own name.
    for (const char* flag : {"--resource-url", "--ca-file", "--data-dir", "--resources-dir", "--log-level",
                             "--max-seconds", "--max-frames", "--fps", "--answer"}) {
        EXPECT_NE(help.Output().find(flag), std::string::npos) << flag;
    }
}

}  // namespace
}  // namespace tideshell
