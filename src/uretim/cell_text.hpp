// One workbook cell as text, the conversion every reader shares before it matches or parses.
#pragma once

#include <string>
#include <vector>

#include "platform/workbook.hpp"

namespace varduna::uretim {

// Integer in decimal, whole decimals as exact digits ("-0" for negative zero), other decimals in
// shortest form, text unchanged, "true"/"false", date-time serials in shortest form, error texts.
std::string cell_text(const platform::Cell& cell);

// cell_text of every cell of the row, trimmed; one entry per cell, empty cells included.
std::vector<std::string> row_cell_texts(const platform::Row& row);

}  // namespace varduna::uretim
