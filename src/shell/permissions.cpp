/*
 * Grants a plug-in call only if its full id, window label and page origin all match the tables;
 * each mismatch gets the same text.
 */
#include "shell/permissions.hpp"

#include <algorithm>

namespace varduna::shell {

std::string not_allowed_text(std::string_view id) {
    return "Command " + std::string(id) + " not allowed by ACL";
}

std::expected<const AllowedCommand*, std::string> check_command(
    const PermissionTables& tables, std::string_view id, const Caller& caller) {
    const auto found = std::ranges::find(tables.allowed, id, &AllowedCommand::id);
    if (found == tables.allowed.end()) return std::unexpected(not_allowed_text(id));
    const bool window_allowed = std::ranges::find(tables.windows, caller.window) != tables.windows.end();
    if (!window_allowed || caller.origin != tables.page_origin) return std::unexpected(not_allowed_text(id));
    // The grant points into tables.allowed, so it is valid only while that vector stays unchanged.
    return &*found;
}

}  // namespace varduna::shell
