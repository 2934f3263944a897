// The Windows side of the folder lock: an open of the folder itself whose share mode refuses a second
// open of the same kind. The lock opens the folder for adding files and shares reading and deleting,
// never adding files: a second lock meets a sharing violation, while listing the folder, reading its
// attributes, and creating and removing the files inside (opens of other objects) go on as before.
// The system closes the handle, and so drops the lock, when the process ends.
#include "platform/folder_lock.hpp"

#include <string>
#include <utility>

#include <windows.h>

#include "platform/paths.hpp"
#include "platform/windows_support.hpp"

namespace varduna::platform {

void FolderLock::release() {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, -1)));
}

std::expected<FolderLock, FolderLockFailure> lock_folder(std::string_view folder) {
    const auto failure = [](DWORD error) {
        return std::unexpected(FolderLockFailure{error == ERROR_SHARING_VIOLATION, error_text(error)});
    };
    if (holds_nul(folder)) return failure(ERROR_INVALID_NAME);
    // Backup semantics open a folder; the handle is not inherited by programs this process starts.
    const std::wstring path = folder.empty() ? std::wstring(L".") : widen(folder);
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failure(::GetLastError());
    FolderLock lock(reinterpret_cast<std::intptr_t>(handle));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return failure(::GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return failure(ERROR_DIRECTORY);
    return lock;
}

}  // namespace varduna::platform
