// settings.json of a content source tree, as tidepack reads and publishes it:
// whatever it held, the published document carries the digests written in.
#include <cstdint>
#include <span>

#include <nlohmann/json.hpp>

#include "ContentBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tideshell::tidepack;
    const Digests packages{{"tables.pkg", "AA"}, {"languages.pkg", "BB"}};
    const Digests modules{{"lobby", "CC"}};
    try {
        const std::string published = PublishSettings(std::span(data, size), "settings.json", packages, modules);
        const auto document = nlohmann::json::parse(published);
        if (!document.is_object() || document["Packages"]["tables.pkg"] != "AA" ||
            document["Packages"]["languages.pkg"] != "BB" || document["HotUpdate"]["lobby"] != "CC") {
            __builtin_trap();
        }
    } catch (const ContentError&) {
    }
    return 0;
}
