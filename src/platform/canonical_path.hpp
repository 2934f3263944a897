// Canonical paths for handing files to scripts: the absolute path the system resolves (links
// followed), and the plain form of it that every Windows program opens.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varduna::platform {

// A UTF-8 path text as a file-system path, and back (invalid sequences become U+FFFD).
std::filesystem::path to_fs_path(std::string_view path);
std::string to_text(const std::filesystem::path& path);

// The absolute path the system resolves for `path`, links followed; `path` unchanged when it cannot
// be resolved.
std::string canonical_path(std::string_view path);

// A Windows path without its verbatim prefix: every leading "\\?\" is removed (repeated prefixes
// included), and a verbatim network path "\\?\UNC\server\share" becomes "\\server\share", the form
// that Word, PowerShell and .NET open. Other paths are returned unchanged.
std::string strip_verbatim_prefix(std::string_view path);

// The path as scripts receive it: canonical, in its plain form.
std::string script_path(std::string_view path);

}  // namespace varduna::platform
