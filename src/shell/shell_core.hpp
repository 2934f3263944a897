// The shell without its GUI: the plug-ins in registration order, the event registry, the
// permission check and the one IPC entry through which every call of the page arrives. The GTK
// front end and the test server each put a Host of their own under it.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.hpp"
#include "lib/bridge.hpp"
#include "platform/paths.hpp"
#include "shell/event_registry.hpp"
#include "shell/host.hpp"
#include "shell/path_scope.hpp"
#include "shell/permissions.hpp"
#include "shell/plugin.hpp"

namespace varduna::shell {

// A message of the page as JSON, or why it is refused: not JSON, or nested deeper than any call of
// the page ever is (copying or writing out a deeply nested value would exhaust the stack).
inline constexpr int max_message_depth = 64;
std::expected<Json, std::string> parse_message(std::string_view text);

// A reply as every transport carries it to the page, the window's as the test server's: the JSON
// text {"ok":true,"value":...} or {"ok":false,"error":"..."}, which the page decodes itself. A text
// arrives whole: a NUL in it is written \u0000, not cut. A rejection that is not a text is sent as
// its JSON text.
std::string write_reply(const Reply& reply);

class ShellCore;
using PluginFactory = std::function<Plugin(ShellCore&)>;

class ShellCore {
public:
    // Starts with the shell's own plug-ins `app` and `event`.
    ShellCore(const config::AppContext& context, Host& host, const lib::Bridge& bridge, const BaseFolders& folders,
              platform::PathRules rules = platform::native_path_rules);

    const config::AppContext& context() const { return context_; }
    Host& host() const { return host_; }
    EventRegistry& events() { return events_; }
    const std::vector<std::string>& path_scope() const { return path_scope_; }
    platform::PathRules path_rules() const { return rules_; }

    void add_plugin(Plugin plugin);
    std::vector<std::string> plugin_names() const;

    // The one IPC entry. `message` is {cmd, args}: one of the 17 commands goes to the bridge,
    // "plugin:<name>|<command>" through the permission check to its plug-in, anything else is
    // "Command {} not found". `respond` is called exactly once, possibly later.
    void handle_message(const Json& message, const Caller& caller, Responder respond);
    void handle_call(const std::string& cmd, const Json& args, const Caller& caller, Responder respond);

private:
    void call_plugin(const std::string& cmd, const Json& args, const Caller& caller, const Responder& respond);

    const config::AppContext& context_;
    Host& host_;
    const lib::Bridge& bridge_;
    platform::PathRules rules_;
    std::vector<std::string> path_scope_;
    EventRegistry events_;
    std::vector<Plugin> plugins_;
};

}  // namespace varduna::shell
