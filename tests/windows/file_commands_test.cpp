// The PowerShell file commands on Windows, end to end against the stand-in, with every form of a
// Windows path: the path reaches the child's environment exactly as the page sent it.
#include "lib/file_commands.hpp"

#include <gtest/gtest.h>

#include "fakes/file_command_cases.hpp"
#include "windows/stand_in_powershell.hpp"

namespace varduna::lib {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using test::file_command_cases;

// A file named with an apostrophe, a dollar sign and Turkish letters, under `folder`.
std::string awkward_file(const fs::path& folder) {
    // Each part would do harm if the path were pasted into a PowerShell command: the apostrophe
    // ends a quoted string, $x is replaced by a variable, and the brackets are syntax.
    const fs::path file = folder / platform::to_fs_path("it's $x") / platform::to_fs_path("Çizelge (1).xlsx");
    test::write_text(file);
    return platform::to_text(file);
}

TEST(WindowsFileCommands, HandEveryPathFormToPowerShellAsGiven) {
    test::StandInPowerShell stand_in;
    std::vector<std::string> paths = test::path_forms(awkward_file(stand_in.work()));
    // Declared outside the if so that the folder on the share lasts until every path has been run.
    std::optional<test::ScopedFolder> on_share;
    if (const auto share = test::unc_share()) {
        on_share.emplace(platform::to_fs_path(*share));
        for (std::string& form : test::path_forms(awkward_file(on_share->path()))) paths.push_back(std::move(form));
    }
    paths.push_back(platform::to_text(stand_in.work()));  // a folder opens too
    for (const auto& c : file_command_cases()) {
        for (const std::string& path : paths) {
            const auto done = c.run(path);
            ASSERT_TRUE(done.has_value()) << c.variable << " " << path << ": " << done.error();
            const auto calls = stand_in.calls();
            ASSERT_FALSE(calls.empty()) << c.variable << " " << path;
            const json& call = calls.back();
            EXPECT_EQ(call["argv"], json(c.arguments)) << c.variable;
            // Compared with the path as it was sent, so rewriting it in any way, such as dropping
            // a prefix, would fail here.
            EXPECT_EQ(call["env"][c.variable], path) << c.variable;
            // The variable belongs to the child's environment alone; finding it in this process
            // would mean it had been set here and could leak into later children.
            EXPECT_EQ(test::variable(c.variable), std::nullopt) << c.variable;
        }
    }
}

TEST(WindowsFileCommands, ReportTheChildsFailure) {
    test::StandInPowerShell stand_in;
    const std::string path = awkward_file(stand_in.work());
    for (const auto& c : file_command_cases()) {
        // The message is built from the command's own opening, the path and the exit code,
        // followed by both outputs; the tails below hold the part that varies.
        const std::string head = c.exit_failure + path + "\nExit code: ";
        const struct {
            json answer;
            std::string tail;
        } cases[] = {
            {{{"exit_code", 1},
              {"stdout", "  partial\r\n"},
              {"stderr", "\r\nInvoke-Item : Bu dosya için ilişkilendirilmiş bir program yok.\r\n"}},
             "Some(1)\nStdout: partial\nStderr: Invoke-Item : Bu dosya için ilişkilendirilmiş bir program yok."},
            // Output that says it is UTF-8 (a byte-order mark) and is not; other bytes that are not
            // UTF-8 are read in the console's code page.
            {{{"exit_code", 2}, {"stderr_hex", "efbbbfff41"}}, "Some(2)\nStdout: \nStderr: \uFFFDA"},
            {{{"exit_code", 0xC0000005u}}, "Some(-1073741819)\nStdout: \nStderr: "},
        };
        // The first answer shows that white space around both outputs is trimmed. In the second
        // the byte-order mark is dropped, the stray byte ff becomes U+FFFD and 41 stays A. In the
        // third the exit code is shown as a signed 32-bit number: 0xC0000005 is 3221225477, and
        // less 4294967296 that is -1073741819.
        for (const auto& failure : cases) {
            stand_in.answer(failure.answer);
            const auto done = c.run(path);
            ASSERT_FALSE(done.has_value()) << c.variable;
            EXPECT_EQ(done.error(), head + failure.tail);
        }
    }
}

TEST(WindowsFileCommands, SayWhenPowerShellCannotStart) {
    test::StandInPowerShell stand_in;
    // The file has to exist, as a missing one is refused before PowerShell is started and this
    // failure would not be reached.
    const std::string path = awkward_file(stand_in.work());
    stand_in.make_unavailable();
    for (const auto& c : file_command_cases()) {
        const auto done = c.run(path);
        ASSERT_FALSE(done.has_value()) << c.variable;
        const std::string head = c.start_failure + path + "\nDetay: ";
        EXPECT_TRUE(done.error().starts_with(head)) << done.error();
        EXPECT_TRUE(done.error().ends_with(" (os error 2)")) << done.error();
        // The ending \" (os error 2)\" is 13 characters long, so anything beyond the head and
        // those 13 is the system's own description.
        EXPECT_GT(done.error().size(), head.size() + 13) << "no system text: " << done.error();
    }
    EXPECT_TRUE(stand_in.calls().empty());
}

TEST(WindowsFileCommands, AMissingPathStartsNoChild) {
    test::StandInPowerShell stand_in;
    const std::vector<std::string> missing = {platform::to_text(stand_in.work() / "yok.xlsx"),
                                              "\\\\?\\" + platform::to_text(stand_in.work() / "yok.xlsx"),
                                              "\\\\varduna-yok\\paylasim\\yok.xlsx", ""};
    for (const auto& c : file_command_cases()) {
        for (const std::string& path : missing) {
            const auto done = c.run(path);
            ASSERT_FALSE(done.has_value()) << path;
            // The message repeats the path as given, prefix included, and not a tidied form of it.
            EXPECT_EQ(done.error(), c.not_found + path);
        }
    }
    // Checked once after all the commands and paths: not one of them may have got as far as
    // starting PowerShell.
    EXPECT_TRUE(stand_in.calls().empty());
}

}  // namespace
}  // namespace varduna::lib
