// A plug-in of the shell: a name and its commands, each answering through a responder that may be
// called after the command has returned (a file dialog answers when the user has chosen).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/bridge.hpp"
#include "shell/host.hpp"

namespace varduna::shell {

using Reply = lib::Reply;
using Responder = std::function<void(Reply)>;
using PluginCommand = std::function<void(const Json& args, Responder respond)>;

struct Plugin {
    std::string name;
    std::vector<std::pair<std::string, PluginCommand>> commands;
};

inline Reply resolve(Json value) { return Reply{true, std::move(value)}; }
inline Reply reject(std::string text) { return Reply{false, Json(std::move(text))}; }

// "Command {} not found", for a call that nothing here answers.
std::string not_found_text(std::string_view cmd);

}  // namespace varduna::shell
