/*
 * Runs the commands that open a file, copy it to the clipboard or test its existence, and checks
 * both the reply and what a fake PowerShell recorded. FakePowerShell gives a test its work folder,
 * keeps the calls made to it and plays back the failure set by answer or make_unavailable, which
 * must be set before the command it is meant for. The table from file_command_cases supplies the
 * command name, arguments, variable and message heads, so the PowerShell commands run through the
 * same checks. Commands go in through test::invoke or, in the last test, through
 * test::invoke_tool.
 */
#include "lib/file_commands.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "fakes/bridge_call.hpp"
#include "fakes/fake_powershell.hpp"
#include "fakes/file_command_cases.hpp"
#include "fakes/powershell_literals.hpp"
#include "platform/canonical_path.hpp"
#include "platform/powershell_output.hpp"

namespace varduna::lib {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The lengths are counted after the shared prefix, so a change that adds or drops a single
// character of a script fails here and its number has to be updated with it.
TEST(FileCommandScripts, AreTheFixedTextsAfterTheUtf8OutputLine) {
    const std::size_t line = platform::powershell_utf8_output.size();
    for (const std::string_view script : {std::string_view(open_file_script), std::string_view(clipboard_file_script)}) {
        EXPECT_TRUE(script.starts_with(platform::powershell_utf8_output)) << script;
    }
    EXPECT_EQ(open_file_script.size(), line + 144);
    EXPECT_EQ(clipboard_file_script.size(), line + 287);
    // find gives the first match, so equality with the prefix length means the script's own text
    // starts right behind the prefix, beginning with the newline.
    EXPECT_EQ(open_file_script.find("\n$file = $env:VARDUNA_OPEN_FILE\n"), line);
    EXPECT_NE(open_file_script.find("\n    throw \"Dosya bulunamadi: $file\"\n}\n"), std::string::npos);
    EXPECT_TRUE(clipboard_file_script.ends_with("[System.Windows.Forms.Clipboard]::SetFileDropList($files)\n"));
}

// A path that cannot be found is an answer of false and not a rejection, which is why resolved is
// asserted for the false rows too.
TEST(DosyaVarMi, TellsWhetherThePathsAttributesCanBeRead) {
    test::FakePowerShell fake;
    test::write_text(fake.work() / "a file.xlsx");
    fs::create_directories(fake.work() / "folder");
    fs::create_symlink(fake.work() / "a file.xlsx", fake.work() / "link");
    fs::create_symlink(fake.work() / "gone", fake.work() / "dangling");
    // Links are followed: "link" is true because its target exists, while "dangling" is false
    // although the link itself is there. The last row passes its length, 3, because a string built
    // from the bare literal would end at the NUL and hold just "a".
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {platform::to_text(fake.work() / "a file.xlsx"), true},
        {platform::to_text(fake.work() / "folder"), true},
        {platform::to_text(fake.work() / "link"), true},
        {platform::to_text(fake.work() / "dangling"), false},
        {platform::to_text(fake.work() / "missing.xlsx"), false},
        {"", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        const Reply reply = test::invoke("dosya_var_mi", {{"dosya", c.path}});
        ASSERT_TRUE(reply.resolved);
        EXPECT_EQ(reply.value, c.exists) << c.path;
    }
    // The answer comes from this process; no PowerShell was started for it.
    EXPECT_TRUE(fake.calls().empty());
}

using test::file_command_cases;

// The path may reach the child through the environment variable alone. The arguments must equal
// the fixed list whatever the file is called, so no file name is ever read as PowerShell code.
TEST(PowerShellFileCommands, StartPowerShellExeWithThePathInTheEnvironmentOnly) {
    for (const auto& c : file_command_cases()) {
        test::FakePowerShell fake;
        for (const std::string& text : test::hostile_texts()) {
            const std::string path = platform::to_text(fake.work() / (text + ".xlsx"));
            test::write_text(path);
            const Reply reply = test::invoke(c.command, {{"dosya", path}});
            ASSERT_TRUE(reply.resolved) << c.command << ": " << reply.value;
            EXPECT_EQ(reply.value, nullptr);
            // The fake outlives the inner loop and its calls add up, so the last entry is the one
            // for this text.
            const json call = fake.calls().back();
            EXPECT_EQ(call["program"], "powershell.exe");
            EXPECT_EQ(call["args"], json(c.arguments)) << c.command;
            EXPECT_EQ(call["env"][c.variable], path) << c.command;
            // The variable is set for the child and must not be left behind in this process.
            EXPECT_EQ(std::getenv(c.variable), nullptr);
        }
        // A folder passes the existence check as well: the commands ask whether the path exists,
        // not whether it is a regular file.
        const fs::path folder = fake.work() / "a folder";
        fs::create_directories(folder);
        EXPECT_TRUE(test::invoke(c.command, {{"dosya", platform::to_text(folder)}}).resolved);
    }
}

// The file exists in these cases, so the existence check passes and the failure comes from the
// child. The name holds "$x", which must appear in the message as written and not expanded.
TEST(PowerShellFileCommands, ReportTheChildsFailure) {
    for (const auto& c : file_command_cases()) {
        test::FakePowerShell fake;
        const std::string path = platform::to_text(fake.work() / "rapor $x.xlsx");
        test::write_text(path);
        const std::string head = c.exit_failure + path + "\nExit code: ";
        // The tails show how outputs are put into the message. White space around them is cut, so
        // "  partial\r\n" becomes "partial"; an output that is not given leaves its label with
        // nothing behind it; the bytes ff 41 become U+FFFD and "A", since ff is not UTF-8. A child
        // ended by a signal has no exit code and shows as None.
        const struct {
            json answer;
            std::string tail;
        } cases[] = {
            {{{"exit_code", 1},
              {"stdout", "  partial\r\n"},
              {"stderr", "\r\nInvoke-Item : Bu dosya için ilişkilendirilmiş bir program yok.\r\n"}},
             "Some(1)\nStdout: partial\nStderr: Invoke-Item : Bu dosya için ilişkilendirilmiş bir program yok."},
            {{{"exit_code", 1}}, "Some(1)\nStdout: \nStderr: "},
            {{{"exit_code", 2}, {"stderr_hex", "ff41"}}, "Some(2)\nStdout: \nStderr: \uFFFDA"},
            // A byte-order mark before an output is no part of its text.
            {{{"exit_code", 1}, {"stdout_hex", "efbbbf4f4b"}, {"stderr_hex", "efbbbfc387"}},
             "Some(1)\nStdout: OK\nStderr: \u00C7"},
            {{{"signal", 9}}, "None\nStdout: \nStderr: "},
        };
        for (const auto& failure : cases) {
            fake.answer(failure.answer);
            EXPECT_EQ(test::rejection(test::invoke(c.command, {{"dosya", path}})), head + failure.tail) << c.command;
        }
        // A child that cannot be started has its own message, with the system's text in place of
        // an exit code and outputs.
        fake.make_unavailable();
        EXPECT_EQ(test::rejection(test::invoke(c.command, {{"dosya", path}})),
                  c.start_failure + path + "\nDetay: No such file or directory");
    }
}

// Existence is checked before PowerShell is started, so the call list stays empty. For an empty
// path the message is the bare head with nothing after it.
TEST(PowerShellFileCommands, AMissingPathStartsNoChild) {
    for (const auto& c : file_command_cases()) {
        test::FakePowerShell fake;
        const std::string missing = platform::to_text(fake.work() / "yok.xlsx");
        EXPECT_EQ(test::rejection(test::invoke(c.command, {{"dosya", missing}})), c.not_found + missing);
        EXPECT_EQ(test::rejection(test::invoke(c.command, {{"dosya", ""}})), std::string(c.not_found));
        EXPECT_TRUE(fake.calls().empty());
    }
}

// The same success, exit failure and start failure as above, now through the tool, which must give
// the same values and the same message texts.
TEST(PowerShellFileCommands, ThroughTheCommandLineTool) {
    for (const auto& c : file_command_cases()) {
        test::FakePowerShell fake;
        const std::string path = platform::to_text(fake.work() / "it's $x.xlsx");
        test::write_text(path);
        const Reply done = test::invoke_tool(c.command, {{"dosya", path}});
        EXPECT_TRUE(done.resolved);
        EXPECT_EQ(done.value, nullptr);
        EXPECT_EQ(fake.calls().at(0)["env"][c.variable], path);
        // The spaces around the error text are there to be trimmed, also on this route.
        fake.answer({{"exit_code", 1}, {"stderr", " Erişim engellendi "}});
        EXPECT_EQ(test::rejection(test::invoke_tool(c.command, {{"dosya", path}})),
                  c.exit_failure + path + "\nExit code: Some(1)\nStdout: \nStderr: Erişim engellendi");
        fake.make_unavailable();
        EXPECT_EQ(test::rejection(test::invoke_tool(c.command, {{"dosya", path}})),
                  c.start_failure + path + "\nDetay: No such file or directory");
    }
    // The fakes are gone by now; this command needs none, and an empty path resolves to false.
    const Reply exists = test::invoke_tool("dosya_var_mi", {{"dosya", ""}});
    EXPECT_TRUE(exists.resolved);
    EXPECT_EQ(exists.value, false);
}

}  // namespace
}  // namespace varduna::lib
