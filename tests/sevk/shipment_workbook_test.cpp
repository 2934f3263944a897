/*
 * Checks how supplier texts become numbers and how a shipment workbook is laid out. Orders go
 * through write_shipment_workbook into a temporary folder, and a Python script using openpyxl
 * hands the result back as JSON, so a mistake shared by the project's own writer and reader would
 * still show. Supplier rows are addressed by position, and position 0 lands in column C: position
 * 6 is I, 8 is K and 14 is Q. The last test compares stored numbers and cached formula results.
 */
#include "sevk/shipment_workbook.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "shipment_test_support.hpp"
#include "support/exact_numbers.hpp"
#include "uretim/cell_text.hpp"

namespace varduna::sevk {
namespace {

using Json = nlohmann::json;

TEST(ShipmentNumbers, QuantityPriceAndPackageRules) {
    // The whole text must be a number with a decimal point; a comma, an inner space or a currency
    // sign makes it unreadable. Quantity then falls back to 1, price to 0. Quantity also raises
    // anything below 1 to 1, while price keeps it, so "0.5" gives 1 and 0.5, and "-4" gives 1 and
    // -4.
    const struct {
        std::string_view text;
        double quantity, price;
    } cases[] = {
        {"", 1, 0},      {"3", 3, 3},     {"0.5", 1, 0.5}, {"0", 1, 0},          {"-4", 1, -4},
        {"abc", 1, 0},   {"2,5", 1, 0},   {"2.5", 2.5, 2.5}, {"1", 1, 1},        {"12.50", 12.5, 12.5},
        {"12,50", 1, 0}, {"1e3", 1000, 1000}, {"1 000", 1, 0}, {"₺5", 1, 0},      {"+7", 7, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shipment_quantity(c.text), c.quantity) << c.text;
        EXPECT_EQ(shipment_price(c.text), c.price) << c.text;
    }
    EXPECT_EQ(shipment_quantity("nan"), 1);
    // NaN is unequal to itself, so the price needs isnan where the table above can compare
    // directly.
    EXPECT_TRUE(std::isnan(shipment_price("nan")));
}

// The workbook as openpyxl, a reader nobody here wrote, sees it.
Json openpyxl_view(const std::string& path) {
    // The path stands between single quotes for the shell, so it may contain spaces but no single
    // quote.
    const std::string command = std::string("/usr/bin/python3 ") + VARDUNA_SOURCE_DIR +
                                "/tests/sevk/shipment_workbook_dump.py '" + path + "'";
    // If popen fails the pointer is null, pclose is not called and the loop below reads nothing.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
    // Empty or broken output from the script makes parse throw, which fails the calling test.
    return Json::parse(out);
}

// Builds a row of empty texts and fills the given positions. Each position must be below size,
// since the assignment is not range-checked.
std::vector<std::string> row_of(std::initializer_list<std::pair<std::size_t, std::string>> cells, std::size_t size = 16) {
    std::vector<std::string> row(size);
    for (const auto& [position, text] : cells) row[position] = text;
    return row;
}

TEST(WriteShipmentWorkbook, LayoutAsAnIndependentReaderSeesIt) {
    test::TempFolder folder;
    const std::string path = folder / "tevo_20260305.xlsx";
    // Order A1 fills sheet rows 2 to 4 and order 0042 fills row 5. The last row has only positions
    // 0 to 10, so it also covers rows that end before the maker's codes and the package count.
    const std::vector<SupplierOrder> orders = {
        {"A1",
         {row_of({{0, "TEVO"}, {1, "8690000000017"}, {2, "C-1"}, {6, "3"}, {8, "12.50"}, {11, "SECRET-IMG"},
                  {12, "0012"}, {13, "STK"}, {14, "2"}, {15, "extra"}}),
          row_of({{0, "TEVO"}, {6, ""}, {8, "12,50"}, {14, "0"}}),
          row_of({{0, "TEVO"}, {6, "2.5"}, {8, "-3"}, {14, ""}})}},
        {"0042", {row_of({{0, "B"}, {6, "1"}, {7, "adet"}, {8, "1e3"}, {9, "TRY"}, {10, "F"}}, 11)}},
    };
    ASSERT_TRUE(write_shipment_workbook(orders, platform::single_path(path)).has_value());
    const Json view = openpyxl_view(path);
    const Json& cells = view["cells"];

    EXPECT_EQ(view["sheets"], Json::array({"Sheet1"}));
    EXPECT_EQ(view["max_row"], 5);
    // Column 18 is R, the package total.
    EXPECT_EQ(view["max_column"], 18);
    EXPECT_EQ(view["freeze"], nullptr);
    EXPECT_EQ(view["merged"], 0);
    for (const char* row : {"1", "2", "3", "4", "5"}) EXPECT_EQ(view["heights"][row], 40) << row;

    // Row 1: totals and headings.
    EXPECT_EQ(cells["A1"]["value"], "=SUM(A2:A5)");
    // Both sums run from row 2 to the last data row, which is 5 for these four supplier rows.
    EXPECT_EQ(cells["R1"]["value"], "=SUM(R2:R5)");
    EXPECT_EQ(cells["B1"]["value"], "SN");
    for (const char* ref : {"A1", "B1", "R1"}) {
        EXPECT_EQ(cells[ref]["font"], Json::array({"Calibri", 11, false})) << ref;
        EXPECT_EQ(cells[ref]["fill"], nullptr) << ref;
        EXPECT_EQ(cells[ref]["align"], Json::array({nullptr, nullptr, false})) << ref;
        EXPECT_EQ(cells[ref]["border"], Json::array({"thin", "thin", "thin", "thin"})) << ref;
    }
    // The total in A1 shows the same currency format as the amounts below it, while the package
    // total in R1 stays General.
    EXPECT_EQ(cells["A1"]["number_format"], cells["A2"]["number_format"]);
    EXPECT_EQ(cells["B1"]["number_format"], "General");
    EXPECT_EQ(cells["R1"]["number_format"], "General");
    const char* headings[] = {"BRAND", "EAN CODE", "CODE", "NAME", "COLOR", "DESCRIPTION", "QUANTITY / Miktar", "UNIT",
                              "PRICE", "CURRENCY", "FEATURES", "IMAGE", "ÜRETİCİ BARKOD NO", "ÜRETİCİ STOK KODU",
                              "PAKET SAYISI"};
    // Counting from C, the 15 headings reach Q, between the order number in B and the total in R.
    for (int i = 0; i < 15; ++i) {
        const std::string ref = std::string(1, static_cast<char>('C' + i)) + "1";
        EXPECT_EQ(cells[ref]["value"], headings[i]) << ref;
        EXPECT_EQ(cells[ref]["font"], Json::array({"Tahoma", 8, true})) << ref;
        EXPECT_EQ(cells[ref]["fill"], "F0F0F0") << ref;
        EXPECT_EQ(cells[ref]["align"], Json::array({"center", "center", true})) << ref;
        EXPECT_EQ(cells[ref]["border"], Json::array({"thin", "thin", "thin", "thin"})) << ref;
    }

    // Per-row formulas, order numbers and their highlight.
    for (int r = 2; r <= 5; ++r) {
        const std::string n = std::to_string(r);
        // The amount is price times quantity, for row 2 12.5 * 3 = 37.5, and the package total in
        // R is quantity times package count, here 3 * 2 = 6.
        EXPECT_EQ(cells["A" + n]["value"], "=K" + n + "*I" + n);
        EXPECT_EQ(cells["R" + n]["value"], "=I" + n + "*Q" + n);
        EXPECT_EQ(cells["A" + n]["number_format"],
                  "_-[$₺-41F]* #,##0.00_-;\\-[$₺-41F]* #,##0.00_-;_-[$₺-41F]* \"-\"??_-;_-@_-");
        EXPECT_EQ(cells["A" + n]["font"], Json::array({"Calibri", 11, false}));
        // The order number must be stored as text, or 0042 would lose its zeros.
        EXPECT_EQ(cells["B" + n]["type"], "s");
        // Rows 2 to 4 belong to the order with three rows and are filled yellow; the order with
        // the single row 5 has no fill.
        EXPECT_EQ(cells["B" + n]["fill"], r <= 4 ? Json("FFFF00") : Json(nullptr)) << r;
        EXPECT_EQ(cells["N" + n]["value"], nullptr);
    }
    EXPECT_EQ(cells["B5"]["value"], "0042");

    // Texts stay texts; numbers where the layout puts them.
    EXPECT_EQ(cells["D2"]["value"], "8690000000017");
    EXPECT_EQ(cells["D2"]["type"], "s");
    EXPECT_EQ(cells["O2"]["value"], "0012");
    EXPECT_EQ(cells["P2"]["value"], "STK");
    // The short supplier row has no positions 12 and 13, so these cells stay empty, yet its
    // package count in Q5 still becomes 1.
    EXPECT_EQ(cells["O5"]["value"], nullptr);
    EXPECT_EQ(cells["P5"]["value"], nullptr);
    EXPECT_EQ(cells["J5"]["value"], "adet");
    EXPECT_EQ(cells["L5"]["value"], "TRY");
    EXPECT_EQ(cells["M5"]["value"], "F");
    // Quantities 3 and 2.5 are yellow and the quantities of 1 are white. I3, Q3 and Q4 come from
    // an empty text or a zero and become 1; K3 comes from "12,50" and becomes 0. The format "0"
    // affects only the display, so I4 still stores 2.5.
    const struct {
        const char* ref;
        double value;
        const char* fill;
        const char* format;
    } numbers[] = {
        {"I2", 3, "FFFF00", "0"},          {"I3", 1, "FFFFFF", "0"},         {"I4", 2.5, "FFFF00", "0"},
        {"I5", 1, "FFFFFF", "0"},          {"K2", 12.5, "FFFFFF", "#,##0.00"}, {"K3", 0, "FFFFFF", "#,##0.00"},
        {"K4", -3, "FFFFFF", "#,##0.00"},  {"K5", 1000, "FFFFFF", "#,##0.00"}, {"Q2", 2, nullptr, "General"},
        {"Q3", 1, nullptr, "General"},     {"Q4", 1, nullptr, "General"},   {"Q5", 1, nullptr, "General"},
    };
    for (const auto& number : numbers) {
        const Json& cell = cells[number.ref];
        EXPECT_EQ(cell["type"], "n") << number.ref;
        EXPECT_EQ(cell["value"], number.value) << number.ref;
        // A null fill means the cell has no fill at all, which is different from the white FFFFFF.
        EXPECT_EQ(cell["fill"], number.fill ? Json(number.fill) : Json(nullptr)) << number.ref;
        EXPECT_EQ(cell["number_format"], number.format) << number.ref;
        EXPECT_EQ(cell["font"], Json::array({"Tahoma", 8, false})) << number.ref;
    }
    EXPECT_EQ(cells["R2"]["fill"], nullptr);
    EXPECT_EQ(cells["R2"]["number_format"], "General");

    // Position 11 is never copied, positions 15 and beyond are not used.
    for (const auto& [ref, cell] : cells.items()) {
        EXPECT_NE(cell["value"], "SECRET-IMG") << ref;
        EXPECT_NE(cell["value"], "extra") << ref;
    }
}

TEST(WriteShipmentWorkbook, ColumnWidthsInCharacterUnits) {
    test::TempFolder folder;
    const std::string path = folder / "w.xlsx";
    ASSERT_TRUE(write_shipment_workbook({{"1", {{"x"}}}}, platform::single_path(path)).has_value());
    const Json widths = openpyxl_view(path)["widths"];
    // The file stores the width with the cell padding of the default font (5 pixels at 7 pixels per
    // character), which the spreadsheet program takes off again when it shows the width.
    const auto shown = [&](const char* column) { return (widths[column].get<double>() * 7 - 5) / 7; };
    // A stored width of 12, for example, gives (12 * 7 - 5) / 7 = 11.286, within the tolerance of
    // 11.28.
    EXPECT_NEAR(shown("A"), 11.28, 0.01);
    EXPECT_NEAR(shown("D"), 14.14, 0.01);
    for (const char* column : {"B", "C", "E", "I", "Q", "R"}) EXPECT_NEAR(shown(column), 9.14, 0.01) << column;
}

TEST(WriteShipmentWorkbook, UnwritableFolderGivesTheSaveMessage) {
    test::TempFolder folder;
    // The folder named missing is never created, and the writer is expected to report that instead
    // of creating it.
    const std::string path = folder / "missing/tevo.xlsx";
    const auto result = write_shipment_workbook({{"1", {{"x"}}}}, platform::single_path(path));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Dosya kaydedilemedi: " + path + " - ")) << result.error();
    // The prefix check alone would pass with nothing after the dash; this one requires a reason to
    // follow.
    EXPECT_GT(result.error().size(), ("Dosya kaydedilemedi: " + path + " - ").size());
}

TEST(WriteShipmentWorkbook, NumberCellsKeepEveryDigitInBothReaders) {
    // One supplier row per number, given as the merge reads a number cell: its cell text, in the
    // quantity, price and package count positions.
    test::TempFolder folder;
    const std::string path = folder / "tevo.xlsx";
    SupplierOrder order{"7", {}};
    for (const double number : test_support::seventeen_digit_numbers) {
        const std::string value = uretim::cell_text(platform::Cell::make_decimal(number));
        order.rows.push_back(row_of({{6, value}, {8, value}, {14, value}}));
    }
    ASSERT_TRUE(write_shipment_workbook({order}, platform::single_path(path)).has_value());

    // Quantity, price and package count, and the cached amount and package total of each row.
    std::map<test_support::CellAt, double> written;
    for (std::uint32_t i = 0; i < order.rows.size(); ++i) {
        // Rows and columns count from zero here and row 0 holds the headings, so columns 8, 10 and
        // 16 are I, K and Q, while 0 and 17 are the formula columns A and R.
        const std::uint32_t row = i + 1;
        // The expected values pass through the same conversions as the writer's input, so a number
        // below 1 is expected as quantity 1 but keeps its own value as a price.
        const double quantity = shipment_quantity(order.rows[i][6]);
        const double price = shipment_price(order.rows[i][8]);
        const double packages = shipment_quantity(order.rows[i][14]);
        written[{"Sheet1", row, 8}] = quantity;
        written[{"Sheet1", row, 10}] = price;
        written[{"Sheet1", row, 16}] = packages;
        // A product that overflows to infinity is left out of the expected cells, and so is an
        // overflowing package total below.
        if (std::isfinite(price * quantity)) written[{"Sheet1", row, 0}] = price * quantity;
        if (std::isfinite(quantity * packages)) written[{"Sheet1", row, 17}] = quantity * packages;
    }
    test_support::expect_numbers_read_back(path, written);
}

}  // namespace
}  // namespace varduna::sevk
