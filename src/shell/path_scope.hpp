// The opener's path scope: entries such as "$HOME/**" or "G:\**" name a base folder and cover
// everything below it. Paths are compared after lexical normalisation, so "..", "." and doubled
// separators cannot lead out of a covered folder.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.hpp"

namespace varduna::shell {

// The standard base folders of this user; an empty text means the folder is not known here.
struct BaseFolders {
    std::string home;
    std::string desktop;
    std::string document;
    std::string download;
    std::string temp;
};

// The entries with their variables replaced; an entry whose folder is unknown is left out.
std::vector<std::string> resolve_path_scope(std::span<const std::string> entries, const BaseFolders& folders);

// The components of an absolute path after removing "." and resolving ".." ("C:" stands first
// for a drive path); nullopt for a relative path, one that climbs above its root or one holding a
// NUL.
std::optional<std::vector<std::string>> normalized_components(std::string_view path, platform::PathRules rules);

// True when the path is covered by one of the resolved entries.
bool path_in_scope(std::span<const std::string> resolved_entries, std::string_view path, platform::PathRules rules);

}  // namespace varduna::shell
