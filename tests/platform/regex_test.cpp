/*
 * Checks the Regex wrapper: searching, full matches, groups, Unicode classes, invalid UTF-8, use
 * from several threads and moves. The two patterns declared with VARDUNA_REGEX are called like
 * functions and shared by several tests, while the other tests build a Regex on the spot.
 * Positions given and returned are byte offsets into UTF-8 text, and a search that finds nothing
 * gives an empty result rather than an error.
 */
#include "platform/regex.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace varduna::platform {
namespace {

VARDUNA_REGEX(order_number_pattern, "TedarikciSiparisi_(\\d+)")
VARDUNA_REGEX(shipment_name_pattern, "^tevo_(\\d{8})(?:_(\\d+))?\\.xlsx$")

TEST(Regex, SearchFindsTheLeftmostMatchWithGroups) {
    auto match = order_number_pattern().search("Kopya TedarikciSiparisi_123 (2) TedarikciSiparisi_9.xlsx");
    ASSERT_TRUE(match);
    // "Kopya " takes six bytes, so the first of the two names starts at offset 6.
    EXPECT_EQ(match->begin(), 6u);
    EXPECT_EQ(match->group(0), "TedarikciSiparisi_123");
    EXPECT_EQ(match->group(1), "123");
    // The pattern has one group; asking for a second gives no value.
    EXPECT_FALSE(match->group(2));
    EXPECT_FALSE(order_number_pattern().contains("tedarikcisiparisi_5.xlsx"));

    // Starting at byte 1 skips the first T, so the first name can no longer match and the second,
    // with 22, is found.
    auto later = order_number_pattern().search("TedarikciSiparisi_1 TedarikciSiparisi_22", 1);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->group(1), "22");
    // The subject has 19 bytes; an offset past its end is simply no match.
    EXPECT_FALSE(order_number_pattern().search("TedarikciSiparisi_1", 100));
}

TEST(Regex, GroupsThatDidNotTakePartHaveNoValue) {
    auto plain = shipment_name_pattern().search("tevo_20250314.xlsx");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->group(1), "20250314");
    EXPECT_FALSE(plain->group(2));
    auto counted = shipment_name_pattern().search("tevo_20250314_12.xlsx");
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->group(2), "12");
}

TEST(Regex, DollarIsTheVeryEnd) {
    EXPECT_TRUE(shipment_name_pattern().contains("tevo_20250314.xlsx"));
    // Perl-style engines let $ match before a final newline by default; here that would accept a
    // file name with a trailing newline.
    EXPECT_FALSE(shipment_name_pattern().contains("tevo_20250314.xlsx\n"));
    Regex ending("A$");
    EXPECT_TRUE(ending.contains("TSA"));
    EXPECT_FALSE(ending.contains("TSA\n"));
}

TEST(Regex, DigitsAndWordsFollowUnicode) {
    Regex digits("^\\d+$");
    for (const char* text : {"123", "١٢٣", "१२३", "１２３"}) EXPECT_TRUE(digits.contains(text)) << text;
    // "½" and "Ⅻ" are numbers in Unicode but not decimal digits, so \d must leave them out.
    for (const char* text : {"12a", "½", "Ⅻ", ""}) EXPECT_FALSE(digits.contains(text)) << text;
    EXPECT_TRUE(Regex("^\\w+$").contains("çığİŞ_1"));
    EXPECT_TRUE(Regex("^a\\sb$").contains("a\u00A0b"));
    EXPECT_TRUE(Regex("^.$").contains("ş"));
}

TEST(Regex, CaselessFollowsUnicode) {
    Regex caseless("^straße$", true);
    // The capital ẞ is one character that pairs with ß, so this needs no expansion to SS.
    EXPECT_TRUE(caseless.contains("STRAẞE"));
    EXPECT_TRUE(caseless.contains("Straße"));
    EXPECT_FALSE(Regex("^straße$").contains("Straße"));
}

TEST(Regex, FullMatchNeedsTheWholeSubject) {
    Regex code("[A-Z]+\\d+");
    EXPECT_TRUE(code.full_match("TSA01"));
    EXPECT_FALSE(code.full_match("TSA01 "));
    EXPECT_FALSE(code.full_match(" TSA01"));
    // A default string_view has a null data pointer and length 0; it must count as an empty
    // subject.
    EXPECT_TRUE(Regex("^$").full_match(std::string_view()));
    EXPECT_FALSE(code.search(std::string_view()));
    auto alternation = Regex("a|ab").full_match("ab");  // needs the longer alternative to reach the end
    ASSERT_TRUE(alternation);
    EXPECT_EQ(alternation->end(), 2u);
}

TEST(Regex, InvalidUtf8NeverMatchesAndNeverCrashes) {
    Regex any(".*");
    // .* matches even an empty text, so the refusal can only come from the bad byte.
    EXPECT_FALSE(any.search("abc\xFF"));
    EXPECT_FALSE(any.full_match("\xE2\x82"));
    // The bad byte stands after the part that would match: the whole subject must be valid, not
    // just the matched stretch.
    EXPECT_FALSE(order_number_pattern().search("TedarikciSiparisi_1\xC0"));
    // "ş" fills bytes 0 and 1, so offset 1 falls inside it and offset 2 is the next character.
    EXPECT_FALSE(Regex("x").search("ş x", 1));  // offset inside a character
    EXPECT_TRUE(Regex("x").search("ş x", 2));
}

TEST(Regex, CompiledPatternIsSharedAcrossThreads) {
    std::vector<std::thread> threads;
    std::vector<int> found(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &found] {
            // Each thread counts in its own element of a vector that does not grow, so no lock is
            // needed; the expectations wait until the threads are joined.
            for (int i = 0; i < 200; ++i)
                if (order_number_pattern().search("a TedarikciSiparisi_" + std::to_string(i))) ++found[t];
        });
    }
    for (auto& thread : threads) thread.join();
    for (int count : found) EXPECT_EQ(count, 200);
}

TEST(Regex, MovedRegexKeepsWorking) {
    Regex first("b+");
    Regex second = std::move(first);
    auto match = second.search("abbbc");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->group(0), "bbb");
}

TEST(RegexDeathTest, APatternThatDoesNotCompileAborts) {
    // The statement runs in a child process, and the second argument is matched against what that
    // child writes to standard error.
    EXPECT_DEATH(Regex("(unclosed"), "does not compile");
}

}  // namespace
}  // namespace varduna::platform
