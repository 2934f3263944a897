/*
 * Turns page messages into calls and replies into JSON text. A message goes from parse_message to
 * handle_message, which extracts the command name and arguments, and on to handle_call, which
 * picks the bridge or, for the "plugin:" prefix, call_plugin. Refusals and exceptions become
 * rejections through the same responder, so the page hears back by one route.
 */
#include "shell/shell_core.hpp"

#include <exception>
#include <memory>

#include "lib/reply_json.hpp"
#include "shell/standard_plugins.hpp"

namespace varduna::shell {
namespace {

// Makes a responder answer at most once, whatever path the call takes.
Responder answer_once(Responder respond) {
    // The flag is shared because copying a std::function copies its captures: with a plain bool
    // each copy could answer once.
    auto answered = std::make_shared<bool>(false);
    return [answered, respond = std::move(respond)](Reply reply) {
        if (*answered) return;
        *answered = true;
        respond(std::move(reply));
    };
}

}  // namespace

std::expected<Json, std::string> parse_message(std::string_view text) {
    // Values below the limit are dropped while parsing, so no deep value is ever built.
    bool too_deep = false;
    Json message = Json::parse(
        text,
        [&too_deep](int depth, Json::parse_event_t, Json&) {
            if (depth <= max_message_depth) return true;
            too_deep = true;
            return false;
        },
        false);
    // Parsing runs without exceptions, so a syntax error shows up as a discarded value. It is
    // tested first: text that is both malformed and too deep is reported as not JSON.
    if (message.is_discarded()) return std::unexpected("invalid IPC message: not JSON");
    if (too_deep) return std::unexpected("invalid IPC message: nested too deeply");
    return message;
}

std::string write_reply(const Reply& reply) {
    if (reply.resolved) return lib::write_reply_json(Json{{"ok", true}, {"value", reply.value}});
    // A rejection such as {"code":5} is sent as that text. The replace handler substitutes invalid
    // UTF-8, where the default one would throw.
    const std::string text = reply.value.is_string() ? reply.value.get<std::string>()
                                                     : reply.value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return lib::write_reply_json(Json{{"ok", false}, {"error", text}});
}

std::string not_found_text(std::string_view cmd) { return "Command " + std::string(cmd) + " not found"; }

// Context, host and bridge are kept by reference and must outlive the core. The path scope is
// resolved once, here.
ShellCore::ShellCore(const config::AppContext& context, Host& host, const lib::Bridge& bridge,
                     const BaseFolders& folders, platform::PathRules rules)
    : context_(context),
      host_(host),
      bridge_(bridge),
      rules_(rules),
      path_scope_(resolve_path_scope(context.permissions.path_scope, folders)) {
    add_plugin(app_plugin(*this));
    add_plugin(event_plugin(*this));
}

void ShellCore::add_plugin(Plugin plugin) { plugins_.push_back(std::move(plugin)); }

std::vector<std::string> ShellCore::plugin_names() const {
    std::vector<std::string> names;
    for (const Plugin& plugin : plugins_) names.push_back(plugin.name);
    return names;
}

void ShellCore::handle_message(const Json& message, const Caller& caller, Responder respond) {
    // A message that is not an object takes the end iterator, so one test covers it and a missing
    // "cmd".
    const auto cmd = message.is_object() ? message.find("cmd") : message.end();
    if (cmd == message.end() || !cmd->is_string()) {
        answer_once(std::move(respond))(reject("invalid IPC message: no command name"));
        return;
    }
    const auto args = message.find("args");
    handle_call(cmd->get<std::string>(), args == message.end() ? Json(nullptr) : *args, caller, std::move(respond));
}

void ShellCore::handle_call(const std::string& cmd, const Json& args, const Caller& caller, Responder respond) {
    // Both the try block and the handler below use this wrapped responder, so a command that
    // answers and then throws does not answer twice.
    respond = answer_once(std::move(respond));
    // A command that fails by throwing instead of returning its message is answered, not fatal.
    try {
        if (cmd.starts_with("plugin:")) {
            call_plugin(cmd, args, caller, respond);
            return;
        }
        const bool handled = bridge_.invoke_handler(lib::Request{cmd, args}, [&](lib::Reply reply) { respond(std::move(reply)); });
        if (!handled) respond(reject(not_found_text(cmd)));
    } catch (const std::exception& error) {
        respond(reject("Command " + cmd + " failed: " + error.what()));
    }
}

void ShellCore::call_plugin(const std::string& cmd, const Json& args, const Caller& caller, const Responder& respond) {
    // The check takes the whole text, prefix included, and precedes the lookup: an unlisted
    // command is "not allowed" even if no plug-in has it.
    const auto grant = check_command(context_.permissions, cmd, caller);
    if (!grant) {
        respond(reject(grant.error()));
        return;
    }
    // Seven is the length of "plugin:". From "plugin:dialog|open" this leaves "dialog|open", which
    // the bar at index 6 splits into "dialog" and "open".
    const std::string_view id = std::string_view(cmd).substr(7);
    const std::size_t bar = id.find('|');
    if (bar == std::string_view::npos) {
        respond(reject(not_found_text(cmd)));
        return;
    }
    const std::string_view plugin_name = id.substr(0, bar);
    const std::string_view command_name = id.substr(bar + 1);
    for (const Plugin& plugin : plugins_) {
        if (plugin.name != plugin_name) continue;
        for (const auto& [name, command] : plugin.commands) {
            if (name == command_name) {
                command(args, respond);
                return;
            }
        }
    }
    respond(reject(not_found_text(cmd)));
}

}  // namespace varduna::shell
