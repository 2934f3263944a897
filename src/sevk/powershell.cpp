/*
 * Runs PowerShell scripts as child processes, turns values into script literals and turns output
 * bytes into text. A caller quotes its values with single_quoted, passes the finished script to
 * run_powershell, and then decodes the captured bytes with output_text or nonempty_outputs. The
 * functions keep no state between calls.
 */
#include "sevk/powershell.hpp"

#include "platform/powershell_output.hpp"
#include "platform/text.hpp"

namespace varduna::sevk {

std::expected<platform::ProcessResult, std::string> run_powershell(std::string_view script) {
    return platform::run_process({.program = "powershell",
                                  .arguments = {"-NoProfile", "-Command", std::string(script)},
                                  .environment = {}});
}

std::string single_quoted(std::string_view value) {
    static constexpr std::string_view typographic_quotes[] = {"\u2018", "\u2019", "\u201A", "\u201B"};
    std::string literal = "'";
    // The index moves one byte for ordinary text and a whole mark for a typographic quote, whose
    // UTF-8 form takes several bytes. O'Neil becomes 'O''Neil', and an empty value becomes ''.
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '\'') {
            literal += "''";
            ++i;
            continue;
        }
        bool quote = false;
        for (const std::string_view mark : typographic_quotes) {
            if (value.substr(i).starts_with(mark)) {
                literal.append(mark).append(mark);
                i += mark.size();
                quote = true;
                break;
            }
        }
        if (!quote) literal.push_back(value[i++]);
    }
    literal.push_back('\'');
    return literal;
}

std::string output_text(std::string_view bytes) { return platform::powershell_output_text(bytes); }

std::vector<std::string> nonempty_outputs(std::string_view standard_error, std::string_view standard_output) {
    std::vector<std::string> texts;
    for (const std::string_view bytes : {standard_error, standard_output}) {
        std::string text = platform::trim(output_text(bytes));
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line feed goes in front of each line but the first, so the result has no trailing
        // feed and an empty list gives "".
        if (i > 0) joined.push_back('\n');
        joined += lines[i];
    }
    return joined;
}

}  // namespace varduna::sevk
