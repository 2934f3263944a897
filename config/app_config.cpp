/*
 * Assembles the application context from fixed values, in a slot owned by the caller.
 * run_app_context passes its arguments to build_app_context, which combines the constants and
 * default structs of the header with the plug-in section, the package data, the permission tables
 * and the icon, and moves the asset table in.
 */
#include "config/app_config.hpp"

#include <utility>

namespace varduna::config {

Json plugin_section() {
    // The JSON library makes an object of this list because each entry is a pair starting with a
    // string; one entry of another shape would turn the whole section into an array.
    return Json{
        {"dialog", nullptr},
        {"fs", nullptr},
        {"shell", nullptr},
        {"updater",
         {
             {"endpoints", Json::array({"https://updates.varduna.example/varduna-updates/latest.json"})},
             // Base64 of the two-line public-key file (comment line, Ed25519 key line).
             {"pubkey",
              "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IEZDQzcyRTk0ODlDRTE5MjAKUldRZ0djNkpsQzdIL0NWdk9h"
              "VUFmUzBoNURRN0JGSzBrM1llbEZCdVBuMlhkMFVZdG1pamVjeW4="},
             {"windows", {{"installMode", "passive"}}},
         }},
    };
}

// The version is spelled out as numbers here, apart from the `version` text and the window title,
// so a new release must change all three.
PackageInfo package_info() {
    return PackageInfo{
        .name = std::string(product_name),
        .version = SemVer{0, 3, 2},
        .authors = "you",
        .description = "A Varduna shell App",
        .package_name = "varduna",
    };
}

void build_app_context(std::optional<AppContext>& slot, shell::AssetTable assets) {
    // emplace destroys a context already in the slot before it stores the new one.
    slot.emplace(AppContext{
        .product_name = std::string(product_name),
        .version = std::string(version),
        .identifier = std::string(identifier),
        .window = WindowConfig{},
        .security = SecurityConfig{},
        .build = BuildConfig{},
        .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"},
        .plugins = plugin_section(),
        .package = package_info(),
        .permissions = main_window_permissions(),
        .window_icon = window_icon_rgba(),
        .assets = std::move(assets),
    });
}

std::optional<AppContext>& run_app_context(std::optional<AppContext>& slot, shell::AssetTable assets) {
    build_app_context(slot, std::move(assets));
    return slot;
}

}  // namespace varduna::config
