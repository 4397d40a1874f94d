// tidepack: the content pipeline. `build` turns a content source tree into
// the resource-server tree; `inspect` shows what a content file holds.
#include <CLI/CLI.hpp>

#include <iostream>

#include "ContentBuilder.h"
#include "ContentInspector.h"
#include "common/CommandLine.h"
#include "content/ContentCipherConstants.h"

// Exit codes: 0 for success, 1 when building or inspecting fails, 2 when the cipher settings are
// refused. A command line that ends the run early returns the code ParseCommandLine gives.
int main(int argc, char** argv) {
    using namespace tideshell::tidepack;
    CLI::App app{"tidepack: builds and inspects tideshell content"};
    // Exactly one subcommand must be given, so below "not build" can only mean inspect.
    app.require_subcommand(1);

    // CLI11 keeps references to these variables and fills them while parsing, so they must live
    // until ParseCommandLine has returned.
    BuildOptions build;
    auto* buildCommand = app.add_subcommand("build", "build the resource-server tree OUT from the source tree SRC");
    buildCommand->add_option("SRC", build.source, "content source folder")->required();
    buildCommand->add_option("OUT", build.output, "output folder (receives res/...)")->required();
    buildCommand->add_option("--channel", build.channel, "distribution channel of the settings document")
        ->capture_default_str();
    bool quiet = false;
    buildCommand->add_flag("-q,--quiet", quiet, "do not list the files written");

    std::string file;
    std::string kind = "auto";
    auto* inspectCommand = app.add_subcommand("inspect", "print what a package, script package, bundle or manifest holds");
    inspectCommand->add_option("FILE", file, "content file")->required();
    inspectCommand->add_option("--as", kind, "kind of the file: auto, package, scripts, bundle, manifest, settings")
        ->capture_default_str();

    if (const auto stop = tideshell::tools::ParseCommandLine(app, argc, argv, "tidepack")) return *stop;
    // The cipher settings are checked before any file is read or written.
    try {
        tideshell::content_cipher::CheckSettings();
    } catch (const std::exception& e) {
        std::cerr << "tidepack: " << e.what() << "\n";
        return 2;
    }
    try {
        // A subcommand converts to true once the parser has met it on the command line.
        if (*buildCommand) {
            const BuildReport report = BuildContent(build);
            if (!quiet) {
                for (const auto& path : report.written) std::cout << "wrote " << path.generic_string() << "\n";
            }
        } else {
            // The kind is parsed before the call is made, so a wrong --as value is reported
            // without opening the file.
            InspectContent(file, ParseContentKind(kind), std::cout);
        }
    } catch (const ContentError& e) {
        std::cerr << "tidepack: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "tidepack: unexpected failure: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
