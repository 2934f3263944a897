// Runs one child process to its end: no standard input, both outputs captured in full, extra
// environment entries for the child only. One runner for every command that starts a program.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varduna::platform {

struct ProcessRequest {
    std::string program;  // a bare name is looked up on the search path
    std::vector<std::string> arguments;
    // Set (or replaced) in the child's environment only; the caller's environment is untouched.
    std::vector<std::pair<std::string, std::string>> environment;
};

struct ProcessResult {
    // The child's exit code; none when it ended without one (killed by a signal on POSIX).
    std::optional<int> exit_code;
    std::string standard_output;  // raw bytes
    std::string standard_error;   // raw bytes

    bool succeeded() const { return exit_code == 0; }
};

// Starts the program, waits for it and returns what it left; the system's error text when the
// child cannot be started.
std::expected<ProcessResult, std::string> run_process(const ProcessRequest& request);

// An exit code as messages show it: "Some(1)", or "None" when there was none.
std::string exit_code_text(std::optional<int> exit_code);

}  // namespace varduna::platform
