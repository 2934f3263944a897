/*
 * Collects the parts of the program and runs them as one GTK application. run builds the host,
 * then the core with its plug-ins, then the window, and calls the set-up step before loading the
 * page. The event loop ends when the window closes or the host is told to exit, after which the
 * window is destroyed and a requested restart is carried out.
 */
#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "shell/gtk/desktop_host.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/web_window.hpp"

namespace varduna::shell::gtk {
namespace {

BaseFolders user_folders() {
    auto special = [](GUserDirectory which) {
        const char* folder = g_get_user_special_dir(which);
        // GLib returns null for a folder the user has not configured; it becomes an empty string,
        // since a std::string cannot be built from null.
        return std::string(folder ? folder : "");
    };
    return BaseFolders{
        .home = g_get_home_dir(),
        .desktop = special(G_USER_DIRECTORY_DESKTOP),
        .document = special(G_USER_DIRECTORY_DOCUMENTS),
        .download = special(G_USER_DIRECTORY_DOWNLOAD),
        .temp = g_get_tmp_dir(),
    };
}

// A restart starts this executable anew and lets the current process end.
std::expected<void, std::string> start_again() {
    GCharPtr executable(g_file_read_link("/proc/self/exe", nullptr));
    if (!executable) return std::unexpected("cannot find the program's executable");
    // The new process gets no arguments beyond the program's own path.
    char* argv[] = {executable.get(), nullptr};
    GError* raw = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &raw)) {
        GErrorPtr error(raw);
        return std::unexpected(error->message);
    }
    return {};
}

}  // namespace

ShellBuilder& ShellBuilder::plugin(PluginFactory factory) {
    plugins_.push_back(std::move(factory));
    return *this;
}

ShellBuilder& ShellBuilder::setup(SetupStep step) {
    setup_ = std::move(step);
    return *this;
}

ShellBuilder& ShellBuilder::invoke_handler(lib::Bridge bridge) {
    bridge_ = std::move(bridge);
    return *this;
}

std::expected<int, std::string> ShellBuilder::run(config::AppContext context) {
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
    g_set_prgname(context.identifier.c_str());
    g_set_application_name(context.product_name.c_str());

    DesktopHost host;
    ShellCore core(context, host, bridge_, user_folders());
    for (const PluginFactory& factory : plugins_) core.add_plugin(factory(core));

    auto window = std::make_unique<WebWindow>(context, core, [] { gtk_main_quit(); });
    // Attached before the set-up step, which can ask the host whether window "main" exists.
    host.attach(window.get());
    if (setup_) {
        if (auto ready = setup_(core); !ready) return std::unexpected("set-up failed: " + ready.error());
    }
    window->load();
    gtk_main();
    // Detached first, so that a host call made while the window is being destroyed finds none.
    host.attach(nullptr);
    window.reset();

    if (host.restart_requested()) {
        if (auto started = start_again(); !started) return std::unexpected("restart failed: " + started.error());
    }
    return host.exit_code();
}

}  // namespace varduna::shell::gtk
