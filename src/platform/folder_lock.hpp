// One writer at a time for a folder, across processes: a lock that the system keeps on the folder
// itself, so every path that leads to it (a link, a bind mount, a second drive letter, a share name)
// meets the same lock, and that the system drops when its holder ends, however it ends. Nothing is
// written into the folder. A file system that keeps no locks on folders (an NFS mount without local
// locks, for one) gives a lock that holds nothing: writers there are not kept apart, as they never
// were, rather than kept out. POSIX here (flock on the open folder); Windows: folder_lock_windows.cpp.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace varduna::platform {

struct FolderLockFailure {
    bool held_elsewhere = false;  // another holder has the folder; otherwise it could not be opened
    std::string detail;           // the system's error text
};

// The folder held for as long as the lock lives.
class FolderLock {
public:
    FolderLock(FolderLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    FolderLock& operator=(FolderLock&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, -1);
        }
        return *this;
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { release(); }

private:
    friend std::expected<FolderLock, FolderLockFailure> lock_folder(std::string_view folder);
    explicit FolderLock(std::intptr_t handle) : handle_(handle) {}
    void release();  // closes the open folder, and so ends the lock: per platform
    std::intptr_t handle_ = -1;  // the open folder: a file descriptor, or a HANDLE on Windows
};

// Holds `folder` (a link to it followed) unless another holder has it, in this process or another.
std::expected<FolderLock, FolderLockFailure> lock_folder(std::string_view folder);

}  // namespace varduna::platform
