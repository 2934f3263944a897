/*
 * Checks the slip sheets by writing them, saving the workbook and reading the cells back. Most
 * tests build orders and a product map, pass them through write_slip_sheet for one or more named
 * sheets, and compare cells by their sheet position. The formats are made once from the workbook
 * and shared by its sheets, and saving comes before reading. The CAK sheet has a totals row above
 * its headings, so its rows stand one lower than on the other sheets. Separate tests cover the
 * layout table, saving to a malformed path and the rule for meaningful attributes.
 */
#include "uretim/slip_writer.hpp"

#include <gtest/gtest.h>

#include "platform/workbook.hpp"
#include "slip_fixtures.hpp"
#include "support/exact_numbers.hpp"
#include "uretim/cell_text.hpp"

namespace varduna::uretim {
namespace {

using platform::Cell;
using testing::TempFolder;

// Fills the eleven fields by position, the eighth empty and the others "-". Tests start from this
// and set just the attributes they are about, so nothing else adds to a total or a category.
ProductInfo dashes() { return {"-", "-", "-", "-", "-", "-", "-", "", "-", "-", "-"}; }

ShippingOrder order(std::string product_code, std::string base_code, std::int32_t quantity = 1) {
    ShippingOrder o;
    o.sequence = "";
    o.receiver = "Ali";
    // Must come before base_code is moved from below; afterwards its content is unspecified.
    o.product_text = base_code + " Ürün";
    o.product_code = std::move(product_code);
    o.base_code = std::move(base_code);
    o.district = "Şişli";
    o.package_count = "-";
    o.quantity = quantity;
    return o;
}

// Both vectors follow the order of the sheet names passed in, so index s in either belongs to
// names[s].
struct Written {
    std::vector<std::set<std::string>> missing;  // per sheet
    std::vector<platform::Range> ranges;
};

// Writes the given sheets into one workbook, saves it and reads it back with our reader.
Written write_and_read(const std::vector<std::string>& names, const std::vector<ShippingOrder>& orders,
                       const ProductMap& products) {
    TempFolder folder;
    Written written;
    auto book = platform::WorkbookWriter::create({.streaming = true});  // as the command writes slips
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one. A failed check here is recorded and the code runs on.
    EXPECT_TRUE(book);
    const SlipFormats formats = make_slip_formats(*book);
    for (const std::string& name : names) {
        auto sheet = book->add_sheet(name);
        EXPECT_TRUE(sheet);
        auto missing = write_slip_sheet(*sheet, formats, name, orders, products);
        EXPECT_TRUE(missing) << missing.error();
        // A failed write still adds an empty set, which keeps the index in step with the sheet
        // names.
        written.missing.push_back(missing.value_or(std::set<std::string>{}));
    }
    const std::string path = folder / "slip.xlsx";
    EXPECT_TRUE(book->save(path));
    auto reader = platform::Workbook::open(path);
    EXPECT_TRUE(reader) << reader.error();
    for (const std::string& name : names) {
        auto range = reader->range(name);
        EXPECT_TRUE(range) << range.error();
        written.ranges.push_back(std::move(*range));
    }
    return written;
}

// The cell at a sheet row and column, whatever the used range's corner.
Cell at(const platform::Range& range, std::uint32_t row, std::uint32_t column) {
    // A used range may start below row 0 or right of column 0. This check must come before the
    // subtraction, which is unsigned and would wrap to a huge index.
    if (row < range.first_row || column < range.first_column) return {};
    const std::size_t r = row - range.first_row, c = column - range.first_column;
    // Past the end of the range, or of a shorter row, a position reads as a blank cell, so a test
    // can expect Cell{} there.
    if (r >= range.rows.size() || c >= range.rows[r].size()) return {};
    return range.rows[r][c];
}

Cell text(std::string value) { return Cell::make_text(std::move(value)); }
// Makes a decimal cell, which sends expect_cell into its comparison by value.
Cell number(double value) { return Cell::make_decimal(value); }

// Our reader gives whole numbers as decimals or integers; compare values, not the storage.
void expect_cell(const Cell& actual, const Cell& expected, const std::string& where) {
    if (expected.kind == platform::CellKind::decimal) {
        const bool numeric = actual.kind == platform::CellKind::decimal || actual.kind == platform::CellKind::integer;
        // Leaves this helper only, so the calling test goes on with its next cell.
        ASSERT_TRUE(numeric) << where << " is not a number";
        const double value = actual.kind == platform::CellKind::integer ? double(actual.integer) : actual.number;
        EXPECT_EQ(value, expected.number) << where;
    } else {
        // Texts and blanks are compared as whole cells, kind included, so a number 2 does not pass
        // where the text "2" is expected.
        EXPECT_EQ(actual, expected) << where;
    }
}

TEST(SlipSheetLayouts, FiveSheetsWithTheirColumns) {
    const auto& layouts = slip_sheet_layouts();
    ASSERT_EQ(layouts.size(), 5u);
    for (const auto& [name, layout] : layouts) {
        EXPECT_EQ(layout.name, name);
        // Headings, keys and widths are parallel lists with one entry per column; a column added
        // to one must be added to the others.
        EXPECT_EQ(layout.headings.size(), layout.keys.size()) << name;
        EXPECT_EQ(layout.headings.size(), layout.widths.size()) << name;
        // A summed key that names no column would leave its total without a place.
        for (const auto& summed : layout.summed_keys)
            EXPECT_NE(std::find(layout.keys.begin(), layout.keys.end(), summed), layout.keys.end());
    }
    EXPECT_EQ(layouts.at("CAK").summed_keys, (std::vector<std::string>{"sunta", "delik", "pvc", "paket_sayisi"}));
}

TEST(WriteSlipSheet, HeadingsRowsAndCellTypesOnEverySheet) {
    ProductMap products;
    ProductInfo sehpa{"1200", "Var", "Krom Kulp", "Krom", "Yok", "Var", "2", "", "1.25", "4", "-"};
    products["TSA01"] = sehpa;
    // The stock code ends in AG, which turns the product's foot "Krom" into "Gold - Krom" on the
    // Aksesuar sheet. The second order has the bare TSA01 and keeps "Krom".
    ShippingOrder first = order("TSA01AG", "TSA01", 2);
    first.sequence = "12";
    first.package_count = "2";
    // Shipping codes are written as numbers, so the leading zeros go and the cell reads 123. The
    // second order has none and its cell stays blank.
    first.shipping_code = "000123";
    ShippingOrder second = order("TSA01", "TSA01", -2);
    // A blank sequence is replaced by the order's position, counted from 1, so this row shows "2"
    // and the third shows "3".
    second.sequence = "  ";
    second.package_count = "-";
    ShippingOrder third = order("ZZ9", "ZZ9");
    third.sequence = " ";
    third.shipping_code = "012345678901";
    third.receiver = "007";  // columns 0 to 3 stay texts even when they look like numbers
    third.district = "34";

    const std::vector<std::string> names = {"Lazer", "Delik", "Paketleme", "Aksesuar", "CAK"};
    const Written written = write_and_read(names, {first, second, third}, products);

    const std::map<std::string, std::vector<std::string>> headings = {
        {"Lazer", {"Sıra", "Alıcı", "İlçe", "Ürün Açıklaması", "Ürün İsmi", "LAZER", "PLEKSİ", "Kargo Kodu", "Adet"}},
        {"Delik",
         {"Sıra", "Alıcı", "İlçe", "Ürün Açıklaması", "Ürün İsmi", "Kulp Deliği", "Kapak Sayısı", "Kargo Kodu", "Adet"}},
        {"Paketleme", {"Sıra", "Alıcı", "İlçe", "Ürün Açıklaması", "Ürün İsmi", "Paket Sayısı", "Kargo Kodu", "Adet"}},
        {"Aksesuar", {"Sıra", "Alıcı", "İlçe", "Ürün Açıklaması", "Ürün İsmi", "AYAK", "KULP", "Kargo Kodu", "Adet"}},
        {"CAK",
         {"Sıra", "Alıcı", "İlçe", "Ürün Açıklaması", "Ürün İsmi", "Sunta", "Delik", "PVC", "Paket Sayısı", "KULP",
          "LAZER", "PLEKSİ", "KATEGORİ", "Kargo Kodu", "Adet"}},
    };
    // Own columns of each sheet for the three orders, as the cells should read.
    const std::map<std::string, std::vector<std::vector<Cell>>> own = {
        {"Lazer", {{text("Var"), text("Yok")}, {text("Var"), text("Yok")}, {text("???"), text("???")}}},
        {"Delik", {{text("Var"), number(2)}, {text("Var"), number(2)}, {text("???"), text("???")}}},
        {"Paketleme", {{number(2)}, {text("-")}, {text("-")}}},
        {"Aksesuar", {{text("Gold - Krom"), text("Krom Kulp")}, {text("Krom"), text("Krom Kulp")},
                      {text("???"), text("???")}}},
        {"CAK",
         {{number(1.25), number(4), text("-"), number(2), text("Krom Kulp"), text("Var"), text("Yok"), number(2)},
          {number(1.25), number(4), text("-"), text("-"), text("Krom Kulp"), text("Var"), text("Yok"), number(2)},
          {text("???"), text("???"), text("???"), text("-"), text("???"), text("???"), text("???"), number(0)}}},
    };
    for (std::size_t s = 0; s < names.size(); ++s) {
        const std::string& name = names[s];
        const platform::Range& range = written.ranges[s];
        // Row of the headings: 1 on CAK, where row 0 holds the totals, and 0 elsewhere.
        const std::uint32_t h = name == "CAK" ? 1 : 0;
        // One heading row and three orders, plus the totals row on CAK: 4 rows or 5.
        EXPECT_EQ(range.rows.size(), h + 4) << name;
        const auto& heading_texts = headings.at(name);
        ASSERT_EQ(range.width(), heading_texts.size()) << name;
        for (std::uint32_t c = 0; c < heading_texts.size(); ++c)
            expect_cell(at(range, h, c), text(heading_texts[c]), name + " heading");
        // The last two columns are Kargo Kodu and Adet on each of these sheets, so they are found
        // from the right, whatever the number of columns between.
        const std::uint32_t last = static_cast<std::uint32_t>(heading_texts.size()) - 1;
        // The product name "1200" becomes a number, while the receiver "007" and the district "34"
        // stay texts: conversion depends on the column as well as on the value.
        const std::vector<std::vector<Cell>> common = {
            {text("12"), text("Ali"), text("Şişli"), text("TSA01 Ürün"), number(1200)},
            {text("2"), text("Ali"), text("Şişli"), text("TSA01 Ürün"), number(1200)},
            {text("3"), text("007"), text("34"), text("ZZ9 Ürün"), text("???")},
        };
        const std::vector<std::vector<Cell>> trailing = {
            {number(123), number(2)}, {Cell{}, number(-2)}, {number(12345678901.0), number(1)}};
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t row = h + 1 + i;
            const std::string where = name + " row " + std::to_string(row) + " column ";
            for (std::uint32_t c = 0; c < 5; ++c) expect_cell(at(range, row, c), common[i][c], where + std::to_string(c));
            for (std::uint32_t k = 0; k < own.at(name)[i].size(); ++k)
                expect_cell(at(range, row, 5 + k), own.at(name)[i][k], where + std::to_string(5 + k));
            expect_cell(at(range, row, last - 1), trailing[i][0], where + "Kargo Kodu");
            expect_cell(at(range, row, last), trailing[i][1], where + "Adet");
        }
        EXPECT_EQ(written.missing[s], (std::set<std::string>{"ZZ9"})) << name;
    }
    // CAK totals row: sunta 1.25 + 1.25, delik 4 + 4, pvc nothing numeric, packages 2.
    const platform::Range& cak = written.ranges[4];
    for (std::uint32_t c : {0u, 4u, 9u, 14u}) expect_cell(at(cak, 0, c), Cell{}, "CAK totals blank");
    expect_cell(at(cak, 0, 5), number(2.5), "Sunta total");
    expect_cell(at(cak, 0, 6), number(8), "Delik total");
    // A summed column without a numeric value shows 0, not a blank.
    expect_cell(at(cak, 0, 7), number(0), "PVC total");
    expect_cell(at(cak, 0, 8), number(2), "Paket total");
}

TEST(WriteSlipSheet, FootLabelsDoorCountsAndCategories) {
    ProductMap products;
    // These products hold no door count of their own, so what the Delik sheet shows for them comes
    // from their codes.
    for (const char* code : {"TSA15", "TSA18", "TVR15", "TVR18", "TDA12", "DA12", "KA05", "TSA09", "TSA1", "K"})
        products[code] = dashes();
    ProductInfo krom = dashes();
    krom.ayak = "Krom";
    products["TSA01"] = krom;
    ProductInfo dashed = dashes();
    products["TSB01"] = dashed;
    ProductInfo doors = dashes();
    // TSA12 has its own count, which must appear instead of one worked out from the code.
    doors.kapak_sayisi = "6";
    products["TSA12"] = doors;
    // The category counts meaningful values. Here "Var" counts while "yok" and the long dash do
    // not, so CAT1 expects 1.
    ProductInfo one_kind = dashes();
    one_kind.kulp = "Var";
    one_kind.pleksi = "yok";
    one_kind.lazer = "—";
    products["CAT1"] = one_kind;
    ProductInfo three_kinds = dashes();
    three_kinds.kulp = "Krom";
    three_kinds.pleksi = " none ";
    three_kinds.lazer = "Var";
    three_kinds.pleksi = "Şeffaf";
    products["CAT3"] = three_kinds;

    struct Case {
        ShippingOrder order;
        std::string ayak, doors, category;
    };
    const std::vector<Case> cases = {
        {order("TSA01AG", "TSA01"), "Gold - Krom", "-", "0"},
        {order("TSA01AS", "TSA01"), "Silver - Krom", "-", "0"},
        {order("tsa01ag ", "TSA01"), "Gold - Krom", "-", "0"},
        {order("TSB01AG", "TSB01"), "-", "-", "0"},
        {order("TSA01", "TSA01"), "Krom", "-", "0"},
        {order("TSA15", "TSA15"), "-", "2", "0"},
        {order("TSA18ATG", "TSA18"), "-", "3", "0"},
        {order("TVR15", "TVR15"), "-", "4", "0"},
        {order("TVR18", "TVR18"), "-", "5", "0"},
        {order("TDA12", "TDA12"), "-", "2", "0"},
        {order("DA12", "DA12"), "-", "2", "0"},
        {order("KA05", "KA05"), "-", "4", "0"},
        {order("TSA09", "TSA09"), "-", "-", "0"},
        {order("TSA1", "TSA1"), "-", "-", "0"},
        {order("KA", "KA"), "-", "-", "0"},
        {order("TSA12", "TSA12"), "-", "6", "0"},        // the workbook's own door count wins
        {order("TVR18BG", ""), "-", "5", "0"},          // looked up by stock code; base code empty
        {order("TVR18", "TVR18Q"), "-", "5", "0"},
        {order("MISSING1", "TVR18Z"), "???", "5", "0"},  // missing, but its model code still counts doors
        {order("MISSING2", "ZZ01"), "???", "???", "0"},
        {order("CAT1", "CAT1"), "-", "-", "1"},
        {order("CAT3", "CAT3"), "-", "-", "3"},
    };
    std::vector<ShippingOrder> orders;
    for (const Case& c : cases) orders.push_back(c.order);
    const Written written = write_and_read({"Delik", "Aksesuar", "CAK"}, orders, products);
    // The three sheets were written from the same orders, so case i sits at row 1 + i on Delik and
    // Aksesuar and at 2 + i on CAK.
    for (std::uint32_t i = 0; i < cases.size(); ++i) {
        const std::string where = cases[i].order.product_code + "/" + cases[i].order.base_code;
        // Texts of digits alone are expected as number cells. The value must not be empty: it
        // would pass the digit test and make std::stod throw.
        const auto as_cell = [](const std::string& value) {
            return value.find_first_not_of("0123456789") == std::string::npos ? number(std::stod(value)) : text(value);
        };
        expect_cell(at(written.ranges[0], 1 + i, 6), as_cell(cases[i].doors), where + " doors");
        expect_cell(at(written.ranges[1], 1 + i, 5), as_cell(cases[i].ayak), where + " ayak");
        expect_cell(at(written.ranges[2], 2 + i, 12), as_cell(cases[i].category), where + " category");
    }
    // The returned set holds base codes, not the stock codes MISSING1 and MISSING2. TVR18Z is in
    // it although its doors could be counted.
    EXPECT_EQ(written.missing[0], (std::set<std::string>{"TVR18Z", "ZZ01"}));
}

TEST(WriteSlipSheet, CakTotalsSumNumericTextsAndRoundHalfAwayFromZero) {
    struct Case {
        std::vector<std::string> sunta;
        double total;
    };
    // Texts that are not plain numbers are left out, so the first total is 1.25 + 2.5 = 3.75.
    // Totals have two decimals, and the last digit depends on double arithmetic: 2.675 times 100
    // comes out as 267.5 and rounds up to 2.68, while 1.005 times 100 comes out just under 100.5
    // and rounds down to 1.0. Rounding also turns 0.1 + 0.2 into the same double as 0.3. An
    // exponent and a leading plus are accepted: 100 + 0.5.
    const std::vector<Case> cases = {
        {{"1.25", "2.5", "0,75", "-", "???", ""}, 3.75},
        {{"0.1", "0.2"}, 0.3},
        {{"1.005"}, 1.0},
        {{"2.675"}, 2.68},
        {{"-", "abc"}, 0.0},
        {{"1e2", "+0.5"}, 100.5},
    };
    for (const Case& c : cases) {
        ProductMap products;
        std::vector<ShippingOrder> orders;
        for (std::size_t i = 0; i < c.sunta.size(); ++i) {
            // A separate code for each value keeps the products apart, so every order brings its
            // own sunta into the sum.
            const std::string code = "P" + std::to_string(i);
            ProductInfo info = dashes();
            info.sunta = c.sunta[i];
            products[code] = info;
            orders.push_back(order(code, code));
        }
        const Written written = write_and_read({"CAK"}, orders, products);
        // Row 0 is the totals row and column 5 is Sunta.
        expect_cell(at(written.ranges[0], 0, 5), number(c.total), "total of " + ::testing::PrintToString(c.sunta));
        // The comma value stays text; an empty one shows "-".
        for (std::size_t i = 0; i < c.sunta.size(); ++i) {
            if (c.sunta[i] == "0,75") expect_cell(at(written.ranges[0], 2 + i, 5), text("0,75"), "comma stays text");
            if (c.sunta[i].empty()) expect_cell(at(written.ranges[0], 2 + i, 5), text("-"), "empty shows a dash");
        }
    }
}

TEST(WriteSlipSheet, NumberCellsKeepEveryDigitInBothReaders) {
    // Each order's product carries one of the numbers in its attributes, and its package count too,
    // as the readers hand them on: the cell text of a number cell. The shipping code has 17 digits.
    const auto& numbers = test_support::seventeen_digit_numbers;
    ProductMap products;
    std::vector<ShippingOrder> orders;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The number travels as text through the product map and the order, so the test covers
        // both turning it into text and parsing it back; a digit lost in either would give another
        // double.
        const std::string value = cell_text(Cell::make_decimal(numbers[i]));
        const std::string code = "P" + std::to_string(i);
        ProductInfo info = dashes();
        info.urun_ismi = info.lazer = info.sunta = value;
        products[code] = info;
        ShippingOrder o = order(code, code);
        o.package_count = value;
        // Above 2^53, so not every whole number at this size has a double of its own.
        o.shipping_code = "12345678901234567";
        orders.push_back(o);
    }
    TempFolder folder;
    // write_and_read does not serve here: it returns ranges alone, while the check at the end
    // needs the path of the saved file with its folder still in scope.
    auto book = platform::WorkbookWriter::create({.streaming = true});
    ASSERT_TRUE(book);
    const SlipFormats formats = make_slip_formats(*book);
    // The expected value for each cell, keyed by sheet, row and column. It is filled while the
    // sheets are written and compared after the save.
    std::map<test_support::CellAt, double> written;
    // Sheet, its first order row, and the columns of Ürün İsmi, the attribute, Paket Sayısı and Kargo
    // Kodu; 0 where the sheet lacks the column (column 0 is the sequence, always a text).
    const struct {
        std::string name;
        std::uint32_t first_row, name_column, attribute_column, packages_column, code_column;
    } sheets[] = {{"Lazer", 1, 4, 5, 0, 7}, {"Paketleme", 1, 4, 0, 5, 6}, {"CAK", 2, 4, 5, 8, 13}};
    for (const auto& sheet : sheets) {
        auto added = book->add_sheet(sheet.name);
        ASSERT_TRUE(added);
        ASSERT_TRUE(write_slip_sheet(*added, formats, sheet.name, orders, products));
        for (std::uint32_t i = 0; i < numbers.size(); ++i) {
            const std::uint32_t row = sheet.first_row + i;
            for (const std::uint32_t column : {sheet.name_column, sheet.attribute_column, sheet.packages_column})
                if (column != 0) written[{sheet.name, row, column}] = numbers[i];
            // Doubles near this size are 2 apart. The code ending in 567 lies halfway between 566
            // and 568, and the tie goes to the even neighbour, 568.
            written[{sheet.name, row, sheet.code_column}] = 12345678901234568.0;
        }
    }
    const std::string path = folder / "slip.xlsx";
    // The workbook is complete only once saved, so reading back has to wait until here.
    ASSERT_TRUE(book->save(path));
    test_support::expect_numbers_read_back(path, written);
}

TEST(SlipWorkbookSave, PathWithANulByteWritesNothing) {
    TempFolder folder;
    auto book = platform::WorkbookWriter::create({.streaming = true});
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->add_sheet("Lazer"));
    const std::string cut_short = folder / "uretim.xlsx";
    // The explicit length 1 keeps the NUL, which the bare literal would lose. A file call that
    // takes a C string would stop there and see the name cut_short.
    const auto saved = book->save(cut_short + std::string("\0", 1) + "_1.xlsx");
    ASSERT_FALSE(saved);
    EXPECT_FALSE(std::filesystem::exists(cut_short));  // not written under the name before the NUL
    // The refused save leaves the workbook usable: the same object can still be saved under a
    // proper name.
    EXPECT_TRUE(book->save(cut_short));
}

TEST(MeaningfulAttribute, BlanksDashesAndNegativesAreNotMeaningful) {
    // Values are compared whole, after trimming and without regard to letter case, so " None " and
    // "YOK" fall under the same rule as "yok".
    for (const char* value : {"", "  ", "-", "–", "—", "???", "yok", "YOK", " None ", "null"})
        EXPECT_FALSE(meaningful_attribute(value)) << value;
    // "0" is a real value, two hyphens are not the single dash, and "Yok mu" shows that merely
    // starting with "yok" is not enough.
    for (const char* value : {"Var", "0", "--", "Yok mu"}) EXPECT_TRUE(meaningful_attribute(value)) << value;
}

}  // namespace
}  // namespace varduna::uretim
