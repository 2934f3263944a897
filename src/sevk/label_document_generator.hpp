// Barcode labels from a shipment workbook: one label document per package of every usable row,
// and labels.json with one record per printed label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook.hpp"

namespace varduna::sevk {

// Column indexes of one sheet, counted from the first column of its used range.
struct LabelColumns {
    std::optional<std::size_t> ean, sn, code, name, stok, quantity, paket;
};

// Every cell's display text, trimmed (whole decimals without ".0", ISO texts unchanged).
std::vector<std::string> row_display_texts(const platform::Row& cells);

// Alias by alias: an exact lower-cased match first, then the first heading containing the alias.
std::optional<std::size_t> find_label_column(std::span<const std::string> headers,
                                             std::span<const std::string_view> aliases);

// The label text of one cell: numbers and texts only, every other kind (and no cell) as "".
std::string label_cell_text(const platform::Cell* cell);

// A count from 1 to 4,294,967,295; "," counts as a decimal point, halves round away from zero.
std::uint32_t parse_label_count(std::string_view text);

// Bytes that new files may take on the file system of `folder`, a link followed (of its nearest
// existing parent when it is not there yet); none when the system cannot tell.
std::optional<std::uintmax_t> free_space_for(std::string_view folder);
using FreeSpaceQuery = std::function<std::optional<std::uintmax_t>(std::string_view folder)>;

// Opens the workbook and works out what the run will write, then refuses, having removed nothing, a
// workbook that cannot be read, a row that asks for more than `max_labels_per_row` labels, an output
// folder that is a link without its target, a folder another run holds (by whatever path), a folder
// that holds the workbook (by whatever path), or a run that would not fit in `free_space` of the
// output folder together with what emptying the folder frees.
// Then, holding the folder until its last write, empties `cikanKlasor` (the folder a link there
// leads to, keeping the link) or creates it, writes the documents and labels.json there, and returns
// the summary text; the message text of the first failure otherwise.
std::expected<std::string, std::string> write_barcode_labels(std::string_view sevkDosya,
                                                             std::string_view cikanKlasor, bool test,
                                                             const FreeSpaceQuery& free_space = free_space_for);

}  // namespace varduna::sevk
