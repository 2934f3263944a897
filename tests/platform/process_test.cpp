/*
 * Runs real child processes through run_process and checks what comes back: both outputs, the exit
 * code, the environment and the error text when no child starts. Tests that need a finished child
 * go through run_shell, which hands a script to sh -c and unwraps the result; the tests on
 * arguments and failed starts call run_process directly, since they need their own argument list
 * or the error itself. The scripts count on a POSIX shell and its usual tools being found by name.
 */
#include "platform/process.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace varduna::platform {
namespace {

ProcessResult run_shell(const std::string& script, std::vector<std::pair<std::string, std::string>> environment = {}) {
    auto result = run_process({.program = "sh", .arguments = {"-c", script}, .environment = std::move(environment)});
    // The error is streamed when the expectation fails and at no other time, so error() is not
    // called on a result that holds a value.
    EXPECT_TRUE(result.has_value()) << result.error();
    // After a failed start the caller still gets an empty result, so its own expectations run and
    // report too.
    return result.value_or(ProcessResult{});
}

TEST(RunProcess, CapturesBothOutputsAndTheExitCode) {
    const ProcessResult result = run_shell("printf 'out\\n'; printf 'err' >&2; exit 3");
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.standard_output, "out\n");
    EXPECT_EQ(result.standard_error, "err");
    EXPECT_TRUE(run_shell("true").succeeded());
}

TEST(RunProcess, ArgumentsArriveUnsplitAndUnexpanded) {
    // After -c and the script, sh takes the next argument as $0, so "$@" begins at "two words".
    // The brackets make the empty argument visible as [].
    const std::vector<std::string> arguments = {"-c", "for a in \"$@\"; do printf '[%s]' \"$a\"; done", "sh",
                                                "two words", "", "$HOME;`x`'\"", "line\nbreak"};
    const auto result = run_process({.program = "sh", .arguments = arguments, .environment = {}});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->standard_output, "[two words][][$HOME;`x`'\"][line\nbreak]");
}

// A child that fills its error pipe before writing its output must not stall against a reader that
// waits on the output pipe alone; both outputs arrive complete.
TEST(RunProcess, LargeOutputsOnBothPipesDoNotDeadlock) {
    const ProcessResult result = run_shell(
        "head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 2000000 /dev/zero | tr '\\0' o; "
        "head -c 1000000 /dev/zero | tr '\\0' e >&2");
    EXPECT_EQ(result.standard_error.size(), 4000000u);
    EXPECT_EQ(result.standard_output.size(), 2000000u);
    EXPECT_EQ(result.standard_output.find_first_not_of('o'), std::string::npos);
}

TEST(RunProcess, StandardInputIsEmpty) {
    // cat ends at once only if its input is already at its end; an input inherited from the test
    // runner could make it wait or print.
    EXPECT_EQ(run_shell("cat; echo end").standard_output, "end\n");
}

TEST(RunProcess, EnvironmentAdditionsReachTheChildOnly) {
    ::setenv("VARDUNA_PROCESS_TEST_KEPT", "kept", 1);
    ::setenv("VARDUNA_PROCESS_TEST_REPLACED", "old", 1);
    const ProcessResult result = run_shell(
        "printf '%s|%s|%s' \"$VARDUNA_PROCESS_TEST_KEPT\" \"$VARDUNA_PROCESS_TEST_REPLACED\" \"$VARDUNA_PROCESS_TEST_NEW\"",
        {{"VARDUNA_PROCESS_TEST_REPLACED", "new"}, {"VARDUNA_PROCESS_TEST_NEW", "a 'b' $c\nd"}});
    EXPECT_EQ(result.standard_output, "kept|new|a 'b' $c\nd");
    // The parent's variables are read again after the run: the additions must not be made by
    // changing this process's own environment.
    EXPECT_STREQ(std::getenv("VARDUNA_PROCESS_TEST_REPLACED"), "old");
    EXPECT_EQ(std::getenv("VARDUNA_PROCESS_TEST_NEW"), nullptr);
}

TEST(RunProcess, AProgramThatCannotStartGivesTheSystemErrorText) {
    const auto missing = run_process({.program = "varduna-no-such-program", .arguments = {}, .environment = {}});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory");

    // The length 3 keeps the NUL inside the string; without it the argument would end at "a" and
    // the child would start.
    const auto with_nul = run_process({.program = "sh", .arguments = {std::string("a\0b", 3)}, .environment = {}});
    EXPECT_FALSE(with_nul.has_value());
}

TEST(RunProcess, AChildEndedBySignalHasNoExitCode) {
    // $$ is the shell's own process id, so sh kills itself and ends without an exit status.
    const ProcessResult result = run_shell("kill -9 $$");
    EXPECT_EQ(result.exit_code, std::nullopt);
    EXPECT_FALSE(result.succeeded());
}

TEST(ExitCodeText, WritesSomeOrNone) {
    EXPECT_EQ(exit_code_text(1), "Some(1)");
    EXPECT_EQ(exit_code_text(0), "Some(0)");
    EXPECT_EQ(exit_code_text(-1073741510), "Some(-1073741510)");
    EXPECT_EQ(exit_code_text(std::nullopt), "None");
}

}  // namespace
}  // namespace varduna::platform
