/*
 * Builds the plug-ins as named command lists. Their lambdas, apart from the constant ones of
 * app_plugin, reach the desktop and the events through a reference to the ShellCore, which must
 * outlive them. A command with arguments wraps them in an ArgReader, rejects at the first one that
 * fails to decode, tests the scope where it has one, and then calls the Host or the event
 * registry. These tests come before the side effect, so a refused call changes nothing. Commands
 * that may end the page answer first and act afterwards.
 */
#include "shell/standard_plugins.hpp"

#include <cstdint>
#include <limits>
#include <optional>

#include "shell/shell_core.hpp"
#include "shell/updater.hpp"
#include "shell/updater_settings.hpp"
#include "shell/url_scope.hpp"

namespace varduna::shell {
namespace {

// Scalars are shown with their value and containers by kind alone, so an error text does not grow
// with a large array or map. The number 5 gives "number `5`"; a text keeps the quotes that dump()
// puts round it.
std::string kind_of(const Json& value) {
    if (value.is_null()) return "null";
    if (value.is_boolean()) return "boolean `" + value.dump() + "`";
    if (value.is_number()) return "number `" + value.dump() + "`";
    if (value.is_string()) return "string " + value.dump();
    if (value.is_array()) return "sequence";
    return "map";
}

// Decodes the named arguments of one plug-in command, with the bridge's wording for failures.
class ArgReader {
public:
    // The arguments are held by reference, so a reader must not outlive them. The command name
    // serves the error texts only.
    ArgReader(std::string command, const Json& args) : command_(std::move(command)), args_(args) {}

    // Arguments that are not an object, such as the null used when a message has no "args", count
    // as having no keys. A key that is present with a null value still gives a pointer, to that
    // null.
    const Json* find(std::string_view key) const {
        if (!args_.is_object()) return nullptr;
        const auto found = args_.find(key);
        return found == args_.end() ? nullptr : &*found;
    }

    // Only absence fails here. A null value passes and is refused by the caller's type test, as
    // "invalid type: null, expected a string" for instance.
    std::expected<const Json*, std::string> required(std::string_view key) const {
        const Json* value = find(key);
        if (!value) return std::unexpected(invalid(key, "command " + command_ + " missing required key " + std::string(key)));
        return value;
    }

    std::expected<std::string, std::string> text(std::string_view key) const {
        auto value = required(key);
        if (!value) return std::unexpected(value.error());
        if (!(*value)->is_string()) return std::unexpected(wrong_type(key, **value, "a string"));
        return (*value)->get<std::string>();
    }

    // A missing key and a null both mean "not given"; a value of another type is an error and is
    // not ignored.
    std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const {
        const Json* value = find(key);
        if (!value || value->is_null()) return std::optional<std::string>{};
        if (!value->is_string()) return std::unexpected(wrong_type(key, *value, "a string"));
        return value->get<std::string>();
    }

    std::expected<std::int64_t, std::string> integer(std::string_view key) const {
        auto value = required(key);
        if (!value) return std::unexpected(value.error());
        // The test looks at how the number was written: 3 passes, while 3.0 is a floating-point
        // value and is refused.
        if (!(*value)->is_number_integer()) return std::unexpected(wrong_type(key, **value, "an integer"));
        // Above the signed range a number would wrap round to a different one.
        if ((*value)->is_number_unsigned() &&
            (*value)->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            // 9223372036854775807 still passes; 9223372036854775808 is refused here.
            return std::unexpected(invalid(key, "out of range"));
        }
        return (*value)->get<std::int64_t>();
    }

    std::expected<std::vector<std::string>, std::string> text_list(std::string_view key) const {
        auto value = required(key);
        if (!value) return std::unexpected(value.error());
        if (!(*value)->is_array()) return std::unexpected(wrong_type(key, **value, "a sequence"));
        std::vector<std::string> texts;
        for (const Json& element : **value) {
            // One wrong element fails the whole list, and the error describes that element under
            // the list's key. An empty list is accepted, so a command that needs an entry must
            // test for it.
            if (!element.is_string()) return std::unexpected(wrong_type(key, element, "a string"));
            texts.push_back(element.get<std::string>());
        }
        return texts;
    }

    // For the number 5 in "paths" the full text reads: invalid args `paths` for command
    // `reveal_item_in_dir`: invalid type: number `5`, expected a string.
    std::string wrong_type(std::string_view key, const Json& found, std::string_view expected) const {
        return invalid(key, "invalid type: " + kind_of(found) + ", expected " + std::string(expected));
    }

    std::string invalid(std::string_view key, std::string_view cause) const {
        return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(cause);
    }

private:
    std::string command_;
    const Json& args_;
};

// Everything sits in one required "options" map. The fields in it are optional and keep the
// defaults of DialogOptions when missing or null; the first field with a wrong type ends the
// decoding.
std::expected<DialogOptions, std::string> decode_dialog_options(const ArgReader& reader) {
    auto options_value = reader.required("options");
    if (!options_value) return std::unexpected(options_value.error());
    const Json& options = **options_value;
    if (!options.is_object()) return std::unexpected(reader.wrong_type("options", options, "a map"));
    // A second reader over the inner map makes errors name the field itself, such as `title`,
    // instead of `options`.
    const ArgReader fields("open", options);
    DialogOptions decoded;
    auto title = fields.optional_text("title");
    auto default_path = fields.optional_text("defaultPath");
    if (!title) return std::unexpected(title.error());
    if (!default_path) return std::unexpected(default_path.error());
    decoded.title = *title;
    decoded.default_path = *default_path;
    // Each key is paired with a pointer to the flag it sets, so both flags share one set of tests.
    for (auto [key, flag] : {std::pair{"directory", &decoded.directory}, std::pair{"multiple", &decoded.multiple}}) {
        const Json* value = fields.find(key);
        if (!value || value->is_null()) continue;
        if (!value->is_boolean()) return std::unexpected(fields.wrong_type(key, *value, "a boolean"));
        *flag = value->get<bool>();
    }
    if (const Json* filters = fields.find("filters"); filters && !filters->is_null()) {
        if (!filters->is_array()) return std::unexpected(fields.wrong_type("filters", *filters, "a sequence"));
        for (const Json& filter : *filters) {
            if (!filter.is_object()) return std::unexpected(fields.wrong_type("filters", filter, "a map"));
            // The list of filters may be left out, but a filter that is given needs both its name
            // and its extensions.
            const ArgReader filter_fields("open", filter);
            auto name = filter_fields.text("name");
            if (!name) return std::unexpected(name.error());
            auto extensions = filter_fields.text_list("extensions");
            if (!extensions) return std::unexpected(extensions.error());
            decoded.filters.push_back({std::move(*name), std::move(*extensions)});
        }
    }
    return decoded;
}

// The path the opener hands on: the normalised form that the scope check judged.
std::string normalized_text(const std::vector<std::string>& parts, platform::PathRules rules) {
    // Joins the components in the platform's own form. Under POSIX rules "home", "u", "a.txt"
    // become /home/u/a.txt, with a separator before the first part too; under Windows rules "C:",
    // "a" become C:\a.
    std::string out;
    const char separator = rules == platform::PathRules::windows ? '\\' : '/';
    // Only a first component of two characters ending in a colon counts as a drive.
    const bool drive = rules == platform::PathRules::windows && !parts.empty() && parts.front().size() == 2 &&
                       parts.front()[1] == ':';
    // Without a drive the path must be a network one, which starts with two backslashes: "server",
    // "share", "a" become \\server\share\a.
    if (rules == platform::PathRules::windows && !drive) out = "\\\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0 || rules == platform::PathRules::posix) out += separator;
        out += parts[i];
    }
    // A bare "C:" would mean the current folder of that drive, so the root gets its separator:
    // C:\.
    if (drive && parts.size() == 1) out += separator;
    return out;
}

// Success carries no value, so the page receives null.
Reply from_result(const std::expected<void, std::string>& result) {
    return result ? resolve(nullptr) : reject(result.error());
}

}  // namespace

std::string path_not_allowed_text(std::string_view path) { return "Not allowed to open path " + std::string(path); }
std::string url_not_allowed_text(std::string_view url) { return "Not allowed to open url " + std::string(url); }

Plugin app_plugin(ShellCore& shell) {
    const config::AppContext& context = shell.context();
    // Each command owns a copy of its text, ignores its arguments and answers at once.
    auto constant = [](std::string value) {
        return [value = std::move(value)](const Json&, Responder respond) { respond(resolve(value)); };
    };
    const config::SemVer& v = context.package.version;
    return Plugin{"app",
                  {
                      {"name", constant(context.package.name)},
                      {"version", constant(std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                                           std::to_string(v.patch))},
                      {"identifier", constant(context.identifier)},
                  }};
}

Plugin event_plugin(ShellCore& shell) {
    // Shared by the three commands so that they accept the same names. A missing or mistyped
    // "event" keeps its own error; the character test runs only on a decoded text.
    auto event_name = [](const ArgReader& reader) -> std::expected<std::string, std::string> {
        auto event = reader.text("event");
        if (event && !valid_event_name(*event)) {
            return std::unexpected(reader.invalid(
                "event", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
        }
        return event;
    };
    return Plugin{
        "event",
        {
            {"listen",
             [&shell, event_name](const Json& args, Responder respond) {
                 const ArgReader reader("listen", args);
                 auto event = event_name(reader);
                 if (!event) return respond(reject(event.error()));
                 auto handler = reader.integer("handler");
                 if (!handler) return respond(reject(handler.error()));
                 respond(resolve(shell.events().listen_page(*event, *handler)));
             }},
            {"unlisten",
             [&shell, event_name](const Json& args, Responder respond) {
                 const ArgReader reader("unlisten", args);
                 auto event = event_name(reader);
                 if (!event) return respond(reject(event.error()));
                 auto id = reader.integer("eventId");
                 if (!id) return respond(reject(id.error()));
                 shell.events().unlisten_page(*event, *id);
                 respond(resolve(nullptr));
             }},
            {"emit",
             [&shell, event_name](const Json& args, Responder respond) {
                 const ArgReader reader("emit", args);
                 auto event = event_name(reader);
                 if (!event) return respond(reject(event.error()));
                 // A missing payload is emitted as null. The pointer leads into args, which has to
                 // stay alive until emit below is done with it.
                 const Json* payload = reader.find("payload");
                 // Answer first: a listener may end the call's page (a restart, say).
                 respond(resolve(nullptr));
                 shell.events().emit(*event, payload ? *payload : Json(nullptr), shell.host());
             }},
        }};
}

Plugin opener_plugin(ShellCore& shell) {
    return Plugin{
        "opener",
        {
            {"open_path",
             [&shell](const Json& args, Responder respond) {
                 const ArgReader reader("open_path", args);
                 auto path = reader.text("path");
                 if (!path) return respond(reject(path.error()));
                 // Only a missing or null "with" goes on; even an empty text counts as a choice of
                 // program and is refused.
                 auto with = reader.optional_text("with");
                 if (!with) return respond(reject(with.error()));
                 // The page may not pick the program that opens a file: only the associated one.
                 if (*with) return respond(reject(path_not_allowed_text(*path) + " with " + **with));
                 // There are no components for a relative path, one that climbs above its root or
                 // one with a NUL, and these get the same refusal as a path out of scope.
                 const auto parts = normalized_components(*path, shell.path_rules());
                 if (!parts || !path_in_scope(shell.path_scope(), *path, shell.path_rules())) {
                     return respond(reject(path_not_allowed_text(*path)));
                 }
                 // The Host gets the rebuilt text and not the page's own: /home/u/x/../a.txt is
                 // opened as /home/u/a.txt, so the ".." is not left for the system to resolve in
                 // its own way.
                 respond(from_result(shell.host().open_path(normalized_text(*parts, shell.path_rules()))));
             }},
            {"open_url",
             [&shell](const Json& args, Responder respond) {
                 const ArgReader reader("open_url", args);
                 auto url = reader.text("url");
                 if (!url) return respond(reject(url.error()));
                 auto with = reader.optional_text("with");
                 if (!with) return respond(reject(with.error()));
                 if (*with) return respond(reject(url_not_allowed_text(*url) + " with " + **with));
                 // The scope test and the Host receive the same unaltered text.
                 if (!url_in_scope(shell.context().permissions.url_scope, *url)) {
                     return respond(reject(url_not_allowed_text(*url)));
                 }
                 respond(from_result(shell.host().open_url(*url)));
             }},
            {"reveal_item_in_dir",
             [&shell](const Json& args, Responder respond) {
                 const ArgReader reader("reveal_item_in_dir", args);
                 auto paths = reader.text_list("paths");
                 if (!paths) return respond(reject(paths.error()));
                 // text_list accepts an empty list, so it is refused here before the Host is asked
                 // to reveal nothing.
                 if (paths->empty()) return respond(reject(reader.invalid("paths", "no path given")));
                 respond(from_result(shell.host().reveal_items(*paths)));
             }},
        }};
}

Plugin dialog_plugin(ShellCore& shell) {
    return Plugin{"dialog",
                  {
                      {"open",
                       [&shell](const Json& args, Responder respond) {
                           auto options = decode_dialog_options(ArgReader("open", args));
                           if (!options) return respond(reject(options.error()));
                           // Copied out because the choice may arrive after this command has
                           // returned and the decoded options are gone; the responder is captured
                           // by value for the same reason.
                           const bool multiple = options->multiple;
                           shell.host().open_dialog(*options, [respond, multiple](DialogChoice choice) {
                               if (!choice) return respond(reject(choice.error()));
                               // An empty choice is answered with null, and this test also keeps
                               // front() below from reading an empty list.
                               if (choice->empty()) return respond(resolve(nullptr));
                               // The request decides the shape of the answer: with "multiple" the
                               // page gets a list even for one file, otherwise a single text.
                               if (multiple) return respond(resolve(Json(*choice)));
                               respond(resolve(choice->front()));
                           });
                       }},
                  }};
}

// With no commands, a call to this plug-in that passes the permission check still ends as "not
// found"; once added, its name does appear in plugin_names().
Plugin fs_plugin(ShellCore&) { return Plugin{"fs", {}}; }

Plugin shell_plugin(ShellCore&) { return Plugin{"shell", {}}; }

Plugin process_plugin(ShellCore& shell) {
    return Plugin{"process",
                  {
                      {"exit",
                       [&shell](const Json& args, Responder respond) {
                           const ArgReader reader("exit", args);
                           auto code = reader.integer("code");
                           if (!code) return respond(reject(code.error()));
                           // Tested before the cast, which would cut the number down: 4294967296
                           // would become 0 where int has 32 bits, and so report success.
                           if (*code < std::numeric_limits<int>::min() || *code > std::numeric_limits<int>::max()) {
                               return respond(reject(reader.invalid("code", "out of range")));
                           }
                           // Answered first, since the page may be gone once exit has run.
                           respond(resolve(nullptr));
                           shell.host().exit(static_cast<int>(*code));
                       }},
                      {"restart",
                       [&shell](const Json&, Responder respond) {
                           // As with exit, the answer has to leave before the page can go.
                           respond(resolve(nullptr));
                           shell.host().restart();
                       }},
                  }};
}

// Rejected settings give their error text and no plug-in, so the caller decides what a start
// without an updater means.
std::expected<Plugin, std::string> updater_plugin(ShellCore& shell, const Json& settings) {
    auto parsed = parse_updater_settings(settings);
    if (!parsed) return std::unexpected(parsed.error());
    const config::SemVer& v = shell.context().package.version;
    // The running version consists of the three numbers alone, the last field staying empty.
    // Updater::check compares offers against it.
    const SemanticVersion current{static_cast<std::uint64_t>(v.major), static_cast<std::uint64_t>(v.minor),
                                  static_cast<std::uint64_t>(v.patch), {}};
    return updater_plugin(shell, Updater(std::move(*parsed), current));
}

}  // namespace varduna::shell
