/*
 * Feeds hand-made workbook summaries to the period builder and compares the period that comes out:
 * its date range, daily rows, totals and ranked name lists. day() makes the summaries and
 * dates_of() reduces a period to the dates of its rows, so that a window can be checked as one
 * list. A fixed window is given by its last day and a kind, a custom one by both ends. Nothing is
 * shared between the tests and no file is read, so a failure here points at the arithmetic or the
 * selection, not at workbook reading.
 */
#include "rapor/period_builder.hpp"

#include <gtest/gtest.h>

namespace varduna::rapor {
namespace {

using platform::LocalDate;

// The pieces are set to twice the orders, so the two totals differ whenever there are orders:
// orders of 1 and 2 must give 3 orders and 6 pieces. Fields not set here keep the defaults of the
// summary.
ProductionFileSummary day(LocalDate date, std::uint32_t siparis = 1, double sunta = 0.0) {
    ProductionFileSummary s;
    s.tarih = date;
    s.siparis = siparis;
    s.adet = siparis * 2;
    s.sunta = sunta;
    return s;
}

// Keeps the order and the duplicates of the daily rows, so comparing the result checks the order
// of the rows as well as which days were picked.
std::vector<std::string> dates_of(const ReportPeriod& period) {
    std::vector<std::string> dates;
    for (const auto& row : period.gunluk) dates.push_back(row.tarih);
    return dates;
}

TEST(BuildPeriod, WindowsAreFixedDayCountsWithInclusiveEnds) {
    const std::vector<ProductionFileSummary> summaries = {
        day({2024, 2, 13}), day({2024, 2, 14}), day({2024, 2, 29}), day({2024, 3, 1}),
        day({2024, 3, 8}),  day({2024, 3, 9}),  day({2024, 3, 15}), day({2024, 3, 31}),
    };
    // Seven days with both ends counted: 15 March less 6 is 9 March, so the summary of 8 March
    // stays out and only those of the 9th and the 15th are left.
    const auto week = build_period(summaries, {2024, 3, 15}, PeriodKind::week);
    EXPECT_EQ(week.key, "1H");
    EXPECT_EQ(week.baslik, "Hafta");
    EXPECT_EQ(week.tarih_araligi, "09.03.2024 - 15.03.2024");
    EXPECT_EQ(dates_of(week), (std::vector<std::string>{"09.03.2024", "15.03.2024"}));

    // A month is 31 days whatever the calendar says: 31 March less 30 is 1 March. The five March
    // summaries fall inside, the three of February outside.
    const auto month = build_period(summaries, {2024, 3, 31}, PeriodKind::month);
    EXPECT_EQ(month.tarih_araligi, "01.03.2024 - 31.03.2024");
    EXPECT_EQ(month.toplam_gun, 5u);

    // The same 31 days now cross the end of a 29-day February: 15 March less 30 is 14 February.
    // The summary of 13 February misses the window by one day, so the first row must be the 14th.
    const auto mid_month = build_period(summaries, {2024, 3, 15}, PeriodKind::month);
    EXPECT_EQ(mid_month.tarih_araligi, "14.02.2024 - 15.03.2024");
    EXPECT_EQ(dates_of(mid_month).front(), "14.02.2024");

    // When both ends are the same day the range is written as one date, without the dash.
    const auto one_day = build_period(summaries, {2024, 3, 15}, PeriodKind::day);
    EXPECT_EQ(one_day.key, "1G");
    EXPECT_EQ(one_day.baslik, "Gün");
    EXPECT_EQ(one_day.tarih_araligi, "15.03.2024");
    EXPECT_EQ(one_day.toplam_gun, 1u);
}

// The range comes from the reference day and the kind, not from the rows found, so it is filled in
// even when the only summary lies outside the window. Totals stay zero and the lists stay empty
// instead of the call failing.
TEST(BuildPeriod, EmptyWindowStillHasItsRangeAndZeroTotals) {
    const std::vector<ProductionFileSummary> summaries = {day({2024, 1, 1}, 5, 1.5)};
    const auto period = build_period(summaries, {2024, 3, 15}, PeriodKind::week);
    EXPECT_EQ(period.toplam_gun, 0u);
    EXPECT_EQ(period.toplam_siparis, 0u);
    EXPECT_EQ(period.toplam_sunta, 0.0);
    EXPECT_EQ(period.tarih_araligi, "09.03.2024 - 15.03.2024");
    EXPECT_TRUE(period.gunluk.empty());
    EXPECT_TRUE(period.urunler.empty());
    EXPECT_TRUE(period.aksesuar_paketi_urunler.empty());
}

// Two summaries of one date are not merged by the builder: each keeps its own row, and toplam_gun
// counts rows, here 2, not distinct dates. 0.125 has an exact binary form, so it is a true half:
// each row rounds to 0.13 while the total is 0.125 + 0.125 = 0.25. Adding the rounded rows would
// give 0.26.
TEST(BuildCustomPeriod, OneDayRangeAndSameDateWorkbooksStaySeparate) {
    const std::vector<ProductionFileSummary> summaries = {day({2024, 1, 10}, 1, 0.125), day({2024, 1, 10}, 2, 0.125)};
    const auto period = build_custom_period(summaries, {2024, 1, 10}, {2024, 1, 10});
    EXPECT_EQ(period.key, "OZEL");
    EXPECT_EQ(period.baslik, "Özel");
    EXPECT_EQ(period.tarih_araligi, "10.01.2024");
    ASSERT_EQ(period.gunluk.size(), 2u);
    EXPECT_EQ(period.gunluk[0].gun, "Çarşamba");
    EXPECT_EQ(period.gunluk[0].siparis, 1u);
    EXPECT_EQ(period.gunluk[1].siparis, 2u);
    // Rounded per row and once for the total, never before summing.
    EXPECT_EQ(period.gunluk[0].sunta, 0.13);
    EXPECT_EQ(period.gunluk[1].sunta, 0.13);
    EXPECT_EQ(period.toplam_sunta, 0.25);
    EXPECT_EQ(period.toplam_gun, 2u);
    EXPECT_EQ(period.toplam_siparis, 3u);
    EXPECT_EQ(period.toplam_adet, 6u);
}

// 4 March 2024 was a Monday, so the seven days up to the 10th go once through the week, and the
// rows must carry the Turkish names in that order.
TEST(BuildPeriod, WeekdayNames) {
    std::vector<ProductionFileSummary> summaries;
    for (int d = 4; d <= 10; ++d) summaries.push_back(day({2024, 3, d}));
    const auto week = build_period(summaries, {2024, 3, 10}, PeriodKind::week);
    std::vector<std::string> names;
    for (const auto& row : week.gunluk) names.push_back(row.gun);
    EXPECT_EQ(names, (std::vector<std::string>{"Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi",
                                               "Pazar"}));
}

// Sunta keeps two decimals, the other three sums one, and a half moves away from zero: 2.25 gives
// 2.3 and -0.25 gives -0.3. The second case sits on the limits of double: 1.005 times 100 stays
// just under 100.5 and gives 1.0, while 0.15 times 10 comes out as exactly 1.5 and gives 0.2.
// Rounding by another route, such as through decimal text, could change these results.
TEST(BuildPeriod, RoundsSumsHalfAwayFromZero) {
    struct Case {
        double sunta, delik, pvc, paket;
        double toplam_sunta, toplam_delik, toplam_pvc, toplam_paket;
    };
    const Case cases[] = {
        {0.125, 2.25, -0.25, 0.05, 0.13, 2.3, -0.3, 0.1},
        {1.005, 0.04, 0.15, 12.0, 1.0, 0.0, 0.2, 12.0},
    };
    for (const auto& c : cases) {
        ProductionFileSummary s = day({2024, 5, 1});
        s.sunta = c.sunta;
        s.delik = c.delik;
        s.pvc = c.pvc;
        s.paket_sayisi = c.paket;
        const auto period = build_period(std::vector{s}, {2024, 5, 1}, PeriodKind::day);
        EXPECT_EQ(period.toplam_sunta, c.toplam_sunta);
        EXPECT_EQ(period.toplam_delik, c.toplam_delik);
        EXPECT_EQ(period.toplam_pvc, c.toplam_pvc);
        EXPECT_EQ(period.toplam_paket_sayisi, c.toplam_paket);
        EXPECT_EQ(period.gunluk[0].pvc, c.toplam_pvc);
    }
}

// Counts are added by exact name, so "B" reaches 2 + 3 = 5 while "A" and "a" stay apart. The order
// is by count from high to low and then by the bytes of the name, which puts capitals before small
// letters and "Ç" after both.
TEST(BuildPeriod, ListsAreSummedSortedAndCut) {
    ProductionFileSummary a = day({2024, 5, 1});
    ProductionFileSummary b = day({2024, 5, 2});
    a.urunler = {{"B", 2}, {"A", 5}, {"C", 7}};
    b.urunler = {{"B", 3}, {"a", 5}, {"Ç", 5}, {"AB", 5}};
    for (int i = 0; i < 10; ++i) a.ilceler["İlçe " + std::to_string(i)] = static_cast<std::uint32_t>(i + 1);
    b.ilceler = {{"ilçe 0", 1}};
    for (int i = 0; i < 20; ++i) a.urun_dagilimi["F" + std::to_string(i)] = 1;
    for (int i = 0; i < 9; ++i) b.varyantlar["V" + std::to_string(i)] = 1;
    // The sum is kept in 32 unsigned bits and wraps: 4294967295 + 2 becomes 1, which is the count
    // expected below.
    a.paket2_urunler = {{"X", 4294967295u}};
    b.paket2_urunler = {{"X", 2}};
    a.govde_paketi_urunler = {{"G", {1, 3}}, {"H", {2, 1}}};
    b.govde_paketi_urunler = {{"G", {2, 4}}};

    // The vector is gone at the end of this statement and the period is read after it, so the
    // period has to own its names instead of pointing into the summaries.
    const auto period = build_period(std::vector{a, b}, {2024, 5, 2}, PeriodKind::week);
    std::vector<NameCount> expected_products = {
        {"C", 7, std::nullopt}, {"A", 5, std::nullopt},  {"AB", 5, std::nullopt},
        {"B", 5, std::nullopt}, {"a", 5, std::nullopt}, {"Ç", 5, std::nullopt},
    };
    EXPECT_EQ(period.urunler, expected_products);
    EXPECT_EQ(period.urun_cesidi, 6u);
    // The number of districts is taken before the list is cut: ten names from one day and "ilçe 0"
    // from the other, which differs in case, make 11. The list keeps the top 8, with counts from
    // 10 down to 3.
    EXPECT_EQ(period.ilce_sayisi, 11u);
    ASSERT_EQ(period.ilceler.size(), 8u);
    EXPECT_EQ(period.ilceler.front(), (NameCount{"İlçe 9", 10, std::nullopt}));
    EXPECT_EQ(period.ilceler.back(), (NameCount{"İlçe 2", 3, std::nullopt}));
    EXPECT_EQ(period.urun_dagilimi.size(), 15u);
    EXPECT_EQ(period.varyantlar.size(), 8u);
    EXPECT_EQ(period.paket2_urunler, (std::vector<NameCount>{{"X", 1, std::nullopt}}));
    EXPECT_EQ(period.govde_paketi_urunler, (std::vector<NameCount>{{"G", 3, 7}, {"H", 2, 1}}));
}

// The selection refers to the caller's summaries instead of copying them, which the address checks
// prove, so the input must outlive the result.
TEST(SummariesInRange, BothEndsIncludedInputOrderKept) {
    const std::vector<ProductionFileSummary> summaries = {day({2024, 1, 1}), day({2024, 1, 2}), day({2024, 1, 3})};
    const auto selected = summaries_in_range(summaries, {2024, 1, 2}, {2024, 1, 3});
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(&selected[0].get(), &summaries[1]);
    EXPECT_EQ(&selected[1].get(), &summaries[2]);
}

}  // namespace
}  // namespace varduna::rapor
