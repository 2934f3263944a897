// Shared fixtures of the shipment and label tests: a fresh temporary folder per test and small
// workbooks written with libxlsxwriter.
#pragma once

#include <xlsxwriter.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>
#include "support/temp_folder.hpp"

namespace varduna::sevk::test {

using test_support::TempFolder;

// A fixture cell: nothing, a text or a number.
using FixtureCell = std::variant<std::monostate, std::string, double>;
using FixtureRow = std::vector<FixtureCell>;

struct FixtureSheet {
    std::string name;
    std::vector<FixtureRow> rows;
    int first_row = 0;  // where rows[0] lands, for used ranges that do not start at A1
};

inline void write_fixture_workbook(const std::string& path, const std::vector<FixtureSheet>& sheets) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    for (const auto& sheet : sheets) {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.name.c_str());
        for (std::size_t r = 0; r < sheet.rows.size(); ++r)
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const auto row = static_cast<lxw_row_t>(r + static_cast<std::size_t>(sheet.first_row));
                const auto col = static_cast<lxw_col_t>(c);
                if (const auto* text = std::get_if<std::string>(&sheet.rows[r][c]))
                    worksheet_write_string(worksheet, row, col, text->c_str(), nullptr);
                else if (const auto* number = std::get_if<double>(&sheet.rows[r][c]))
                    worksheet_write_number(worksheet, row, col, *number, nullptr);
            }
    }
    workbook_close(workbook);
}

// One supplier-order sheet: a heading row and the given data rows of texts.
inline void write_supplier_workbook(const std::string& path, const std::vector<std::vector<std::string>>& rows) {
    FixtureSheet sheet{"Sayfa1", {}, 0};
    FixtureRow heading;
    for (int i = 0; i < 15; ++i) heading.emplace_back("H" + std::to_string(i));
    sheet.rows.push_back(heading);
    for (const auto& row : rows) {
        FixtureRow cells;
        for (const auto& text : row) cells.emplace_back(text);
        sheet.rows.push_back(cells);
    }
    write_fixture_workbook(path, {sheet});
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace varduna::sevk::test
