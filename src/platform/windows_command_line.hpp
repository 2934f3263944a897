// The Windows command-line quoting rule, as a pure function over UTF-8 texts, so that it is tested
// on every platform. CreateProcessW takes one command line, which the child splits back into its
// arguments by the rule of CommandLineToArgvW and the C runtime.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace varduna::platform {

// One argument as it must stand in the command line: unchanged when it holds no blank, tab, line
// break, vertical tab or double quote and is not empty; otherwise in double quotes, every double
// quote preceded by a backslash, and every run of backslashes doubled where it precedes a double
// quote (inner or closing).
std::string quote_windows_argument(std::string_view argument);

// The program name (read by the system without backslash escapes, so only quoted when it holds a
// blank or tab) followed by each argument quoted as above, separated by single blanks.
std::string windows_command_line(std::string_view program, std::span<const std::string> arguments);

}  // namespace varduna::platform
