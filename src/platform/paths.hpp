// Path rules as pure functions over texts. Paths travel as the page sent them; the Windows rule set
// is what the office's program uses, the POSIX one is what runs here.
#pragma once

#include <string>
#include <string_view>

namespace varduna::platform {

enum class PathRules { windows, posix };

#if defined(_WIN32)
inline constexpr PathRules native_path_rules = PathRules::windows;
#else
inline constexpr PathRules native_path_rules = PathRules::posix;
#endif

bool is_separator(char c, PathRules rules = native_path_rules);
// Folder part: everything before the last separator ("C:\a\b.xlsx" -> "C:\a"); empty when none.
std::string parent_folder(std::string_view path, PathRules rules = native_path_rules);
// Last component ("C:\a\b.xlsx" -> "b.xlsx").
std::string file_name(std::string_view path, PathRules rules = native_path_rules);
// File name without its last extension ("b.xlsx" -> "b").
std::string file_stem(std::string_view path, PathRules rules = native_path_rules);
// Last extension without the dot, as written ("b.XLSX" -> "XLSX"); empty when none.
std::string extension(std::string_view path, PathRules rules = native_path_rules);
// Joins with the rule set's separator unless `folder` is empty or already ends in one.
std::string join(std::string_view folder, std::string_view name, PathRules rules = native_path_rules);

}  // namespace varduna::platform
