// The plug-ins the shell offers the page. Each command decodes its arguments, applies its scope,
// and asks the Host for what touches the desktop. Allowed commands that no plug-in here offers
// (menus, trays, images, ...) are answered "Command {} not found" by the dispatch.
#pragma once

#include <expected>
#include <string>

#include "shell/plugin.hpp"

namespace varduna::shell {

class ShellCore;

// The shell's own: application identity, events.
Plugin app_plugin(ShellCore& shell);
Plugin event_plugin(ShellCore& shell);

// The standard plug-ins that start-up registers.
Plugin opener_plugin(ShellCore& shell);
Plugin dialog_plugin(ShellCore& shell);
Plugin fs_plugin(ShellCore& shell);     // registered; nothing of it is granted to the page
Plugin shell_plugin(ShellCore& shell);  // registered; nothing of it is granted to the page
Plugin process_plugin(ShellCore& shell);

// Built from the plug-in section's "updater" entry; fails when the settings are rejected.
std::expected<Plugin, std::string> updater_plugin(ShellCore& shell, const Json& settings);

std::string path_not_allowed_text(std::string_view path);
std::string url_not_allowed_text(std::string_view url);

}  // namespace varduna::shell
