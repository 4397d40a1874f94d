/*
 * Turns argv into an AppOptions by binding each option to a field of one local object, whose
 * initial values stay in force for options not given. CLI11 checks and converts the values during
 * the parse, so a value out of range takes the same error path as an unknown option. The caller
 * gets either the filled options or nothing plus an exit code.
 */
#include "app/AppOptions.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "app/ExitCodes.h"
#include "core/SysDefines.h"

namespace tideshell::app {

// exitCode is written only when nothing is returned; on success the caller's value stays as it
// was.
std::optional<AppOptions> ParseOptions(int argc, char** argv, int& exitCode) {
    // Must outlive the parse: cli holds references to these fields and writes through them.
    AppOptions options;
    CLI::App cli{"tideshell: boots and hot-updates the game content from the resource server, then runs the "
                 "Lua lobby.\n\nExit codes: 0 normal quit, 1 internal error, 2 bad command line, 3 boot failed "
                 "(Exit chosen or version too old), 4 run limit reached, 130 interrupted."};
    // The defaults named in the help texts here and below are not applied by this function. An
    // option left out leaves its field unset or empty for the caller to resolve.
    cli.add_option("--resource-url", options.resourceUrl,
                   std::string("https:// base URL of the resource server (default $") +
                       SysDefines::kResourceUrlEnvironment + ", else " + SysDefines::kDefaultResourceBaseUrl +
                       ", the demo's server)");
    cli.add_option("--ca-file", options.caFile,
                   std::string("CA file that validates the resource server (default $") + SysDefines::kCaFileEnvironment +
                       ", else the demo's CA under build/https/tls when present, else the system trust store)")
        ->check(CLI::ExistingFile);
    cli.add_option("--data-dir", options.dataDir,
                   "persistent data directory, created when missing (default ~/.local/share/tideshell); error logs "
                   "go to DIR-logs");
    cli.add_option("--resources-dir", options.resourcesDir,
                   "built-in resources (scenes, locales); default the installed resources directory")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--log-level", options.logLevel, "lowest level of log lines on stderr")
        ->check(CLI::IsMember({"info", "warning", "error"}))
        ->capture_default_str();
    cli.add_option("--max-seconds", options.maxSeconds, "stop with exit code 4 after N seconds (0: no limit)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--max-frames", options.maxFrames, "stop with exit code 4 after N frames (0: no limit)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--fps", options.fps, "frames per second the loop runs at")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    const std::map<std::string, Answer> answers{{"ok", Answer::Ok}, {"cancel", Answer::Cancel}, {"none", Answer::None}};
    // default_str changes only the help text; the value used comes from AppOptions, so the two
    // must be changed together.
    cli.add_option("--answer", options.answer,
                   "how a dialog (the boot's, or a lobby message box) is answered when stdin is not a terminal: ok "
                   "(Retry / the update button / the box's first button), cancel (Exit / the other button) or none "
                   "(leave it open); on a terminal Enter and Esc or q answer")
        ->transform(CLI::CheckedTransformer(answers, CLI::ignore_case))
        ->default_str("cancel");
    cli.add_option("--device-answer", options.deviceAnswers,
                   "what the device's native side answers: METHOD=VALUE (true/false, an integer or text; "
                   "METHOD=!MESSAGE makes the call fail), for example IsWifi=false or GetTopStatusBarHeight=80; "
                   "repeatable")
        ->check([](const std::string& text) {
            const auto equals = text.find('=');
            // An empty string tells CLI11 the value is good. "=x" is refused for its empty method,
            // while "A=" passes with an empty value.
            return equals == std::string::npos || equals == 0 ? std::string("expected METHOD=VALUE") : std::string();
        });
    cli.add_option("--lua-api", options.luaApi,
                   "write annotation stubs of every host class scripts reach (for the Lua language server) to FILE "
                   "and exit");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        std::cout << cli.help();
        exitCode = kExitNormal;
        return std::nullopt;
    } catch (const CLI::ParseError& error) {
        std::cerr << "tideshell: " << error.what() << "\nRun tideshell --help for the options.\n";
        exitCode = kExitUsage;
        return std::nullopt;
    }
    return options;
}

}  // namespace tideshell::app
