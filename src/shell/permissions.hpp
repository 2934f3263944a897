// The main window's permission tables in resolved form and the check that every "plugin:" call
// passes before it runs. The program's own commands never come here.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::shell {

// One allowed plug-in command ("plugin:dialog|open") and its grant.
struct AllowedCommand {
    std::string id;
    bool path_scoped = false;  // the opener's path scope limits its "path" argument
};

struct PermissionTables {
    std::vector<AllowedCommand> allowed;
    std::vector<std::string> windows;      // window labels that may call (only "main")
    std::string page_origin;               // the application's own page; nothing else may call
    std::vector<std::string> path_scope;   // "$HOME/**", ... (allowed entries; none denied)
    std::vector<std::string> url_scope;    // "mailto:*", ... for every opener command with a URL
};

// Where a call comes from: the calling window's label and the origin of its page.
struct Caller {
    std::string window;
    std::string origin;
};

std::string not_allowed_text(std::string_view id);

// The grant of an allowed call, or the refusal text "Command {} not allowed by ACL".
std::expected<const AllowedCommand*, std::string> check_command(
    const PermissionTables& tables, std::string_view id, const Caller& caller);

}  // namespace varduna::shell
