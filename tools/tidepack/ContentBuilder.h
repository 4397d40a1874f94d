#pragma once
// Builds the resource-server tree from a content source tree (layout in
// README.md beside this file). Output depends only on the source files'
// names and bytes, so an unchanged tree rebuilds byte for byte.
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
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

// The readers of the source tree's own documents, as BuildContent uses
// them. Each throws ContentError naming file for text it cannot use.

// A bundle's bundle.json: a JSON object with optional "dependencies" (bundle
// names; a bare name is a bundle of moduleFolder) and "types" (asset path
// below the bundle folder to a non-empty type name).
struct BundleDescription {
    std::vector<std::string> dependencies;  // full bundle names, in order
    std::map<std::string, std::string> types;
};
BundleDescription ReadBundleDescription(std::span<const std::uint8_t> text, const std::filesystem::path& file,
                                        const std::string& moduleFolder);

// The published settings document: settings.json's text (empty: none, else
// a JSON object) with each package's digest under "Packages" and each
// module's manifest digest under "HotUpdate" written in.
using Digests = std::vector<std::pair<std::string, std::string>>;
std::string PublishSettings(std::span<const std::uint8_t> text, const std::filesystem::path& file,
                            const Digests& packages, const Digests& modules);

}  // namespace tideshell::tidepack
