// The Windows process runner against the PowerShell stand-in: what the child receives through
// the Windows argument parser, its standard input and environment, and what comes back.
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include "platform/windows_command_line.hpp"
#include "windows/stand_in_powershell.hpp"

namespace varduna::platform {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(WindowsProcess, FindsPowerShellWhereWindowsKeepsIt) {
    test::StandInPowerShell stand_in;
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    const fs::path expected = fs::path(std::wstring(system, length)) / "WindowsPowerShell" / "v1.0" / "powershell.exe";
    ASSERT_TRUE(fs::is_regular_file(expected)) << "the test step puts the stand-in at " << to_text(expected);
    for (const char* name : {"powershell", "powershell.exe"}) {
        const auto run = run_process({.program = name, .arguments = {}, .environment = {}});
        ASSERT_TRUE(run.has_value()) << name << ": " << run.error();
        EXPECT_EQ(run->exit_code, 0) << name;
    }
    EXPECT_EQ(stand_in.calls().size(), 2u);
}

// Sets this process's current folder until the end of the scope.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
    ~ScopedCurrentFolder() { fs::current_path(saved_); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    fs::path saved_;
};

// A powershell.exe in the folder the user works in (a download, a file on a share) must never run
// in place of the system's own.
TEST(WindowsProcess, APowerShellInTheCurrentFolderNeverRuns) {
    test::StandInPowerShell stand_in;
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    const fs::path own = fs::path(std::wstring(system, length)) / "WindowsPowerShell" / "v1.0" / "powershell.exe";
    // The planted one is the stand-in too, so that it would show in the call log under its own path.
    const fs::path planted = stand_in.work() / "powershell.exe";
    fs::copy_file(own, planted);
    const ScopedCurrentFolder inside(stand_in.work());
    for (const char* name : {"powershell", "powershell.exe"}) {
        const auto run = run_process({.program = name, .arguments = {}, .environment = {}});
        ASSERT_TRUE(run.has_value()) << name << ": " << run.error();
        const auto calls = stand_in.calls();
        ASSERT_FALSE(calls.empty()) << name;
        EXPECT_TRUE(fs::equivalent(to_fs_path(calls.back()["program"].get<std::string>()), own))
            << name << " ran " << calls.back()["program"];
    }
}

TEST(WindowsProcess, ArgumentsReachTheChildAsGiven) {
    test::StandInPowerShell stand_in;
    const std::vector<std::string> values = {
        "",
        " ",
        "two words",
        "tab\there",
        "line\nbreak\r\n",
        "vertical\vtab",
        "\"",
        "\"\"",
        "say \"hi\"",
        "back\\slash",
        "trailing\\",
        "C:\\with space\\",
        "a\\\"b",
        "a\\\\\"b",
        "a\\\\\\\"b",
        "\\\\\"",
        "x \\\\\\",
        "\\\\server\\share\\a \"b\"\\",
        "it's",
        "\u2019quoted\u2018",
        "$env:PATH $(Get-Date)",
        "a`b",
        "a; b",
        "end'; Stop-Computer; '",
        "%PATH% ^& | < >",
        "Çevrimdışı İğ",
        "\U0001F4E6 koli",
    };
    const auto check = [&](const std::vector<std::string>& arguments) {
        const auto run = run_process({.program = "powershell", .arguments = arguments, .environment = {}});
        ASSERT_TRUE(run.has_value()) << run.error();
        const auto calls = stand_in.calls();
        ASSERT_FALSE(calls.empty()) << arguments.at(1);
        const json& call = calls.back();
        EXPECT_EQ(call["argv"], json(arguments)) << arguments.at(1);
        EXPECT_EQ(call["shell_argv"], json(arguments)) << arguments.at(1);
        EXPECT_EQ(call["command_line"], windows_command_line("powershell", arguments)) << arguments.at(1);
    };
    for (const std::string& value : values) check({"before", value, "after"});
    check(values);
}

TEST(WindowsProcess, TheChildGetsAnEmptyStandardInput) {
    test::StandInPowerShell stand_in;
    // This process's own standard input holds text the child must not see.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));
    DWORD written = 0;
    ::WriteFile(write_end, "typed into the parent\n", 22, &written, nullptr);
    ::CloseHandle(write_end);
    const HANDLE own_input = ::GetStdHandle(STD_INPUT_HANDLE);
    ::SetStdHandle(STD_INPUT_HANDLE, read_end);
    const auto run = run_process({.program = "powershell", .arguments = {"-Command", "$input"}, .environment = {}});
    ::SetStdHandle(STD_INPUT_HANDLE, own_input);
    ::CloseHandle(read_end);
    ASSERT_TRUE(run.has_value()) << run.error();
    EXPECT_EQ(stand_in.calls().at(0)["stdin"], "");
}

// The child inherits its own ends of the pipes only. Holding a read end too, a child whose reader
// is gone would wait forever on a full pipe instead of ending on a broken one.
TEST(WindowsProcess, TheChildHoldsNoReadEndOfItsPipes) {
    test::StandInPowerShell stand_in;
    stand_in.answer({{"stdout", "done"}, {"stderr", "note"}, {"count_pipe_read_ends", true}});
    const auto run = run_process({.program = "powershell", .arguments = {}, .environment = {}});
    ASSERT_TRUE(run.has_value()) << run.error();
    EXPECT_EQ(run->standard_output, "done");
    EXPECT_EQ(stand_in.calls().at(0)["pipe_read_ends"], 0);
}

std::string pattern(std::size_t size, char first) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % 23);
    return text;
}

TEST(WindowsProcess, CapturesBothOutputsWhole) {
    test::StandInPowerShell stand_in;
    const std::string output_chunk = pattern(64 * 1024, 'a'), error_chunk = pattern(64 * 1024, 'A');
    const auto times = [](const std::string& chunk, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) all += chunk;
        return all;
    };
    const struct {
        json answer;
        std::string output, error;
    } cases[] = {
        {json::object(), "", ""},
        {{{"stdout", "satır 1\r\nsatır 2\n"}, {"stderr", "uyarı\n"}}, "satır 1\r\nsatır 2\n", "uyarı\n"},
        // Bytes unchanged: NUL, an invalid byte, CR LF and Ctrl-Z (the end mark of text mode).
        {{{"stdout_hex", "00ff0d0a1a41"}, {"stderr_hex", "1a0d"}}, std::string("\0\xff\r\n\x1a" "A", 6), "\x1a\r"},
        // 1 MiB on each pipe, written in turns: far past what either pipe holds.
        {{{"stdout", output_chunk}, {"stderr", error_chunk}, {"repeat", 16}}, times(output_chunk, 16),
         times(error_chunk, 16)},
        {{{"stderr", error_chunk}, {"repeat", 48}}, "", times(error_chunk, 48)},
    };
    for (const auto& c : cases) {
        stand_in.answer(c.answer);
        const auto run = run_process({.program = "powershell", .arguments = {}, .environment = {}});
        ASSERT_TRUE(run.has_value()) << run.error();
        EXPECT_EQ(run->exit_code, 0);
        EXPECT_TRUE(run->standard_output == c.output) << run->standard_output.size() << " bytes of output";
        EXPECT_TRUE(run->standard_error == c.error) << run->standard_error.size() << " bytes of error output";
    }
}

TEST(WindowsProcess, ReportsEveryExitCode) {
    test::StandInPowerShell stand_in;
    const struct {
        std::uint32_t code;
        int exit_code;
        const char* text;
    } cases[] = {
        {0, 0, "Some(0)"},
        {1, 1, "Some(1)"},
        {255, 255, "Some(255)"},
        {256, 256, "Some(256)"},
        {259, 259, "Some(259)"},  // STILL_ACTIVE, taken only after the child ended
        {0xC0000005u, -1073741819, "Some(-1073741819)"},
        {0xFFFFFFFFu, -1, "Some(-1)"},
    };
    for (const auto& c : cases) {
        stand_in.answer({{"exit_code", c.code}, {"stdout", "done"}});
        const auto run = run_process({.program = "powershell", .arguments = {}, .environment = {}});
        ASSERT_TRUE(run.has_value()) << run.error();
        EXPECT_EQ(run->exit_code, c.exit_code) << c.code;
        EXPECT_EQ(exit_code_text(run->exit_code), c.text);
        EXPECT_EQ(run->succeeded(), c.code == 0) << c.code;
        EXPECT_EQ(run->standard_output, "done");
    }
}

// A child may close its outputs well before it ends (lingering_child.cpp); its exit code is taken
// once it has ended, never STILL_ACTIVE in its place.
TEST(WindowsProcess, TakesTheExitCodeOnceTheChildHasEnded) {
    for (const char* code : {"0", "7"}) {
        const auto run = run_process({.program = "lingering_child", .arguments = {"done", "2000", code}, .environment = {}});
        ASSERT_TRUE(run.has_value()) << run.error();
        EXPECT_EQ(run->standard_output, "done");
        EXPECT_EQ(run->exit_code, std::stoi(code));
    }
}

TEST(WindowsProcess, AProgramThatCannotStartGivesTheSystemsText) {
    test::StandInPowerShell stand_in;
    test::write_text(stand_in.work() / "broken.exe", "not a program");
    const struct {
        std::string program;
        std::string ending;
    } cases[] = {
        {"varduna-no-such-program", " (os error 2)"},
        {to_text(stand_in.work() / "missing.exe"), " (os error 2)"},
        {to_text(stand_in.work() / "broken.exe"), " (os error 193)"},  // ERROR_BAD_EXE_FORMAT
    };
    for (const auto& c : cases) {
        const auto run = run_process({.program = c.program, .arguments = {"-Command", "x"}, .environment = {}});
        ASSERT_FALSE(run.has_value()) << c.program;
        EXPECT_TRUE(run.error().ends_with(c.ending)) << run.error();
        EXPECT_GT(run.error().size(), c.ending.size()) << "no system text: " << run.error();
    }
    const auto nul = run_process({.program = "powershell", .arguments = {std::string("a\0b", 3)}, .environment = {}});
    ASSERT_FALSE(nul.has_value());
    EXPECT_EQ(nul.error(), "invalid argument: a NUL character");

    stand_in.make_unavailable();
    const auto hidden = run_process({.program = "powershell", .arguments = {}, .environment = {}});
    ASSERT_FALSE(hidden.has_value());
    EXPECT_TRUE(hidden.error().ends_with(" (os error 2)")) << hidden.error();
    EXPECT_TRUE(stand_in.calls().empty());
}

TEST(WindowsProcess, EnvironmentAdditionsReachTheChildOnly) {
    test::StandInPowerShell stand_in;
    // Names compare without letter case on Windows: the addition replaces the entry, never doubles it.
    const test::ScopedVariable stale("varduna_open_file", "stale");
    const test::ScopedVariable kept("VARDUNA_KEPT", "kept");
    const std::string path = "C:\\it's here\\Çizelge \"1\".docx";
    const auto run = run_process({.program = "powershell",
                                  .arguments = {},
                                  .environment = {{"VARDUNA_OPEN_FILE", path}, {"VARDUNA_EMPTY", ""}}});
    ASSERT_TRUE(run.has_value()) << run.error();
    const json env = stand_in.calls().at(0)["env"];
    EXPECT_EQ(env["VARDUNA_OPEN_FILE"], path);
    EXPECT_FALSE(env.contains("varduna_open_file")) << env.dump();
    EXPECT_EQ(env["VARDUNA_KEPT"], "kept");
    EXPECT_EQ(env["VARDUNA_EMPTY"], "");
    EXPECT_EQ(test::variable("VARDUNA_OPEN_FILE"), "stale");
    EXPECT_EQ(test::variable("VARDUNA_EMPTY"), std::nullopt);
}

}  // namespace
}  // namespace varduna::platform
