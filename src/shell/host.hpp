// What the plug-ins need of the desktop: the GTK front end implements it for the real window, the
// test server with scripted answers. Every call is made on the shell's main thread.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace varduna::shell {

using Json = nlohmann::ordered_json;

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot, as the page sent them
};

struct DialogOptions {
    std::optional<std::string> title;
    bool directory = false;
    bool multiple = false;
    std::optional<std::string> default_path;
    std::vector<DialogFilter> filters;
};

// Chosen paths (empty when the user cancelled), or the dialog's error text.
using DialogChoice = std::expected<std::vector<std::string>, std::string>;

class Host {
public:
    virtual ~Host() = default;

    // Opens a choice dialog and calls `done` once, possibly after this call has returned.
    virtual void open_dialog(const DialogOptions& options, std::function<void(DialogChoice)> done) = 0;
    virtual std::expected<void, std::string> open_path(const std::string& path) = 0;
    virtual std::expected<void, std::string> open_url(const std::string& url) = 0;
    virtual std::expected<void, std::string> reveal_items(const std::vector<std::string>& paths) = 0;

    virtual bool has_window(std::string_view label) const = 0;
    // Posts a request to show the window to the event loop; the window itself is not touched here.
    virtual std::expected<void, std::string> show_window(std::string_view label) = 0;

    virtual void exit(int code) = 0;
    virtual void restart() = 0;

    // Delivers an event to the page's listeners (`window.__varduna_event`).
    virtual void emit_to_page(std::string_view event, const Json& payload) = 0;

    // Runs a task on the main thread, from any thread: the updater's worker hands its answers and
    // events back this way. The default runs it at once, for hosts driven by one thread only.
    virtual void run_on_main(std::function<void()> task) { task(); }
};

}  // namespace varduna::shell
