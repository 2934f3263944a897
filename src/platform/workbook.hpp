// The spreadsheet reader: .xlsx/.xlsm workbooks as sheets of typed cells.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varduna::platform {

enum class CellKind { empty, integer, decimal, text, boolean, date_time_serial, date_time_text, duration_text, error };

// The eight error codes, in the reader's order.
enum class CellError { div0, na, name, null, num, ref, value, data };
std::string_view error_text(CellError error);                       // "#DIV/0!", "#N/A", ...
std::optional<CellError> error_from_text(std::string_view text);    // the inverse; nullopt for others

struct Cell {
    CellKind kind = CellKind::empty;
    std::int64_t integer = 0;  // kind integer
    double number = 0.0;       // kind decimal and date_time_serial
    bool boolean = false;      // kind boolean
    CellError error = CellError::na;  // kind error
    std::string text;          // kind text, date_time_text, duration_text

    static Cell make_empty() { return {}; }
    static Cell make_integer(std::int64_t v) { Cell c; c.kind = CellKind::integer; c.integer = v; return c; }
    static Cell make_decimal(double v) { Cell c; c.kind = CellKind::decimal; c.number = v; return c; }
    static Cell make_text(std::string v) { Cell c; c.kind = CellKind::text; c.text = std::move(v); return c; }
    static Cell make_boolean(bool v) { Cell c; c.kind = CellKind::boolean; c.boolean = v; return c; }
    static Cell make_serial(double v) { Cell c; c.kind = CellKind::date_time_serial; c.number = v; return c; }
    static Cell make_date_time_text(std::string v) { Cell c; c.kind = CellKind::date_time_text; c.text = std::move(v); return c; }
    static Cell make_duration_text(std::string v) { Cell c; c.kind = CellKind::duration_text; c.text = std::move(v); return c; }
    static Cell make_error(CellError e) { Cell c; c.kind = CellKind::error; c.error = e; return c; }

    bool operator==(const Cell&) const = default;
};

using Row = std::vector<Cell>;

// A sheet's used range: from the topmost to the bottommost row and the leftmost to the rightmost
// column that hold a non-empty cell. Every row has the same length; holes are empty cells.
struct Range {
    std::vector<Row> rows;
    std::uint32_t first_row = 0;     // 0-based sheet row of rows[0]
    std::uint32_t first_column = 0;  // 0-based sheet column of position 0
    std::size_t width() const { return rows.empty() ? 0 : rows.front().size(); }
};

// An open workbook. Sheet contents are parsed on demand; the package stays in memory.
class Workbook {
public:
    static std::expected<Workbook, std::string> open(const std::filesystem::path& path);
    static std::expected<Workbook, std::string> open_memory(std::vector<std::uint8_t> bytes);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    // Worksheet names in workbook order (chart sheets and the like are not worksheets).
    const std::vector<std::string>& sheet_names() const;

    // Used range of a worksheet; an error text when the sheet is missing or its XML is broken.
    std::expected<Range, std::string> range(std::size_t index) const;
    std::expected<Range, std::string> range(std::string_view name) const;

    struct Impl;
private:
    explicit Workbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace varduna::platform
