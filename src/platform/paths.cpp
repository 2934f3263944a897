#include "platform/paths.hpp"

#include <tuple>
#include <vector>

namespace varduna::platform {

namespace {

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A path split the way the rule set reads it: an optional Windows prefix ("C:", "\\server\share",
// "\\?\C:", ...), an optional root separator, then the components. Runs of separators and "."
// components inside the path count as nothing; a leading "." of a path without root stays.
struct PathShape {
    std::size_t body_start = 0;  // after the prefix and the root separator
    struct Component {
        std::size_t begin, end;
    };
    std::vector<Component> components;
};

std::size_t until_separator(std::string_view path, std::size_t from, PathRules rules) {
    while (from < path.size() && !is_separator(path[from], rules)) ++from;
    return from;
}

// Length of a Windows prefix and whether it implies a root of its own (UNC and verbatim forms do).
std::pair<std::size_t, bool> windows_prefix(std::string_view path) {
    const auto sep = [&](std::size_t i) { return i < path.size() && is_separator(path[i], PathRules::windows); };
    if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') return {2, false};
    if (!(sep(0) && sep(1))) return {0, false};
    // Verbatim "\\?\" and device "\\.\" forms.
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && sep(3)) {
        std::string_view rest = path.substr(4);
        if (rest.size() >= 4 && (rest.substr(0, 3) == "UNC" || rest.substr(0, 3) == "unc") &&
            is_separator(rest[3], PathRules::windows)) {
            std::size_t server_end = until_separator(path, 8, PathRules::windows);
            std::size_t share_end = server_end < path.size() ? until_separator(path, server_end + 1, PathRules::windows)
                                                             : server_end;
            return {share_end, true};
        }
        if (rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') return {6, true};
        return {until_separator(path, 4, PathRules::windows), true};
    }
    // "\\server\share"
    std::size_t server_end = until_separator(path, 2, PathRules::windows);
    if (server_end == 2) return {0, false};
    std::size_t share_end =
        server_end < path.size() ? until_separator(path, server_end + 1, PathRules::windows) : server_end;
    return {share_end, true};
}

PathShape shape_of(std::string_view path, PathRules rules) {
    PathShape shape;
    std::size_t prefix = 0;
    bool implicit_root = false;
    if (rules == PathRules::windows) std::tie(prefix, implicit_root) = windows_prefix(path);
    const bool physical_root = prefix < path.size() && is_separator(path[prefix], rules);
    const bool has_root = physical_root || implicit_root;
    shape.body_start = prefix + (physical_root ? 1 : 0);

    for (std::size_t i = shape.body_start; i < path.size();) {
        const std::size_t end = until_separator(path, i, rules);
        const std::string_view component = path.substr(i, end - i);
        const bool leading_current = i == shape.body_start && !has_root;
        if (!component.empty() && (component != "." || leading_current)) shape.components.push_back({i, end});
        i = end + 1;
    }
    return shape;
}

// The last component when it is a name ("." and ".." are not).
std::optional<PathShape::Component> last_name(std::string_view path, PathRules rules) {
    PathShape shape = shape_of(path, rules);
    if (shape.components.empty()) return std::nullopt;
    const auto last = shape.components.back();
    const std::string_view name = path.substr(last.begin, last.end - last.begin);
    if (name == "." || name == "..") return std::nullopt;
    return last;
}

// Splits a file name at its last dot: the stem's length and whether an extension follows. A name
// whose only dot is its first character (".profile") has no extension.
std::pair<std::size_t, bool> split_at_dot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name.size(), false};
    return {dot, true};
}

}  // namespace

bool is_separator(char c, PathRules rules) { return c == '/' || (rules == PathRules::windows && c == '\\'); }

std::optional<std::string> folder_part(std::string_view path, PathRules rules) {
    const PathShape shape = shape_of(path, rules);
    if (shape.components.empty()) return std::nullopt;
    if (shape.components.size() >= 2) return std::string(path.substr(0, shape.components[shape.components.size() - 2].end));
    return std::string(path.substr(0, shape.body_start));
}

std::string parent_folder(std::string_view path, PathRules rules) { return folder_part(path, rules).value_or(""); }

std::string file_name(std::string_view path, PathRules rules) {
    const auto last = last_name(path, rules);
    return last ? std::string(path.substr(last->begin, last->end - last->begin)) : std::string();
}

std::string file_stem(std::string_view path, PathRules rules) {
    const std::string name = file_name(path, rules);
    return name.substr(0, split_at_dot(name).first);
}

std::string extension(std::string_view path, PathRules rules) {
    const std::string name = file_name(path, rules);
    const auto [stem_length, has_extension] = split_at_dot(name);
    return has_extension ? name.substr(stem_length + 1) : std::string();
}

std::string replace_extension(std::string_view path, std::string_view new_extension, PathRules rules) {
    const auto last = last_name(path, rules);
    if (!last) return std::string(path);
    const std::string_view name = path.substr(last->begin, last->end - last->begin);
    std::string result(path.substr(0, last->begin + split_at_dot(name).first));
    if (!new_extension.empty()) {
        result.push_back('.');
        result.append(new_extension);
    }
    return result;
}

std::string join(std::string_view folder, std::string_view name, PathRules rules) {
    std::string result(folder);
    const bool bare_drive = rules == PathRules::windows && folder.size() == 2 && is_drive_letter(folder[0]) && folder[1] == ':';
    if (!folder.empty() && !is_separator(folder.back(), rules) && !bare_drive)
        result.push_back(rules == PathRules::windows ? '\\' : '/');
    result.append(name);
    return result;
}

}  // namespace varduna::platform
