// The POSIX side of the folder lock: flock on a descriptor of the folder. The lock belongs to the open
// folder, not to a path, and ends with the last descriptor of it. Windows: folder_lock_windows.cpp.
#include "platform/folder_lock.hpp"

#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/paths.hpp"

namespace varduna::platform {

void FolderLock::release() {
    if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));  // the lock goes with it
}

std::expected<FolderLock, FolderLockFailure> lock_folder(std::string_view folder) {
    const auto failure = [](bool held_elsewhere, int error) {
        return std::unexpected(FolderLockFailure{held_elsewhere, std::generic_category().message(error)});
    };
    if (holds_nul(folder)) return failure(false, EINVAL);
    const std::string path = folder.empty() ? std::string(".") : std::string(folder);
    // Not inherited by programs this process starts: they would hold the folder after it ended.
    const int handle = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return failure(false, errno);
    FolderLock lock(handle);
    int result = 0;
    while ((result = ::flock(handle, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (result != 0 && errno == EWOULDBLOCK) return failure(true, EWOULDBLOCK);
    return lock;  // held, or on a file system without folder locks, holding nothing
}

}  // namespace varduna::platform

#endif
