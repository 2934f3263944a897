/*
 * Checks what the label and printer scripts share: quoting a value for PowerShell, the UTF-8 line
 * in front of each listed script, starting the process and tidying its two outputs. Quoting is
 * checked by reading the literal back, and the start by what a fake PowerShell recorded.
 */
#include "sevk/powershell.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_powershell.hpp"
#include "fakes/powershell_literals.hpp"
#include "lib/file_commands.hpp"
#include "platform/powershell_output.hpp"
#include "sevk/label_preview.hpp"
#include "sevk/label_print.hpp"
#include "sevk/printer_list.hpp"
#include "sevk/printer_status.hpp"

namespace varduna::sevk {
namespace {

TEST(SingleQuoted, EveryValueReadsBackUnchanged) {
    EXPECT_EQ(single_quoted("it's"), "'it''s'");
    EXPECT_EQ(single_quoted(""), "''");
    EXPECT_EQ(single_quoted("C:\\a b\\$x"), "'C:\\a b\\$x'");
    // PowerShell also takes the typographic apostrophe U+2019 as a single quote, so it must be
    // doubled like the plain one or it would end the literal early.
    EXPECT_EQ(single_quoted("a\u2019b"), "'a\u2019\u2019b'");
    for (const std::string& text : test::hostile_texts()) {
        const std::string literal = single_quoted(text);
        const auto read = test::read_single_quoted(literal, 0);
        ASSERT_TRUE(read.has_value()) << literal;
        EXPECT_EQ(read->first, text);
        // The reader must stop exactly at the end of the literal; stopping sooner would leave the
        // rest of the value to run as script.
        EXPECT_EQ(read->second, literal.size()) << literal;
    }
}

// Windows PowerShell writes in the console's code page unless told otherwise: every script the
// program runs switches its output to UTF-8, without a byte-order mark, before anything else.
TEST(PowerShellScripts, EveryScriptFirstSetsUtf8Output) {
    const std::string_view line = platform::powershell_utf8_output;
    EXPECT_TRUE(line.starts_with("try { [Console]::OutputEncoding = New-Object System.Text.UTF8Encoding")) << line;
    // The empty catch lets the script go on when the encoding cannot be set, and the newline keeps
    // the next statement apart.
    EXPECT_TRUE(line.ends_with(" $false } catch {}\n")) << line;
    // A script is covered only if it has a row here, so a new one needs its own.
    const struct {
        const char* name;
        std::string script;
    } scripts[] = {
        {"open file", std::string(lib::open_file_script)},
        {"clipboard", std::string(lib::clipboard_file_script)},
        {"printer list", std::string(printer_list_script)},
        {"printer status", printer_status_script("Yazıcı")},
        {"direct printing", direct_label_print_script("C:\\b\\labels.json", "Yazıcı")},
        {"document printing", word_label_print_script("Yazıcı", "C:\\b\\a.docx")},
        {"preview", label_preview_script("C:\\b\\a.docx", "C:\\b\\a.png")},
    };
    for (const auto& s : scripts) {
        EXPECT_TRUE(s.script.starts_with(line)) << s.name;
        // The search starts at 1 to pass over the copy at position 0, so it finds a line that was
        // put in twice.
        EXPECT_EQ(s.script.find(line, 1), std::string::npos) << s.name;
    }
}

TEST(NonemptyOutputs, TrimsDecodesAndDropsEmptyOnes) {
    EXPECT_EQ(nonempty_outputs(" err \r\n", "\tout\n"), (std::vector<std::string>{"err", "out"}));
    EXPECT_EQ(nonempty_outputs(" \n", "out"), (std::vector<std::string>{"out"}));
    EXPECT_EQ(nonempty_outputs("", ""), (std::vector<std::string>{}));
    // A byte that is not valid UTF-8 becomes U+FFFD, and the text around it is kept.
    EXPECT_EQ(nonempty_outputs("bad \xff byte", ""), (std::vector<std::string>{"bad \uFFFD byte"}));
    // The literal is split because the e of "err" is a hex digit and would otherwise join the
    // escape \xBF. An output holding only the byte-order mark counts as empty.
    EXPECT_EQ(nonempty_outputs("\xEF\xBB\xBF" "err", "\xEF\xBB\xBF"), (std::vector<std::string>{"err"}));
    EXPECT_EQ(join_lines({"a", "b"}), "a\nb");
    EXPECT_EQ(join_lines({}), "");
}

TEST(RunPowerShell, StartsPowerShellWithTheScriptAsOneArgument) {
    test::FakePowerShell fake;
    fake.answer({{"stdout", "out"}, {"stderr", "err"}, {"exit_code", 4}});
    const auto run = run_powershell("Write-Output \"a b\"\n'c'");
    ASSERT_TRUE(run.has_value());
    // A non-zero exit code is still a result, left for the caller to judge; an error is returned
    // when PowerShell could not be started, as below.
    EXPECT_EQ(run->exit_code, 4);
    EXPECT_EQ(run->standard_output, "out");
    EXPECT_EQ(run->standard_error, "err");
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0]["program"].get<std::string>() == "powershell");
    EXPECT_EQ(calls[0]["args"], (nlohmann::json{"-NoProfile", "-Command", "Write-Output \"a b\"\n'c'"}));

    fake.make_unavailable();
    const auto missing = run_powershell("x");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace varduna::sevk
