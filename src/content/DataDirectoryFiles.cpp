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
    return DataDirectoryResolver(dataDirectory).Resolve(relativeName, reason);
}

DataDirectoryResolver::DataDirectoryResolver(fs::path dataDirectory) : dataDirectory_(std::move(dataDirectory)) {
    std::error_code error;
    root_.resolved = fs::weakly_canonical(dataDirectory_, error);
    if (error) {
        rootError_ = "cannot resolve '" + dataDirectory_.string() + "': " + error.message();
        return;
    }
    struct stat info {};
    root_.isFolder = ::stat(root_.resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The names are plain, so a path is its folder's resolved form and its own
// segment, unless that segment is a link already on disk (a module folder
// that is a symbolic link, say), which is followed. Below what is no folder
// nothing can be a link. This is what weakly_canonical gives, one segment at
// a time.
DataDirectoryResolver::Place DataDirectoryResolver::Below(const Place& folder, std::string_view segment) {
    Place place;
    place.error = folder.error;
    place.resolved = folder.resolved / segment;
    if (place.error || !folder.isFolder) return place;
    struct stat info {};
    if (::lstat(place.resolved.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) place.error = std::error_code(errno, std::generic_category());
        return place;
    }
    if (S_ISLNK(info.st_mode)) {
        place.resolved = fs::weakly_canonical(place.resolved, place.error);
        if (place.error) return place;
        if (::stat(place.resolved.c_str(), &info) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) place.error = std::error_code(errno, std::generic_category());
            return place;
        }
    }
    place.isFolder = S_ISDIR(info.st_mode);
    return place;
}

fs::path DataDirectoryResolver::Resolve(std::string_view relativeName, std::string& reason) {
    const std::string unsafe = "unsafe name '" + std::string(relativeName) + "': it must stay inside the data directory";
    if (!IsSafeRelativePath(relativeName)) {
        reason = unsafe;
        return {};
    }
    if (!rootError_.empty()) {
        reason = rootError_;
        return {};
    }
    // Each folder on the way is looked at once; the last segment every time.
    const Place* folder = &root_;
    std::size_t start = 0;
    for (std::size_t slash = relativeName.find('/'); slash != std::string_view::npos;
         start = slash + 1, slash = relativeName.find('/', start)) {
        const std::string folderName(relativeName.substr(0, slash));
        auto found = folders_.find(folderName);
        if (found == folders_.end()) {
            found = folders_.emplace(folderName, Below(*folder, relativeName.substr(start, slash - start))).first;
        }
        folder = &found->second;
    }
    const Place place = Below(*folder, relativeName.substr(start));
    const fs::path joined = dataDirectory_ / fs::path(std::string(relativeName));
    if (place.error) {
        reason = "cannot resolve '" + joined.string() + "': " + place.error.message();
        return {};
    }
    if (!IsWithin(place.resolved, root_.resolved) || place.resolved == root_.resolved) {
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
