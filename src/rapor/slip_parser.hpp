// Reads one production slip workbook ("Paketleme" and "CAK") into the figures of its day.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.hpp"
#include "platform/workbook.hpp"
#include "rapor/file_summary.hpp"
#include "uretim/product_workbook.hpp"

namespace varduna::rapor {

// A workbook writes at most this many "[CAK] row=" lines; the rows past them are only counted, in
// one line before the total, so a sheet of a million rows writes kilobytes, not a gigabyte.
inline constexpr std::size_t max_cutting_row_lines = 1000;

// The "[CAK]" diagnostic lines go to `out` instead of standard output, so a caller that parses
// several workbooks at once can write them in workbook order; the workbook draws from `shared`,
// when given, what it holds in memory.
std::expected<ProductionFileSummary, std::string> parse_slip_workbook(
    std::string_view path, platform::LocalDate date, const std::optional<uretim::ProductMap>& products,
    std::string& out, platform::SharedBudget* shared = nullptr);

// The same, writing the diagnostic lines to standard output.
std::expected<ProductionFileSummary, std::string> parse_slip_workbook(
    std::string_view path, platform::LocalDate date, const std::optional<uretim::ProductMap>& products);

// A debug rendering of a cell's kind and value for the diagnostic lines: Int(3), String("2"), ...
std::string raw_cell(const platform::Cell& cell);

}  // namespace varduna::rapor
