/*
 * Reads files below a root directory and keeps parsed templates in memory. Each lookup passes
 * through IsValidPath before the path is joined to the root; the loaders and Exists answer with
 * nothing or false for a refused path, while FullPath throws. The root and the template cache live
 * in one state object, and text and bytes are read from disk on each call.
 */
#include "engine/Resources.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "engine/Template.h"

#ifndef TIDESHELL_RESOURCES_DIR
#define TIDESHELL_RESOURCES_DIR "resources"
#endif

namespace engine {
namespace {

struct State {
    std::filesystem::path root = Resources::DefaultRoot();
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates;
};

State& S() {
    static State state;
    return state;
}

template <class Out>
std::optional<Out> ReadFile(std::string_view path) {
    // Checked here first so that a bad path gives nullopt instead of the exception FullPath would
    // throw.
    if (!Resources::IsValidPath(path)) return std::nullopt;
    std::ifstream in(Resources::FullPath(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if constexpr (std::is_same_v<Out, std::string>)
        return text;
    else
        return Out(text.begin(), text.end());
}

}  // namespace

std::filesystem::path Resources::DefaultRoot() { return std::filesystem::path(TIDESHELL_RESOURCES_DIR); }

const std::filesystem::path& Resources::Root() { return S().root; }

void Resources::SetRoot(std::filesystem::path root) {
    S().root = std::move(root);
    // Cache keys are relative paths, so entries from the old root would answer for files under the
    // new one. Templates that callers still hold stay alive through their shared pointers.
    S().templates.clear();
}

bool Resources::IsValidPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The <= lets a trailing slash be seen: in "Scenes/" start reaches 7, the size, and the empty
    // last part is refused.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::filesystem::path Resources::FullPath(std::string_view path) {
    if (!IsValidPath(path)) throw std::invalid_argument("unsafe resource path \"" + std::string(path) + "\"");
    return S().root / std::filesystem::path(std::string(path));
}

bool Resources::Exists(std::string_view path) {
    std::error_code ec;
    return IsValidPath(path) && std::filesystem::is_regular_file(FullPath(path), ec);
}

std::optional<std::string> Resources::LoadText(std::string_view path) { return ReadFile<std::string>(path); }

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(std::string_view path) {
    return ReadFile<std::vector<std::uint8_t>>(path);
}

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view path) {
    auto& cache = S().templates;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::string file(path);
    // A file with the exact name wins; ".json" is tried only when there is none.
    if (!Exists(file) && Exists(file + ".json")) file += ".json";
    auto text = LoadText(file);
    if (!text) return nullptr;
    auto parsed = Template::Parse(*text, file);
    // Stored under the path as requested, so "A" and "A.json" get separate entries. A missing file
    // returns earlier and is looked for again next time, and a parse that throws stores nothing.
    cache.emplace(std::string(path), parsed);
    return parsed;
}

}  // namespace engine
