/*
 * Checks the exact JSON text of the report records, from single doubles up to a whole report. Most
 * comparisons are between strings, so key order, escapes and the ".0" of whole doubles are part of
 * what is fixed. The inputs are built in memory; for the last two tests they pass through
 * build_period, whose periods are then serialized. A change to a key or to its place therefore
 * shows up here without a workbook being read.
 */
#include "rapor/report_records.hpp"
#include "lib/reply_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rapor/period_builder.hpp"

namespace varduna::rapor {
namespace {

TEST(FormatJsonDouble, ShortestRoundTripWithPointZeroForWholeValues) {
    // The cases sit on both sides of the switch to exponents: 1e15 is written out with ".0" but
    // 1e16 is not, and 0.00001 is written out but 1e-7 is not. Negative zero keeps its sign. NaN
    // and the infinities become null, since JSON has no number for them.
    const std::pair<double, std::string> cases[] = {
        {12.0, "12.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.13, "0.13"},
        {-0.3, "-0.3"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1234.5, "1234.5"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {123456789012345680.0, "1.2345678901234568e17"},
        {1e17, "1e17"},
        {1.5e17, "1.5e17"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {4.1752050594835e78, "4.1752050594835e78"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(lib::format_json_double(value), expected);
}

TEST(ReportRecords, NameCountWritesPaketOnlyWhenSet) {
    // An unset paket leaves the key out instead of writing null.
    EXPECT_EQ(serialize_name_count({"TSA12 Ünite", 3, std::nullopt}), R"({"ad":"TSA12 Ünite","adet":3})");
    EXPECT_EQ(serialize_name_count({"G", 3, 7}), R"({"ad":"G","adet":3,"paket":7})");
    EXPECT_EQ(serialize_name_count({"a\"b\\c\n\x01", 0, std::nullopt}), R"({"ad":"a\"b\\c\n\u0001","adet":0})");
}

TEST(ReportRecords, DailyRowKeysInOrder) {
    // The values follow the member order of DailyRow. The counts 4 and 9 print without a point;
    // the measure 2.0 keeps its own.
    const DailyRow row{"10.01.2024", "Çarşamba", 4, 9, 0.13, 2.0, 0.5, 3.0};
    EXPECT_EQ(serialize_daily_row(row),
              R"({"tarih":"10.01.2024","gun":"Çarşamba","siparis":4,"adet":9,"sunta":0.13,"delik":2.0,"pvc":0.5,)"
              R"("paketSayisi":3.0})");
}

TEST(ReportRecords, EmptyPeriodHasAll25Keys) {
    // No summaries at all: the window is still worked out from the reference date, 28 February to
    // 5 March being seven days in a leap year. Totals are zero and empty lists are written as []
    // rather than dropped.
    const auto period = build_period({}, {2024, 3, 5}, PeriodKind::week);
    EXPECT_EQ(period_to_json(period),
              R"({"key":"1H","baslik":"Hafta","tarihAraligi":"28.02.2024 - 05.03.2024","toplamGun":0,)"
              R"("toplamSiparis":0,"toplamAdet":0,"toplamSunta":0.0,"toplamDelik":0.0,"toplamPvc":0.0,)"
              R"("toplamPaketSayisi":0.0,"urunCesidi":0,"ilceSayisi":0,"gunluk":[],"urunler":[],"ilceler":[],)"
              R"("urunDagilimi":[],"varyantlar":[],"paket1Urunler":[],"paket2Urunler":[],"paket3Urunler":[],)"
              R"("tekPaketUrunler":[],"govdePaketiUrunler":[],"kapakPaketiUrunler":[],"tvrUstModulUrunler":[],)"
              R"("aksesuarPaketiUrunler":[]})");
    EXPECT_EQ(serialize_period_daily_rows(period), "[]");
}

TEST(ReportRecords, ProductionReportCarriesThreePeriods) {
    ProductionFileSummary s;
    s.tarih = {2024, 3, 1};
    s.siparis = 2;
    s.urunler = {{"A", 2}};
    ProductionReport report;
    report.kaynak_klasor = "C:\\geçmiş\\";
    report.referans_tarih = "01.03.2024";
    report.toplam_dosya = 1;
    for (auto kind : {PeriodKind::day, PeriodKind::week, PeriodKind::month}) {
        // The summary is dated on the reference date, so it falls inside the day, week and month
        // windows alike.
        report.periodlar.push_back(build_period(std::vector{s}, s.tarih, kind));
    }
    const std::string text = serialize_production_report(report);
    // In the raw string each backslash of the folder shows up doubled, as JSON requires.
    EXPECT_TRUE(text.starts_with(R"({"kaynakKlasor":"C:\\geçmiş\\","referansTarih":"01.03.2024","toplamDosya":1,)"
                                 R"("periodlar":[{"key":"1G",)"))
        << text;
    const auto parsed = Json::parse(text);
    ASSERT_EQ(parsed["periodlar"].size(), 3u);
    EXPECT_EQ(parsed["periodlar"][2]["key"], "1A");
    EXPECT_EQ(parsed["periodlar"][1]["urunler"][0].dump(), R"({"ad":"A","adet":2})");
    // The direct serializer and the route through a Json value must give the same text, byte for
    // byte.
    EXPECT_EQ(lib::write_reply_json(production_report_json(report)), text);
}

}  // namespace
}  // namespace varduna::rapor
