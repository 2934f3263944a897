// The Host on GTK: file dialogs, opening paths and URLs with their associated programs, revealing
// files in the file manager, showing the window, ending or restarting the program, and events to
// the page. Calls arrive on the main thread; show requests are posted to the event loop.
#pragma once

#include <optional>

#include "shell/gtk/web_window.hpp"
#include "shell/host.hpp"

namespace varduna::shell::gtk {

class DesktopHost : public Host {
public:
    void attach(WebWindow* window) { window_ = window; }

    void open_dialog(const DialogOptions& options, std::function<void(DialogChoice)> done) override;
    std::expected<void, std::string> open_path(const std::string& path) override;
    std::expected<void, std::string> open_url(const std::string& url) override;
    std::expected<void, std::string> reveal_items(const std::vector<std::string>& paths) override;
    bool has_window(std::string_view label) const override;
    std::expected<void, std::string> show_window(std::string_view label) override;
    void exit(int code) override;
    void restart() override;
    void emit_to_page(std::string_view event, const Json& payload) override;
    void run_on_main(std::function<void()> task) override;

    int exit_code() const { return exit_code_; }
    bool restart_requested() const { return restart_; }

private:
    WebWindow* window_ = nullptr;
    int exit_code_ = 0;
    bool restart_ = false;
};

}  // namespace varduna::shell::gtk
