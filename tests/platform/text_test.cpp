/*
 * Checks the Unicode text helpers: white space, trimming, case mapping, letter tests, UTF-8
 * decoding and encoding, splitting and message excerpts. Each test walks a table or list of inputs
 * with the expected result beside it. The inputs include ill-formed bytes throughout, because the
 * helpers must give a defined result for them: trimming and excerpts keep such bytes, while
 * decoding and case mapping turn them into U+FFFD.
 */
#include "platform/text.hpp"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>

namespace varduna::platform {
namespace {

TEST(Text, WhiteSpaceIsExactlyTheWhiteSpaceProperty) {
    // The set mixes ASCII controls, U+0085, the no-break spaces and the wider spaces; U+2000,
    // U+2001, U+2005 and U+200A are samples of one run.
    const std::u32string white = U"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2005\u200A\u2028\u2029\u202F\u205F\u3000";
    for (char32_t c : white) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    // Zero-width space, BOM, Mongolian vowel separator and the like are not white space.
    for (char32_t c : std::u32string(U"a0_\u200B\uFEFF\u180E\u0000\u001F\u200C")) {
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Text, TrimRemovesUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {" A-12 ", "A-12"},
        {"\t\r\n x y \n", "x y"},
        {"\u00A0\u3000kod\u2007\u202F", "kod"},
        {"\u200Bkod\u200B", "\u200Bkod\u200B"},  // zero-width space stays
        {"İ", "İ"},
        {" \xE2\x82", "\xE2\x82"},    // a broken sequence is not white space
        {"\x85 x", "\x85 x"},         // a lone continuation byte is not U+0085
        {"\xC2\x85x\xC2\x85", "x"},   // U+0085 itself is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim(c.in), c.out) << c.in;
        // trim and trim_view must agree on every case, so both are held to the same expected text.
        EXPECT_EQ(trim_view(c.in), c.out) << c.in;
    }
}

TEST(Text, CaseMappingsAreFullAndLocaleFree) {
    struct Case {
        std::string_view in, upper, lower;
    };
    // Full mappings may change the length: "straße" grows to "STRASSE", and İ becomes i followed
    // by the combining dot U+0307. The last sigma of a word has its own lower-case form.
    const Case cases[] = {
        {"", "", ""},
        {"abc XYZ 123", "ABC XYZ 123", "abc xyz 123"},
        {"straße", "STRASSE", "straße"},
        {"İstanbul", "İSTANBUL", "i\u0307stanbul"},
        {"ılık", "ILIK", "ılık"},
        {"ALICI", "ALICI", "alici"},
        {"çğöşü", "ÇĞÖŞÜ", "çğöşü"},
        {"ÇĞÖŞÜ", "ÇĞÖŞÜ", "çğöşü"},
        {"ﬁ", "FI", "ﬁ"},
        {"ΣΑΣ", "ΣΑΣ", "σας"},  // final sigma
        {"ŉ", "ʼN", "ŉ"},
        {"\xFFx", "\uFFFDX", "\uFFFDx"},  // bad bytes come out as U+FFFD
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
        EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
    }
}

TEST(Text, CaseMappingsIgnoreATurkishDefaultLocale) {
    // The name is copied into a string because the returned pointer refers to storage that belongs
    // to ICU.
    const std::string previous = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(to_upper("ilçe"), "ILÇE");
    EXPECT_EQ(to_lower("ILÇE İ"), "ilçe i\u0307");
    // The default locale is shared by the whole process; left at tr_TR, it would reach the tests
    // that run after this one.
    uloc_setDefault(previous.c_str(), &status);
}

TEST(Text, LetterOrNumberFollowsAlphabeticAndNumberCategories) {
    // The list goes beyond letters and decimal digits: ², ½ and Ⅻ are in number categories, and
    // U+0345 is a combining mark with the Alphabetic property. The dot and accent marks in the
    // next list lack that property.
    for (char32_t c : std::u32string(U"aZ09ıİßñ½²٣Ⅻ〇字ͅ")) EXPECT_TRUE(is_letter_or_number(c)) << std::hex << unsigned(c);
    for (char32_t c : std::u32string(U" _-/#.,\u0307\u0301€+<\u00A0"))
        EXPECT_FALSE(is_letter_or_number(c)) << std::hex << unsigned(c);
}

TEST(Text, DecodingReplacesEachMaximalIllFormedSubsequence) {
    struct Case {
        std::string_view bytes;
        std::u32string code_points;
    };
    // The count of replacements depends on how far a sequence could still be valid: \xE2\x82 is a
    // good start and gives one, while \x80 may not follow \xE0, so \xE0\x80\xAF gives three.
    const Case cases[] = {
        {"", U""},
        {"aİ€😀", U"aİ€😀"},
        {"\xFF", U"\uFFFD"},
        {"a\x80z", U"a\uFFFDz"},
        {"\xE2\x82z", U"\uFFFDz"},             // truncated three-byte sequence: one replacement
        {"\xE2\x82", U"\uFFFD"},               // truncated at the end
        {"\xC0\xAF", U"\uFFFD\uFFFD"},         // overlong
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xF0\x9F\x98", U"\uFFFD"},
        {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"abcdefghijklmnop\xFF", U"abcdefghijklmnop\uFFFD"},  // past whole words of ASCII
        {"abcdefg\xC3\xA7hijklmnopq\xC3", U"abcdefgçhijklmnopq\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_utf8(c.bytes), c.code_points);
        // The lossy copy must equal decoding followed by encoding, so the two paths cannot drift
        // apart.
        EXPECT_EQ(utf8_lossy(c.bytes), encode_utf8(c.code_points));
        // Input is valid exactly when decoding and encoding give back its bytes: \xFF comes back
        // as the three bytes of U+FFFD, which differ.
        EXPECT_EQ(is_valid_utf8(c.bytes), encode_utf8(c.code_points) == c.bytes);
    }
}

TEST(Text, EncodingRoundTripsAndReplacesNonCharacters) {
    const std::u32string all = U"\u0000a\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF";
    EXPECT_EQ(decode_utf8(encode_utf8(all)), all);
    // A surrogate and a value past U+10FFFF have no UTF-8 form, so each is written as U+FFFD.
    EXPECT_EQ(encode_utf8(std::u32string{0xD800, 0x110000}), "\uFFFD\uFFFD");
}

TEST(Text, SplitWhiteSpaceDropsEmptyPieces) {
    struct Case {
        std::string_view in;
        std::vector<std::string> pieces;
    };
    // Runs of white space and white space at the ends yield no empty pieces, and a text of nothing
    // else yields an empty list.
    const Case cases[] = {
        {"", {}},
        {" \t\u3000 ", {}},
        {"a", {"a"}},
        {"  Müşteri   Adı ", {"Müşteri", "Adı"}},
        {"x\u00A0y\u2028z", {"x", "y", "z"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_white_space(c.in), c.pieces) << c.in;
}

TEST(Text, MessageExcerptCutsAtTwoHundredCodePoints) {
    // Builds inputs around the limit of 200. Code points count, not bytes: 250 times "ş" is 500
    // bytes, of which 400 are kept before the ellipsis.
    const auto repeat = [](std::string_view piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case {
        std::string label, in, out;
    };
    // The excerpt keeps the source bytes as they are: a cut-off \xE2\x82 counts as one character
    // and is copied, not replaced by U+FFFD.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Ürün Adı", "Ürün Adı"},
        {"exactly 200", repeat("a", 200), repeat("a", 200)},
        {"201 letters", repeat("a", 201), repeat("a", 200) + "…"},
        {"two-byte letters", repeat("ş", 250), repeat("ş", 200) + "…"},
        {"four-byte characters", repeat("😀", 201), repeat("😀", 200) + "…"},
        {"a sequence across the cut", repeat("a", 199) + "€b", repeat("a", 199) + "€…"},
        {"a combining mark is a character of its own", repeat("i\u0307", 100) + "x", repeat("i\u0307", 100) + "…"},
        {"ill-formed bytes count one each", repeat("\xFF", 201), repeat("\xFF", 200) + "…"},
        {"a cut-off sequence counts once", repeat("a", 199) + "\xE2\x82" + "z", repeat("a", 199) + "\xE2\x82…"},
    };
    // The label is printed instead of the input, which can be hundreds of bytes long or
    // ill-formed.
    for (const Case& c : cases) EXPECT_EQ(message_excerpt(c.in), c.out) << c.label;
}

}  // namespace
}  // namespace varduna::platform
