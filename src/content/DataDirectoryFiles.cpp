#include "content/DataDirectoryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "content/VersionManifest.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error(what + " '" + path.string() + "': " + std::strerror(error));
}

}  // namespace

fs::path ResolveInsideDataDirectory(const fs::path& dataDirectory, std::string_view relativeName, std::string& reason) {
    return fs::path(DataDirectoryResolver(dataDirectory).Resolve(relativeName, reason));
}

DataDirectoryResolver::DataDirectoryResolver(fs::path dataDirectory) : dataDirectory_(std::move(dataDirectory)) {
    std::error_code error;
    root_.resolved = fs::weakly_canonical(dataDirectory_, error).native();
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
DataDirectoryResolver::Place DataDirectoryResolver::Below(Place& folder, std::string_view segment, bool isFolder) {
    Place place;
    place.error = folder.error;
    place.resolved.reserve(folder.resolved.size() + 1 + segment.size());
    place.resolved = folder.resolved;
    if (!place.resolved.ends_with('/')) place.resolved += '/';
    place.resolved += segment;
    if (place.error || !folder.isFolder) return place;
    // Most folders a large module's names pass through are not there yet
    // (a first install) or are plain folders, and most of its files are
    // plain files or not there yet: one listing of a folder answers for all
    // the names asked in it after the first.
    const bool again = std::exchange(folder.asked, true);
    if ((isFolder || again) && !folder.listed) {
        folder.listed = true;
        if (DIR* listing = ::opendir(folder.resolved.c_str())) {
            folder.entries.emplace();
            while (const dirent* entry = ::readdir(listing)) folder.entries->emplace(entry->d_name, entry->d_type);
            ::closedir(listing);
        }
    }
    if (folder.entries) {
        const auto found = folder.entries->find(std::string(segment));
        if (found == folder.entries->end()) return place;
        if (found->second == DT_DIR) {
            place.isFolder = true;
            return place;
        }
        if (found->second != DT_LNK && found->second != DT_UNKNOWN) return place;
    }
    struct stat info {};
    if (::lstat(place.resolved.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) place.error = std::error_code(errno, std::generic_category());
        return place;
    }
    if (S_ISLNK(info.st_mode)) {
        place.resolved = fs::weakly_canonical(place.resolved, place.error).native();
        if (place.error) return place;
        if (::stat(place.resolved.c_str(), &info) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) place.error = std::error_code(errno, std::generic_category());
            return place;
        }
    }
    place.isFolder = S_ISDIR(info.st_mode);
    return place;
}

// Both forms are canonical: inside means below the root, as text.
bool DataDirectoryResolver::Inside(const std::string& resolved) const {
    const std::string& root = root_.resolved;
    if (resolved.size() <= root.size() || !resolved.starts_with(root)) return false;
    return root.ends_with('/') || resolved[root.size()] == '/';
}

std::string DataDirectoryResolver::Resolve(std::string_view relativeName, std::string& reason) {
    const auto unsafe = [relativeName] {
        return "unsafe name '" + std::string(relativeName) + "': it must stay inside the data directory";
    };
    if (!IsSafeRelativePath(relativeName)) {
        reason = unsafe();
        return {};
    }
    if (!rootError_.empty()) {
        reason = rootError_;
        return {};
    }
    // Each folder on the way is looked at once; the last segment every time.
    Place* folder = &root_;
    std::size_t start = 0;
    for (std::size_t slash = relativeName.find('/'); slash != std::string_view::npos;
         start = slash + 1, slash = relativeName.find('/', start)) {
        const std::string folderName(relativeName.substr(0, slash));
        auto found = folders_.find(folderName);
        if (found == folders_.end()) {
            found = folders_.emplace(folderName, Below(*folder, relativeName.substr(start, slash - start), true)).first;
        }
        folder = &found->second;
    }
    const Place place = Below(*folder, relativeName.substr(start), false);
    std::string joined = dataDirectory_.native();
    if (!joined.empty() && !joined.ends_with('/')) joined += '/';
    joined += relativeName;
    if (place.error) {
        reason = "cannot resolve '" + joined + "': " + place.error.message();
        return {};
    }
    if (!Inside(place.resolved)) {
        reason = unsafe();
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
