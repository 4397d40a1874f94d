#pragma once
// The command-line step the tools share: --help prints the help and exits
// with 0, a bad command line prints "<tool>: <what is wrong>" and exits
// with 2 (CLI11's own exit codes would say nothing to a script).
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>

namespace tideshell::tools {

// Parses argv into app; the exit code when the tool must stop here.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, const char* tool) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << tool << ": " << e.what() << "\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace tideshell::tools
