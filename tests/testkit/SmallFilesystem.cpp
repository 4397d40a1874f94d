#include "testkit/SmallFilesystem.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace tideshell::testkit {

SmallFilesystem::SmallFilesystem(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        why_ = std::strerror(errno);
    }
}

SmallFilesystem::~SmallFilesystem() {
    // Lazily: a file still open in a child must not keep the mount.
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
}

}  // namespace tideshell::testkit
