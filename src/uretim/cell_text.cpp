/*
 * Turns workbook cells into plain text by their kind. cell_text handles one cell without trimming,
 * and row_cell_texts applies it across a row and trims the results, keeping positions so that a
 * column index found in one row also fits the texts of another.
 */
#include "uretim/cell_text.hpp"

#include "platform/numbers.hpp"
#include "platform/text.hpp"

namespace varduna::uretim {

std::string cell_text(const platform::Cell& cell) {
    using platform::CellKind;
    switch (cell.kind) {
    case CellKind::empty: return {};
    case CellKind::integer: return std::to_string(cell.integer);
    case CellKind::decimal: return platform::format_decimal_cell(cell.number);
    case CellKind::text:
    case CellKind::date_time_text:
    case CellKind::duration_text: return cell.text;
    case CellKind::boolean: return cell.boolean ? "true" : "false";
    // A serial stays a number: whole serials without a point, never a formatted date.
    case CellKind::date_time_serial: return platform::format_shortest(cell.number);
    case CellKind::error: return std::string(platform::error_text(cell.error));
    }
    // Reached only if kind holds a value outside the listed ones.
    return {};
}

std::vector<std::string> row_cell_texts(const platform::Row& row) {
    std::vector<std::string> texts;
    texts.reserve(row.size());
    for (const platform::Cell& cell : row) {
        // Text cells need no conversion, so they are trimmed in place. The result equals that of
        // the general branch.
        if (cell.kind == platform::CellKind::text)
            texts.emplace_back(platform::trim_view(cell.text));  // skips one copy for the common kind
        else
            texts.push_back(platform::trim(cell_text(cell)));
    }
    return texts;
}

}  // namespace varduna::uretim
