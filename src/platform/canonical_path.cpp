/*
 * Resolves a path through the file system and turns the result into plain text for scripts.
 * script_path chains the two steps: canonical_path first, then strip_verbatim_prefix, which works
 * on the text alone.
 */
#include "platform/canonical_path.hpp"

#include <system_error>

#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace varduna::platform {

// The char8_t text makes the path constructor read UTF-8 whatever the system's narrow encoding is.
std::filesystem::path to_fs_path(std::string_view path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string to_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return utf8_lossy(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

std::string canonical_path(std::string_view path) {
    // A NUL byte would cut the path short and resolve some other file.
    if (holds_nul(path)) return std::string(path);
    std::error_code error;
    // canonical needs an existing target; a missing one sets `error` instead of throwing, and the
    // caller gets its own text back.
    const std::filesystem::path resolved = std::filesystem::canonical(to_fs_path(path), error);
    if (error) return std::string(path);
    return to_text(resolved);
}

std::string strip_verbatim_prefix(std::string_view path) {
    constexpr std::string_view verbatim = "\\\\?\\";
    constexpr std::string_view network = "UNC\\";
    bool stripped = false;
    while (path.starts_with(verbatim)) {
        path.remove_prefix(verbatim.size());
        stripped = true;
    }
    // Only a path that had the verbatim prefix is rewritten, so a relative path starting with
    // "UNC\" stays as it is.
    if (stripped && path.starts_with(network)) return "\\\\" + std::string(path.substr(network.size()));
    return std::string(path);
}

std::string script_path(std::string_view path) { return strip_verbatim_prefix(canonical_path(path)); }

}  // namespace varduna::platform
