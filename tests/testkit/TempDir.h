#pragma once
// A fresh directory under the build tree, removed with its content at the
// end of the scope (tests).
#include <filesystem>
#include <string>

namespace tideshell::testkit {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

private:
    std::filesystem::path path_;
};

// Writes bytes or text to a file, creating parent folders.
void WriteFile(const std::filesystem::path& path, std::string_view content);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace tideshell::testkit
