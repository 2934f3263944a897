// Workbooks shaped like the program's own, written with libxlsxwriter: slip workbooks with their five
// sheets, shipment workbooks with the totals-and-headings row, product workbooks, and free sheets.
#pragma once

#include <xlsxwriter.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>
#include "support/temp_folder.hpp"

namespace varduna::rapor::fixtures {

using test_support::TempFolder;

// One cell to write: nothing, a text or a number.
struct Value {
    // A default Value stays none and is skipped by write_sheets, which leaves a gap in the row.
    enum class Kind { none, text, number } kind = Kind::none;
    std::string text;
    double number = 0.0;

    // The constructors are implicit so that rows can be written as plain brace lists mixing texts
    // and numbers.
    Value() = default;
    Value(const char* t) : kind(Kind::text), text(t) {}
    Value(std::string t) : kind(Kind::text), text(std::move(t)) {}
    Value(double n) : kind(Kind::number), number(n) {}
    // Without this overload a literal 0 would be ambiguous between the pointer and the double
    // constructor.
    Value(int n) : kind(Kind::number), number(n) {}
};

using SheetRows = std::vector<std::vector<Value>>;

struct Sheet {
    std::string name;
    SheetRows rows;
    std::uint32_t first_row = 0;  // sheet row of rows[0]
};

// Row r of a sheet goes to sheet row first_row + r, counted from zero, and column c to column c.
// With first_row 3, rows[0] lands on the fourth row of the sheet. Throws std::runtime_error when
// the workbook can't be created or saved.
inline void write_sheets(const std::string& path, const std::vector<Sheet>& sheets) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (workbook == nullptr) throw std::runtime_error("cannot create " + path);
    for (const auto& sheet : sheets) {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.name.c_str());
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const Value& v = sheet.rows[r][c];
                const auto row = static_cast<lxw_row_t>(sheet.first_row + r);
                const auto col = static_cast<lxw_col_t>(c);
                // libxlsxwriter writes nothing for an empty text without a format, so Value("")
                // leaves the same gap as Value().
                if (v.kind == Value::Kind::text) worksheet_write_string(worksheet, row, col, v.text.c_str(), nullptr);
                if (v.kind == Value::Kind::number) worksheet_write_number(worksheet, row, col, v.number, nullptr);
            }
        }
    }
    // The file is put together and written only at this call, which also frees the workbook and
    // its worksheets; no pointer to them may be used afterwards.
    if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("cannot save " + path);
}

// One order of a slip, with the product attributes the slip writer puts beside it.
struct SlipOrder {
    // Kept as texts, as in the slip. Cells that pass through slip_value become numbers when the
    // text allows it, so "1" ends up numeric and "-" stays text.
    std::string sira = "1";
    std::string alici = "Alıcı";
    std::string ilce;
    std::string aciklama;
    std::string urun_ismi = "???";
    std::string paket = "1";
    std::string kargo = "123";
    int adet = 1;
    std::string sunta = "-";
    std::string delik = "-";
    std::string pvc = "-";
};

// A text cell, or a number cell when the whole text is a plain number, as the slip writer does.
inline Value slip_value(const std::string& text) {
    if (text.empty()) return Value(text);
    std::size_t used = 0;
    try {
        const double number = std::stod(text, &used);
        // std::stod accepts a numeric prefix, so the whole text must have been used: "2,5" stops
        // at the comma in the C locale and stays text. The character list also keeps out
        // hexadecimal forms and leading spaces, which stod would accept. "000123" passes and
        // becomes 123, losing its zeros.
        if (used == text.size() && text.find_first_of("xXpP ,") == std::string::npos) return Value(number);
    } catch (const std::exception&) {
    }
    return Value(text);
}

// Builds one slip sheet: five fixed columns, one column per entry of headings, then cargo code and
// quantity. With cutting set, a totals row comes first and the headings move down to the second
// row.
inline SheetRows slip_sheet_rows(const std::vector<SlipOrder>& orders, const std::vector<std::string>& headings,
                                 bool cutting) {
    SheetRows rows;
    if (cutting) {
        // The totals row above the headings.
        std::vector<Value> totals(headings.size() + 7, Value(""));
        // Only cells that slip_value turns into numbers are added, so "-" counts as nothing.
        // Quantities play no part: orders with 3 and 1 packages give 4.
        double sums[4] = {0, 0, 0, 0};
        for (const auto& o : orders) {
            const std::string values[4] = {o.sunta, o.delik, o.pvc, o.paket};
            for (int k = 0; k < 4; ++k) {
                if (auto v = slip_value(values[k]); v.kind == Value::Kind::number) sums[k] += v.number;
            }
        }
        // Index 5 is the first column after the fixed five, so headings must begin with Sunta,
        // Delik, PVC and Paket Sayısı in that order for the sums to stand above their own columns.
        // The eight headings of "CAK" make a row of 15 cells, which holds index 8.
        for (int k = 0; k < 4; ++k) totals[5 + k] = Value(sums[k]);
        rows.push_back(std::move(totals));
    }
    std::vector<Value> heading_row = {"Sıra", "Alıcı", "İlçe", "Ürün Açıklaması", "Ürün İsmi"};
    for (const auto& h : headings) heading_row.emplace_back(h);
    heading_row.emplace_back("Kargo Kodu");
    heading_row.emplace_back("Adet");
    rows.push_back(std::move(heading_row));
    for (const auto& o : orders) {
        std::vector<Value> row = {Value(o.sira), Value(o.alici), Value(o.ilce), Value(o.aciklama), slip_value(o.urun_ismi)};
        // Cells follow the order of headings, so each value lands under its own heading; a heading
        // without a matching field gets "-".
        for (const auto& h : headings) {
            if (h == "Paket Sayısı") row.push_back(slip_value(o.paket));
            else if (h == "Sunta") row.push_back(slip_value(o.sunta));
            else if (h == "Delik") row.push_back(slip_value(o.delik));
            else if (h == "PVC") row.push_back(slip_value(o.pvc));
            else if (h == "KATEGORİ") row.push_back(slip_value("0"));
            else row.push_back(Value("-"));
        }
        row.push_back(slip_value(o.kargo));
        row.push_back(Value(o.adet));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A slip workbook as the slip command saves it: "Lazer", "Delik", "Paketleme", "Aksesuar", "CAK".
inline void write_slip_workbook(const std::string& path, const std::vector<SlipOrder>& orders) {
    // The same orders go into all five sheets, and only "CAK" is built with the totals row.
    write_sheets(path, {
                           {"Lazer", slip_sheet_rows(orders, {"LAZER", "PLEKSİ"}, false)},
                           {"Delik", slip_sheet_rows(orders, {"Kulp Deliği", "Kapak Sayısı"}, false)},
                           {"Paketleme", slip_sheet_rows(orders, {"Paket Sayısı"}, false)},
                           {"Aksesuar", slip_sheet_rows(orders, {"AYAK", "KULP"}, false)},
                           {"CAK", slip_sheet_rows(orders, {"Sunta", "Delik", "PVC", "Paket Sayısı", "KULP", "LAZER",
                                                            "PLEKSİ", "KATEGORİ"},
                                                   true)},
                       });
}

// One data row of a shipment workbook: the texts of columns C to H, J, L, M, O and P.
struct ShipmentRow {
    std::string order_number = "1001";
    std::string stock_code;
    double quantity = 1;
    double packages = 1;
};

// A shipment workbook as the merge saves it: one "Sheet1", totals and headings in row 1.
inline void write_shipment_workbook(const std::string& path, const std::vector<ShipmentRow>& rows) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (workbook == nullptr) throw std::runtime_error("cannot create " + path);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // Data starts in row 2 of the sheet, so the last row is the row count plus one: three rows
    // give SUM(A2:A4).
    const std::string last = std::to_string(rows.size() + 1);
    // libxlsxwriter doesn't calculate formulas. It stores 0 as the result, which a reader sees
    // until a spreadsheet program recalculates the file.
    worksheet_write_formula(sheet, 0, 0, ("=SUM(A2:A" + last + ")").c_str(), nullptr);
    const char* headings[] = {"SN",   "BRAND",    "EAN CODE", "CODE",  "NAME",          "COLOR",
                              "DESCRIPTION", "QUANTITY / Miktar", "UNIT", "PRICE", "CURRENCY", "FEATURES",
                              "IMAGE", "ÜRETİCİ BARKOD NO", "ÜRETİCİ STOK KODU", "PAKET SAYISI"};
    // The sixteen headings fill columns B to Q; A and R hold the two totals instead of a heading.
    for (lxw_col_t c = 0; c < 16; ++c) worksheet_write_string(sheet, 0, c + 1, headings[c], nullptr);
    worksheet_write_formula(sheet, 0, 17, ("=SUM(R2:R" + last + ")").c_str(), nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto r = static_cast<lxw_row_t>(i + 1);
        // The library counts rows from zero and formulas count from one. For i = 0 the cells go to
        // r = 1 and the formula names row 2, which is the same row.
        const std::string n = std::to_string(i + 2);
        const auto& row = rows[i];
        // Price times quantity; the price is fixed at 100, so a quantity of 2 stands for 200.
        worksheet_write_formula(sheet, r, 0, ("=K" + n + "*I" + n).c_str(), nullptr);
        worksheet_write_string(sheet, r, 1, row.order_number.c_str(), nullptr);
        worksheet_write_string(sheet, r, 2, "VARDUNA", nullptr);
        worksheet_write_string(sheet, r, 3, "8690000000001", nullptr);
        worksheet_write_string(sheet, r, 4, "C1", nullptr);
        worksheet_write_string(sheet, r, 5, "Ünite", nullptr);
        worksheet_write_string(sheet, r, 6, "Beyaz", nullptr);
        worksheet_write_string(sheet, r, 7, "", nullptr);
        worksheet_write_number(sheet, r, 8, row.quantity, nullptr);
        worksheet_write_string(sheet, r, 9, "adet", nullptr);
        worksheet_write_number(sheet, r, 10, 100.0, nullptr);
        worksheet_write_string(sheet, r, 11, "TRY", nullptr);
        worksheet_write_string(sheet, r, 12, "", nullptr);
        worksheet_write_string(sheet, r, 13, "", nullptr);
        worksheet_write_string(sheet, r, 14, "", nullptr);
        worksheet_write_string(sheet, r, 15, row.stock_code.c_str(), nullptr);
        worksheet_write_number(sheet, r, 16, row.packages, nullptr);
        // Quantity times packages per piece, which the total in R1 adds up.
        worksheet_write_formula(sheet, r, 17, ("=I" + n + "*Q" + n).c_str(), nullptr);
    }
    if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("cannot save " + path);
}

// Fields stand in the order of the columns. Apart from the code they default to "-", so a test
// sets only what it needs.
struct ProductRow {
    std::string code;
    std::string urun_ismi = "-";
    std::string kulp = "-";
    std::string ayak = "-";
    std::string pleksi = "-";
    std::string lazer = "-";
    std::string kapak_adedi = "-";
    std::string sunta = "-";
    std::string delik = "-";
    std::string pvc = "-";
};

// A product workbook (urun_bilgileri.xlsx) with one row per product.
inline void write_product_workbook(const std::string& path, const std::vector<ProductRow>& products) {
    SheetRows rows = {{"Ürün Kodu", "Ürün İsmi", "Kulp", "Ayak", "Pleksi", "Lazer", "Kapak Adedi", "Sunta", "Delik",
                       "PVC"}};
    for (const auto& p : products) {
        // The strings go in as they are, without slip_value, so even "4" or "1.25" becomes a text
        // cell. The order must match the headings above.
        rows.push_back({p.code, p.urun_ismi, p.kulp, p.ayak, p.pleksi, p.lazer, p.kapak_adedi, p.sunta, p.delik, p.pvc});
    }
    write_sheets(path, {{"Sayfa1", rows}});
}

}  // namespace varduna::rapor::fixtures
