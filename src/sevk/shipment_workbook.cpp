/*
 * Lays out the merged orders as one worksheet and saves it under a path that is still free.
 * write_shipment_workbook counts the rows, writes each supplier row with its formulas while adding
 * up the totals, fills row 1 last, and then publishes the finished bytes. Each supplier row takes
 * one sheet row from row 2 on, and a supplier position p lands in the zero-based column p + 2. The
 * formulas refer to fixed column letters, so moving a column means changing the formulas,
 * headings, widths and position table together.
 */
#include "sevk/shipment_workbook.hpp"

#include <cmath>
#include <fmt/format.h>

#include "platform/numbers.hpp"
#include "platform/workbook_writer.hpp"

namespace varduna::sevk {

namespace {

using platform::BorderStyle;
using platform::CellFormat;
using platform::Format;
using platform::HorizontalAlign;
using platform::VerticalAlign;

// The Turkish lira in the accounting layout: positive, negative, zero as a dash, text.
constexpr std::string_view lira_format = "_-[$\u20BA-41F]* #,##0.00_-;\\-[$\u20BA-41F]* #,##0.00_-;_-[$\u20BA-41F]* \"-\"??_-;_-@_-";

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t yellow = 0xFFFF00;

constexpr double row_height = 40;
// One width for each of the columns A to R, in order.
constexpr double column_widths[18] = {11.28, 9.14, 9.14, 14.14, 9.14, 9.14, 9.14, 9.14, 9.14,
                                      9.14,  9.14, 9.14, 9.14,  9.14, 9.14, 9.14, 9.14, 9.14};
// These fill C to Q. Columns A and R of row 1 hold totals and B holds "SN", so they have no entry
// here.
constexpr std::string_view headings[15] = {"BRAND", "EAN CODE", "CODE",     "NAME",     "COLOR",
                                           "DESCRIPTION", "QUANTITY / Miktar", "UNIT", "PRICE", "CURRENCY",
                                           "FEATURES", "IMAGE", "ÜRETİCİ BARKOD NO", "ÜRETİCİ STOK KODU",
                                           "PAKET SAYISI"};

// Columns C..H take positions 0..5, J position 7, L and M positions 9 and 10, O and P 12 and 13.
constexpr std::pair<std::uint16_t, std::size_t> text_columns[] = {{2, 0}, {3, 1},  {4, 2},   {5, 3},   {6, 4},
                                                                  {7, 5}, {9, 7},  {11, 9},  {12, 10}, {14, 12},
                                                                  {15, 13}};

// The handles come from one writer through build_formats and are used for cells of that same
// writer.
struct Formats {
    Format heading, body, quantity, highlighted_quantity, price, amount, plain, highlighted_order;
};

Formats build_formats(platform::WorkbookWriter& writer) {
    // A function and not a shared value, so each format starts from a fresh base and a fill or
    // number format added to one does not carry over to the next.
    const auto tahoma = [] {
        return CellFormat()
            .with_font("Tahoma", 8)
            .with_border(BorderStyle::thin)
            .with_align(HorizontalAlign::center, VerticalAlign::center)
            .with_wrap();
    };
    const auto calibri = [] { return CellFormat().with_font("Calibri", 11).with_border(BorderStyle::thin); };
    return Formats{
        .heading = writer.add_format(tahoma().with_bold().with_fill(0xF0F0F0)),
        .body = writer.add_format(tahoma()),
        .quantity = writer.add_format(tahoma().with_fill(white).with_number_format("0")),
        .highlighted_quantity = writer.add_format(tahoma().with_fill(yellow).with_number_format("0")),
        .price = writer.add_format(tahoma().with_fill(white).with_number_format("#,##0.00")),
        .amount = writer.add_format(calibri().with_number_format(std::string(lira_format))),
        .plain = writer.add_format(calibri()),
        .highlighted_order = writer.add_format(calibri().with_fill(yellow)),
    };
}

// Supplier rows may be shorter than the layout expects; a missing position reads as empty text.
// The view points into the row, so the row must outlive it.
std::string_view at(const std::vector<std::string>& row, std::size_t position) {
    return position < row.size() ? std::string_view(row[position]) : std::string_view();
}

// A cached result only where the file format has a number for it.
std::optional<double> cached(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

// Text that does not parse, and parsed values such as 0, 0.5 or a negative number, all give 1. A
// NaN also gives 1, because its comparison with 1 is false.
double shipment_quantity(std::string_view text) {
    const auto value = platform::parse_decimal(text);
    return value && *value > 1 ? *value : 1;
}

// Unlike a quantity, a price has no lower bound: a parsed negative value is passed through.
double shipment_price(std::string_view text) { return platform::parse_decimal(text).value_or(0); }

std::expected<std::string, std::string> write_shipment_workbook(const std::vector<SupplierOrder>& orders,
                                                                const platform::PathSequence& paths) {
    const auto failed = [&](std::string_view path, const std::string& reason) {
        return std::unexpected(fmt::format("Dosya kaydedilemedi: {} - {}", path, reason));
    };
    // Failures before the save have no path of their own, so their messages name the first
    // candidate.
    const std::string first_path = paths(0).value_or("");
    auto writer = platform::WorkbookWriter::create();
    if (!writer) return failed(first_path, writer.error());
    auto sheet = writer->add_sheet("Sheet1");
    if (!sheet) return failed(first_path, sheet.error());
    const Formats formats = build_formats(*writer);

    // The rows are counted ahead because the total formulas need the last row number. Three
    // supplier rows give last_row 4 and therefore =SUM(A2:A4).
    std::size_t n = 0;
    for (const auto& order : orders) n += order.rows.size();
    const std::size_t last_row = n + 1;

    // A refused cell, width or height is passed over; only the save can fail.
    for (std::uint16_t column = 0; column < 18; ++column) (void)sheet->set_column_width(column, column_widths[column]);

    // These sums mirror the two SUM formulas and become their stored results, so a reader that
    // does not recalculate still sees the totals.
    double total_amount = 0, total_packages = 0;
    std::uint32_t r = 2;  // sheet row number of the current supplier row
    for (const auto& order : orders) {
        // The order number is highlighted on all rows of an order that has two or more, and on
        // none for a single-row order.
        const Format& order_format = order.rows.size() >= 2 ? formats.highlighted_order : formats.plain;
        for (const auto& row : order.rows) {
            // The writer counts rows from 0 while formulas count from 1: for r = 2 the cells go to
            // index 1 and the amount formula reads =K2*I2.
            const std::uint32_t index = r - 1;
            // Price 10, quantity 3 and package count 2 give an amount of 30 in column A and 6
            // packages in column R.
            const double quantity = shipment_quantity(at(row, 6));
            const double price = shipment_price(at(row, 8));
            const double packages = shipment_quantity(at(row, 14));
            total_amount += price * quantity;
            total_packages += quantity * packages;

            (void)sheet->write_formula(index, 0, fmt::format("=K{}*I{}", r, r), formats.amount, cached(price * quantity));
            (void)sheet->write_text(index, 1, order.order_number, order_format);
            // These columns are copied as text. I, K and Q are left to the number writes below
            // because the formulas calculate with them, and N is written empty.
            for (const auto& [column, position] : text_columns)
                (void)sheet->write_text(index, column, at(row, position), formats.body);
            (void)sheet->write_number(index, 8, quantity,
                                      quantity > 1 ? formats.highlighted_quantity : formats.quantity);
            (void)sheet->write_number(index, 10, price, formats.price);
            (void)sheet->write_text(index, 13, "", formats.body);  // the image column is never copied
            (void)sheet->write_number(index, 16, packages, formats.body);
            (void)sheet->write_formula(index, 17, fmt::format("=I{}*Q{}", r, r), formats.plain,
                                       cached(quantity * packages));
            (void)sheet->set_row_height(index, row_height);
            ++r;
        }
    }

    (void)sheet->write_formula(0, 0, fmt::format("=SUM(A2:A{})", last_row), formats.amount, cached(total_amount));
    (void)sheet->write_text(0, 1, "SN", formats.plain);
    // i runs from 0 to 14, so the headings land in the zero-based columns 2 to 16.
    for (std::uint16_t i = 0; i < 15; ++i) (void)sheet->write_text(0, static_cast<std::uint16_t>(2 + i), headings[i], formats.heading);
    (void)sheet->write_formula(0, 17, fmt::format("=SUM(R2:R{})", last_row), formats.plain, cached(total_packages));
    (void)sheet->set_row_height(0, row_height);

    // The workbook is turned into bytes once, before a path is tried, so a failure here leaves no
    // file behind.
    const auto content = writer->bytes();
    if (!content) return failed(first_path, content.error());
    auto saved = platform::publish_new_file(*content, paths);
    // The error names the path that failed, which need not be the first one.
    if (!saved) return failed(saved.error().path, saved.error().detail);
    return std::move(*saved);
}

}  // namespace varduna::sevk
