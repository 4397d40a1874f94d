#pragma once
// The export manifests (src/<folder>/lua-exports.txt): one line per member
// scripts reach,
//     <full class name> <member> <static|instance> <function|property|readonly|event|constant>
// with '#' starting a comment, and one line for what scripts must not find,
//     left-out <Class or Class.member> ...
// (members of the engine that do not exist on the target platform, are
// obsolete, editor-only or security members). Read for the checks that the
// runtime and the editor stubs hold every listed member and none left out.
#include <filesystem>
#include <string>
#include <vector>

namespace tideshell::testkit {

struct ManifestLine {
    std::string file;  // "src/ui/lua-exports.txt"
    int number = 0;
    std::string text;
    std::string className;
    std::string member;
    bool isStatic = false;
    std::string kind;
};

struct LeftOut {
    std::string file;
    int number = 0;
    // "Engine.MovieTexture" (a class) or "Engine.Application.isEditor" (a member).
    std::vector<std::string> names;
};

struct Manifest {
    std::vector<ManifestLine> lines;
    std::vector<LeftOut> leftOut;
    // Lines that do not follow the format, files out of order, duplicates.
    std::vector<std::string> problems;
};

// Every src/*/lua-exports.txt of the checkout.
Manifest ReadExportManifests(const std::filesystem::path& sourceRoot = TIDESHELL_SOURCE_ROOT);

}  // namespace tideshell::testkit
