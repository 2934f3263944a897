/*
 * Checks how a slip workbook on disk becomes a summary of orders, products, districts and packages
 * plus a text log of the cutting sheet. The tests first write a small workbook, mostly through the
 * fixtures and once through the production slip writer, then run the parser on that path and
 * compare counts, groups and the exact log text. Order figures come from "Paketleme", while the
 * material sums and log lines come from "CAK", so a workbook needs both sheets even when one has
 * no data rows. Failure cases look at the returned error and expect the log to stay empty.
 */
#include "rapor/slip_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/workbook_writer.hpp"
#include "rapor/workbook_fixtures.hpp"
#include "uretim/slip_writer.hpp"

namespace varduna::rapor {
namespace {

using fixtures::SlipOrder;
using fixtures::Value;

// Handed to the parser as an argument, so tests may name their workbook "u.xlsx"; the expected
// tarih is this value.
constexpr platform::LocalDate slip_date{2024, 1, 5};

struct Parsed {
    ProductionFileSummary summary;
    std::string out;
};

// For cases that should succeed. A failed parse is reported through EXPECT, which doesn't stop the
// test, and leaves a default summary, so later checks in the caller may fail as well. The error
// text is streamed only when the check fails, so error() isn't called on a good result. Tests that
// need the error itself call parse_slip_workbook directly.
Parsed parse(const std::string& path, const std::optional<uretim::ProductMap>& products = std::nullopt) {
    Parsed parsed;
    auto summary = parse_slip_workbook(path, slip_date, products, parsed.out);
    EXPECT_TRUE(summary.has_value()) << summary.error();
    if (summary) parsed.summary = std::move(*summary);
    return parsed;
}

// Quantity 2 and package count 3 differ on purpose: an expected 2, 3 or 1 then shows whether a
// figure adds quantities, packages or orders.
SlipOrder tv_unit() {
    SlipOrder o;
    o.ilce = "Kadıköy";
    o.aciklama = "TSA12BTG Tv Ünitesi";
    o.urun_ismi = "Tv Ünitesi";
    o.paket = "3";
    o.adet = 2;
    return o;
}

TEST(SlipParser, ReadsTheSlipLayout) {
    fixtures::TempFolder folder;
    const auto path = folder.file("uretim_20240105.xlsx");
    SlipOrder unknown = tv_unit();
    unknown.urun_ismi = "???";
    unknown.paket = "1";
    unknown.adet = 1;
    // The spaces must be trimmed, or the district would split into two keys instead of one with 2
    // + 1 = 3.
    unknown.ilce = " Kadıköy ";
    fixtures::write_slip_workbook(path, {tv_unit(), unknown});

    const auto [s, out] = parse(path);
    EXPECT_EQ(s.tarih, slip_date);
    EXPECT_EQ(s.siparis, 2u);
    EXPECT_EQ(s.adet, 3u);
    EXPECT_EQ(s.urunler, (CountMap{{"TSA12 Tv Ünitesi", 2}, {"TSA12 ???", 1}}));
    // The package lists count orders, not pieces: quantity 2 still gives 1 here.
    EXPECT_EQ(s.paket3_urunler, (CountMap{{"TSA12 Tv Ünitesi", 1}}));
    EXPECT_EQ(s.paket1_urunler, (CountMap{{"TSA12 ???", 1}}));
    EXPECT_TRUE(s.paket2_urunler.empty());
    EXPECT_EQ(s.ilceler, (CountMap{{"Kadıköy", 3}}));
    EXPECT_EQ(s.urun_dagilimi, (CountMap{{"TSA12", 3}}));
    EXPECT_EQ(s.varyantlar, (CountMap{{"Beyaz - Traverten - Gold", 3}}));
    // The package groups need product information. Without it they stay empty, even for the order
    // with a single package.
    EXPECT_TRUE(s.tek_paket_urunler.empty());
    EXPECT_TRUE(s.govde_paketi_urunler.empty());
    // The heading row of "CAK" is row 2 of the range, below the totals row.
    EXPECT_EQ(out,
              "[CAK] row=3 paket_sayisi=3 raw=Int(3)\n"
              "[CAK] row=4 paket_sayisi=1 raw=Int(1)\n"
              "[CAK] toplam paket_sayisi=4\n");
    // 3 + 1: the cell of each order is added once, without multiplying by its quantity.
    EXPECT_EQ(s.paket_sayisi, 4.0);
}

TEST(SlipParser, ProductInformationNamesTheFullCodeAndFillsPackageGroups) {
    fixtures::TempFolder folder;
    const auto path = folder.file("uretim_20240105.xlsx");
    SlipOrder plain_name = tv_unit();
    plain_name.aciklama = "TSA15 Konsol";
    plain_name.urun_ismi = "Konsol";
    plain_name.paket = "1";
    fixtures::write_slip_workbook(path, {tv_unit(), plain_name});
    uretim::ProductMap products;
    products["TSA12"] = {"Tv Ünitesi", "-", "Var", "-", "-", "-", "2", "", "1", "2", "3"};
    products["TSA15"] = {" ??? ", "-", "-", "-", "-", "-", "-", "", "-", "-", "-"};

    const auto s = parse(path, products).summary;
    EXPECT_EQ(s.urunler, (CountMap{{"TSA12BTG Tv Ünitesi", 2}, {"TSA15 Konsol", 2}}));
    // The pair {1, 3} is one order with three packages; the quantity 2 has no part in it. The
    // one-package "TSA15" order gives {1, 1} in its own group below.
    EXPECT_EQ(s.govde_paketi_urunler, (GroupMap{{"TSA12BTG Tv Ünitesi", {1, 3}}}));
    EXPECT_EQ(s.kapak_paketi_urunler, (GroupMap{{"TSA12BTG Tv Ünitesi", {1, 3}}}));
    EXPECT_EQ(s.aksesuar_paketi_urunler, (GroupMap{{"TSA12BTG Tv Ünitesi", {1, 3}}}));
    EXPECT_EQ(s.tek_paket_urunler, (GroupMap{{"TSA15 Konsol", {1, 1}}}));
    EXPECT_TRUE(s.tvr_ust_modul_urunler.empty());
}

TEST(SlipParser, WhichRowsCount) {
    fixtures::TempFolder folder;
    const auto path = folder.file("uretim_20240105.xlsx");
    // Three kinds of row: a description without a product code still counts as an order with its
    // quantity and district, a row whose description and name are both only spaces is dropped, and
    // a name alone is enough to count. That makes 2 orders and 4 + 1 = 5 pieces; the 9 pieces and
    // "Şile" of the blank row must not show up.
    SlipOrder special;
    special.aciklama = "ÖZEL ÜRÜN";
    special.urun_ismi = "";
    special.ilce = "Beşiktaş";
    special.adet = 4;
    SlipOrder blank;
    blank.aciklama = "  ";
    blank.urun_ismi = " ";
    blank.adet = 9;
    blank.ilce = "Şile";
    SlipOrder name_only;
    name_only.aciklama = "";
    name_only.urun_ismi = "Masa";
    fixtures::write_slip_workbook(path, {special, blank, name_only});

    const auto s = parse(path).summary;
    EXPECT_EQ(s.siparis, 2u);
    EXPECT_EQ(s.adet, 5u);
    EXPECT_TRUE(s.urunler.empty());
    EXPECT_TRUE(s.paket1_urunler.empty());
    EXPECT_EQ(s.ilceler, (CountMap{{"Beşiktaş", 4}}));
    EXPECT_TRUE(s.urun_dagilimi.empty());
}

TEST(SlipParser, QuantityAndPackageCells) {
    // The same cell serves as package count and quantity, so one table covers both. A decimal
    // comma is read, halves round up (2.5 gives 3), and zero, negative, unreadable or empty cells
    // fall back to 1.
    const std::pair<Value, std::uint32_t> cases[] = {
        {"2,6", 3}, {"0", 1}, {"-1", 1}, {"abc", 1}, {Value(), 1}, {2.5, 3}, {7, 7},
    };
    for (const auto& [cell, expected] : cases) {
        fixtures::TempFolder folder;
        const auto path = folder.file("u.xlsx");
        fixtures::write_sheets(path, {{"Paketleme",
                                       {{"Ürün Açıklaması", "Paket #", "Adet"}, {"TSA12", cell, cell}},
                                       0},
                                      {"CAK", {}}});
        const auto s = parse(path).summary;
        EXPECT_EQ(s.adet, expected);
        EXPECT_EQ(s.urunler.at("TSA12"), expected);
        // The third list takes three packages or more, so 7 lands there too, and the row counts as
        // one order whatever its quantity.
        auto& list = expected == 1 ? s.paket1_urunler : expected == 2 ? s.paket2_urunler : s.paket3_urunler;
        EXPECT_EQ(list.at("TSA12"), 1u);
    }
}

TEST(SlipParser, ColumnsByHeading) {
    fixtures::TempFolder folder;
    const auto path = folder.file("u.xlsx");
    // Quantity from the rightmost "#"; no description heading: the fourth column; no district heading.
    fixtures::write_sheets(path, {{"Paketleme",
                                   {{"#", "Adet", "x", "y", "#", "Ürün İsmi"},
                                    {2, 3, "", "KA05 Sehpa", 4, "Sehpa"},
                                    {2, 3, "", "KA05 Sehpa"}},
                                   3},
                                  {"CAK", {{"Sunta", "Delik"}, {1, 1}}}});
    std::string out;
    const auto s = parse_slip_workbook(path, slip_date, std::nullopt, out);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->adet, 5u);  // 4, then 1 for the row whose "#" cell is empty
    // The second row has no name cell, so its key is the bare code. The distribution by code below
    // joins both rows again: 4 + 1 = 5.
    EXPECT_EQ(s->urunler, (CountMap{{"KA05 Sehpa", 4}, {"KA05", 1}}));
    EXPECT_EQ(s->urun_dagilimi, (CountMap{{"KA05", 5}}));
    EXPECT_TRUE(s->ilceler.empty());
    // "CAK" without a "PVC" heading has no heading row: zero sums and no lines.
    EXPECT_EQ(s->sunta, 0.0);
    EXPECT_EQ(out, "");
}

TEST(SlipParser, CuttingSheetSums) {
    fixtures::TempFolder folder;
    const auto path = folder.file("u.xlsx");
    // The 99s sit above the heading row and must stay out of the sums. Below it, comma text and
    // numeric text count, while "-", "abc" and missing cells add 0: sunta is 0.75 + 1 + 1.25 = 3.
    // These fractions are exact in binary, so EXPECT_EQ on doubles holds. The empty row gets no
    // line but keeps its number, hence the jump from row 4 to row 6.
    fixtures::write_sheets(
        path, {{"Paketleme", {{"Sıra", "Alıcı", "İlçe", "Ürün Açıklaması", "Ürün İsmi", "Paket Sayısı", "Adet"}}},
               {"CAK",
                {{"", "", 99, 99, 99, 99},
                 {"Sıra", "Sunta", "Delik", "PVC", "Paket Sayısı", "Not"},
                 {1, "0,75", 2, 1.5, "2"},
                 {2, 1, "-", Value(), "-", "x"},
                 {},
                 {3, 1.25, 1, "abc"},
                 {4}},
                0}});
    std::string out;
    const auto s = parse_slip_workbook(path, slip_date, std::nullopt, out);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->siparis, 0u);
    EXPECT_TRUE(s->urunler.empty());
    EXPECT_EQ(s->sunta, 3.0);
    EXPECT_EQ(s->delik, 3.0);
    EXPECT_EQ(s->pvc, 1.5);
    EXPECT_EQ(s->paket_sayisi, 2.0);
    EXPECT_EQ(out,
              "[CAK] row=3 paket_sayisi=2 raw=String(\"2\")\n"
              "[CAK] row=4 paket_sayisi=0 raw=String(\"-\")\n"
              "[CAK] row=6 paket_sayisi=0 raw=Empty\n"
              "[CAK] row=7 paket_sayisi=0 raw=Empty\n"
              "[CAK] toplam paket_sayisi=2\n");
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    // A closing newline adds no empty last entry: "a\n" gives one line, "a\nb" gives two. When no
    // newline is left, end becomes the text size, so the next start lies past it and the loop
    // stops.
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// A long "CAK" sheet writes the lines of its first 1,000 package rows, then how many rows it left
// out; an all-empty row is no package row. The sums take every row.
TEST(SlipParser, CuttingSheetRowLinesAreBounded) {
    // left_out is empty when no row is left out. Packages repeat 0, 1, 2, 3, so 1000 rows sum to
    // 250 * 6 = 1500; row 1001 adds 1000 % 4 = 0, which keeps that total.
    struct Case {
        int rows;
        std::string left_out;
        std::string total;
    };
    const Case cases[] = {
        {1000, "", "[CAK] toplam paket_sayisi=1500"},
        {1001, "[CAK] ... 1 satır daha yazılmadı", "[CAK] toplam paket_sayisi=1500"},
        {5000, "[CAK] ... 4000 satır daha yazılmadı", "[CAK] toplam paket_sayisi=7500"},
    };
    for (const auto& c : cases) {
        fixtures::TempFolder folder;
        const auto path = folder.file("u.xlsx");
        fixtures::SheetRows cutting = {{"Sunta", "PVC", "Paket Sayısı"}};
        for (int r = 0; r < c.rows; ++r) {
            // One empty row after ten data rows moves the later ones down by one. The thousandth
            // package row (r = 999) is therefore sheet row 1002: one heading, one gap and a
            // thousand data rows. Its package count is 999 % 4 = 3.
            if (r == 10) cutting.push_back({});
            cutting.push_back({0.25, 1, r % 4});
        }
        fixtures::write_sheets(path, {{"Paketleme", {{"Ürün Açıklaması"}}}, {"CAK", cutting}});

        const auto [s, out] = parse(path);
        EXPECT_EQ(s.sunta, 0.25 * c.rows) << c.rows;
        EXPECT_EQ(s.pvc, 1.0 * c.rows) << c.rows;
        const auto lines = lines_of(out);
        const std::size_t row_lines =
            std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("[CAK] row="); });
        EXPECT_EQ(row_lines, 1000u) << c.rows;
        ASSERT_EQ(lines.size(), 1000u + !c.left_out.empty() + 1) << c.rows;
        EXPECT_EQ(lines[999], "[CAK] row=1002 paket_sayisi=3 raw=Int(3)") << c.rows;
        if (!c.left_out.empty()) {
            EXPECT_EQ(lines[1000], c.left_out);
        }
        EXPECT_EQ(lines.back(), c.total);
    }
}

// The row line stays one line whatever the package cell holds.
TEST(SlipParser, RawCellIsOneLineDebugForm) {
    using platform::Cell;
    // Quotes, backslashes, newlines and tabs come out escaped. Long text is cut after 200
    // characters, with the ellipsis inside the closing quote.
    const std::pair<Cell, std::string> cases[] = {
        {Cell::make_text("2"), "String(\"2\")"},
        {Cell::make_text("a\"b\\"), "String(\"a\\\"b\\\\\")"},
        {Cell::make_text("2\n3\t"), "String(\"2\\n3\\t\")"},
        {Cell::make_text(std::string(5000, '7')), "String(\"" + std::string(200, '7') + "…\")"},
        {Cell::make_integer(7), "Int(7)"},
        {Cell::make_decimal(2.5), "Float(2.5)"},
        {Cell::make_boolean(true), "Bool(true)"},
        {Cell::make_empty(), "Empty"},
    };
    for (const auto& [cell, raw] : cases) EXPECT_EQ(raw_cell(cell), raw) << raw;
}

TEST(SlipParser, Failures) {
    fixtures::TempFolder folder;
    const auto no_cak = folder.file("no_cak.xlsx");
    const auto no_packing = folder.file("no_packing.xlsx");
    const auto not_xlsx = folder.file("broken.xlsx");
    fixtures::write_sheets(no_cak, {{"Paketleme", {{"Ürün Açıklaması"}, {"TSA12"}}}});
    fixtures::write_sheets(no_packing, {{"CAK", {{"Sunta", "PVC"}}}});
    {
        // The file exists but isn't a workbook; closing it flushes the text before the parser
        // opens it. The path "missing.xlsx" is never created, and both must give the same opening
        // error.
        std::FILE* f = std::fopen(not_xlsx.c_str(), "w");
        std::fputs("not a workbook", f);
        std::fclose(f);
    }
    const std::pair<std::string, std::string> cases[] = {
        {no_cak, "CAK sayfası okunamadı.\nDosya: " + no_cak + "\nDetay: "},
        {no_packing, "Paketleme sayfası okunamadı.\nDosya: " + no_packing + "\nDetay: "},
        {not_xlsx, "Üretim dosyası açılamadı.\nDosya: " + not_xlsx + "\nDetay: "},
        {folder.file("missing.xlsx"), "Üretim dosyası açılamadı.\nDosya: " + folder.file("missing.xlsx") + "\nDetay: "},
    };
    // Only the start of the message is fixed, since the detail after "Detay: " comes from the
    // reader; the size check makes sure there is one.
    for (const auto& [path, prefix] : cases) {
        std::string out;
        const auto s = parse_slip_workbook(path, slip_date, std::nullopt, out);
        ASSERT_FALSE(s);
        EXPECT_TRUE(s.error().starts_with(prefix)) << s.error();
        EXPECT_GT(s.error().size(), prefix.size()) << "the reader's detail is missing";
        EXPECT_EQ(out, "");
    }
}

TEST(SlipParser, HeadingOnlySheetGivesEmptyFigures) {
    fixtures::TempFolder folder;
    const auto path = folder.file("u.xlsx");
    fixtures::write_slip_workbook(path, {});
    const auto [s, out] = parse(path);
    EXPECT_EQ(s.siparis, 0u);
    EXPECT_TRUE(s.urunler.empty());
    // The heading row exists here, so the total line is written even with no data rows, unlike a
    // "CAK" sheet without a "PVC" heading.
    EXPECT_EQ(out, "[CAK] toplam paket_sayisi=0\n");
}

TEST(SlipParser, ReadsTheSlipWriterOwnWorkbook) {
    fixtures::TempFolder folder;
    const auto path = folder.file("uretim_20240105.xlsx");
    const std::vector<uretim::ShippingOrder> orders = {
        {"1", "Ayşe", "TSA12BTG Tv Ünitesi", "TSA12BTG", "TSA12", "Kadıköy", "3", "000123", 2},
        {"2", "Ali", "XYZ99 Özel", "XYZ99", "", "Şile", "-", "", 1},
    };
    const uretim::ProductMap products = {
        {"TSA12", {"Tv Ünitesi", "-", "Var", "-", "-", "-", "2", "", "1.25", "4", "2,5"}}};
    auto workbook = platform::WorkbookWriter::create();
    ASSERT_TRUE(workbook);
    const auto formats = uretim::make_slip_formats(*workbook);
    for (const char* name : {"Lazer", "Delik", "Paketleme", "Aksesuar", "CAK"}) {
        auto sheet = workbook->add_sheet(name);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(uretim::write_slip_sheet(*sheet, formats, name, orders, products));
    }
    // The parser reads from disk, so the workbook must be saved before the path is parsed.
    ASSERT_TRUE(workbook->save(path));

    const auto [s, out] = parse(path, products);
    EXPECT_EQ(s.siparis, 2u);
    EXPECT_EQ(s.adet, 3u);
    EXPECT_EQ(s.urunler, (CountMap{{"TSA12BTG Tv Ünitesi", 2}, {"XYZ99 ???", 1}}));
    EXPECT_EQ(s.paket3_urunler, (CountMap{{"TSA12BTG Tv Ünitesi", 1}}));
    EXPECT_EQ(s.paket1_urunler, (CountMap{{"XYZ99 ???", 1}}));
    EXPECT_EQ(s.ilceler, (CountMap{{"Kadıköy", 2}, {"Şile", 1}}));
    EXPECT_EQ(s.kapak_paketi_urunler, (GroupMap{{"TSA12BTG Tv Ünitesi", {1, 3}}}));
    EXPECT_EQ(s.aksesuar_paketi_urunler, (GroupMap{{"TSA12BTG Tv Ünitesi", {1, 3}}}));
    // "CAK" sums: the number cells and the comma text; the "???" and "-" of the unknown product add 0.
    EXPECT_EQ(s.sunta, 1.25);
    EXPECT_EQ(s.delik, 4.0);
    EXPECT_EQ(s.pvc, 2.5);
    EXPECT_EQ(s.paket_sayisi, 3.0);
    EXPECT_EQ(out,
              "[CAK] row=3 paket_sayisi=3 raw=Int(3)\n"
              "[CAK] row=4 paket_sayisi=0 raw=String(\"-\")\n"
              "[CAK] toplam paket_sayisi=3\n");
}

}  // namespace
}  // namespace varduna::rapor
