// The set-up step that the shell runs once when its event loop starts, and the "app-ready"
// listener that shows the main window once the page has drawn itself.
#pragma once

#include <expected>
#include <string>

#include "shell/shell_core.hpp"

namespace varduna::shell {

// Adds the updater plug-in from the plug-in section (a rejected setting fails the set-up, and
// nothing is registered) and, when window "main" exists, listens for "app-ready" on the whole
// application.
std::expected<void, std::string> setup_app(ShellCore& app);

// Asks the window to show itself; a request that cannot be delivered is dropped, and the payload
// is not read.
void on_app_ready(Host& host, const std::string& window_label, const Json& payload);

}  // namespace varduna::shell
