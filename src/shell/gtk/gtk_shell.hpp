// The GTK front end of the shell: collects the plug-ins, the set-up step and the command bridge,
// then runs the window "main" and the event loop.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "lib/bridge.hpp"
#include "shell/shell_core.hpp"

namespace varduna::shell::gtk {

using SetupStep = std::function<std::expected<void, std::string>(ShellCore&)>;

class ShellBuilder {
public:
    ShellBuilder& plugin(PluginFactory factory);
    ShellBuilder& setup(SetupStep step);
    ShellBuilder& invoke_handler(lib::Bridge bridge);

    // Creates the hidden window, runs the set-up step, then the event loop until the last window
    // closes or the page ends the program. The exit status, or why the shell could not run.
    std::expected<int, std::string> run(config::AppContext context);

private:
    std::vector<PluginFactory> plugins_;
    SetupStep setup_;
    lib::Bridge bridge_;
};

}  // namespace varduna::shell::gtk
