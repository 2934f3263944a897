// Fixtures for the slip tests: private temporary folders and small workbooks written through our
// writer layer.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/workbook_writer.hpp"
#include "support/temp_folder.hpp"

namespace varduna::uretim::testing {

using test_support::TempFolder;

// One fixture cell: nothing, a text, a number or a boolean.
struct FixtureCell {
    // Tells which of the two value fields counts; a default-made cell is blank.
    enum class Kind { blank, text, number, boolean } kind = Kind::blank;
    std::string text;
    // Also carries a boolean, as 1 or 0.
    double number = 0;
    FixtureCell() = default;
    // Implicit, so rows can be written as plain braces. A literal needs this overload because
    // going through std::string would take two user-defined conversions.
    FixtureCell(const char* value) : kind(Kind::text), text(value) {}
    FixtureCell(std::string value) : kind(Kind::text), text(std::move(value)) {}
    FixtureCell(double value) : kind(Kind::number), number(value) {}
    // Without this overload the literal 0 would be ambiguous between double and a null const
    // char*.
    FixtureCell(int value) : kind(Kind::number), number(value) {}
    // A factory, because passing a bool to the constructors would promote it to int and make a
    // number cell.
    static FixtureCell boolean(bool value) {
        FixtureCell cell;
        cell.kind = Kind::boolean;
        cell.number = value ? 1 : 0;
        return cell;
    }
};
using FixtureRows = std::vector<std::vector<FixtureCell>>;

struct FixtureSheet {
    std::string name;
    FixtureRows rows;
};

// Vector positions become sheet positions, from row 0 and column 0. A failed assertion returns
// from this function alone, so the caller goes on.
inline void write_workbook(const std::string& path, const std::vector<FixtureSheet>& sheets) {
    auto book = platform::WorkbookWriter::create();
    ASSERT_TRUE(book) << book.error();
    for (const FixtureSheet& fixture : sheets) {
        auto sheet = book->add_sheet(fixture.name);
        ASSERT_TRUE(sheet) << sheet.error();
        for (std::size_t r = 0; r < fixture.rows.size(); ++r) {
            for (std::size_t c = 0; c < fixture.rows[r].size(); ++c) {
                const FixtureCell& cell = fixture.rows[r][c];
                const auto row = static_cast<std::uint32_t>(r);
                const auto column = static_cast<std::uint16_t>(c);
                switch (cell.kind) {
                    // Nothing is written, so blanks at the end of a row do not widen the used
                    // range.
                    case FixtureCell::Kind::blank: break;
                    case FixtureCell::Kind::text: ASSERT_TRUE(sheet->write_text(row, column, cell.text)); break;
                    case FixtureCell::Kind::number: ASSERT_TRUE(sheet->write_number(row, column, cell.number)); break;
                    case FixtureCell::Kind::boolean:
                        ASSERT_TRUE(sheet->write_boolean(row, column, cell.number != 0));
                        break;
                }
            }
        }
    }
    ASSERT_TRUE(book->save(path));
}

inline void write_workbook(const std::string& path, const FixtureRows& rows) {
    write_workbook(path, {FixtureSheet{"Sayfa1", rows}});
}

}  // namespace varduna::uretim::testing
