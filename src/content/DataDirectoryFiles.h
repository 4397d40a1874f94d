#pragma once
// File steps of the content updates that need more care than Common's:
// paths from outside names kept inside the data directory, replacements
// that a crash cannot leave half-written, and the free space of the data
// directory. Pure file work: any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "engine/AtomicFile.h"

namespace tideshell {

// dataDirectory joined with relativeName, or empty when the name is not a
// plain relative path (absolute, a "." or ".." segment, a backslash, an
// empty segment) or when the joined path resolves, through links already on
// disk, outside dataDirectory.
std::filesystem::path PathInsideDataDirectory(const std::filesystem::path& dataDirectory,
                                              std::string_view relativeName);
// The same, and when it refuses, reason says why: "unsafe name ..." only for
// a name that really leads out, "cannot resolve '<path>': <the system's
// reason>" for a path that cannot be looked at (a folder without permission).
std::filesystem::path ResolveInsideDataDirectory(const std::filesystem::path& dataDirectory,
                                                 std::string_view relativeName, std::string& reason);

// ResolveInsideDataDirectory for many names of one data directory: the
// data directory is resolved once and each folder the names pass through is
// looked at once, so that resolving the names of a large module costs about
// one look at the disk per name instead of one per segment of its full
// path. Results and reasons are those of ResolveInsideDataDirectory. One
// thread at a time; what it learned of a folder is not looked at again, so
// use one for one step of work.
class DataDirectoryResolver {
public:
    explicit DataDirectoryResolver(std::filesystem::path dataDirectory);
    // The joined path as text (cheaper to make than a path), empty when refused.
    std::string Resolve(std::string_view relativeName, std::string& reason);

private:
    // Where a path below the data directory really is, and whether it is a
    // folder there.
    struct Place {
        std::string resolved;  // a path's text: cheaper to extend than a path
        bool isFolder = false;
        std::error_code error;  // it could not be looked at
        // A folder's entries and their types, once a folder below it or a
        // second name in it was asked for; not set when it cannot be listed.
        std::optional<std::unordered_map<std::string, unsigned char>> entries;
        bool listed = false;
        bool asked = false;
    };
    // isFolder: the segment is a folder on the way to a name.
    static Place Below(Place& folder, std::string_view segment, bool isFolder);
    bool Inside(const std::string& resolved) const;

    std::filesystem::path dataDirectory_;
    std::string rootError_;
    Place root_;
    std::unordered_map<std::string, Place> folders_;  // by name relative to the data directory
};

// For start-up: creates the data directory when missing. Throws
// std::invalid_argument when the path is not a directory (a file, say) or
// cannot be created, with the system's reason.
void PrepareDataDirectory(const std::filesystem::path& directory);

// Whole-file replacement that a crash cannot leave half-written (the
// engine's; see engine/AtomicFile.h).
using engine::WriteFileAtomically;

// Moves a finished file over its target in one rename; throws
// std::runtime_error naming both paths on failure.
void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Bytes that an unprivileged writer can still store on the file system of
// path (the nearest existing folder of it); throws std::runtime_error when
// the file system cannot be asked.
std::uint64_t FreeBytesAt(const std::filesystem::path& path);

}  // namespace tideshell
