/*
 * Writes the content to a temporary file in the target's folder, then renames it over the target,
 * which POSIX does in one step within a file system. A failed create, write, flush, close or
 * rename throws through Fail, and once the temporary exists Cleanup closes and removes it.
 * IsAtomicWriteLeftover recognises the names the writer gives its temporaries, so the two must
 * change together.
 */
#include "engine/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error(what + " '" + path.string() + "': " + std::strerror(error));
}

}  // namespace

void WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> content, Durability durability) {
    std::error_code ignored;
    // An error here is not reported on its own: without the folder, mkstemps fails and the
    // exception names the path.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    std::string temporary = path.string() + ".XXXXXX" + std::string(kAtomicTemporarySuffix);
    const int fd = ::mkstemps(temporary.data(), static_cast<int>(kAtomicTemporarySuffix.size()));
    if (fd < 0) Fail("cannot create a temporary file for", path, errno);
    bool renamed = false;
    struct Cleanup {
        int fd;
        const std::string& temporary;
        const bool& renamed;
        // Runs on every way out, throws included; renamed is held by reference, so its final value
        // decides whether the temporary is removed.
        ~Cleanup() {
            if (fd >= 0) ::close(fd);
            if (!renamed) ::unlink(temporary.c_str());
        }
    } cleanup{fd, temporary, renamed};
    ::fchmod(fd, 0644);
    std::size_t done = 0;
    while (done < content.size()) {
        // write may take fewer bytes than offered, so the loop goes on from done; a signal before
        // the first byte gives EINTR and the call is repeated.
        const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write", temporary, errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    // On the disk before the rename: after a power loss the name then holds
    // either the old bytes or all of the new ones.
    if (durability == Durability::PowerLoss && ::fdatasync(fd) != 0) Fail("cannot flush", temporary, errno);
    const int closed = ::close(cleanup.fd);
    // Cleared even when close failed, since the number may already belong to another file and
    // Cleanup must not close it again.
    cleanup.fd = -1;
    if (closed != 0) Fail("cannot close", temporary, errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) Fail("cannot replace", path, errno);
    renamed = true;
    if (durability == Durability::KilledProcess) return;
    // The rename itself must reach the disk too.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool IsAtomicWriteLeftover(std::string_view fileName) {
    // <name>.XXXXXX.tmp, the six characters from mkstemps.
    constexpr std::size_t kRandom = 6;
    if (!fileName.ends_with(kAtomicTemporarySuffix)) return false;
    fileName.remove_suffix(kAtomicTemporarySuffix.size());
    // Two more for the dot and at least one character of the target's name: "a.Ab3xYz" has the
    // minimum of 8.
    if (fileName.size() < kRandom + 2) return false;
    const std::string_view random = fileName.substr(fileName.size() - kRandom);
    const bool plain = std::all_of(random.begin(), random.end(), [](unsigned char c) { return std::isalnum(c); });
    return plain && fileName[fileName.size() - kRandom - 1] == '.';
}

void WriteFileAtomically(const fs::path& path, std::string_view content, Durability durability) {
    WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()), durability);
}

}  // namespace engine
