/*
 * Checks how decimal text becomes a double and how doubles become text or are rounded. Parsing
 * must give the nearest double and refuse anything outside its grammar. Two ways of writing are
 * set against each other: the shortest text that reads back as the same double, and the exact
 * digits of a whole value; the form for cells picks between them. The tables favour the spots
 * where doubles are coarse, overflow, underflow or carry a sign on zero.
 */
#include "platform/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varduna::platform {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(ParseDecimal, AcceptsTheGrammarAndGivesTheNearestDouble) {
    struct Case {
        const char* text;
        double value;
    };
    // Near 1.2e19 neighbouring doubles lie 2048 apart, so 12345678901234567890 lands on ...7168.
    // Too large a value becomes infinity and too small a one zero, with no error. 3e-324 is more
    // than half of the smallest double, so it rounds up to that and not down to 0.
    const Case cases[] = {
        {"0", 0.0},
        {"42", 42.0},
        {"+42", 42.0},
        {"-42", -42.0},
        {"1.", 1.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"0012.500", 12.5},
        {"1e10", 1e10},
        {"1E+10", 1e10},
        {"2.5e-3", 0.0025},
        {"1.2345678901E10", 12345678901.0},
        {"12345678901234567890", 12345678901234567168.0},
        {"0.1", 0.1},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e99999999999999999999999", inf},
        {"1e-400", 0.0},
        {"0.000000000000000000000000000000000000001e-300", 0.0},
        {"0e99999", 0.0},
        {"3e-324", 4.9406564584124654e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"inf", inf},
        {"-Infinity", -inf},
        {"INF", inf},
        {"+iNfInItY", inf},
    };
    for (const Case& c : cases) {
        auto parsed = parse_decimal(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.value) << c.text;
        // 0.0 == -0.0 holds, so comparing values would not notice a lost sign.
        EXPECT_EQ(std::signbit(*parsed), std::signbit(c.value)) << c.text;
    }
    EXPECT_TRUE(std::signbit(*parse_decimal("-0")));
    EXPECT_TRUE(std::signbit(*parse_decimal("-1e-400")));
    // NaN is unequal even to itself, so these texts cannot sit in the table above, which compares
    // with EXPECT_EQ.
    for (const char* text : {"nan", "NaN", "-nan", "+NAN"}) {
        auto parsed = parse_decimal(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_TRUE(std::isnan(*parsed)) << text;
    }
}

// Signs without digits, blanks, hexadecimal, digit grouping, type suffixes and digits of other
// scripts are all refused. So is a valid number with anything left over after it, such as "1.2.3".
TEST(ParseDecimal, RejectsEverythingOutsideTheGrammar) {
    for (const char* text : {"", " 1", "1 ", "+", "-", ".", "+.", "e5", ".e5", "1e", "1e+", "1.2.3", "1,5", "1_000",
                             "12 345", "0x10", "0x1p3", "infx", "in", "nan(1)", "nan()", "--1", "+-1", "1e5.5",
                             "١٢", "１２", "infinit", "1d", "1f"}) {
        EXPECT_FALSE(parse_decimal(text).has_value()) << '"' << text << '"';
    }
}

TEST(FormatShortest, WritesShortestRoundTripWithoutExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // 1e23 is written with zeros because those digits already read back as the same double,
    // although its exact value is 99999999999999991611392. NaN loses its sign, while zero and
    // infinity keep theirs.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {3.0, "3"},
        {45678.0, "45678"},
        {45678.25, "45678.25"},
        {0.1, "0.1"},
        {-1.25, "-1.25"},
        {1e-7, "0.0000001"},
        {1.5e-10, "0.00000000015"},
        {1e20, "100000000000000000000"},
        {1e23, "100000000000000000000000"},
        {123456.789, "123456.789"},
        {0.30000000000000004, "0.30000000000000004"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_shortest(c.value), c.text) << c.text;
    // The smallest double has its first digit at the 324th decimal place: 323 zeros, then the 5.
    EXPECT_EQ(format_shortest(5e-324), "0." + std::string(323, '0') + "5");
}

TEST(FormatShortest, ReadsBackAsTheSameDouble) {
    for (double value : {0.1, 1.0 / 3.0, -2.0 / 7.0, 1e-300, 123456789.123456789, 9007199254740993.0, 1.7976931348623157e308,
                         4.9406564584124654e-324, 2.2250738585072014e-308}) {
        const std::string text = format_shortest(value);
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        // An empty result would compare unequal to the value, so this line also fails if the text
        // is refused.
        EXPECT_EQ(parse_decimal(text), value) << text;
    }
}

TEST(FormatExactInteger, WritesEveryDigitTheDoubleHolds) {
    struct Case {
        double value;
        const char* text;
    };
    // 9007199254740993 is 2^53 + 1, which no double holds; the literal has already become ...992
    // before the call, and that is what must be written.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {42.0, "42"},
        {-7.0, "-7"},
        {1e20, "100000000000000000000"},
        {1e23, "99999999999999991611392"},
        {12345678901234567890.0, "12345678901234567168"},
        {9007199254740993.0, "9007199254740992"},
        {-4503599627370496.0, "-4503599627370496"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_exact_integer(c.value), c.text) << c.text;
    EXPECT_EQ(format_exact_integer(1.7976931348623157e308).size(), 309u);
}

TEST(FormatDecimalCell, WholeValuesExactOthersShortest) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole values take the exact form, so 1e23 differs here from what format_shortest() gives.
    // 4503599627370495.5 lies just below 2^52, the point from which doubles have no fraction, and
    // must still take the shortest form.
    const Case cases[] = {
        {3.0, "3"},
        {-0.0, "-0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-1.25, "-1.25"},
        {1e-7, "0.0000001"},
        {1e20, "100000000000000000000"},
        {1e23, "99999999999999991611392"},
        {12345678901234567890.0, "12345678901234567168"},
        {4503599627370495.5, "4503599627370495.5"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_decimal_cell(c.value), c.text) << c.text;
}

TEST(RoundHalfAwayFromZero, TiesLeaveZero) {
    struct Case {
        double value, rounded;
    };
    // The last two values catch floor(x + 0.5). 0.49999999999999994 + 0.5 rounds to 1.0 in double
    // arithmetic, and 4503599627370497 + 0.5 rounds to the even neighbour ...498, so both results
    // would be one too high.
    const Case cases[] = {{2.5, 3.0}, {-2.5, -3.0}, {0.5, 1.0}, {-0.5, -1.0}, {std::nextafter(1.5, 0.0), 1.0},
                          {2.4, 2.0}, {-2.6, -3.0}, {0.49999999999999994, 0.0}, {4503599627370497.0, 4503599627370497.0}};
    for (const Case& c : cases) EXPECT_EQ(round_half_away_from_zero(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace varduna::platform
