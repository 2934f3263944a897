/*
 * Checks how the product workbook is read into a map from product code to attributes. Most cases
 * write rows to a temporary workbook through read_rows and compare the whole map, or the error
 * text, with what is expected. The last test calls the column search alone on headings that are
 * already folded.
 */
#include "uretim/product_workbook.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "slip_fixtures.hpp"

namespace varduna::uretim {
namespace {

using testing::FixtureCell;
using testing::FixtureRows;
using testing::TempFolder;
using testing::write_workbook;

// The folder is a local object, so it outlives the read and is cleaned up only after the result
// has been built.
std::expected<ProductMap, std::string> read_rows(const FixtureRows& rows) {
    TempFolder folder;
    const std::string path = folder / "urunler.xlsx";
    write_workbook(path, rows);
    return read_product_info(path);
}

// A product for which no column gave a value: a dash in each field except the eighth, the
// description, which falls back to empty text. The cases start from this and set only what their
// rows supply.
ProductInfo dashes() { return {"-", "-", "-", "-", "-", "-", "-", "", "-", "-", "-"}; }

TEST(ReadProductInfo, FindsCodeAndAttributeColumns) {
    struct Case {
        std::string name;
        FixtureRows rows;
        ProductMap expected;
    };
    ProductInfo named = dashes();
    named.urun_ismi = "Sehpa";
    named.delik_kulbu = "Var";
    named.kulp = "Var";  // no heading is exactly "Kulp": the first one containing it
    named.kapak_sayisi = "2";
    named.aciklama = "Beyaz";
    ProductInfo full{"Dolap", "2", "Krom", "Gold", "Yok", "Var", "4", "Açıklama", "1.25", "12", "8.5"};
    ProductInfo later = dashes();
    later.urun_ismi = "Yeni";
    ProductInfo blank_code = dashes();
    blank_code.urun_ismi = "Boş";
    // Codes are trimmed, put in capitals and stripped of their ending before they become keys, so
    // " tvr18bg " is stored as TVR18. TSA01ATG and tsa01a therefore meet under TSA01, and the
    // later row replaces the earlier one whole: its "Var" for Kulp is not carried over.
    const std::vector<Case> cases = {
        {"'Ürün Kodu' wins over 'Stok Kodu' standing left of it",
         {{"Stok Kodu", "Ürün Kodu", "Ürün İsmi"}, {"S1", "U1", "Sehpa"}},
         {{"U1", [] { auto p = dashes(); p.urun_ismi = "Sehpa"; return p; }()}}},
        {"a row qualifying through 'Kod'; 'kulp' falls back to 'Kulp Deliği'",
         {{"Kod", "Ürün İsmi", "Kulp Deliği", "Kapak Adedi", "Açıklama"}, {"TSA01", "Sehpa", "Var", 2.0, " Beyaz "}},
         {{"TSA01", named}}},
        {"every field, numbers as their cell text, codes keyed without variant endings",
         {{"Ürün Kodu", "Ürün İsmi", "Kulp Deliği", "Kulp", "Ayak", "Pleksi", "Lazer", "Kapak Adedi", "Açıklama",
           "Sunta", "Delik", "PVC"},
          {" tvr18bg ", "Dolap", 2, "Krom", "Gold", "Yok", "Var", 4.0, "Açıklama", 1.25, 12, "8.5"}},
         {{"TVR18", full}}},
        {"a later row with the same key replaces the earlier one",
         {{"Ürün Kodu", "Ürün İsmi", "Kulp"}, {"TSA01ATG", "Eski", "Var"}, {"X1", "x"}, {}, {"tsa01a", "Yeni"}},
         {{"TSA01", later}, {"X1", [] { auto p = dashes(); p.urun_ismi = "x"; return p; }()}}},
        {"empty code cells are skipped, a code of spaces is the empty key, blank values fall back",
         {{"Ürün Kodu", "Ürün İsmi", "Açıklama", "Lazer"}, {FixtureCell(), "Yetim", "x", "y"}, {"   ", "Boş", "   ", "  "}},
         {{"", blank_code}}},
        {"two blank rows above: the heading may stand as low as the 22nd sheet row",
         [] {
             // Indexes 0 and 1 stay blank and the title at index 2 is the first used row. The
             // heading at index 21 is then the 20th row counted from the title, the last place
             // where it is still found.
             FixtureRows rows(21);
             rows.push_back({"Ürün Kodu", "Ürün İsmi"});
             rows.push_back({"K1", "Masa"});
             rows[2] = {"Ürün Listesi"};
             return rows;
         }(),
         {{"K1", [] { auto p = dashes(); p.urun_ismi = "Masa"; return p; }()}}},
        {"only the heading row", {{"Ürün Kodu"}}, {}},
    };
    for (const Case& c : cases) {
        const auto products = read_rows(c.rows);
        // Leaves the test on failure, because the next line dereferences the result.
        ASSERT_TRUE(products) << c.name << ": " << products.error();
        EXPECT_EQ(*products, c.expected) << c.name;
    }
}

TEST(ReadProductInfo, FailuresNameTheirCause) {
    // The title is at index 0 and the heading at index 20, the 21st row counted from the first
    // used one. That is one row further than in the case above that still succeeds.
    FixtureRows low(20);
    low[0] = {"Ürün Listesi"};
    low.push_back({"Ürün Kodu", "Ürün İsmi"});
    const auto not_found = read_rows(low);
    ASSERT_FALSE(not_found);
    EXPECT_EQ(not_found.error(), "urun_bilgileri dosyasinda baslik satiri bulunamadi");

    const auto kodu_only = read_rows({{"Kodu", "Kodlar"}, {"A", "B"}});  // neither contains nor equals the three
    ASSERT_FALSE(kodu_only);

    TempFolder folder;
    // Nothing was written to this folder. The message starts with the fixed name
    // urun_bilgileri.xlsx, not with the name of the file asked for, and the detail after it is
    // left unchecked.
    const auto missing = read_product_info(folder / "urunler.xlsx");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("urun_bilgileri.xlsx acilamadi: ")) << missing.error();
    // The name ends in .xlsx but the content is plain text, so opening fails on the content.
    const std::string text_file = folder / "metin.xlsx";
    { std::ofstream(text_file) << "Ürün Kodu\n"; }
    const auto broken = read_product_info(text_file);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("urun_bilgileri.xlsx acilamadi: ")) << broken.error();
}

TEST(FindProductColumn, EqualityBeforeContainment) {
    // "Kulp" takes index 1, which equals it once folded, although index 0 contains it and stands
    // further left. "Kod" equals no heading, so the leftmost one containing it wins, index 2.
    const std::vector<std::string> headings = {"kulp deligi", "kulp", "stok kodu", "urun kodu eski"};
    EXPECT_EQ(find_product_column(headings, "Kulp"), 1u);
    EXPECT_EQ(find_product_column(headings, "urun kodu"), 3u);
    EXPECT_EQ(find_product_column(headings, "Kod"), 2u);
    EXPECT_EQ(find_product_column(headings, "pvc"), std::nullopt);
}

}  // namespace
}  // namespace varduna::uretim
