/*
 * Checks how arguments are quoted into one Windows command line. The expected strings pin down the
 * exact quoting, and split_arguments, a parser for the receiving side, proves that each quoted
 * argument comes back unchanged. It works on plain strings, so it needs no Windows system to run.
 */
#include "platform/windows_command_line.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace varduna::platform {
namespace {

// The child's side of the rule (CommandLineToArgvW and the C runtime) for the arguments after the
// program name: the reference the quoting must round-trip through.
std::vector<std::string> split_arguments(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) return arguments;
        // An argument begins at the first character that is not a blank, so a pair of quotes with
        // nothing between them still adds an empty argument.
        std::string argument;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                std::size_t count = 0;
                while (i < line.size() && line[i] == '\\') ++count, ++i;
                // Backslashes are special only in front of a quote: each pair gives one backslash,
                // and an odd one left over makes the quote literal. Three backslashes and a quote
                // give one backslash and a quote character; two and a quote give one backslash and
                // switch quoting.
                if (i < line.size() && line[i] == '"') {
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument.push_back('"');
                        // The index stands on the quote here, so the loop's own step moves past
                        // it.
                        continue;
                    }
                    quoted = !quoted;
                    continue;
                }
                argument.append(count, '\\');
                // The count loop has already moved to the character after the run; stepping back
                // lets the outer loop look at that character next.
                --i;
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            argument.push_back(c);
        }
        arguments.push_back(std::move(argument));
    }
}

TEST(WindowsCommandLine, QuotesEachArgumentByTheRule) {
    const struct {
        std::string argument;
        std::string quoted;
    } cases[] = {
        {"-NoProfile", "-NoProfile"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\plain\\path", "C:\\plain\\path"},
        {"C:\\with space\\", "\"C:\\with space\\\\\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"trailing\\\\", "trailing\\\\"},
        {"$file = $env:X; 'q'", "\"$file = $env:X; 'q'\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.argument;
        EXPECT_EQ(split_arguments(quote_windows_argument(c.argument)), std::vector<std::string>{c.argument})
            << c.argument;
    }
}

TEST(WindowsCommandLine, TheWholeLineRoundTripsEveryArgument) {
    const std::vector<std::string> arguments = {
        "-NoProfile", "-Command", "\n$file = $env:VARDUNA_OPEN_FILE\n    throw \"Dosya bulunamadi: $file\"\n", "",
        "end\\", "\\\\server\\share\\a \"b\"\\"};
    const std::string line = windows_command_line("powershell.exe", arguments);
    ASSERT_TRUE(line.starts_with("powershell.exe "));
    // "powershell.exe " is 15 characters long; what follows it is the argument part that the
    // splitter understands.
    EXPECT_EQ(split_arguments(std::string_view(line).substr(15)), arguments);
    // With no arguments the line is the quoted program alone, without a trailing space.
    EXPECT_EQ(windows_command_line("C:\\Program Files\\x.exe", {}), "\"C:\\Program Files\\x.exe\"");
}

}  // namespace
}  // namespace varduna::platform
