/*
 * Keeps native listeners and page handlers in two maps keyed by event name, and emit serves both,
 * native ones first. The page's map holds handler numbers only to know whether anyone still
 * listens: an event reaches the page once, however many handlers it has.
 */
#include "shell/event_registry.hpp"

#include <algorithm>

namespace varduna::shell {

bool valid_event_name(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

void EventRegistry::listen_native(std::string event, NativeListener listener) {
    native_.emplace(std::move(event), std::move(listener));
}

std::int64_t EventRegistry::listen_page(const std::string& event, std::int64_t handler) {
    auto& handlers = page_[event];
    if (std::ranges::find(handlers, handler) == handlers.end()) handlers.push_back(handler);
    return handler;
}

void EventRegistry::unlisten_page(const std::string& event, std::int64_t event_id) {
    const auto found = page_.find(event);
    if (found == page_.end()) return;
    std::erase(found->second, event_id);
    // page_listens tests only whether the key exists, so an emptied list must go.
    if (found->second.empty()) page_.erase(found);
}

bool EventRegistry::page_listens(std::string_view event) const { return page_.contains(event); }

void EventRegistry::emit(const std::string& event, const Json& payload, Host& host) const {
    // Equal keys in a multimap keep insertion order, so listeners run as registered.
    const auto [first, last] = native_.equal_range(event);
    for (auto it = first; it != last; ++it) it->second(payload);
    if (page_listens(event)) host.emit_to_page(event, payload);
}

}  // namespace varduna::shell
