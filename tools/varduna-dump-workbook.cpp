// varduna-dump-workbook PATH: prints what the workbook reader sees as one JSON document, or the
// reader's error text on the error output (exit status 1).
//
// {"sheets": [{"name", "first_row", "first_column", "rows": [[{"kind", "value"}, ...], ...]}]}:
// integers are JSON integers; decimals and date-time serials are texts in the shortest form that
// reads back to the same double (std::to_chars: "0.1", "1e+20", "inf", "nan"), so the exact value
// shows whatever the JSON reader does with numbers; empty cells have no value.
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/workbook.hpp"

using varduna::platform::Cell;
using varduna::platform::CellKind;
using Json = nlohmann::ordered_json;

namespace {

std::string_view kind_name(CellKind kind) {
    switch (kind) {
        case CellKind::empty: return "empty";
        case CellKind::integer: return "integer";
        case CellKind::decimal: return "decimal";
        case CellKind::text: return "text";
        case CellKind::boolean: return "boolean";
        case CellKind::date_time_serial: return "date_time_serial";
        case CellKind::date_time_text: return "date_time_text";
        case CellKind::duration_text: return "duration_text";
        case CellKind::error: return "error";
    }
    return "empty";
}

std::string shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

Json cell_json(const Cell& cell) {
    Json out = {{"kind", kind_name(cell.kind)}};
    switch (cell.kind) {
        case CellKind::empty: break;
        case CellKind::integer: out["value"] = cell.integer; break;
        case CellKind::decimal:
        case CellKind::date_time_serial: out["value"] = shortest(cell.number); break;
        case CellKind::boolean: out["value"] = cell.boolean; break;
        case CellKind::error: out["value"] = varduna::platform::error_text(cell.error); break;
        case CellKind::text:
        case CellKind::date_time_text:
        case CellKind::duration_text: out["value"] = cell.text; break;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: varduna-dump-workbook PATH\n";
        return 2;
    }
    auto workbook = varduna::platform::Workbook::open(argv[1]);
    if (!workbook) {
        std::cerr << workbook.error() << '\n';
        return 1;
    }
    Json sheets = Json::array();
    for (std::size_t i = 0; i < workbook->sheet_names().size(); ++i) {
        auto range = workbook->range(i);
        if (!range) {
            std::cerr << range.error() << '\n';
            return 1;
        }
        Json rows = Json::array();
        for (const auto& row : range->rows) {
            Json cells = Json::array();
            for (const auto& cell : row) cells.push_back(cell_json(cell));
            rows.push_back(std::move(cells));
        }
        sheets.push_back({{"name", workbook->sheet_names()[i]},
                          {"first_row", range->first_row},
                          {"first_column", range->first_column},
                          {"rows", std::move(rows)}});
    }
    std::cout << Json{{"sheets", std::move(sheets)}}.dump(1) << '\n';
    return 0;
}
