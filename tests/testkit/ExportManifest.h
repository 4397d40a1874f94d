#pragma once
// The export manifests (src/<folder>/lua-exports.txt): one line per member
// scripts reach,
//     <full class name> <member> <static|instance> <function|property|readonly|event|constant>
// with '#' starting a comment. Read for the checks that the runtime and the
// editor stubs hold every listed member.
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

struct Manifest {
    std::vector<ManifestLine> lines;
    // Lines that do not follow the format, files out of order, duplicates.
    std::vector<std::string> problems;
};

// Every src/*/lua-exports.txt of the checkout.
Manifest ReadExportManifests(const std::filesystem::path& sourceRoot = TIDESHELL_SOURCE_ROOT);

}  // namespace tideshell::testkit
