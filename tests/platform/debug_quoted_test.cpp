#include "platform/debug_quoted.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varduna::platform {
namespace {

TEST(DebugQuoted, EscapesEveryControlCharacter) {
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"ÜRETİCİ STOK KODU", R"("ÜRETİCİ STOK KODU")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string_view("a\0b", 3), R"("a\0b")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        // The C1 controls U+0080 to U+009F, each two bytes.
        {"\u0080", R"("\u{80}")"},
        {"kod\u0085x", R"("kod\u{85}x")"},
        {"\u009f\u009f", R"("\u{9f}\u{9f}")"},
        // Their neighbours are printable and stand as they are.
        {"\u00a0\u00c2\u007e", "\"\u00a0\u00c2~\""},
        // Bytes that are not a C1 sequence stand as they are.
        {"\xC2", "\"\xC2\""},
        {"\xC2\x41", "\"\xC2" "A\""},
        {"\x85", "\"\x85\""},
        {"\xC3\x85", "\"\xC3\x85\""},
    };
    for (const Case& c : cases) EXPECT_EQ(debug_quoted(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace varduna::platform
