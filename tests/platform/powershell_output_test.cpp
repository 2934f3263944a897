#include "platform/powershell_output.hpp"

#include <gtest/gtest.h>

namespace varduna::platform {
namespace {

TEST(PowerShellOutputText, DropsOneByteOrderMarkAtTheStartOnly) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\xC3\x87" "evrimd\xC4\xB1\xC5\x9F\xC4\xB1\r\n", "Çevrimdışı\r\n"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\uFEFFx"},  // a second mark is text
        {"a\xEF\xBB\xBF", "a\uFEFF"},
        {"\xEF\xBB", "\uFFFD"},  // part of a mark is an invalid sequence
        {"\xEF\xBB\xBF\xFF", "\uFFFD"},
        {"yaz\x8D" "c\x8D", "yaz\uFFFDc\uFFFD"},  // code page 857 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(powershell_output_text(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace varduna::platform
