#include "content/VersionManifest.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tideshell {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(std::size_t index, const std::string& what) {
    throw std::runtime_error("manifest item " + std::to_string(index) + ": " + what);
}

std::vector<std::string> StringList(const json& item, const char* member, std::size_t index) {
    std::vector<std::string> list;
    const auto found = item.find(member);
    if (found == item.end() || found->is_null()) return list;
    if (!found->is_array()) Fail(index, std::string("\"") + member + "\" is not an array");
    list.reserve(found->size());
    for (const auto& entry : *found) {
        if (!entry.is_string()) Fail(index, std::string("\"") + member + "\" holds a value that is not a string");
        list.push_back(entry.get<std::string>());
    }
    return list;
}

}  // namespace

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

std::vector<VersionManifestItem> ParseVersionManifest(std::string_view text) {
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("manifest is not JSON: ") + e.what());
    }
    if (!document.is_array()) throw std::runtime_error("manifest is not a JSON array");
    std::vector<VersionManifestItem> items;
    items.reserve(document.size());
    for (std::size_t index = 0; index < document.size(); ++index) {
        const json& element = document[index];
        if (!element.is_object()) Fail(index, "is not an object");
        VersionManifestItem item;
        const auto name = element.find("name");
        if (name == element.end() || !name->is_string()) Fail(index, "has no \"name\" string");
        item.name = name->get<std::string>();
        if (!IsSafeRelativePath(item.name)) {
            Fail(index, "name '" + item.name + "' is not a relative path inside the data directory");
        }
        if (const auto size = element.find("size"); size != element.end() && !size->is_null()) {
            if (!size->is_number_integer()) Fail(index, "\"size\" is not an integer");
            const auto value = size->get<std::int64_t>();
            if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) Fail(index, "\"size\" is out of range");
            item.size = static_cast<std::int32_t>(value);
        }
        if (const auto md5 = element.find("md5"); md5 != element.end() && !md5->is_null()) {
            if (!md5->is_string()) Fail(index, "\"md5\" is not a string");
            item.md5 = md5->get<std::string>();
        }
        item.assets = StringList(element, "assets", index);
        item.dependencies = StringList(element, "dependencies", index);
        items.push_back(std::move(item));
    }
    return items;
}

std::string WriteVersionManifest(const std::vector<VersionManifestItem>& items) {
    std::string text = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        nlohmann::ordered_json element;
        element["name"] = item.name;
        element["size"] = item.size;
        element["md5"] = item.md5;
        if (!item.assets.empty()) element["assets"] = item.assets;
        if (!item.dependencies.empty()) element["dependencies"] = item.dependencies;
        text += "  " + element.dump() + (i + 1 < items.size() ? ",\n" : "\n");
    }
    text += "]\n";
    return text;
}

}  // namespace tideshell
