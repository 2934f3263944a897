/*
 * Decides by text alone, without looking at the disk, whether a path is covered by a list of
 * allowed entries. Entries must first have their leading variable replaced by a folder. The check
 * then splits path and entry into components under the same rules and compares them one by one.
 * What cannot be split is refused as a path and skipped as an entry.
 */
#include "shell/path_scope.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace varduna::shell {
namespace {

using platform::PathRules;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows rules ignore the case of ASCII letters only; other bytes must be equal.
bool same_component(std::string_view a, std::string_view b, PathRules rules) {
    if (rules == PathRules::posix) return a == b;
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool separates(char c, PathRules rules) { return c == '/' || (rules == PathRules::windows && c == '\\'); }

bool is_drive(std::string_view text) {
    return text.size() == 2 && text[1] == ':' && ascii_lower(text[0]) >= 'a' && ascii_lower(text[0]) <= 'z';
}

}  // namespace

std::vector<std::string> resolve_path_scope(std::span<const std::string> entries, const BaseFolders& folders) {
    const std::array<std::pair<std::string_view, const std::string*>, 5> variables{{
        {"$HOME", &folders.home},
        {"$DESKTOP", &folders.desktop},
        {"$DOCUMENT", &folders.document},
        {"$DOWNLOAD", &folders.download},
        {"$TEMP", &folders.temp},
    }};
    std::vector<std::string> resolved;
    for (const std::string& entry : entries) {
        if (!entry.starts_with('$')) {
            resolved.push_back(entry);
            continue;
        }
        for (const auto& [name, folder] : variables) {
            // The min keeps substr from throwing when the entry is shorter than the name.
            // "$HOMEX/a" leaves "X/a" and so does not count as "$HOME"; an entry that fits no name
            // is dropped.
            const std::string_view rest = std::string_view(entry).substr(std::min(entry.size(), name.size()));
            if (!entry.starts_with(name) || !(rest.empty() || rest.front() == '/')) continue;
            // Without a known folder the entry is dropped: an empty home would turn "$HOME/a" into
            // "/a", at the root.
            if (!folder->empty()) resolved.push_back(*folder + std::string(rest));
            break;
        }
    }
    return resolved;
}

std::optional<std::vector<std::string>> normalized_components(std::string_view path, PathRules rules) {
    // The desktop takes the path as a C string: a NUL would cut it short after the check.
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t root_parts = 0;
    if (rules == PathRules::windows) {
        if (path.starts_with("\\\\?\\")) path.remove_prefix(4);  // verbatim prefix of canonical paths
        if (path.size() >= 3 && is_drive(path.substr(0, 2)) && separates(path[2], rules)) {
            parts.emplace_back(path.substr(0, 2));
            path.remove_prefix(3);
            root_parts = 1;
        } else if (path.size() >= 2 && separates(path[0], rules) && separates(path[1], rules)) {
            // The leading separators stay, since the loop skips empty parts; server and share
            // become the first two parts, which ".." cannot remove.
            root_parts = 2;  // \\server\share
        } else {
            return std::nullopt;
        }
    } else {
        if (!path.starts_with('/')) return std::nullopt;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !separates(path[end], rules)) ++end;
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            // Climbing above the root is refused, not ignored: "/a/../b" gives "b", "/a/../.."
            // fails.
            if (parts.size() <= root_parts) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    // Refuses a network path that names a server but no share.
    if (parts.size() < root_parts) return std::nullopt;
    return parts;
}

bool path_in_scope(std::span<const std::string> resolved_entries, std::string_view path, PathRules rules) {
    const auto target = normalized_components(path, rules);
    if (!target) return false;
    for (const std::string& entry : resolved_entries) {
        std::string_view pattern = entry;
        const bool below = pattern.ends_with("**") && pattern.size() > 2 &&
                           separates(pattern[pattern.size() - 3], rules);
        if (below) pattern.remove_suffix(2);
        const auto base = normalized_components(pattern, rules);
        if (!base) continue;
        if (below ? target->size() <= base->size() : target->size() != base->size()) continue;
        if (std::equal(base->begin(), base->end(), target->begin(),
                       [rules](const std::string& a, const std::string& b) { return same_component(a, b, rules); })) {
            return true;
        }
    }
    return false;
}

}  // namespace varduna::shell
