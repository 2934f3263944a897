/*
 * Checks the calendar arithmetic, the text forms, the replaceable clock and the ISO parser of the
 * local time types. Dates are converted to a day count from 1970-01-01 and back, so both
 * directions are tested against fixed values and against each other. The clock override is shared
 * state, which the test that sets it must also release.
 */
#include "platform/local_time.hpp"

#include <gtest/gtest.h>

namespace varduna::platform {
namespace {

TEST(LocalDate, CalendarArithmetic) {
    struct Case {
        LocalDate date;
        long days;
        int weekday;
    };
    // Weekdays run from 1 for Monday to 7 for Sunday. Day 0 was a Thursday, 4, so day -1 must give
    // 3; a plain remainder of a negative count would come out wrong there.
    const Case cases[] = {
        {{1970, 1, 1}, 0, 4},       {{1969, 12, 31}, -1, 3},   {{2000, 2, 29}, 11016, 2},
        {{2000, 3, 1}, 11017, 3},   {{2024, 12, 31}, 20088, 2}, {{2025, 3, 14}, 20161, 5},
        {{2025, 3, 16}, 20163, 7},  {{2025, 3, 17}, 20164, 1},  {{1900, 3, 1}, -25508, 4},
        {{1600, 1, 1}, -135140, 6}, {{9999, 12, 31}, 2932896, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.date.days_since_epoch(), c.days) << c.date.iso();
        EXPECT_EQ(LocalDate::from_days_since_epoch(c.days), c.date) << c.date.iso();
        EXPECT_EQ(c.date.iso_weekday(), c.weekday) << c.date.iso();
    }
    // Every day of four centuries converts back to itself and follows its predecessor.
    LocalDate previous = LocalDate::from_days_since_epoch(-150000);
    // These 300,000 days run from 1559 to 2380 and so cover more than one full Gregorian cycle of
    // 146,097 days. ASSERT ends the test at the first bad day instead of reporting thousands.
    for (long day = -149999; day < 150000; ++day) {
        const LocalDate date = LocalDate::from_days_since_epoch(day);
        ASSERT_TRUE(LocalDate::valid(date.year, date.month, date.day)) << day;
        ASSERT_EQ(date.days_since_epoch(), day);
        ASSERT_LT(previous, date);
        previous = date;
    }
    // The outer parentheses are needed: the preprocessor would otherwise split the braces at their
    // commas into extra macro arguments.
    EXPECT_EQ((LocalDate{2025, 2, 28}.plus_days(1)), (LocalDate{2025, 3, 1}));
    EXPECT_EQ((LocalDate{2024, 3, 1}.plus_days(-1)), (LocalDate{2024, 2, 29}));
}

TEST(LocalDate, Validity) {
    struct Case {
        int year, month, day;
        bool valid;
    };
    // Century years are leap years only when divisible by 400, so 29 February exists in 2000 but
    // not in 1900.
    const Case cases[] = {{2025, 2, 28, true},  {2025, 2, 29, false}, {2024, 2, 29, true},  {1900, 2, 29, false},
                          {2000, 2, 29, true},  {2025, 4, 31, false}, {2025, 12, 31, true}, {2025, 13, 1, false},
                          {2025, 0, 1, false},  {2025, 1, 0, false},  {2025, 1, 32, false}};
    for (const Case& c : cases) EXPECT_EQ(LocalDate::valid(c.year, c.month, c.day), c.valid) << c.year << c.month << c.day;
}

TEST(LocalDate, TextForms) {
    const LocalDate date{2025, 3, 14};
    EXPECT_EQ(date.compact(), "20250314");
    EXPECT_EQ(date.dotted(), "14.03.2025");
    EXPECT_EQ(date.iso(), "2025-03-14");
    EXPECT_EQ((LocalDate{2024, 3, 5}.dotted()), "05.03.2024");
    EXPECT_EQ((LocalDateTime{date, 14, 30, 5}.time_compact()), "143005");
    EXPECT_EQ((LocalDateTime{date, 0, 0, 0}.time_compact()), "000000");
}

TEST(LocalNow, OverrideFixesTheClockUntilReleased) {
    const LocalDateTime fixed{{2025, 3, 14}, 14, 30, 5};
    set_local_now_override(fixed);
    EXPECT_EQ(local_now(), fixed);
    // Without this release, later tests in the same process would go on seeing the fixed time.
    set_local_now_override(std::nullopt);
    const LocalDateTime now = local_now();
    EXPECT_NE(now, fixed);
    EXPECT_TRUE(LocalDate::valid(now.date.year, now.date.month, now.date.day));
    EXPECT_GE(now.date.year, 2024);
}

TEST(ParseIsoDateTime, AcceptsTheTwoFormsOnly) {
    EXPECT_EQ(parse_iso_date_time("2025-03-14T14:30:05"), (LocalDateTime{{2025, 3, 14}, 14, 30, 5}));
    EXPECT_EQ(parse_iso_date_time("2025-03-14"), (LocalDateTime{{2025, 3, 14}, 0, 0, 0}));
    EXPECT_EQ(parse_iso_date_time("2024-02-29T23:59:59"), (LocalDateTime{{2024, 2, 29}, 23, 59, 59}));
    // Some of these have the right length and fail on content: "+025-03-14" has a sign where a
    // digit belongs, and "2025-03-14T14:30:5x" ends in a letter. Others look right but name a day
    // or an hour that does not exist.
    for (const char* text : {"", "2025-3-14", "2025-02-29", "2025-03-14 14:30:05", "2025-03-14T24:00:00",
                             "2025-03-14T14:60:00", "2025-03-14T14:30", "2025-03-14T14:30:05Z", "+025-03-14",
                             "2025/03/14", "20250314", "2025-03-14T14:30:5x", "14.03.2025"}) {
        EXPECT_FALSE(parse_iso_date_time(text)) << text;
    }
}

}  // namespace
}  // namespace varduna::platform
