// The tideshell executable as a player at a terminal sees it: run on a
// pseudo-terminal, its output replayed through a small model of a terminal
// line (carriage return, erase to the end of the line), so a test reads the
// lines as they stand on the screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/ip/tcp.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "ContentBuilder.h"
#include "testkit/HttpsServer.h"
#include "testkit/TempDir.h"
#include "testkit/TideServerProcess.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct TerminalRun {
    int exitCode = -1;  // -1: did not end in time (then killed)
    std::string raw;    // every byte written to the terminal
};

// A key the player presses once the terminal shows a text.
struct KeyPress {
    std::string after;
    std::string keys;
};

// Runs tideshell on a new pseudo-terminal (standard input, output and error)
// with the locale variables set as given (nothing: unset), presses the keys
// as their texts appear, in order, and collects what it writes until it
// exits.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::optional<std::string>>& locale = {},
                          std::chrono::seconds limit = std::chrono::seconds(60),
                          std::vector<KeyPress> presses = {}) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
        for (const auto& [name, value] : locale) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
        }
        std::vector<std::string> words{TIDESHELL_EXECUTABLE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    TerminalRun run;
    if (pid < 0) return run;
    const auto deadline = Clock::now() + limit;
    char buffer[4096];
    while (Clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;  // EIO once the child's side is closed
        run.raw.append(buffer, static_cast<std::size_t>(got));
        if (!presses.empty() && run.raw.find(presses.front().after) != std::string::npos) {
            if (write(master, presses.front().keys.data(), presses.front().keys.size()) < 0) break;
            presses.erase(presses.begin());
        }
    }
    int status = 0;
    if (Clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (waitpid(pid, &status, 0) == pid) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(master);
    return run;
}

// The lines as a terminal shows them: "\r" goes back to the start of the
// line, ESC [ K erases from there to its end, other bytes overwrite.
std::vector<std::string> ScreenLines(const std::string& raw) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t column = 0;
    for (std::size_t at = 0; at < raw.size(); ++at) {
        const char c = raw[at];
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\033' && raw.compare(at, 3, "\033[K") == 0) {
            line.resize(std::min(line.size(), column));
            at += 2;
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line.push_back(c);
            }
            ++column;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// A loopback port that nothing listens on.
int ClosedPort() {
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::make_address_v4("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

TEST(TerminalTest, OtherLinesStartOnTheirOwnLineBesideTheStatusLineAndTheScriptsAreHeard) {
    testkit::TempDir source, served, data;
    fs::copy(fs::path(TIDESHELL_SOURCE_ROOT) / "content/demo", source.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The game server is down: the lobby's connect is refused.
    std::ofstream(source.path() / "tables/GameServer.txt") << "127.0.0.1 " << ClosedPort() << "\n";
    tidepack::BuildContent({source.path(), served.path(), "android"});
    testkit::HttpsServer server(served.path());

    // The default log level: nothing but what a player is meant to read.
    const TerminalRun run = RunOnTerminal({"--resource-url", server.BaseUrl(), "--ca-file",
                                           testkit::TrustedCaFile().string(), "--data-dir",
                                           (data.path() / "data").string(), "--max-seconds", "60"});
    const auto lines = ScreenLines(run.raw);
    ASSERT_EQ(run.exitCode, 0) << Joined(lines);
    // Printed while the boot's status line still stood, each on its own line.
    EXPECT_TRUE(HasLine(lines, "net connect error: Connection refused")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "[Lobby] the game server is not reachable")) << Joined(lines);
    // No status line has another writer's text behind it.
    const std::regex statusLine(R"(.*\[[#.]{24}\] \d+%(  [0-9.]+ [KM]B / [0-9.]+ [KM]B)?)");
    int statusLines = 0;
    for (const auto& line : lines) {
        if (line.find("] ") == std::string::npos || line.find('%') == std::string::npos) continue;
        ++statusLines;
        EXPECT_TRUE(std::regex_match(line, statusLine)) << line;
    }
    EXPECT_GT(statusLines, 0) << Joined(lines);
}

TEST(TerminalTest, TheLobbyShowsWhatThePlayerSeesAndAKeyAnswersItsMessageBox) {
    testkit::TideServerProcess game;
    testkit::TempDir source, served, data;
    fs::copy(fs::path(TIDESHELL_SOURCE_ROOT) / "content/demo", source.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(source.path() / "tables/GameServer.txt") << "127.0.0.1 " << game.Port() << "\n";
    tidepack::BuildContent({source.path(), served.path(), "android"});
    testkit::HttpsServer server(served.path());

    // Enter takes the box's first button.
    const TerminalRun run = RunOnTerminal({"--resource-url", server.BaseUrl(), "--ca-file",
                                           testkit::TrustedCaFile().string(), "--data-dir",
                                           (data.path() / "data").string(), "--max-seconds", "60"},
                                          {{"LANG", "en_US"}}, std::chrono::seconds(60),
                                          {{"message box: Leave the lobby?", "\r"}});
    const auto lines = ScreenLines(run.raw);
    ASSERT_EQ(run.exitCode, 0) << Joined(lines);
    for (const char* line : {"window opened: LobbyWnd", "hint: Shop: 2 items on sale", "language: ChineseSimplified",
                             "window LobbyWnd: 大厅：已登录 demo-player  [商店]  [放鱼]  [转动转盘]  [切换语言]",
                             "language: English", "message box: Leave the lobby?  [Yes] [No]",
                             "press Enter for [Yes], Esc or q for [No]", "[Lobby] leave the lobby: true"}) {
        EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << Joined(lines);
    }
}

TEST(TerminalTest, TheDeviceLanguageComesFromTheLocaleEnvironment) {
    using Locale = std::map<std::string, std::optional<std::string>>;
    const struct {
        Locale locale;
        const char* language;
    } cases[] = {
        {{{"LANG", "zh_CN.UTF-8"}}, "ChineseSimplified"},
        {{{"LANG", "en_US"}}, "English"},
        {{}, "Unknown"},
        {{{"LANG", "C"}}, "Unknown"},
        // LC_ALL before LC_MESSAGES before LANG.
        {{{"LC_ALL", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_US"}, {"LANG", "fr_FR"}}, "ChineseSimplified"},
        {{{"LC_MESSAGES", "en_US"}, {"LANG", "zh_CN.UTF-8"}}, "English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        testkit::TempDir data;
        const TerminalRun run =
            RunOnTerminal({"--resource-url", "https://127.0.0.1:1", "--data-dir", (data.path() / "data").string(),
                           "--log-level", "info", "--max-frames", "3"},
                          c.locale);
        const auto lines = ScreenLines(run.raw);
        EXPECT_EQ(run.exitCode, 4) << Joined(lines);
        EXPECT_TRUE(HasLine(lines, std::string("[info] SystemLanguage:") + c.language)) << Joined(lines);
    }
}

}  // namespace
}  // namespace tideshell
