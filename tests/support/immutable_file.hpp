// A file that no one may remove, root included: the inode's immutable flag (FS_IMMUTABLE_FL), which
// needs the right to set it (root) and a file system that keeps it (ext4, tmpfs, ...).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace varduna::test_support {

// Sets the flag on or off; the system's error text when it cannot.
inline std::optional<std::string> set_immutable(const std::filesystem::path& file, bool on) {
    const int handle = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return std::strerror(errno);
    int flags = 0;
    int result = ::ioctl(handle, FS_IOC_GETFLAGS, &flags);
    if (result == 0) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        result = ::ioctl(handle, FS_IOC_SETFLAGS, &flags);
    }
    const int error = errno;
    ::close(handle);
    return result == 0 ? std::nullopt : std::optional<std::string>(std::strerror(error));
}

}  // namespace varduna::test_support
