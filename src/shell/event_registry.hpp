// Application events. Native listeners (the "app-ready" listener of start-up) hear every emission
// of their event; the page tells the shell through listen/unlisten which events it wants, and only
// those are passed on to it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/host.hpp"

namespace varduna::shell {

// Letters, digits, "-", "/", ":" and "_", at least one.
bool valid_event_name(std::string_view name);

class EventRegistry {
public:
    using NativeListener = std::function<void(const Json& payload)>;

    // Registered for the whole application; never removed.
    void listen_native(std::string event, NativeListener listener);

    // Records one page listener under its handler number and returns it as the event id.
    std::int64_t listen_page(const std::string& event, std::int64_t handler);
    void unlisten_page(const std::string& event, std::int64_t event_id);
    bool page_listens(std::string_view event) const;

    // Runs the native listeners of the event, then hands it to the page when the page listens.
    void emit(const std::string& event, const Json& payload, Host& host) const;

private:
    std::multimap<std::string, NativeListener, std::less<>> native_;
    std::map<std::string, std::vector<std::int64_t>, std::less<>> page_;
};

}  // namespace varduna::shell
