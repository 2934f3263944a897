/*
 * Builds a command line from which the child can recover each argument exactly, by holding back
 * runs of backslashes until the character after them is known.
 */
#include "platform/windows_command_line.hpp"

namespace varduna::platform {

std::string quote_windows_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Doubles the run and adds one backslash to escape the quote: one backslash before a
            // quote becomes three.
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            // Before any other character backslashes are literal, so "C:\a b" keeps its single
            // one.
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    // Backslashes before the closing quote are doubled so that they stay literal.
    quoted.append(backslashes * 2, '\\');
    quoted.push_back('"');
    return quoted;
}

std::string windows_command_line(std::string_view program, std::span<const std::string> arguments) {
    std::string line;
    if (program.find_first_of(" \t") != std::string_view::npos) {
        line = "\"" + std::string(program) + "\"";
    } else {
        line = program;
    }
    for (const auto& argument : arguments) {
        line.push_back(' ');
        line += quote_windows_argument(argument);
    }
    return line;
}

}  // namespace varduna::platform
