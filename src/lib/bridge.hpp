// The command bridge: matches a command name, decodes its named arguments, runs its body and
// answers. Independent of any transport: the shell hands in a request and sends back the reply.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace varduna::lib {

using Json = nlohmann::ordered_json;

enum class ArgKind { text, optional_text, text_list };

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
};

struct CommandSpec {
    std::string_view name;
    std::vector<ArgSpec> args;  // in decoding order
};

// The program's 17 commands with their argument keys, in one table.
const std::vector<CommandSpec>& command_table();

// One decoded argument value, by the kind of its key.
using ArgValue = std::variant<std::string, std::optional<std::string>, std::vector<std::string>>;

class Args {
public:
    explicit Args(std::vector<ArgValue> values) : values_(std::move(values)) {}
    const std::string& text(std::size_t i) const { return std::get<std::string>(values_.at(i)); }
    const std::optional<std::string>& optional_text(std::size_t i) const {
        return std::get<std::optional<std::string>>(values_.at(i));
    }
    const std::vector<std::string>& text_list(std::size_t i) const {
        return std::get<std::vector<std::string>>(values_.at(i));
    }

private:
    std::vector<ArgValue> values_;
};

// A command body: the decoded arguments in table order in, its JSON value or one message text out.
using CommandBody = std::function<std::expected<Json, std::string>(const Args&)>;

// Request as the shell delivers it: arguments are a JSON value or a raw byte body.
using RawBody = std::vector<std::uint8_t>;
struct Request {
    std::string name;
    std::variant<Json, RawBody> args = Json::object();
};

struct Reply {
    bool resolved = false;  // true: `value` resolves the call; false: `value` is the rejection (a JSON string)
    Json value;
};

class Bridge {
public:
    // A bridge with the bodies of every subsystem registered.
    static Bridge with_all_commands();
    // An empty bridge (tests register what they need).
    Bridge() = default;

    // Registers the body of one of the 17 commands; the name must be in command_table().
    void register_body(std::string_view name, CommandBody body);

    // Answers the request when its name is a command with a registered body (returns true and
    // calls `respond` exactly once); returns false otherwise, leaving the request untouched.
    bool invoke_handler(const Request& request, const std::function<void(Reply)>& respond) const;
    bool invoke_handler_once(Request request, const std::function<void(Reply)>& respond) const {
        return invoke_handler(request, respond);
    }

    // Convenience for tools and tests: the reply, or nullopt for "not a command".
    std::optional<Reply> call(const Request& request) const;

private:
    std::vector<std::pair<std::string, CommandBody>> bodies_;
};

// The shell's text for a name the bridge does not know.
std::string command_not_found_text(std::string_view name);

// Registration hooks, one per subsystem area; each adds the bodies it has built.
void register_file_commands(Bridge& bridge);      // src/lib/file_commands.cpp
void register_slip_commands(Bridge& bridge);      // src/uretim/slip_commands.cpp
void register_report_commands(Bridge& bridge);    // src/rapor/report_commands.cpp
void register_shipment_commands(Bridge& bridge);  // src/sevk/shipment_commands.cpp (merge, labels)
void register_printer_commands(Bridge& bridge);   // src/sevk/printer_commands.cpp (printers, printing, preview)

}  // namespace varduna::lib
