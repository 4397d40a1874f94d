// Version manifests from the resource server, and the lookup tables fed by them.
// The reader is checked against nlohmann's JSON reader: both must accept the
// same texts, and for those give the same items or the same first fault; the
// same text cut into pieces and read apart must give the same verdict.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "content/VersionManifest.h"

namespace {

using tideshell::VersionManifestItem;

struct Expected {
    bool notJson = false;
    std::optional<std::string> fault;
    std::vector<VersionManifestItem> items;
};

// What the manifest's rules make of the document nlohmann reads.
Expected Reference(std::string_view text) {
    Expected expected;
    // nlohmann ends the text at a zero byte; in JSON text it can stand
    // nowhere, so the manifest reader refuses it.
    if (text.find('\0') != std::string_view::npos) {
        expected.notJson = true;
        return expected;
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        expected.notJson = true;
        return expected;
    }
    const auto fail = [&](const std::string& what) {
        if (!expected.fault) expected.fault = what;
    };
    if (!document.is_array()) {
        fail("manifest is not a JSON array");
        return expected;
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const std::string at = "manifest item " + std::to_string(i) + ": ";
        const auto& element = document[i];
        if (!element.is_object()) {
            fail(at + "is not an object");
            continue;
        }
        const auto member = [&](const char* key) -> const nlohmann::json* {
            const auto found = element.find(key);
            return found == element.end() || found->is_null() ? nullptr : &*found;
        };
        const auto strings = [](const nlohmann::json& list) {
            for (const auto& entry : list) {
                if (!entry.is_string()) return false;
            }
            return true;
        };
        const auto* name = member("name");
        const auto* size = member("size");
        const auto* md5 = member("md5");
        const auto* assets = member("assets");
        const auto* dependencies = member("dependencies");
        std::optional<std::string> fault;
        if (!name || !name->is_string()) {
            fault = "has no \"name\" string";
        } else if (!tideshell::IsSafeRelativePath(name->get<std::string>())) {
            fault = "name '" + name->get<std::string>() + "' is not a relative path inside the data directory";
        } else if (size && !size->is_number_integer()) {
            fault = "\"size\" is not an integer";
        } else if (size && (size->is_number_unsigned()
                                ? size->get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()
                                : size->get<std::int64_t>() < 0 ||
                                      size->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())) {
            fault = "\"size\" is out of range";
        } else if (md5 && !md5->is_string()) {
            fault = "\"md5\" is not a string";
        } else if (assets && !assets->is_array()) {
            fault = "\"assets\" is not an array";
        } else if (assets && !strings(*assets)) {
            fault = "\"assets\" holds a value that is not a string";
        } else if (dependencies && !dependencies->is_array()) {
            fault = "\"dependencies\" is not an array";
        } else if (dependencies && !strings(*dependencies)) {
            fault = "\"dependencies\" holds a value that is not a string";
        } else if (!names.insert(name->get<std::string>()).second) {
            fault = "name '" + name->get<std::string>() + "' is listed twice";
        }
        if (fault) {
            fail(at + *fault);
            continue;
        }
        VersionManifestItem item;
        item.name = name->get<std::string>();
        item.size = size ? static_cast<std::int32_t>(size->get<std::int64_t>()) : 0;
        if (md5) item.md5 = md5->get<std::string>();
        if (assets) item.assets = assets->get<std::vector<std::string>>();
        if (dependencies) item.dependencies = dependencies->get<std::vector<std::string>>();
        expected.items.push_back(std::move(item));
    }
    return expected;
}

bool Same(const VersionManifestItem& a, const VersionManifestItem& b) {
    return a.name == b.name && a.size == b.size && a.md5 == b.md5 && a.assets == b.assets &&
           a.dependencies == b.dependencies;
}

}  // namespace

// The pieces SplitVersionManifest cuts, read apart, hold what the whole
// reads: the same items, or a fault in some piece or a name in two pieces
// where the whole is refused.
void CheckPieces(std::string_view text, const Expected& expected, std::size_t parts) {
    const bool readable = !expected.notJson && !expected.fault;
    const auto pieces = tideshell::SplitVersionManifest(text, parts);
    if (!pieces) {
        if (readable) __builtin_trap();
        return;
    }
    std::vector<VersionManifestItem> items;
    std::set<std::string> names;
    for (const std::string_view piece : *pieces) {
        try {
            for (auto& item : tideshell::ParseVersionManifestPiece(piece)) {
                if (!names.insert(item.name).second) {
                    if (readable) __builtin_trap();
                    return;
                }
                items.push_back(std::move(item));
            }
        } catch (const std::runtime_error&) {
            if (readable) __builtin_trap();
            return;
        }
    }
    if (!readable || items.size() != expected.items.size()) __builtin_trap();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!Same(items[i], expected.items[i])) __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Expected expected = Reference(text);
    for (const std::size_t parts : {1, 2, 5}) CheckPieces(text, expected, parts);
    std::vector<VersionManifestItem> items;
    try {
        items = tideshell::ParseVersionManifest(text);
    } catch (const std::runtime_error& e) {
        const std::string_view what = e.what();
        if (expected.notJson ? !what.starts_with("manifest is not JSON: ") : what != expected.fault) __builtin_trap();
        return 0;
    }
    if (expected.notJson || expected.fault || items.size() != expected.items.size()) __builtin_trap();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!Same(items[i], expected.items[i]) || !tideshell::IsSafeRelativePath(items[i].name)) __builtin_trap();
    }
    // What was read must write back and read again to the same items.
    const auto again = tideshell::ParseVersionManifest(tideshell::WriteVersionManifest(items));
    if (again.size() != items.size()) __builtin_trap();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!Same(again[i], items[i])) __builtin_trap();
    }
    return 0;
}
