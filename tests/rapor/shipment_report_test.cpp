/*
 * Checks the report on tevo_ shipment workbooks in three stages: the date taken from a file name,
 * the summary of one workbook, and the folder report built from them. Each test writes its
 * workbooks into a temporary folder of its own, so the tests share no files. The summary reader is
 * given its date and an optional product map by the caller, which lets the single-file tests use
 * any file name. Error messages are compared as text, because they are what the caller receives.
 */
#include "rapor/shipment_report.hpp"

#include <gtest/gtest.h>

#include "rapor/workbook_fixtures.hpp"

namespace varduna::rapor {
namespace {

using fixtures::ShipmentRow;

// Handed to the reader directly: files such as a.xlsx carry no date in their name, yet their
// summary must have this one.
constexpr platform::LocalDate shipment_date{2024, 1, 5};

// Reads a workbook that is expected to succeed. ASSERT macros cannot be used in a function that
// returns a value, so a failure is recorded and an empty summary is returned. The error is
// evaluated just when the check fails, which matters because a successful result has none.
ProductionFileSummary read(const std::string& path, const std::optional<uretim::ProductMap>& products = std::nullopt) {
    auto summary = read_shipment_summary(path, shipment_date, products);
    EXPECT_TRUE(summary.has_value()) << summary.error();
    return summary.value_or(ProductionFileSummary{});
}

// A product whose "1,5", "-" and "4" come out as sunta, delik and pvc per piece. The cover count
// and the name are parameters because the cases below vary them.
uretim::ProductInfo tv_unit(std::string kapak = "2", std::string name = "Tv Ünitesi") {
    return {std::move(name), "-", "-", "-", "-", "-", std::move(kapak), "", "1,5", "-", "4"};
}

TEST(ShipmentFileDate, NamesWithOptionalCounter) {
    // Prefix and extension are case-sensitive, a counter needs at least one digit and nothing but
    // digits, and the date must exist: month 13 gives no date.
    const std::pair<std::string, std::optional<platform::LocalDate>> cases[] = {
        {"tevo_20240105.xlsx", platform::LocalDate{2024, 1, 5}},
        {"tevo_20240105_1.xlsx", platform::LocalDate{2024, 1, 5}},
        {"tevo_20240105_12.xlsx", platform::LocalDate{2024, 1, 5}},
        {"tevo_20240105_x.xlsx", std::nullopt},
        {"tevo_20240105_.xlsx", std::nullopt},
        {"TEVO_20240106.xlsx", std::nullopt},
        {"tevo_20241301.xlsx", std::nullopt},
        {"tevo_20240107.XLSX", std::nullopt},
        {"uretim_20240105.xlsx", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(shipment_file_date(name), expected) << name;
}

TEST(ShipmentReport, ReadsTheShipmentLayoutWithQuantityOne) {
    fixtures::TempFolder folder;
    const auto path = folder.file("tevo_20240105.xlsx");
    // The row with the blank code is skipped, so two of three rows count. Codes are put into
    // capitals, and the quantities in the rows have no effect: each remaining row counts as one
    // piece.
    fixtures::write_shipment_workbook(path, {{"1", "tsa12btg", 3, 2}, {"1", "  ", 5, 1}, {"2", "KA05", 1, 1}});
    const auto s = read(path);
    EXPECT_EQ(s.tarih, shipment_date);
    EXPECT_EQ(s.siparis, 2u);
    EXPECT_EQ(s.adet, 2u);  // "QUANTITY / Miktar" is no quantity heading
    EXPECT_EQ(s.urunler, (CountMap{{"TSA12BTG", 1}, {"KA05", 1}}));
    EXPECT_EQ(s.paket1_urunler, (CountMap{{"TSA12BTG", 1}, {"KA05", 1}}));
    EXPECT_TRUE(s.ilceler.empty());
    EXPECT_EQ(s.urun_dagilimi, (CountMap{{"TSA12", 1}, {"KA05", 1}}));
    // KA05 has no letters after its digits and adds no variant.
    EXPECT_EQ(s.varyantlar, (CountMap{{"Beyaz - Traverten - Gold", 1}}));
    // Without a product map there is nothing to take measures or packages from, so the sum of all
    // four is zero.
    EXPECT_EQ(s.sunta + s.delik + s.pvc + s.paket_sayisi, 0.0);
    EXPECT_TRUE(s.tek_paket_urunler.empty());
}

TEST(ShipmentReport, ProductInformation) {
    struct Case {
        std::string kapak;
        std::string name;
        std::string display;
        double paket_sayisi;
    };
    const Case cases[] = {
        {"2", "Tv Ünitesi", "TSA12BTG Tv Ünitesi", 6.0},
        {"-", "Tv Ünitesi", "TSA12BTG Tv Ünitesi", 3.0},
        {"0", "Tv Ünitesi", "TSA12BTG Tv Ünitesi", 3.0},
        {"nan", "Tv Ünitesi", "TSA12BTG Tv Ünitesi", 3.0},
        {"2,5", "???", "TSA12BTG", 7.5},
        {"2", " - ", "TSA12BTG", 6.0},
    };
    for (const auto& c : cases) {
        fixtures::TempFolder folder;
        const auto path = folder.file("tevo_20240105.xlsx");
        // "Adet" is accepted as a quantity heading, so this row counts as 3 pieces. The code and
        // the district carry spaces that must be trimmed.
        fixtures::write_sheets(path, {{"Sheet1", {{"Stok Kodu", "İlçe", "Adet"}, {" tsa12btg ", " Kadıköy ", 3}}}});
        // The map is keyed by TSA12 while the cell holds tsa12btg, so the lookup has to go by the
        // code without its variant letters.
        const auto s = read(path, uretim::ProductMap{{"TSA12", tv_unit(c.kapak, c.name)}});
        EXPECT_EQ(s.urunler, (CountMap{{c.display, 3}})) << c.kapak << c.name;
        // Package lists count rows, not pieces: one row of 3 pieces gives 1.
        EXPECT_EQ(s.paket1_urunler, (CountMap{{c.display, 1}}));
        EXPECT_EQ(s.tek_paket_urunler, (GroupMap{{c.display, {1, 1}}}));
        EXPECT_TRUE(s.govde_paketi_urunler.empty());
        // Unlike in the slip workbooks, measures are multiplied by the quantity: 1.5 × 3 here, and
        // 4 × 3 = 12 for pvc.
        EXPECT_EQ(s.sunta, 4.5);
        EXPECT_EQ(s.delik, 0.0);
        EXPECT_EQ(s.pvc, 12.0);
        EXPECT_EQ(s.paket_sayisi, c.paket_sayisi) << c.kapak;
        EXPECT_EQ(s.ilceler, (CountMap{{"Kadıköy", 3}}));
        EXPECT_EQ(s.urun_dagilimi, (CountMap{{"TSA12", 3}}));
        EXPECT_EQ(s.varyantlar, (CountMap{{"Beyaz - Traverten - Gold", 3}}));
    }
}

TEST(ShipmentReport, EmptySheetsStillCount) {
    fixtures::TempFolder folder;
    // One sheet has the code heading and no rows, the other has no row at all. Both must give a
    // summary with no orders instead of an error.
    const auto heading_only = folder.file("a.xlsx");
    const auto nothing = folder.file("b.xlsx");
    fixtures::write_sheets(heading_only, {{"Sheet1", {{"ÜRETİCİ STOK KODU"}}}});
    fixtures::write_sheets(nothing, {{"Sheet1", {}}});
    for (const auto& path : {heading_only, nothing}) {
        const auto s = read(path);
        EXPECT_EQ(s.siparis, 0u);
        EXPECT_EQ(s.tarih, shipment_date);
    }
}

TEST(ShipmentReport, Failures) {
    fixtures::TempFolder folder;
    const auto no_code = folder.file("no_code.xlsx");
    // The headings come back in lower case, quoted and escaped, so the caller can see what the
    // sheet did contain.
    fixtures::write_sheets(no_code, {{"Sheet1", {{"SN", "Brand", "EAN Code", "a\"b\\c"}, {"1"}}}});
    const auto message = read_shipment_summary(no_code, shipment_date, std::nullopt);
    ASSERT_FALSE(message);
    EXPECT_EQ(message.error(), "TEVO dosyasında 'ÜRETİCİ STOK KODU' sütunu bulunamadı.\nDosya: " + no_code +
                                   "\nMevcut başlıklar: [\"sn\", \"brand\", \"ean code\", \"a\\\"b\\\\c\"]");

    // Headings are cut before they are escaped, so no heading row makes the message long.
    const auto long_headings = folder.file("long_headings.xlsx");
    // The limit is 200 characters per heading, and 201 quotes are just one over it. Cutting first
    // keeps 200 quotes, which escaping then doubles to 400 characters; the other order would leave
    // 100 or split an escape.
    fixtures::write_sheets(long_headings, {{"Sheet1", {{std::string(5000, 'A'), std::string(201, '"')}, {"1"}}}});
    const auto cut = read_shipment_summary(long_headings, shipment_date, std::nullopt);
    ASSERT_FALSE(cut);
    std::string quotes;
    for (int i = 0; i < 200; ++i) quotes += "\\\"";
    EXPECT_EQ(cut.error(), "TEVO dosyasında 'ÜRETİCİ STOK KODU' sütunu bulunamadı.\nDosya: " + long_headings +
                               "\nMevcut başlıklar: [\"" + std::string(200, 'a') + "…\", \"" + quotes + "…\"]");

    // A heading row as wide as a sheet can be lists its first headings only.
    const auto wide = folder.file("wide.xlsx");
    std::vector<fixtures::Value> wide_headings;
    std::string listed;
    // Sixty headings against a limit of 50: h0 to h49 are listed, then a bare … without quotes,
    // which sets it apart from a heading that was cut.
    for (int i = 0; i < 60; ++i) {
        wide_headings.push_back("H" + std::to_string(i));
        if (i < 50) listed += "\"h" + std::to_string(i) + "\", ";
    }
    // No rows follow the headings, so the missing column is reported even for a sheet without
    // data.
    fixtures::write_sheets(wide, {{"Sheet1", {wide_headings}}});
    const auto wide_message = read_shipment_summary(wide, shipment_date, std::nullopt);
    ASSERT_FALSE(wide_message);
    EXPECT_EQ(wide_message.error(), "TEVO dosyasında 'ÜRETİCİ STOK KODU' sütunu bulunamadı.\nDosya: " + wide +
                                        "\nMevcut başlıklar: [" + listed + "…]");

    const auto broken = folder.file("broken.xlsx");
    std::FILE* f = std::fopen(broken.c_str(), "w");
    std::fputs("x", f);
    std::fclose(f);
    const auto open = read_shipment_summary(broken, shipment_date, std::nullopt);
    ASSERT_FALSE(open);
    EXPECT_TRUE(open.error().starts_with("TEVO dosyası açılamadı.\nDosya: " + broken + "\nDetay: ")) << open.error();
}

TEST(ShipmentReport, FolderCommand) {
    fixtures::TempFolder folder;
    const std::string dir = folder.path().string();
    fixtures::write_shipment_workbook(folder.file("tevo_20240105.xlsx"), {{"1", "TSA12", 1, 1}});
    fixtures::write_shipment_workbook(folder.file("tevo_20240105_1.xlsx"), {{"1", "TSA12", 1, 1}, {"2", "KA05", 1, 1}});
    // Names that shipment_file_date turns down. Their sheets lack the code column, so reading one
    // of them would fail the report instead of going unnoticed.
    for (const char* other : {"tevo_20240105_x.xlsx", "TEVO_20240106.xlsx", "tevo_20241301.xlsx",
                              "tevo_20240107.XLSX", "uretim_20240105.xlsx"}) {
        fixtures::write_sheets(folder.file(other), {{"Sheet1", {{"SN"}}}});
    }
    const auto report = tevo_report(dir, std::nullopt);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->toplam_dosya, 2u);
    EXPECT_EQ(report->referans_tarih, "05.01.2024");
    // toplam_gun counts files and not distinct dates: both workbooks are of 5 January, and each
    // has its own daily row.
    EXPECT_EQ(report->periodlar[0].toplam_gun, 2u);
    EXPECT_EQ(report->periodlar[0].toplam_siparis, 3u);
    ASSERT_EQ(report->periodlar[0].gunluk.size(), 2u);
    EXPECT_EQ(report->periodlar[0].gunluk[1].siparis, 2u);  // same date: listing order kept

    fixtures::TempFolder empty;
    // An existing folder without matching files and a missing folder give different messages.
    EXPECT_EQ(tevo_report(empty.path().string(), std::nullopt).error(),
              "Rapor için TEVO üretim dosyası bulunamadı.\nBeklenen desen: " + empty.path().string() +
                  "\\tevo_YYYYAAGG.xlsx veya tevo_YYYYAAGG_X.xlsx");
    EXPECT_EQ(tevo_report(dir + "/yok", std::nullopt).error(),
              "TEVO üretim klasörü bulunamadı.\nBeklenen konum: " + dir + "/yok");
    // A product path of blanks is treated as no path, so the report still succeeds.
    EXPECT_TRUE(tevo_report(dir, std::string(" ")).has_value());
    // Both the folder and the product workbook are missing. The product error must win, which
    // means the product workbook is read before the folder is looked at.
    EXPECT_TRUE(tevo_report(dir + "/yok", dir + "/urun.xlsx").error().starts_with("Urun bilgileri dosyasi okunamadi."));
}

}  // namespace
}  // namespace varduna::rapor
