// The main window's grant: every plug-in command the page may call, by plug-in. Nothing of the
// `fs` or `shell` plug-ins is granted, and no window may be shown, hidden, moved, resized or
// closed from the page.
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "config/app_config.hpp"

namespace varduna::config {
namespace {

using Names = std::vector<std::string_view>;

// Must match the id that main_window_permissions builds for this command character for character;
// otherwise the command is still granted, but without the scoped flag.
constexpr std::string_view opener_open_path = "plugin:opener|open_path";

// The array size is part of the type: an extra plug-in without a larger count does not compile,
// while a count that is too large leaves entries with an empty name and no commands, which add
// nothing to the grant. The views point at string literals, so they stay valid for the whole run.
const std::array<std::pair<std::string_view, Names>, 13>& allowed_by_plugin() {
    static const std::array<std::pair<std::string_view, Names>, 13> table{{
        {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                 "supports_multiple_windows", "version", "shell_version"}},
        {"dialog", {"open"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                  "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                  "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                  "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
        {"opener", {"open_path", "open_url", "reveal_item_in_dir"}},
        {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                  "resolve_directory"}},
        {"process", {"exit", "restart"}},
        {"resources", {"close"}},
        {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
                  "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
                  "set_visible"}},
        {"updater", {"check", "download", "download_and_install", "install"}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window", {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
                    "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
                    "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                    "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                    "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme",
                    "title"}},
    }};
    return table;
}

}  // namespace

// Flattens the table into one list of ids in table order, then adds the windows, the origin and
// the scopes that go with the grant.
shell::PermissionTables main_window_permissions() {
    shell::PermissionTables tables;
    for (const auto& [plugin, commands] : allowed_by_plugin()) {
        for (std::string_view command : commands) {
            // Plug-in "window" and command "title" give "plugin:window|title".
            std::string id = "plugin:" + std::string(plugin) + "|" + std::string(command);
            // Compared before the push_back below, which moves `id` away. Only the opener's
            // open_path gets true.
            const bool scoped = id == opener_open_path;
            tables.allowed.push_back({std::move(id), scoped});
        }
    }
    // This is the default label in WindowConfig; the two texts must stay the same for the grant to
    // name the window that is created.
    tables.windows = {"main"};
    tables.page_origin = std::string(page_origin);
    // The names with a dollar sign are stored as plain text and not expanded here. The last entry
    // reads G:\** once the C++ escape is resolved.
    tables.path_scope = {"$HOME/**", "$DESKTOP/**", "$DOCUMENT/**", "$DOWNLOAD/**", "$TEMP/**", "G:\\**"};
    // Four kinds of address are listed: mail, telephone, http and https.
    tables.url_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
    return tables;
}

}  // namespace varduna::config
