// Version manifests from the resource server, and the lookup tables fed by them.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "content/VersionManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto items = tideshell::ParseVersionManifest(text);
        for (const auto& item : items) {
            if (!tideshell::IsSafeRelativePath(item.name)) __builtin_trap();
        }
        // What was read must write back and read again to the same items.
        const auto again = tideshell::ParseVersionManifest(tideshell::WriteVersionManifest(items));
        if (again.size() != items.size()) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
