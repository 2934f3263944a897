// The spreadsheet reader: .xlsx/.xlsm workbooks as sheets of typed cells.
#pragma once

#include <atomic>
#include <cstddef>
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

// Kinds of failure of the reader; each has a short text of its own, and a message is that text,
// often followed by ": " and the part, sheet or cell concerned.
enum class WorkbookError {
    cannot_read_file,
    file_too_large,
    not_a_workbook,
    damaged_package,
    missing_part,
    part_too_large,
    unsupported_compression,
    encrypted_part,
    corrupt_part,
    broken_xml,
    bad_cell,
    range_too_large,
    no_such_sheet,
};
std::string_view workbook_error_text(WorkbookError error);

// Files and uncompressed parts above this size are refused.
inline constexpr std::size_t max_workbook_bytes = std::size_t{256} << 20;
// What one workbook may cost, in bytes: the parts that reading every sheet once inflates (each
// sheet's part, the shared strings, the styles) as their sizes state, counted when it is opened,
// and the text that cells take from the shared strings, counted each time a cell takes it, over
// every range read. So no workbook costs more work than this however its sheets share their parts
// or its cells share one long string: one that states more is refused when it is opened, one whose
// cells take more is refused when the range that takes it is read.
inline constexpr std::uint64_t max_workbook_content_bytes = std::uint64_t{1} << 30;
// Memory that workbooks read at the same time share, in bytes. A workbook opened with it draws what
// it allocates, before it allocates it (the file, each part it inflates, the shared strings, the
// cells and their texts), keeps it drawn until it closes, even what it has freed by then, and gives
// all of it back when it closes; one that would draw more than is left is refused as too large, as
// one over its own budget is. Ranges it gave out are counted in it until then: close the workbook
// after them. Safe for use from several threads; it must outlive the workbooks that draw from it.
class SharedBudget {
public:
    explicit SharedBudget(std::uint64_t bytes);
    SharedBudget(const SharedBudget&) = delete;
    SharedBudget& operator=(const SharedBudget&) = delete;

    // Takes `bytes` when that many are left; takes nothing and answers false when not.
    bool take(std::uint64_t bytes);
    void give_back(std::uint64_t bytes) { left_.fetch_add(bytes); }
    std::uint64_t left() const { return left_.load(); }

private:
    std::atomic<std::uint64_t> left_;
};

// What one workbook has drawn from a shared budget (none without one); defined with the reader.
class SharedDraw;

// A used range is dense: one with more cells than this is refused rather than allocated.
inline constexpr std::size_t max_range_cells = 10'000'000;
// Nor may a range be mostly holes: past this many cells, it may have at most this many cells for
// each cell that holds a value, so the memory it takes follows what the sheet holds.
inline constexpr std::size_t sparse_range_floor = std::size_t{1} << 20;
inline constexpr std::size_t max_cells_per_value = 32;

// A sheet's used range: from the topmost to the bottommost row and the leftmost to the rightmost
// column that hold a non-empty cell. Every row has the same length; holes are empty cells.
struct Range {
    std::vector<Row> rows;
    std::uint32_t first_row = 0;     // 0-based sheet row of rows[0]
    std::uint32_t first_column = 0;  // 0-based sheet column of position 0
    std::size_t width() const { return rows.empty() ? 0 : rows.front().size(); }
};

// An open workbook. Opening reads the package into memory and the list of worksheets, each of
// which must have its part in the package; the shared strings and the styles are read once, when
// a sheet first needs them; a sheet is parsed each time its range is asked for, and its cells'
// shared strings count against the workbook's budget each time (keep the Range if it is needed
// again). Not safe for use from several threads at once.
//
// Number cells: Excel writes every number as the text of a double. A value is an integer when its
// text is an optional "-" and decimal digits only, no point and no exponent, that fits in int64
// ("-0" excepted, which stays the decimal -0.0); every other number is a decimal. A number whose
// cell style has a date, time or duration format is a date-time serial instead. Cells of type "d"
// are date-time text, or duration text when the text starts with "P" or "-P". A cell without a
// value or with an empty one (a styled blank, a formula never calculated) is empty. An error code
// that is not one of the eight ("#SPILL!" and the like) is read as text; "#GETTING_DATA" is #DATA!.
class Workbook {
public:
    // A path with a NUL byte names no file (the system would read it only up to that byte). With a
    // shared budget, what the workbook holds is drawn from it as well as from its own budget.
    static std::expected<Workbook, std::string> open(const std::filesystem::path& path, SharedBudget* shared = nullptr);
    static std::expected<Workbook, std::string> open_memory(std::vector<std::uint8_t> bytes, SharedBudget* shared = nullptr);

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
    // Opens the package in `bytes`, which `draw` has already paid for.
    static std::expected<Workbook, std::string> open_package(std::vector<std::uint8_t> bytes, SharedDraw draw);
    std::unique_ptr<Impl> impl_;
};

}  // namespace varduna::platform
