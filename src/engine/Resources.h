#pragma once
// Built-in resources: files of the application's resources directory read
// by relative path ("Scenes/Boot.json", "Locales/English.txt"). The
// directory defaults to the checkout's resources/ and can be set (the
// executable's configuration, tests). Paths are checked: absolute paths,
// ".." segments, backslashes and empty segments are refused. LoadText and
// LoadBytes are thread-safe while the root stays unchanged; everything else
// is main-thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Template;

class Resources {
public:
    static const std::filesystem::path& Root();
    static void SetRoot(std::filesystem::path root);
    // The checkout's resources/ directory.
    static std::filesystem::path DefaultRoot();

    // Whether path is a safe relative resource path.
    static bool IsValidPath(std::string_view path);
    // Root / path; throws std::invalid_argument for an unsafe path.
    static std::filesystem::path FullPath(std::string_view path);
    static bool Exists(std::string_view path);
    // Contents, or nothing when missing or unreadable (or the path unsafe).
    static std::optional<std::string> LoadText(std::string_view path);
    static std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view path);
    // A parsed template resource (path with or without ".json"); nothing
    // when missing; throws TemplateError for a malformed one. Parsed
    // templates are cached until the root changes.
    static std::shared_ptr<const Template> LoadTemplate(std::string_view path);
};

}  // namespace engine
