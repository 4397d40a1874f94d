// A bundle's bundle.json in a content source tree, as tidepack reads it.
#include <cstdint>
#include <span>

#include "ContentBuilder.h"
#include "content/VersionManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tideshell::tidepack;
    // ContentError is the one accepted way to refuse a file; an exception of another type leaves
    // the function and ends the run as a finding.
    try {
        const BundleDescription description = ReadBundleDescription(std::span(data, size), "bundle.json", "lobby");
        for (const auto& [path, type] : description.types) {
            // The path is not checked here, only the type it maps to.
            if (type.empty()) __builtin_trap();
        }
        for (const auto& dependency : description.dependencies) {
            if (dependency.empty()) __builtin_trap();
        }
    } catch (const ContentError&) {
    }
    return 0;
}
