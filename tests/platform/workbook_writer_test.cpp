/*
 * Writes small workbooks through WorkbookWriter and checks what an outside reader finds in the
 * saved files. A test creates a book, makes formats, adds sheets, fills cells through the sheet
 * handles and saves into a TempFolder. Most expected values then come from a Python script run on
 * the file, whose JSON output is compared cell by cell; the number test hands its file to a shared
 * helper instead. Order matters: cells and sheets must be written before the first save, and a
 * streaming book takes its rows from top to bottom. Rows and columns count from zero here, while
 * the read-back uses Excel names such as A1.
 */
#include "platform/workbook_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <nlohmann/json.hpp>
#include "support/exact_numbers.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;
using varduna::platform::BorderStyle;
using varduna::platform::CellFormat;
using varduna::platform::HorizontalAlign;
using varduna::platform::VerticalAlign;
using varduna::platform::WorkbookWriter;
using varduna::test_support::CellAt;
using varduna::test_support::seventeen_digit_numbers;

namespace {

using varduna::test_support::TempFolder;

// What openpyxl, a reader nobody here wrote, sees in the file.
nlohmann::json read_with_openpyxl(const fs::path& workbook) {
    const std::string script = std::string(VARDUNA_SOURCE_DIR) + "/tests/platform/workbook_writer_check.py";
    // Single quotes keep each path one shell argument even when it contains spaces.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + workbook.string() + "'";
    std::string output;
    // If no pipe opens, output stays empty and the parse below throws, so the test still fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // The pipe is drained before pclose; a script blocked on a full pipe would otherwise never
        // exit. fread returns 0 at the end of the output, which stops the loop.
        std::array<char, 4096> buffer{};
        while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
        // EXPECT rather than ASSERT, because ASSERT can only return from a void function. Parsing
        // therefore goes on after a non-zero exit and throws if the output is not JSON.
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
    return nlohmann::json::parse(output);
}

}  // namespace

TEST(WorkbookWriter, WritesSheetsFormatsAndLayoutThatOpenpyxlReads) {
    TempFolder folder;
    auto book = WorkbookWriter::create();
    // The streamed message is evaluated only when the assertion fails, which matters because
    // error() may not be called on a book that exists.
    ASSERT_TRUE(book) << book.error();
    auto first = book->add_sheet("Özet");
    auto second = book->add_sheet("Sheet1");
    ASSERT_TRUE(first && second);

    const auto heading = book->add_format(CellFormat()
                                              .with_font("Calibri", 11)
                                              .with_bold()
                                              .with_fill(0xF9CB9C)
                                              .with_border(BorderStyle::thin)
                                              .with_align(HorizontalAlign::center, VerticalAlign::center));
    const auto money =
        book->add_format(CellFormat().with_number_format("_-* #,##0.00 ₺_-;-* #,##0.00 ₺_-;_-* \"-\"?? ₺_-;_-@_-"));
    // Black is the number 0, so this format catches a writer that takes a zero colour for no fill.
    const auto black_fill = book->add_format(CellFormat().with_fill(0x000000));

    ASSERT_TRUE(first->set_column_width(0, 18));
    ASSERT_TRUE(first->set_column_width(1, 3, 7.5));
    // Row index 1 is Excel's row 2, the key looked up in the heights below.
    ASSERT_TRUE(first->set_row_height(1, 40));
    ASSERT_TRUE(first->write_text(0, 0, "Başlık", heading));
    // Digits passed as text must stay text: as a number, 0012 would lose its leading zeros. The
    // type "s" checked below proves it.
    ASSERT_TRUE(first->write_text(0, 1, "0012"));
    ASSERT_TRUE(first->write_number(1, 0, 1234.5, money));
    ASSERT_TRUE(first->write_number(1, 1, INFINITY));
    // This formula comes with a leading equals sign and the next without one; both must read back
    // with exactly one. The last argument is the cached result, stored because the writer does not
    // calculate.
    ASSERT_TRUE(first->write_formula(2, 0, "=SUM(A2:A2)", money, 1234.5));
    ASSERT_TRUE(first->write_formula(2, 1, "A2*2"));
    ASSERT_TRUE(first->write_boolean(3, 0, true));
    ASSERT_TRUE(first->write_blank(3, 1, black_fill));
    // Two rows and no columns are frozen, so the scrolling part starts at row index 2, column 0,
    // which reads back as A3.
    first->freeze_panes(2, 0);
    ASSERT_TRUE(second->write_number(0, 0, -0.25));

    const fs::path a = folder.path() / "a.xlsx";
    const fs::path b = folder.path() / "b.xlsx";
    ASSERT_TRUE(book->save(a.string()));
    // Saving again must work and give a file of the same size, so the first save neither uses up
    // the content nor adds to it.
    ASSERT_TRUE(book->save(b.string()));
    EXPECT_EQ(fs::file_size(a), fs::file_size(b));

    const auto seen = read_with_openpyxl(a);
    EXPECT_EQ(seen["sheets"], nlohmann::json::array({"Özet", "Sheet1"}));
    const auto& cells = seen["cells"]["Özet"];
    EXPECT_EQ(cells["A1"]["value"], "Başlık");
    EXPECT_TRUE(cells["A1"]["bold"].get<bool>());
    EXPECT_EQ(cells["A1"]["fill"], "F9CB9C");
    EXPECT_EQ(cells["A1"]["all_borders"], nlohmann::json::array({"thin", "thin", "thin", "thin"}));
    EXPECT_EQ(cells["A1"]["align"], "center");
    EXPECT_EQ(cells["A1"]["valign"], "center");
    EXPECT_EQ(cells["B1"]["value"], "0012");
    EXPECT_EQ(cells["B1"]["type"], "s");
    EXPECT_EQ(cells["A2"]["value"], 1234.5);
    EXPECT_EQ(cells["A2"]["type"], "n");
    EXPECT_EQ(cells["A2"]["number_format"], "_-* #,##0.00 ₺_-;-* #,##0.00 ₺_-;_-* \"-\"?? ₺_-;_-@_-");
    EXPECT_EQ(cells["B2"]["value"], "inf");  // a non-finite number has no number form
    EXPECT_EQ(cells["A3"]["value"], "=SUM(A2:A2)");
    EXPECT_EQ(cells["B3"]["value"], "=A2*2");
    EXPECT_EQ(cells["A4"]["value"], true);
    EXPECT_EQ(cells["B4"]["fill"], "000000");
    // 0.7109375 is 91/128, so 18.7109375 is held exactly in a double and plain equality is enough.
    EXPECT_EQ(seen["widths"]["Özet"]["A"].get<double>(), 18.0 + 0.7109375);  // Excel stores the padded width
    EXPECT_EQ(seen["heights"]["Özet"]["2"], 40.0);
    EXPECT_EQ(seen["freeze"]["Özet"], "A3");
    EXPECT_EQ(seen["cells"]["Sheet1"]["A1"]["value"], -0.25);
}

TEST(WorkbookWriter, RefusesBadSheetNamesWithReasons) {
    auto book = WorkbookWriter::create();
    ASSERT_TRUE(book);
    // Has to succeed first: it is what makes the second name in the list a duplicate.
    ASSERT_TRUE(book->add_sheet("Lazer"));
    // In order: empty, already used, a slash, square brackets, apostrophes at both ends, and 36
    // characters where Excel allows 31.
    for (const char* name : {"", "Lazer", "a/b", "x[1]", "'quoted'", "abcdefghijklmnopqrstuvwxyz0123456789"}) {
        const auto refused = book->add_sheet(name);
        ASSERT_FALSE(refused) << name;
        EXPECT_FALSE(refused.error().empty()) << name;
    }
}

TEST(WorkbookWriter, CellErrorsAndWritesAfterFinishingAreReported) {
    TempFolder folder;
    auto book = WorkbookWriter::create();
    ASSERT_TRUE(book);
    auto sheet = book->add_sheet("S");
    ASSERT_TRUE(sheet);
    // Excel has 1048576 rows, so the last valid index is 1048575 and this is the first one past
    // it.
    EXPECT_FALSE(sheet->write_text(1048576, 0, "below the last row"));
    // Longer than the 32767 characters an Excel cell can hold.
    EXPECT_FALSE(sheet->write_text(0, 0, std::string(40000, 'x')));

    // The parent folders do not exist, so the file cannot be created.
    const auto missing_folder = folder.path() / "no" / "such" / "x.xlsx";
    const auto failed = book->save(missing_folder.string());
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().empty());

    // Even a failed save finishes the book: cells and sheets are refused from here on. The content
    // is kept, though, so a later save to a usable path succeeds.
    EXPECT_FALSE(sheet->write_text(0, 0, "late"));
    EXPECT_FALSE(book->add_sheet("Late"));
    ASSERT_TRUE(book->save((folder.path() / "ok.xlsx").string()));
}

TEST(WorkbookWriter, StreamingWorkbookWritesRowsTopToBottom) {
    TempFolder folder;
    auto book = WorkbookWriter::create({.streaming = true});
    ASSERT_TRUE(book);
    const auto bold = book->add_format(CellFormat().with_bold().with_fill(0xFFF2CC));
    auto first = book->add_sheet("Bir");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->set_column_width(0, 30));
    ASSERT_TRUE(first->write_text(0, 0, "Başlık", bold));
    ASSERT_TRUE(first->write_text(1, 0, "ikinci"));
    ASSERT_TRUE(first->write_number(1, 1, 2.5));
    // Row 1 has already been started, so a streaming book can no longer go back to row 0, even for
    // an empty cell.
    EXPECT_FALSE(first->write_text(0, 1, "above the current row"));
    first->freeze_panes(1, 0);
    // Row order is kept per sheet: the new sheet starts again at row 0 although the first one had
    // reached row 1.
    auto second = book->add_sheet("İki");
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->write_text(0, 0, "üç"));

    const fs::path path = folder.path() / "stream.xlsx";
    ASSERT_TRUE(book->save(path.string()));
    const auto seen = read_with_openpyxl(path);
    EXPECT_EQ(seen["sheets"], nlohmann::json::array({"Bir", "İki"}));
    EXPECT_EQ(seen["cells"]["Bir"]["A1"]["value"], "Başlık");
    EXPECT_TRUE(seen["cells"]["Bir"]["A1"]["bold"].get<bool>());
    EXPECT_EQ(seen["cells"]["Bir"]["A1"]["fill"], "FFF2CC");
    EXPECT_EQ(seen["cells"]["Bir"]["A2"]["value"], "ikinci");
    EXPECT_EQ(seen["cells"]["Bir"]["B2"]["value"], 2.5);
    EXPECT_EQ(seen["cells"]["İki"]["A1"]["value"], "üç");
    EXPECT_EQ(seen["freeze"]["Bir"], "A2");
}

TEST(WorkbookWriter, NumbersReadBackAsTheSameDoubleInBothReaders) {
    TempFolder folder;
    for (const bool streaming : {false, true}) {
        auto book = WorkbookWriter::create({.streaming = streaming});
        ASSERT_TRUE(book) << book.error();
        auto sheet = book->add_sheet("Sayılar");
        ASSERT_TRUE(sheet);
        // What the file should hold, keyed by sheet name, row and column; only cells really
        // written as numbers go in.
        std::map<CellAt, double> written;
        // Rows top to bottom, as a streaming workbook needs them. Column A: the table as numbers; B: a
        // formula whose cached result is the number; C: doubles from random bit patterns, over the
        // whole range of exponents.
        std::mt19937_64 random(20250314);
        for (std::uint32_t row = 0; row < 2000; ++row) {
            if (row < seventeen_digit_numbers.size()) {
                const double value = seventeen_digit_numbers[row];
                ASSERT_TRUE(sheet->write_number(row, 0, value));
                // Formulas name rows from one, so row 0 gets =A1. The cached value is the number
                // itself, so reading the formula cell must give the same double as column A.
                ASSERT_TRUE(sheet->write_formula(row, 1, "=A" + std::to_string(row + 1), {}, value));
                written[{"Sayılar", row, 0}] = value;
                written[{"Sayılar", row, 1}] = value;
            }
            const double value = std::bit_cast<double>(random());
            // Infinities and NaNs are skipped because they have no number form in the file. Their
            // cell in column C stays empty and is not expected back. The generator has moved on
            // already, so later rows keep their values.
            if (!std::isfinite(value)) continue;
            ASSERT_TRUE(sheet->write_number(row, 2, value));
            written[{"Sayılar", row, 2}] = value;
        }
        // Both passes share one folder, so each needs its own file name.
        const fs::path path = folder.path() / (streaming ? "streaming.xlsx" : "plain.xlsx");
        ASSERT_TRUE(book->save(path.string()));
        SCOPED_TRACE(streaming ? "streaming workbook" : "workbook in memory");
        varduna::test_support::expect_numbers_read_back(path, written);
    }
}
