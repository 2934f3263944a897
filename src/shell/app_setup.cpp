/*
 * Prepares the application at start: it adds the updater plugin and arranges for the main window
 * to be shown once "app-ready" arrives. An updater that cannot be built fails the setup.
 */
#include "shell/app_setup.hpp"

#include "shell/standard_plugins.hpp"

namespace varduna::shell {

std::expected<void, std::string> setup_app(ShellCore& app) {
    const Json& plugins = app.context().plugins;
    // Plugins that are no object and a missing "updater" key both end at plugins.end(), and the
    // updater then receives null.
    const auto settings = plugins.is_object() ? plugins.find("updater") : plugins.end();
    auto updater = updater_plugin(app, settings == plugins.end() ? Json(nullptr) : *settings);
    if (!updater) return std::unexpected(updater.error());
    app.add_plugin(std::move(*updater));

    const std::string label = "main";
    // Having no main window is a success; no listener is registered.
    if (!app.host().has_window(label)) return {};
    Host& host = app.host();
    // The label is copied, but the host is held by reference and must outlive the listener.
    app.events().listen_native("app-ready", [&host, label](const Json& payload) { on_app_ready(host, label, payload); });
    return {};
}

void on_app_ready(Host& host, const std::string& window_label, const Json&) {
    (void)host.show_window(window_label);
}

}  // namespace varduna::shell
