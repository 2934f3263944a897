// Path rules as pure functions over texts. Paths travel as the page sent them; the Windows rule set
// is what the office's program uses, the POSIX one is what runs here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varduna::platform {

enum class PathRules { windows, posix };

#if defined(_WIN32)
inline constexpr PathRules native_path_rules = PathRules::windows;
#else
inline constexpr PathRules native_path_rules = PathRules::posix;
#endif

// A path reads as an optional Windows prefix ("C:", "\\server\share", "\\?\C:"), an optional root
// separator and components; runs of separators and "." components inside a path count as nothing.

bool is_separator(char c, PathRules rules = native_path_rules);
// A path text with a NUL byte names no file: the system calls would stop at that byte and act on
// another name than the one given.
inline bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }
// The path without its last component, trailing separators dropped ("C:\a\b.xlsx" -> "C:\a",
// "C:\b.xlsx" -> "C:\", "b.xlsx" -> ""); nullopt when nothing is left to remove (a root, a bare
// prefix or the empty path).
std::optional<std::string> folder_part(std::string_view path, PathRules rules = native_path_rules);
// folder_part, or empty when none.
std::string parent_folder(std::string_view path, PathRules rules = native_path_rules);
// Last component when it is a name ("C:\a\b.xlsx" -> "b.xlsx", "C:\a\" -> "a"); empty for a root,
// "." or "..".
std::string file_name(std::string_view path, PathRules rules = native_path_rules);
// File name without its last extension ("b.xlsx" -> "b", ".profile" -> ".profile").
std::string file_stem(std::string_view path, PathRules rules = native_path_rules);
// Last extension without the dot, as written ("b.XLSX" -> "XLSX"); empty when none.
std::string extension(std::string_view path, PathRules rules = native_path_rules);
// The path with its file name's last extension replaced ("a\b.docx", "png" -> "a\b.png"), added when
// it has none; an empty new extension removes it. A path without a file name comes back unchanged.
std::string replace_extension(std::string_view path, std::string_view new_extension,
                              PathRules rules = native_path_rules);
// Joins with the rule set's separator unless `folder` is empty or already ends in one, or (Windows)
// is a bare drive ("C:" + "Downloads" -> "C:Downloads"). `name` is a relative name.
std::string join(std::string_view folder, std::string_view name, PathRules rules = native_path_rules);

}  // namespace varduna::platform
