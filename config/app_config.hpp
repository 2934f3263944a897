// The built-in configuration: every fixed setting of the program, assembled into the application
// context that the shell runs with. Nothing here is read from the machine, the user or the
// environment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/asset_table.hpp"
#include "shell/permissions.hpp"

namespace varduna::config {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view product_name = "Varduna Zovev";
inline constexpr std::string_view version = "0.3.2";
inline constexpr std::string_view identifier = "com.varduna.uretim";

// The page's own origin. WebKitGTK cannot serve its own page under "http", so the page lives
// under the program's own scheme, registered secure and CORS-enabled.
inline constexpr std::string_view page_scheme = "app";
inline constexpr std::string_view page_origin = "app://localhost";

// The one window, created hidden and shown when the page reports "app-ready".
struct WindowConfig {
    std::string label = "main";
    std::string url = "index.html";
    std::string title = "Varduna Zovev 0.3.2";  // fixed text, not derived from `version`
    int width = 1100;
    int height = 720;
    int min_width = 900;
    int min_height = 600;
    bool center = true;
    bool create = true;
    bool visible = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool focus = true;
    bool focusable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool visible_on_all_workspaces = false;
    bool drag_drop_enabled = true;     // dropped files reach the page as drag-and-drop events
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
    bool browser_extensions_enabled = false;
    bool javascript_enabled = true;
};

struct SecurityConfig {
    std::optional<std::string> content_security_policy;  // none: no policy header is added
};

// Used only when building the page or running against its development server.
struct BuildConfig {
    std::string frontend_dist = "../dist";
    std::string dev_url = "http://localhost:1420";
};

struct SemVer {
    int major = 0, minor = 0, patch = 0;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;  // the short package name
};

inline constexpr int window_icon_size = 32;
// The maker's logo as 32 x 32 8-bit RGBA (4,096 bytes), for the window and its taskbar button.
std::span<const std::uint8_t, 4096> window_icon_rgba();

struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    WindowConfig window;
    SecurityConfig security;
    BuildConfig build;
    std::vector<std::string> bundle_icons;
    Json plugins;  // plug-in section: settings by plug-in name
    PackageInfo package;
    shell::PermissionTables permissions;
    std::span<const std::uint8_t, 4096> window_icon = window_icon_rgba();
    shell::AssetTable assets;
};

Json plugin_section();
PackageInfo package_info();
shell::PermissionTables main_window_permissions();

// Fills the slot with the complete context; the asset table is kept as the context's asset source.
void build_app_context(std::optional<AppContext>& slot, shell::AssetTable assets);

// What the configuration thread runs: `build_app_context` with both arguments unchanged.
std::optional<AppContext>& run_app_context(std::optional<AppContext>& slot, shell::AssetTable assets);

}  // namespace varduna::config
