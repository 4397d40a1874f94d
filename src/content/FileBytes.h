#pragma once
// File reads for the content formats: whole, or in pieces.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "content/Common.h"

namespace tideshell {

// The whole file. Throws std::runtime_error naming the path when the file
// cannot be opened or read.
Bytes ReadFileBytes(const std::string& fullPath);

// Hands the file's bytes to piece in order, chunkSize bytes at a time (the
// last piece may be shorter), with one buffer of that size reused. Throws
// std::runtime_error naming the path when the file cannot be opened or
// read; what piece throws passes through.
void ReadFileInPieces(const std::string& fullPath, std::size_t chunkSize,
                      const std::function<void(std::span<const std::uint8_t>)>& piece);

// One version of a file: device, inode, size, modification and status-change
// times. Replacing the file (a new inode) or writing to it gives another (the
// change time cannot be set back), except a write in place within the same
// tick of the file system's clock as the last change.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at fullPath now (links followed); nothing when it
// cannot be looked up.
std::optional<FileIdentity> IdentityOf(const std::string& fullPath);

// Runs read (which reads the file at fullPath) and gives the identity that
// vouches for what it read: nothing when the file had none, changed
// meanwhile, or was last changed in the tick of the file system's clock in
// which read began (a write in place later in that tick would keep the
// identity). What read throws passes through.
std::optional<FileIdentity> IdentityAcross(const std::string& fullPath, const std::function<void()>& read);

}  // namespace tideshell
