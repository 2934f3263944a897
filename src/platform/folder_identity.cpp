// The POSIX side of folder identity: stat's device and inode. Windows: folder_identity_windows.cpp.
#include "platform/folder_identity.hpp"

#if !defined(_WIN32)

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "platform/canonical_path.hpp"
#include "platform/paths.hpp"

namespace varduna::platform {
namespace {

using Identity = std::pair<dev_t, ino_t>;

std::string folder_text(std::string_view path) { return path.empty() ? std::string(".") : std::string(path); }

std::optional<Identity> identity_of(std::string_view path) {
    if (holds_nul(path)) return std::nullopt;
    struct stat status {};
    if (::stat(folder_text(path).c_str(), &status) != 0) return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// The absolute path without ".", "..", doubled or trailing separators, read as text only; its bytes
// as they are, so that two names with invalid UTF-8 stay apart.
std::string normalised_full_path(std::string_view path) {
    std::filesystem::path full = to_fs_path(folder_text(path));
    // Without a working folder a relative text stays relative rather than becoming empty.
    std::error_code error;
    if (auto absolute = std::filesystem::absolute(full, error); !error) full = std::move(absolute);
    full = full.lexically_normal();
    if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
    return full.native();
}

}  // namespace

bool same_folder(std::string_view a, std::string_view b) {
    const auto identity_a = identity_of(a), identity_b = identity_of(b);
    if (identity_a && identity_b) return *identity_a == *identity_b;
    return normalised_full_path(a) == normalised_full_path(b);
}

}  // namespace varduna::platform

#endif
