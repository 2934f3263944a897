/*
 * Compares the text made from a cell, and from a whole row of cells, with literal expected
 * strings. The first test passes single cells of each kind to cell_text; the second passes a mixed
 * row to row_cell_texts, which also trims. Neither test touches files or shared state, so they can
 * run in any order.
 */
#include "uretim/cell_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace varduna::uretim {
namespace {

using platform::Cell;
using platform::CellError;

TEST(CellText, EveryKindHasItsText) {
    struct Case {
        Cell cell;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Large whole decimals are written with the exact digits of the double: 1e23 has no exact
    // double, so it comes out as 99999999999999991611392. The same double in a serial cell gives
    // its shortest digits filled up with zeros, 100000000000000000000000. Text keeps its outer
    // spaces here.
    const Case cases[] = {
        {Cell::make_empty(), ""},
        {Cell::make_integer(42), "42"},
        {Cell::make_integer(-7), "-7"},
        {Cell::make_integer(0), "0"},
        {Cell::make_integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Cell::make_integer(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
        {Cell::make_decimal(3.0), "3"},
        {Cell::make_decimal(-0.0), "-0"},
        {Cell::make_decimal(0.0), "0"},
        {Cell::make_decimal(2.5), "2.5"},
        {Cell::make_decimal(0.1), "0.1"},
        {Cell::make_decimal(-1.25), "-1.25"},
        {Cell::make_decimal(1e-7), "0.0000001"},
        {Cell::make_decimal(1e20), "100000000000000000000"},
        {Cell::make_decimal(1e23), "99999999999999991611392"},
        {Cell::make_decimal(12345678901234567890.0), "12345678901234567168"},
        {Cell::make_decimal(inf), "inf"},
        {Cell::make_decimal(-inf), "-inf"},
        {Cell::make_decimal(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {Cell::make_text(" A-12 "), " A-12 "},
        {Cell::make_text("Alıcı"), "Alıcı"},
        {Cell::make_boolean(true), "true"},
        {Cell::make_boolean(false), "false"},
        {Cell::make_serial(45678.0), "45678"},
        {Cell::make_serial(45678.25), "45678.25"},
        {Cell::make_serial(1e23), "100000000000000000000000"},
        {Cell::make_date_time_text("2025-03-14T14:30:05"), "2025-03-14T14:30:05"},
        {Cell::make_duration_text("PT1H30M"), "PT1H30M"},
        {Cell::make_error(CellError::div0), "#DIV/0!"},
        {Cell::make_error(CellError::na), "#N/A"},
        {Cell::make_error(CellError::name), "#NAME?"},
        {Cell::make_error(CellError::null), "#NULL!"},
        {Cell::make_error(CellError::num), "#NUM!"},
        {Cell::make_error(CellError::ref), "#REF!"},
        {Cell::make_error(CellError::value), "#VALUE!"},
        {Cell::make_error(CellError::data), "#DATA!"},
    };
    // The loop goes on after a mismatch, so the expected text is added to tell which row of the
    // table failed.
    for (const Case& c : cases) EXPECT_EQ(cell_text(c.cell), c.text) << c.text;
}

TEST(RowCellTexts, TrimsEachCellAndKeepsPositions) {
    // The no-break space U+00A0 and the ideographic space U+3000 are trimmed like plain spaces.
    const platform::Row row = {
        Cell::make_text(" A-12 "), Cell::make_empty(),         Cell::make_text("   "),
        Cell::make_integer(5),     Cell::make_text("\u00A0x\u3000"), Cell::make_boolean(true),
        Cell::make_serial(45678),  Cell::make_error(CellError::na),  Cell::make_date_time_text(" 2025-03-14 "),
    };
    // An empty cell and a cell of spaces both become "" and keep their place, so index 3 is still
    // the fourth column.
    const std::vector<std::string> expected = {"A-12", "", "", "5", "x", "true", "45678", "#N/A", "2025-03-14"};
    EXPECT_EQ(row_cell_texts(row), expected);
    EXPECT_TRUE(row_cell_texts({}).empty());
}

}  // namespace
}  // namespace varduna::uretim
