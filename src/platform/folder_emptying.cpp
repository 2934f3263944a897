// The POSIX side of folder emptying: a walk by open folders (openat, unlinkat) that follows no link
// met on the way, and stays on the device of the folder it empties. Windows: folder_emptying_windows.cpp.
#include "platform/folder_emptying.hpp"

#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/paths.hpp"

namespace varduna::platform {
namespace {

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};
using Folder = std::unique_ptr<DIR, CloseFolder>;

// Opens `name` in the folder `parent` (or the path `name` with AT_FDCWD) as a folder; `flags` may add
// O_NOFOLLOW. The system's error number on failure.
std::expected<Folder, int> open_folder(int parent, const char* name, int flags) {
    const int handle = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (handle < 0) return std::unexpected(errno);
    DIR* folder = ::fdopendir(handle);
    if (folder == nullptr) {
        const int error = errno;
        ::close(handle);
        return std::unexpected(error);
    }
    return Folder(folder);
}

// The folder a path leads to, a link to a folder followed, with the device it lies on.
struct Root {
    Folder folder;
    dev_t device = 0;
};
std::expected<Root, int> open_root(std::string_view path) {
    if (holds_nul(path)) return std::unexpected(EINVAL);
    auto folder = open_folder(AT_FDCWD, std::string(path).c_str(), 0);
    if (!folder) return std::unexpected(folder.error());
    struct stat status {};
    if (::fstat(::dirfd(folder->get()), &status) != 0) return std::unexpected(errno);
    return Root{std::move(*folder), status.st_dev};
}

// The names in a folder but "." and "..", all read before any is removed.
std::expected<std::vector<std::string>, int> names_in(DIR* folder) {
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) return std::unexpected(errno);
            return names;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
}

// A folder in `parent` where another file system is mounted: another device, or on Linux the root of
// a mount of the same device (a bind mount), which the device alone does not tell.
bool another_file_system(int parent, const std::string& name, const struct stat& status, dev_t device) {
    if (status.st_dev != device) return true;
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
    struct statx extended {};
    if (::statx(parent, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &extended) == 0 &&
        (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
    (void)parent;
    (void)name;
#endif
    return false;
}

// Where emptying stopped: the path of the entry, and the system's error number.
struct Stop {
    std::string path;
    int error = 0;
};

// Removes what `folder` (at `path`) holds; true when something had to stay: a mount, and the folders
// leading to it.
std::expected<bool, Stop> remove_entries(DIR* folder, const std::string& path, dev_t device) {
    const auto names = names_in(folder);
    if (!names) return std::unexpected(Stop{path, names.error()});
    const int at = ::dirfd(folder);
    bool kept = false;
    for (const std::string& name : *names) {
        const auto stop = [&](int error) { return std::unexpected(Stop{join(path, name), error}); };
        struct stat status {};
        if (::fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile
            return stop(errno);
        }
        if (!S_ISDIR(status.st_mode)) {
            if (::unlinkat(at, name.c_str(), 0) != 0 && errno != ENOENT) return stop(errno);
            continue;
        }
        if (another_file_system(at, name, status, device)) {
            kept = true;
            continue;
        }
        auto inner = open_folder(at, name.c_str(), O_NOFOLLOW);
        if (!inner) return stop(inner.error());
        const auto inner_kept = remove_entries(inner->get(), join(path, name), device);
        if (!inner_kept) return inner_kept;
        if (*inner_kept) {
            kept = true;
            continue;
        }
        inner->reset();  // closed before it goes
        if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0) return stop(errno);
    }
    return kept;
}

// Whether the file `name` in `folder` is open anywhere, this process included. The system grants a
// write lease only on a file that no one else has open; where it grants none at all (a file of
// another owner, a file system without leases), the file counts as not in use.
bool in_use(int folder, const std::string& name) {
#if defined(__linux__)
    const int file = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return false;
    const bool refused = ::fcntl(file, F_SETLEASE, F_WRLCK) != 0;
    const bool open_elsewhere = refused && errno == EAGAIN;
    if (!refused) ::fcntl(file, F_SETLEASE, F_UNLCK);
    ::close(file);
    return open_elsewhere;
#else
    (void)folder;
    (void)name;
    return false;
#endif
}

// Calls `visit(folder, name, status)` for every entry but a folder that emptying `folder` would remove,
// by the emptying's own rules (links not followed, another file system inside left alone), as far as
// the entries can be read; stops, returning false, once `visit` returns false.
template <class Visit>
bool visit_removed_entries(DIR* folder, dev_t device, Visit& visit) {
    const auto names = names_in(folder);
    if (!names) return true;
    const int at = ::dirfd(folder);
    for (const std::string& name : *names) {
        struct stat status {};
        if (::fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(status.st_mode)) {
            if (!visit(at, name, status)) return false;
            continue;
        }
        if (another_file_system(at, name, status, device)) continue;
        if (auto inner = open_folder(at, name.c_str(), O_NOFOLLOW))
            if (!visit_removed_entries(inner->get(), device, visit)) return false;
    }
    return true;
}

// Files with more than one name, by inode: a file frees its blocks once all its names are found.
struct SharedFile {
    nlink_t names = 0;
    nlink_t names_found = 0;
    std::uintmax_t allocated = 0;
};

struct Freed {
    std::uintmax_t bytes = 0;
    std::unordered_map<ino_t, SharedFile> shared;
};

// Adds what removing the entries of `folder` frees, as far as they can be read.
void count_entries(DIR* folder, dev_t device, Freed& freed) {
    auto count = [&](int at, const std::string& name, const struct stat& status) {
        if (!S_ISREG(status.st_mode) || in_use(at, name)) return true;
        const std::uintmax_t allocated = std::uintmax_t(status.st_blocks) * 512;  // st_blocks counts 512-byte units
        if (status.st_nlink <= 1) {
            freed.bytes += allocated;
            return true;
        }
        SharedFile& file = freed.shared[status.st_ino];
        file.names = status.st_nlink;
        file.allocated = allocated;
        ++file.names_found;
        return true;
    };
    visit_removed_entries(folder, device, count);
}

}  // namespace

std::expected<void, EmptyingFailure> empty_folder(std::string_view folder) {
    const auto failure = [](std::string path, int error) {
        return std::unexpected(EmptyingFailure{std::move(path), std::generic_category().message(error)});
    };
    auto root = open_root(folder);
    if (!root) return failure(std::string(folder), root.error());
    if (const auto removed = remove_entries(root->folder.get(), std::string(folder), root->device); !removed)
        return failure(removed.error().path, removed.error().error);
    return {};
}

std::uintmax_t bytes_freed_by_emptying(std::string_view folder) {
    auto root = open_root(folder);
    if (!root) return 0;
    Freed freed;
    count_entries(root->folder.get(), root->device, freed);
    for (const auto& [inode, file] : freed.shared)
        if (file.names_found >= file.names) freed.bytes += file.allocated;
    return freed.bytes;
}

bool emptying_would_remove(std::string_view folder, std::string_view file) {
    if (holds_nul(file)) return false;
    struct stat wanted {};
    if (::stat(std::string(file).c_str(), &wanted) != 0) return false;
    auto root = open_root(folder);
    if (!root) return false;
    auto differs = [&](int, const std::string&, const struct stat& status) {
        return status.st_dev != wanted.st_dev || status.st_ino != wanted.st_ino;
    };
    return !visit_removed_entries(root->folder.get(), root->device, differs);
}

}  // namespace varduna::platform

#endif
