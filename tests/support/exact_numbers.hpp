// Checks that the number cells of a written workbook read back as the very doubles that were
// written, in our reader and in openpyxl (a reader nobody here wrote), bit for bit.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/workbook.hpp"

namespace varduna::test_support {

// Doubles at the edges of what a number text must carry: 2^53 + 2 (beyond the run of consecutive
// whole numbers), the double of the shipping code 12345678901234567 and 0.1 + 0.2 (17 significant
// digits), the largest double, the smallest subnormal, negative zero, and two of them negated.
inline const std::vector<double> seventeen_digit_numbers = {
    9007199254740994.0, 12345678901234568.0, 0.1 + 0.2, 1.7976931348623157e308, 5e-324, -0.0,
    -(0.1 + 0.2),       -1.7976931348623157e308,
};

// A cell of a workbook: sheet name, 0-based row and column.
using CellAt = std::tuple<std::string, std::uint32_t, std::uint32_t>;

// Spreadsheet cells have no negative zero: -0.0 is stored, and reads back, as 0.
inline double stored_number(double written) { return written == 0 ? 0.0 : written; }

inline std::string exact_text(double value) { return fmt::format("{} (bits {:016x})", value, std::bit_cast<std::uint64_t>(value)); }

// Our reader's value of a number cell; whole numbers may come as integers.
inline std::optional<double> number_of(const platform::Cell& cell) {
    if (cell.kind == platform::CellKind::decimal) return cell.number;
    if (cell.kind == platform::CellKind::integer) return static_cast<double>(cell.integer);
    return std::nullopt;
}

// Every number cell of the workbook as openpyxl reads it, cached results of formulas included.
inline std::map<CellAt, double> openpyxl_numbers(const std::filesystem::path& workbook) {
    const std::string command = "/usr/bin/python3 '" + std::string(VARDUNA_SOURCE_DIR) +
                                "/tests/platform/openpyxl_dump.py' '" + workbook.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[65536];
    while (pipe) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get());
        if (n == 0) break;
        output.append(buffer, n);
    }
    std::map<CellAt, double> numbers;
    // A double that overflowed in Python comes out as "Infinity", which is no JSON.
    const auto seen = nlohmann::json::parse(output, nullptr, false);
    const bool readable = seen.is_object() && seen.contains("sheets");
    EXPECT_TRUE(readable) << "openpyxl gave " << output.substr(0, 300) << "...";
    if (!readable) return numbers;
    for (const auto& sheet : seen["sheets"]) {
        for (const auto& cell : sheet["cells"]) {
            const auto kind = cell[2].get<std::string>();
            if (kind != "int" && kind != "float") continue;
            numbers[{sheet["name"].get<std::string>(), cell[0].get<std::uint32_t>(), cell[1].get<std::uint32_t>()}] =
                cell[3].get<double>();
        }
    }
    return numbers;
}

// Each written cell holds a number, in both readers, with the bits of the written double. Names the
// first few cells that do not.
inline void expect_numbers_read_back(const std::filesystem::path& workbook, const std::map<CellAt, double>& written) {
    auto book = platform::Workbook::open(workbook);
    ASSERT_TRUE(book) << book.error();
    std::map<std::string, platform::Range> ranges;
    for (const auto& [at, value] : written) {
        const std::string& sheet = std::get<0>(at);
        if (ranges.contains(sheet)) continue;
        auto range = book->range(sheet);
        ASSERT_TRUE(range) << range.error();
        ranges.emplace(sheet, std::move(*range));
    }
    const auto ours = [&](const CellAt& at) -> std::optional<double> {
        const auto& [sheet, row, column] = at;
        const platform::Range& range = ranges.at(sheet);
        if (row < range.first_row || column < range.first_column) return std::nullopt;
        const std::size_t r = row - range.first_row, c = column - range.first_column;
        if (r >= range.rows.size() || c >= range.width()) return std::nullopt;
        return number_of(range.rows[r][c]);
    };
    const std::map<CellAt, double> theirs = openpyxl_numbers(workbook);
    const auto shown = [](std::optional<double> value) { return value ? exact_text(*value) : "no number"; };
    std::vector<std::string> wrong;
    for (const auto& [at, value] : written) {
        const std::uint64_t expected = std::bit_cast<std::uint64_t>(stored_number(value));
        const std::optional<double> our_value = ours(at);
        const auto found = theirs.find(at);
        const std::optional<double> their_value = found == theirs.end() ? std::nullopt : std::optional(found->second);
        const auto same = [&](std::optional<double> read) { return read && std::bit_cast<std::uint64_t>(*read) == expected; };
        if (!same(our_value) || !same(their_value))
            wrong.push_back(fmt::format("{}!R{}C{}: wrote {}, our reader gives {}, openpyxl {}", std::get<0>(at),
                                        std::get<1>(at) + 1, std::get<2>(at) + 1, exact_text(value), shown(our_value),
                                        shown(their_value)));
    }
    wrong.resize(std::min<std::size_t>(wrong.size(), 12));
    EXPECT_TRUE(wrong.empty()) << "cells that do not read back (the first 12):\n" << fmt::format("{}", fmt::join(wrong, "\n"));
}

}  // namespace varduna::test_support
