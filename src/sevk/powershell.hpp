// Windows PowerShell as the printer, printing and preview commands use it: one fixed script per
// child, values inside the script only as single-quoted string literals. Every script starts with
// platform::powershell_utf8_output, and its output is read by output_text.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"

namespace varduna::sevk {

// Runs "powershell -NoProfile -Command <script>" (no window, no standard input) to its end; the
// system's error text when it cannot be started.
std::expected<platform::ProcessResult, std::string> run_powershell(std::string_view script);

// A single-quoted PowerShell string literal holding `value` exactly. PowerShell ends such a string
// at any of the four single quotation marks (' U+2018 U+2019 U+201A U+201B), so each of them is
// doubled; nothing else needs escaping inside single quotes.
std::string single_quoted(std::string_view value);

// A child's output bytes as text (platform::powershell_output_text: UTF-8, or the OEM code page
// when the bytes are not UTF-8).
std::string output_text(std::string_view bytes);

// Standard error and standard output, each decoded and trimmed, in this order, the empty ones left out.
std::vector<std::string> nonempty_outputs(std::string_view standard_error, std::string_view standard_output);

// Lines joined by a line feed.
std::string join_lines(const std::vector<std::string>& lines);

}  // namespace varduna::sevk
