// The spreadsheet writer: new .xlsx workbooks with named sheets, formatted typed cells, column widths,
// row heights and frozen panes (libxlsxwriter underneath). Errors are texts.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varduna::platform {

enum class HorizontalAlign { general, left, center, right };
enum class VerticalAlign { bottom, top, center };
enum class BorderStyle { none, thin, medium, thick };

// What a cell looks like. Colours are 0xRRGGBB. Build each distinct look once per workbook with
// WorkbookWriter::add_format and reuse the handle for every cell.
struct CellFormat {
    std::string font_name;                   // empty: the workbook default (Calibri)
    double font_size = 0;                    // 0: the default (11)
    bool bold = false;
    bool italic = false;
    std::optional<std::uint32_t> font_color;
    std::optional<std::uint32_t> fill;       // solid fill
    BorderStyle border = BorderStyle::none;  // all four sides
    std::optional<std::uint32_t> border_color;
    HorizontalAlign horizontal = HorizontalAlign::general;
    std::optional<VerticalAlign> vertical;
    bool wrap = false;
    std::string number_format;               // Excel format code, e.g. "#,##0.00"; empty: General

    // Chainable setters, so a look reads as one expression without listing every field:
    // CellFormat().with_font("Calibri", 11).with_bold().with_fill(0xF9CB9C).with_border(BorderStyle::thin)
    CellFormat& with_font(std::string name, double size = 0) {
        font_name = std::move(name);
        font_size = size;
        return *this;
    }
    CellFormat& with_bold(bool on = true) { bold = on; return *this; }
    CellFormat& with_italic(bool on = true) { italic = on; return *this; }
    CellFormat& with_font_color(std::uint32_t rgb) { font_color = rgb; return *this; }
    CellFormat& with_fill(std::uint32_t rgb) { fill = rgb; return *this; }
    CellFormat& with_border(BorderStyle style, std::optional<std::uint32_t> rgb = std::nullopt) {
        border = style;
        border_color = rgb;
        return *this;
    }
    CellFormat& with_align(HorizontalAlign h, std::optional<VerticalAlign> v = std::nullopt) {
        horizontal = h;
        vertical = v;
        return *this;
    }
    CellFormat& with_wrap(bool on = true) { wrap = on; return *this; }
    CellFormat& with_number_format(std::string code) { number_format = std::move(code); return *this; }
};

struct FormatHandle;  // owned by the workbook

// A format built by a workbook; the default one is the General cell format. Only valid for the
// workbook that built it, while it lives.
class Format {
public:
    Format() = default;

private:
    friend class WorkbookWriter;
    friend class SheetWriter;
    explicit Format(FormatHandle* handle) : handle_(handle) {}
    FormatHandle* handle_ = nullptr;
};

struct SheetHandle;  // owned by the workbook

// One worksheet of a WorkbookWriter; a light handle, valid while its workbook lives. Rows and
// columns count from 0 (row 0 is row 1, column 0 is column A).
class SheetWriter {
public:
    // Width in the spreadsheet program's character units, for one column or a span of columns.
    std::expected<void, std::string> set_column_width(std::uint16_t column, double width);
    std::expected<void, std::string> set_column_width(std::uint16_t first, std::uint16_t last, double width);
    // Height in points.
    std::expected<void, std::string> set_row_height(std::uint32_t row, double height);

    std::expected<void, std::string> write_text(std::uint32_t row, std::uint16_t column, std::string_view text,
                                                Format format = {});
    // The number is stored as the shortest text that reads back as the same double; a spreadsheet
    // cell has no negative zero, so -0.0 is stored as 0. A value that is not finite has no number
    // form in the file; it is written as the text "inf", "-inf" or "NaN".
    std::expected<void, std::string> write_number(std::uint32_t row, std::uint16_t column, double value,
                                                  Format format = {});
    std::expected<void, std::string> write_boolean(std::uint32_t row, std::uint16_t column, bool value,
                                                   Format format = {});
    // A formatted cell without a value.
    std::expected<void, std::string> write_blank(std::uint32_t row, std::uint16_t column, Format format = {});
    // Formula text without or with the leading "="; the cached result is what readers that do not
    // calculate see (without one, such readers see 0 until the spreadsheet program recalculates).
    std::expected<void, std::string> write_formula(std::uint32_t row, std::uint16_t column, std::string_view formula,
                                                   Format format = {}, std::optional<double> cached = std::nullopt);

    // Keeps the rows above `row` and the columns left of `column` in view.
    void freeze_panes(std::uint32_t row, std::uint16_t column);

private:
    friend class WorkbookWriter;
    explicit SheetWriter(SheetHandle* handle) : handle_(handle) {}
    SheetHandle* handle_;
};

struct WorkbookOptions {
    // Rows go to a temporary file as they are written and texts are stored in their cells rather
    // than in a shared table: much less time and memory for big sheets. Rows must then be written
    // top to bottom (a row's height before its cells); a write above the row being written fails.
    bool streaming = false;
};

class WorkbookWriter {
public:
    static std::expected<WorkbookWriter, std::string> create(WorkbookOptions options = {});

    WorkbookWriter(WorkbookWriter&&) noexcept;
    WorkbookWriter& operator=(WorkbookWriter&&) noexcept;
    ~WorkbookWriter();

    // Sheets keep the order in which they are added. A name the file format refuses (empty, over
    // 31 characters, one of []:*?/\, a leading or trailing apostrophe, or taken) gives its reason.
    std::expected<SheetWriter, std::string> add_sheet(std::string_view name);
    Format add_format(const CellFormat& format);

    // The finished workbook file. The first call ends the building: sheets, formats and cells
    // cannot be added afterwards (they give an error).
    std::expected<std::span<const std::uint8_t>, std::string> bytes();
    // Creates or truncates the file at `path` and writes the finished workbook into it; may be
    // called again for further copies.
    std::expected<void, std::string> save(std::string_view path);

    struct Impl;

private:
    explicit WorkbookWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace varduna::platform
