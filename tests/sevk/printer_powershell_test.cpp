#include "sevk/powershell.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_powershell.hpp"
#include "fakes/powershell_literals.hpp"

namespace varduna::sevk {
namespace {

TEST(SingleQuoted, EveryValueReadsBackUnchanged) {
    EXPECT_EQ(single_quoted("it's"), "'it''s'");
    EXPECT_EQ(single_quoted(""), "''");
    EXPECT_EQ(single_quoted("C:\\a b\\$x"), "'C:\\a b\\$x'");
    EXPECT_EQ(single_quoted("a\u2019b"), "'a\u2019\u2019b'");
    for (const std::string& text : test::hostile_texts()) {
        const std::string literal = single_quoted(text);
        const auto read = test::read_single_quoted(literal, 0);
        ASSERT_TRUE(read.has_value()) << literal;
        EXPECT_EQ(read->first, text);
        EXPECT_EQ(read->second, literal.size()) << literal;
    }
}

TEST(NonemptyOutputs, TrimsDecodesAndDropsEmptyOnes) {
    EXPECT_EQ(nonempty_outputs(" err \r\n", "\tout\n"), (std::vector<std::string>{"err", "out"}));
    EXPECT_EQ(nonempty_outputs(" \n", "out"), (std::vector<std::string>{"out"}));
    EXPECT_EQ(nonempty_outputs("", ""), (std::vector<std::string>{}));
    EXPECT_EQ(nonempty_outputs("bad \xff byte", ""), (std::vector<std::string>{"bad \uFFFD byte"}));
    EXPECT_EQ(join_lines({"a", "b"}), "a\nb");
    EXPECT_EQ(join_lines({}), "");
}

TEST(RunPowerShell, StartsPowerShellWithTheScriptAsOneArgument) {
    test::FakePowerShell fake;
    fake.answer({{"stdout", "out"}, {"stderr", "err"}, {"exit_code", 4}});
    const auto run = run_powershell("Write-Output \"a b\"\n'c'");
    ASSERT_TRUE(run.has_value());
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
