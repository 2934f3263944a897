// The Windows side of folder emptying. The folder named is opened through whatever junction or link
// leads to it; inside, an entry that is a reparse point (a junction, a link, a mounted volume) is never
// entered: a junction or link goes as itself, a volume mounted on a folder stays, with the folders
// that lead to it. Every other folder inside lies on the same volume.
#include "platform/folder_emptying.hpp"

#include <map>
#include <tuple>
#include <vector>

#include <windows.h>

#include "platform/paths.hpp"
#include "platform/windows_support.hpp"

namespace varduna::platform {
namespace {

struct Entry {
    std::wstring path;
    DWORD attributes = 0;
    DWORD reparse_tag = 0;
};

// The entries of a folder but "." and "..", all read before any is removed; the error code on failure.
std::expected<std::vector<Entry>, DWORD> entries_of(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                       nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return std::vector<Entry>{};
        return std::unexpected(error);
    }
    std::vector<Entry> entries;
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({folder + L"\\" + found.cFileName, found.dwFileAttributes, found.dwReserved0});
        if (!::FindNextFileW(search, &found)) {
            error = ::GetLastError();
            break;
        }
    }
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return std::unexpected(error);
    return entries;
}

bool is_folder(const Entry& entry) { return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// A junction, a link or a mounted volume: an entry that stands for something elsewhere. Other reparse
// points (files kept in the cloud, deduplicated files) are the files and folders themselves.
bool stands_for_another(const Entry& entry) {
    return (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(entry.reparse_tag);
}

// A folder where a volume is mounted (the system names the volume; a junction to a folder has none).
bool holds_a_volume(const Entry& entry) {
    wchar_t volume[64];
    return ::GetVolumeNameForVolumeMountPointW((entry.path + L"\\").c_str(), volume, 64) != 0;
}

// The folder's own text: an empty text is the working folder, as for the other file primitives.
std::wstring folder_text(std::string_view folder) { return folder.empty() ? std::wstring(L".") : widen(folder); }

// Where emptying stopped: the path of the entry, and the error code.
struct Stop {
    std::wstring path;
    DWORD error = ERROR_SUCCESS;
};

// Removes what `folder` holds; true when something had to stay: a mounted volume, and the folders
// leading to it.
std::expected<bool, Stop> remove_entries(const std::wstring& folder) {
    const auto entries = entries_of(folder);
    if (!entries) return std::unexpected(Stop{folder, entries.error()});
    bool kept = false;
    for (const Entry& entry : *entries) {
        const wchar_t* path = entry.path.c_str();
        if (is_folder(entry) && stands_for_another(entry) && holds_a_volume(entry)) {
            kept = true;
            continue;
        }
        if (is_folder(entry) && !stands_for_another(entry)) {
            const auto inner_kept = remove_entries(entry.path);
            if (!inner_kept) return inner_kept;
            if (*inner_kept) {
                kept = true;
                continue;
            }
        }
        // A read-only mark would refuse the removal; the entry goes all the same.
        if ((entry.attributes & FILE_ATTRIBUTE_READONLY) != 0)
            ::SetFileAttributesW(path, entry.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
        // A junction or folder link goes as itself with RemoveDirectoryW, never what it leads to.
        const bool removed = is_folder(entry) ? ::RemoveDirectoryW(path) : ::DeleteFileW(path);
        if (!removed) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                return std::unexpected(Stop{entry.path, error});
        }
    }
    return kept;
}

// Whether the file is open anywhere, this process included: an open that shares nothing is refused
// with a sharing violation while any other open of its data or of its removal stands.
bool in_use(const std::wstring& file) {
    const Handle handle(::CreateFileW(file.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return handle.get() == nullptr && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Calls `visit(entry)` for every entry but a folder that emptying `folder` would remove, by the
// emptying's own rules (a junction, link or mounted volume not entered), as far as the entries can be
// read; stops, returning false, once `visit` returns false. A junction or link met is not visited: it
// goes as itself, and is none of the files it leads to.
template <class Visit>
bool visit_removed_entries(const std::wstring& folder, Visit& visit) {
    const auto entries = entries_of(folder);
    if (!entries) return true;
    for (const Entry& entry : *entries) {
        if (stands_for_another(entry)) continue;
        if (is_folder(entry)) {
            if (!visit_removed_entries(entry.path, visit)) return false;
            continue;
        }
        if (!visit(entry)) return false;
    }
    return true;
}

// Opens the file for reading its attributes only, sharing everything; `flags` may add
// FILE_FLAG_OPEN_REPARSE_POINT to open a link as itself.
Handle open_attributes(const std::wstring& file, DWORD flags) {
    return Handle(::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                                nullptr));
}

// Which file it is, whatever it is named: the volume serial number and the file index.
using FileKey = std::tuple<DWORD, DWORD, DWORD>;
FileKey key_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Files with more than one name, by volume and file index: a file frees its clusters once all its
// names are found.
struct SharedFile {
    DWORD names = 0;
    DWORD names_found = 0;
    std::uintmax_t allocated = 0;
};

struct Freed {
    std::uintmax_t bytes = 0;
    std::map<FileKey, SharedFile> shared;
};

void count_entries(const std::wstring& folder, Freed& freed) {
    auto count = [&](const Entry& entry) {
        const Handle file = open_attributes(entry.path, FILE_FLAG_OPEN_REPARSE_POINT);
        BY_HANDLE_FILE_INFORMATION info{};
        FILE_STANDARD_INFO standard{};
        if (file.get() == nullptr || !::GetFileInformationByHandle(file.get(), &info) ||
            !::GetFileInformationByHandleEx(file.get(), FileStandardInfo, &standard, sizeof standard) ||
            in_use(entry.path))
            return true;
        const auto allocated = static_cast<std::uintmax_t>(standard.AllocationSize.QuadPart);
        if (info.nNumberOfLinks <= 1) {
            freed.bytes += allocated;
            return true;
        }
        SharedFile& shared = freed.shared[key_of(info)];
        shared.names = info.nNumberOfLinks;
        shared.allocated = allocated;
        ++shared.names_found;
        return true;
    };
    visit_removed_entries(folder, count);
}

// Why the folder (through any junction or link that leads to it) cannot be opened as a folder;
// ERROR_SUCCESS when it can.
DWORD open_error(const std::wstring& folder) {
    const Handle handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle.get() == nullptr) return ::GetLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) return ::GetLastError();
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ERROR_SUCCESS : ERROR_DIRECTORY;
}

}  // namespace

std::expected<void, EmptyingFailure> empty_folder(std::string_view folder) {
    const auto failure = [&](DWORD error) {
        return std::unexpected(EmptyingFailure{std::string(folder), error_text(error)});
    };
    if (holds_nul(folder)) return failure(ERROR_INVALID_NAME);
    const std::wstring root = folder_text(folder);
    if (const DWORD error = open_error(root); error != ERROR_SUCCESS) return failure(error);
    if (const auto removed = remove_entries(root); !removed)
        return std::unexpected(EmptyingFailure{narrow(removed.error().path), error_text(removed.error().error)});
    return {};
}

std::uintmax_t bytes_freed_by_emptying(std::string_view folder) {
    if (holds_nul(folder)) return 0;
    const std::wstring root = folder_text(folder);
    if (open_error(root) != ERROR_SUCCESS) return 0;
    Freed freed;
    count_entries(root, freed);
    for (const auto& [key, file] : freed.shared)
        if (file.names_found >= file.names) freed.bytes += file.allocated;
    return freed.bytes;
}

bool emptying_would_remove(std::string_view folder, std::string_view file) {
    if (holds_nul(folder) || holds_nul(file) || file.empty()) return false;
    const std::wstring root = folder_text(folder);
    if (open_error(root) != ERROR_SUCCESS) return false;
    const Handle wanted_file = open_attributes(widen(file), 0);  // a link to the file followed
    BY_HANDLE_FILE_INFORMATION wanted{};
    if (wanted_file.get() == nullptr || !::GetFileInformationByHandle(wanted_file.get(), &wanted)) return false;
    // A drive that keeps no file index (or no serial number) gives every file alike: none can be told.
    if (wanted.dwVolumeSerialNumber == 0 || (wanted.nFileIndexHigh == 0 && wanted.nFileIndexLow == 0)) return false;
    auto differs = [&](const Entry& entry) {
        const Handle found = open_attributes(entry.path, FILE_FLAG_OPEN_REPARSE_POINT);
        BY_HANDLE_FILE_INFORMATION info{};
        return found.get() == nullptr || !::GetFileInformationByHandle(found.get(), &info) ||
               key_of(info) != key_of(wanted);
    };
    return !visit_removed_entries(root, differs);
}

}  // namespace varduna::platform
