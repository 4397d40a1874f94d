#pragma once
// Builds the resource-server tree from a content source tree (layout in
// README.md beside this file). Output depends only on the source files'
// names and bytes, so an unchanged tree rebuilds byte for byte.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tideshell::tidepack {

// Invalid input; the text names the file and what is wrong with it.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BuildOptions {
    std::filesystem::path source;
    std::filesystem::path output;
    std::string channel = "android";  // names res/appsettings/<channel>.txt
};

struct BuildReport {
    std::vector<std::filesystem::path> written;  // relative to the output folder, in writing order
};

// Throws ContentError for invalid input; writes nothing before the whole
// source tree has been read and checked.
BuildReport BuildContent(const BuildOptions& options);

}  // namespace tideshell::tidepack
