#pragma once
// File steps of the content updates that need more care than Common's:
// paths from outside names kept inside the data directory, replacements
// that a crash cannot leave half-written, and the free space of the data
// directory. Pure file work: any thread.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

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
