/*
 * Checks the step between raw worksheet cells and report figures. Headings are normalised first,
 * then a column is looked up among them by its aliases, and the cells of that column are read as a
 * number or as a count. Lookup and aliases must be in the same normalised form, or a heading is
 * missed. Cells that hold no number give a default instead of an error, so a bad cell does not
 * stop a report.
 */
#include "rapor/report_cells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varduna::rapor {
namespace {

using platform::Cell;

TEST(NormaliseReportHeader, FoldsTurkishLettersAndKeepsTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"İlçe", "ilce"},
        {"Ürün İsmi", "urun ismi"},
        {"ÜRETİCİ STOK KODU", "uretici stok kodu"},
        {"  Paket Sayısı ", "paket sayisi"},
        {"Ürün Açıklaması", "urun aciklamasi"},
        {"Paket #", "paket #"},
        {"KARGO_KODU", "kargo_kodu"},
        {"QUANTITY / Miktar", "quantity / miktar"},
        {"Ürün  İsmi", "urun  ismi"},
        {"ŞĞÇÖ", "sgco"},
        {"Éclair â", "éclair â"},
        {"\u00a0Adet\u3000", "adet"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(normalise_report_header(input), expected) << input;
}

// The result has one entry per alias, in order, even when two spellings fold to the same text.
TEST(NormaliseReportHeader, AliasSpellingsMeetInOneForm) {
    static constexpr std::string_view aliases[] = {"ilçe", "ilce", "ürün ismi", "urun ismi"};
    EXPECT_EQ(normalise_aliases(aliases), (std::vector<std::string>{"ilce", "ilce", "urun ismi", "urun ismi"}));
}

// An empty cell gives an empty string instead of being skipped, because the position in the result
// is used as the column index. Numbers become text, 7 as "7".
TEST(NormaliseHeaderRow, OneEntryPerCellEmptyCellsIncluded) {
    const platform::Row row = {Cell::make_text("Sıra"), Cell::make_empty(), Cell::make_integer(7),
                               Cell::make_decimal(2.5), Cell::make_text(" # ")};
    EXPECT_EQ(normalise_header_row(row), (std::vector<std::string>{"sira", "", "7", "2.5", "#"}));
}

// A heading matches when it contains an alias, and headings are tried from left to right: "toplam
// adet" wins over a later exact "adet".
TEST(FindReportColumn, LeftmostContainingHeadingWins) {
    const std::vector<std::string> slip = {"sira",      "alici",        "ilce",       "urun aciklamasi",
                                           "urun ismi", "paket sayisi", "kargo kodu", "adet"};
    static constexpr std::string_view package[] = {"paket #", "paket sayisi"};
    static constexpr std::string_view name[] = {"urun ismi"};
    static constexpr std::string_view sunta[] = {"sunta"};
    static constexpr std::string_view adet[] = {"adet"};
    static constexpr std::string_view twice[] = {"ismi", "sira"};
    EXPECT_EQ(find_report_column(slip, package), 5u);
    EXPECT_EQ(find_report_column(slip, name), 4u);
    EXPECT_EQ(find_report_column(slip, sunta), std::nullopt);
    EXPECT_EQ(find_report_column({"toplam adet", "adet"}, adet), 0u);
    // Alias order never lets a later heading win.
    EXPECT_EQ(find_report_column(slip, twice), 0u);
    // The doubled space that normalising leaves in place keeps this heading from matching "urun
    // ismi".
    EXPECT_EQ(find_report_column({"urun  ismi"}, name), std::nullopt);
}

// A heading that is exactly "#" after normalising goes first, and the last such column wins;
// "adet" is tried only when there is none. "no #" does not count, although find_report_column
// would accept a heading that merely contains its alias.
TEST(FindQuantityColumn, RightmostHashThenAdet) {
    EXPECT_EQ(find_quantity_column({"#", "adet", "#"}), 2u);
    EXPECT_EQ(find_quantity_column({"sira", "adet"}), 1u);
    EXPECT_EQ(find_quantity_column({"sira", "miktar"}), std::nullopt);
    EXPECT_EQ(find_quantity_column(normalise_header_row({Cell::make_text(" # "), Cell::make_text("Adet")})), 0u);
    EXPECT_EQ(find_quantity_column({"no #", "miktar"}), std::nullopt);
}

// Text is read with a comma as the decimal point but is not trimmed, so " 12" gives 0, unlike
// attribute_number. Dates give 0 even when stored as a serial number, which keeps a date in the
// wrong column from being summed as 45000.5.
TEST(CellNumber, ByKind) {
    const std::pair<Cell, double> cases[] = {
        {Cell::make_integer(7), 7.0},
        {Cell::make_decimal(-2.5), -2.5},
        {Cell::make_text("12,5"), 12.5},
        {Cell::make_text(" 12"), 0.0},
        {Cell::make_text("1.234,5"), 0.0},
        {Cell::make_text("2e3"), 2000.0},
        {Cell::make_text(""), 0.0},
        {Cell::make_boolean(true), 0.0},
        {Cell::make_empty(), 0.0},
        {Cell::make_error(platform::CellError::na), 0.0},
        {Cell::make_serial(45000.5), 0.0},
        {Cell::make_date_time_text("2024-01-05T00:00:00"), 0.0},
    };
    for (const auto& [cell, expected] : cases) EXPECT_EQ(cell_number(cell), expected) << static_cast<int>(cell.kind);
    // Infinity and NaN written as text come through unchanged, so a caller has to deal with them;
    // cell_count below does.
    EXPECT_TRUE(std::isinf(cell_number(Cell::make_text("-Infinity"))));
    EXPECT_TRUE(std::isnan(cell_number(Cell::make_text("NaN"))));
}

// Halves round up, 2.5 to 3, and the result is held between 1 and 4294967295, so an order with no
// readable quantity still counts as one piece. NaN gives 1 and infinity the upper end. The limits
// have to apply before the conversion, as turning an out-of-range double into a 32-bit integer is
// undefined in C++.
TEST(CellCount, RoundsClampsAndNeverGoesBelowOne) {
    const std::pair<Cell, std::uint32_t> cases[] = {
        {Cell::make_empty(), 1},          {Cell::make_integer(0), 1},       {Cell::make_integer(1), 1},
        {Cell::make_integer(-3), 1},      {Cell::make_text("abc"), 1},      {Cell::make_text("nan"), 1},
        {Cell::make_decimal(1.5), 2},     {Cell::make_decimal(2.5), 3},     {Cell::make_text("2,6"), 3},
        {Cell::make_decimal(1e12), 4294967295u}, {Cell::make_text("inf"), 4294967295u},
        {Cell::make_decimal(4294967294.6), 4294967295u}, {Cell::make_integer(40), 40},
    };
    for (const auto& [cell, expected] : cases) EXPECT_EQ(cell_count(cell), expected);
}

// Working on single bytes does not damage UTF-8 text when an ASCII byte is replaced: the bytes of
// "Ç" all lie above the ASCII range and cannot equal a comma.
TEST(ReplaceByte, ReplacesEveryOccurrence) {
    EXPECT_EQ(replace_byte("1,2,3", ',', '.'), "1.2.3");
    EXPECT_EQ(replace_byte("Çay,", ',', '.'), "Çay.");
}

}  // namespace
}  // namespace varduna::rapor
