/*
 * Checks the two rules that turn raw code texts into comparable ones: strip_variant_suffix drops
 * an ending from a product code, and normalise_shipping_code rewrites a shipping code. Both are
 * tested with tables of input and output, and the first is also called from several threads at
 * once.
 */
#include "uretim/code_rules.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace varduna::uretim {
namespace {

struct Case {
    std::string_view in, out;
};

TEST(StripVariantSuffix, RemovesOneKnownEnding) {
    // One ending goes, not a run of them: X01AA keeps its first A. The match is case-sensitive and
    // must reach the end of the text, so a trailing newline prevents it. TS alone is no ending,
    // yet ATS and BTS are. The \xFF literal is split because a hex escape would take the following
    // A as another digit.
    const Case cases[] = {
        {"TSA01ATG", "TSA01"}, {"TSA01A", "TSA01"},   {"KA12DBT", "KA12"}, {"TVR05BG", "TVR05"},
        {"X01BAS", "X01"},     {"X01AA", "X01A"},     {"X01G", "X01G"},    {"X01TS", "X01TS"},
        {"DA05", "DA05"},      {"TDA", "TD"},         {"TSA", "TS"},       {"", ""},
        {"tsa01a", "tsa01a"},  {"X01ATS", "X01"},     {"X01BTS", "X01"},   {"X01DB", "X01"},
        {"X01BT", "X01"},      {"A", ""},             {"ATG", ""},         {"X01ATG\n", "X01ATG\n"},
        {"X01Atg", "X01Atg"},  {"ÇAK01B", "ÇAK01"},   {"X01\xFF" "A", "X01\xFF" "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_variant_suffix(c.in), c.out) << c.in;
}

TEST(StripVariantSuffix, SharedPatternWorksFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> right(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &right] {
            // Adds 1 for each right answer. Every thread writes only its own element, so the
            // counts need no lock; they are read after the joins.
            for (int i = 0; i < 100; ++i) right[t] += strip_variant_suffix("TSA0" + std::to_string(i) + "DBS") == "TSA0" + std::to_string(i);
        });
    for (auto& thread : threads) thread.join();
    for (int count : right) EXPECT_EQ(count, 100);
}

TEST(NormaliseShippingCode, NumbersInRangeBecomeWholeDigitsOthersLoseLeadingZeros) {
    // The lower bound shows in 9999999999.5, which stays text, and the upper one in 1e20, which
    // still becomes digits. Halves round to the even neighbour: 12345678901.5 and 12345678902.5
    // both give 12345678902. Twenty digits may change on the way through a double, as
    // 12345678901234567890 does.
    const Case cases[] = {
        {"12345678901", "12345678901"},
        {"012345678901", "12345678901"},
        {" 00001234 ", "1234"},
        {"1234567890", "1234567890"},
        {"1.2345678901E10", "12345678901"},
        {"1e15", "1000000000000000"},
        {"12345678901.5", "12345678902"},
        {"12345678902.5", "12345678902"},
        {"100000000000000000000", "100000000000000000000"},
        {"12345678901234567890", "12345678901234567168"},
        {"123456789012345678901", "123456789012345678901"},
        {"000", ""},
        {"", ""},
        {"   ", ""},
        {"00AB12", "AB12"},
        {"-12345678901", "-12345678901"},
        {"12 345 678 901", "12 345 678 901"},
        {"+12345678901", "12345678901"},
        {"10000000000", "10000000000"},
        {"9999999999.5", "9999999999.5"},
        {"1e20", "100000000000000000000"},
        {"1.00000000000000001e20", "100000000000000000000"},  // reads as 1e20 itself
        {"inf", "inf"},
        {"0inf", "inf"},
        {"nan", "nan"},
        {"12,345,678,901", "12,345,678,901"},
        {"\u00A012345678901\u3000", "12345678901"},
        {"0012345678901e0", "12345678901"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalise_shipping_code(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace varduna::uretim
