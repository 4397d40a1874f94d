/*
 * Reads regular files through POSIX descriptors and tells versions of a file apart by their stat
 * fields. Both readers open through one helper that checks the file type, keep the descriptor in a
 * guard that closes it on return or throw, and fill their buffer through one loop that absorbs
 * short reads. The identity functions work on the path and report a failed lookup as nothing,
 * where the readers throw.
 */
#include "content/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace tideshell {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " '" + path + "': " + std::strerror(error));
}

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

// The open file descriptor of a regular file, with its size in info.
int OpenRegularFile(const std::string& fullPath, struct stat& info) {
    const int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open", fullPath, errno);
    if (::fstat(fd, &info) != 0) {
        // close may set errno itself, so the fstat error is saved first.
        const int error = errno;
        ::close(fd);
        Fail("cannot stat", fullPath, error);
    }
    // A directory can be opened read-only too, so the open alone does not rule it out.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw std::runtime_error("not a regular file '" + fullPath + "'");
    }
    return fd;
}

// Reads up to size bytes; fewer only at the end of the file.
std::size_t ReadUpTo(int fd, std::uint8_t* into, std::size_t size, const std::string& fullPath) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into + done, size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail("cannot read", fullPath, errno);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

Bytes ReadFileBytes(const std::string& fullPath) {
    struct stat info {};
    const Closer closer{OpenRegularFile(fullPath, info)};
    // A file that grows after the fstat is read only up to the size seen there.
    Bytes content(static_cast<std::size_t>(info.st_size));
    // Fewer bytes when the file shrank meanwhile.
    content.resize(ReadUpTo(closer.fd, content.data(), content.size(), fullPath));
    return content;
}

std::optional<FileIdentity> IdentityOf(const std::string& fullPath) {
    struct stat info {};
    if (::stat(fullPath.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::int64_t>(info.st_size),   info.st_mtim.tv_sec,
                        info.st_mtim.tv_nsec,                       info.st_ctim.tv_sec,
                        info.st_ctim.tv_nsec};
}

std::optional<FileIdentity> IdentityAcross(const std::string& fullPath, const std::function<void()>& read) {
    // The clock file times are taken from.
    timespec began {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
    const auto before = IdentityOf(fullPath);
    // Runs even when the first lookup found nothing; only the result is then empty.
    read();
    if (!before || before != IdentityOf(fullPath)) return std::nullopt;
    // With began at 100 s 8000000 ns, a change at 100 s 4000000 ns passes, but one at exactly
    // 8000000 ns gives nothing.
    const bool changedEarlier = before->changedSeconds < began.tv_sec ||
                                (before->changedSeconds == began.tv_sec && before->changedNanoseconds < began.tv_nsec);
    return changedEarlier ? before : std::nullopt;
}

void ReadFileInPieces(const std::string& fullPath, std::size_t chunkSize,
                      const std::function<void(std::span<const std::uint8_t>)>& piece) {
    struct stat info {};
    const Closer closer{OpenRegularFile(fullPath, info)};
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize);
    for (;;) {
        const std::size_t got = ReadUpTo(closer.fd, buffer.get(), chunkSize, fullPath);
        if (got > 0) piece(std::span<const std::uint8_t>(buffer.get(), got));
        // chunkSize must be at least 1, since only a shorter read ends the loop. With 4-byte
        // chunks, 8 bytes give two pieces, then an empty read that ends it without a call.
        if (got < chunkSize) return;
    }
}

}  // namespace tideshell
