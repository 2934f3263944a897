// Heading and cell rules shared by the two report readers (slip workbooks and shipment workbooks).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook.hpp"

namespace varduna::rapor {

// "İ" to "i", locale-free lower case, the six Turkish letters folded to ASCII, then trimmed.
// Inner spaces and punctuation stay as they are.
std::string normalise_report_header(std::string_view text);

// One normalised heading per cell of the row, empty cells included.
std::vector<std::string> normalise_header_row(const platform::Row& row);

std::vector<std::string> normalise_aliases(std::span<const std::string_view> aliases);

// Position of the leftmost heading that contains any of the aliases.
std::optional<std::size_t> find_report_column(const std::vector<std::string>& headers,
                                              std::span<const std::string_view> aliases);

// The rightmost heading that is exactly "#", else the first heading containing "adet".
std::optional<std::size_t> find_quantity_column(const std::vector<std::string>& headers);

// Numbers as they stand, texts with "," read as ".", everything else 0.
double cell_number(const platform::Cell& cell);

// cell_number rounded half away from zero, clamped to 32 bits, and never below 1.
std::uint32_t cell_count(const platform::Cell& cell);

std::string replace_byte(std::string_view text, char from, char to);

}  // namespace varduna::rapor
