/*
 * Gives each test object a folder of its own below the build tree and deletes it with the object;
 * two helpers write and read whole files and throw when a file cannot be opened.
 */
#include "testkit/TempDir.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tideshell::testkit {

TempDir::TempDir() {
    // Together with the pid this keeps names apart, both between objects and between test
    // processes running in parallel.
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::path(TIDESHELL_BINARY_ROOT) / "testkit" / "tmp";
    std::filesystem::create_directories(base);
    path_ = base / (std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Pids are reused, so a crashed run may have left a folder with this very name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tideshell::testkit
