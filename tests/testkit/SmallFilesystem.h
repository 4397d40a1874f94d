#pragma once
// A real file system of a few kilobytes (tmpfs), mounted on a fresh folder
// for the scope: writes beyond its size fail with ENOSPC, as on a full
// phone. Mounting needs root (or CAP_SYS_ADMIN); where it cannot be done,
// mounted() is false and why() says why, for GTEST_SKIP.
#include <cstddef>
#include <filesystem>
#include <string>

#include "testkit/TempDir.h"

namespace tideshell::testkit {

class SmallFilesystem {
public:
    explicit SmallFilesystem(std::size_t bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempDir folder_;
    bool mounted_ = false;
    std::string why_;
};

// The skip of a test that needs a small file system it could not mount.
#define TIDESHELL_SKIP_UNLESS_MOUNTED(fs)                                                                \
    if (!(fs).mounted()) GTEST_SKIP() << "needs a small file system (tmpfs mount as root): " << (fs).why()

}  // namespace tideshell::testkit
