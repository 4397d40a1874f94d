#include "content/DataDirectoryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "content/VersionManifest.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error(what + " '" + path.string() + "': " + std::strerror(error));
}

bool IsWithin(const fs::path& inner, const fs::path& outer) {
    auto innerPart = inner.begin();
    for (auto outerPart = outer.begin(); outerPart != outer.end(); ++outerPart, ++innerPart) {
        // A trailing separator shows up as one empty last element.
        if (outerPart->empty() && std::next(outerPart) == outer.end()) break;
        if (innerPart == inner.end() || *innerPart != *outerPart) return false;
    }
    return true;
}

}  // namespace

fs::path ResolveInsideDataDirectory(const fs::path& dataDirectory, std::string_view relativeName, std::string& reason) {
    const std::string unsafe = "unsafe name '" + std::string(relativeName) + "': it must stay inside the data directory";
    if (!IsSafeRelativePath(relativeName)) {
        reason = unsafe;
        return {};
    }
    fs::path joined = dataDirectory / fs::path(std::string(relativeName));
    // The names are plain, but a link already on disk (a module folder that
    // is a symbolic link, say) could still lead out: compare resolved forms.
    // A path that cannot be resolved at all (no permission to look into a
    // folder) is refused too, but for what it is.
    std::error_code error;
    const fs::path root = fs::weakly_canonical(dataDirectory, error);
    if (error) {
        reason = "cannot resolve '" + dataDirectory.string() + "': " + error.message();
        return {};
    }
    const fs::path resolved = fs::weakly_canonical(joined, error);
    if (error) {
        reason = "cannot resolve '" + joined.string() + "': " + error.message();
        return {};
    }
    if (!IsWithin(resolved, root) || resolved == root) {
        reason = unsafe;
        return {};
    }
    return joined;
}

fs::path PathInsideDataDirectory(const fs::path& dataDirectory, std::string_view relativeName) {
    std::string ignored;
    return ResolveInsideDataDirectory(dataDirectory, relativeName, ignored);
}

void PrepareDataDirectory(const fs::path& directory) {
    std::error_code error;
    if (fs::exists(directory, error) && !fs::is_directory(directory, error)) {
        throw std::invalid_argument("the data directory '" + directory.string() + "' is not a directory");
    }
    fs::create_directories(directory, error);
    if (error) {
        throw std::invalid_argument("cannot create the data directory '" + directory.string() + "': " + error.message());
    }
}

void ReplaceFile(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        throw std::runtime_error("cannot move '" + from.string() + "' to '" + to.string() + "': " + std::strerror(error));
    }
}

std::uint64_t FreeBytesAt(const fs::path& path) {
    fs::path probe = path;
    std::error_code ignored;
    while (!probe.empty() && !fs::exists(probe, ignored) && probe.has_parent_path() && probe.parent_path() != probe) {
        probe = probe.parent_path();
    }
    struct statvfs info {};
    if (::statvfs(probe.c_str(), &info) != 0) Fail("cannot read the free space of", probe, errno);
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace tideshell
