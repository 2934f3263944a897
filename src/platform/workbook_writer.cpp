/*
 * Builds a workbook through libxlsxwriter in a temporary file, then reads that file into memory to
 * hand out or to copy to a path. The heap-allocated Impl owns the native workbook and the handles
 * that SheetWriter and Format point to, so those work only while it lives. Calls go from create to
 * sheets, formats and cells, and then to bytes or save. The first bytes call closes the native
 * workbook and nulls its pointer, and the writing methods test that pointer before they touch a
 * sheet.
 */
#include "platform/workbook_writer.hpp"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include <xlsxwriter.h>

namespace varduna::platform {

// The native format belongs to the library's workbook and is freed with it, so this pointer must
// not be used once the workbook is closed.
struct FormatHandle {
    lxw_format* format = nullptr;
};

// The owner pointer lets a sheet ask whether its workbook is still open; it survives a move of the
// WorkbookWriter because the Impl itself stays where it is.
struct SheetHandle {
    WorkbookWriter::Impl* owner = nullptr;
    lxw_worksheet* sheet = nullptr;
};

namespace {

// A default Format has no handle and becomes a null native format, which the library treats as the
// General cell format.
lxw_format* native(const FormatHandle* handle) { return handle == nullptr ? nullptr : handle->format; }

std::string error_text_of(lxw_error error) { return lxw_strerror(error); }

std::expected<void, std::string> checked(lxw_error error) {
    if (error == LXW_NO_ERROR) return {};
    return std::unexpected(error_text_of(error));
}

// libxlsxwriter reads colour 0 as "not set"; black has its own value.
lxw_color_t color_of(std::uint32_t rgb) {
    // The top byte is dropped before the test for black, so 0xFF000000 becomes 0 and then the
    // library's black, not "not set".
    rgb &= 0xFFFFFF;
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

std::uint8_t border_of(BorderStyle style) {
    switch (style) {
        case BorderStyle::none: return LXW_BORDER_NONE;
        case BorderStyle::thin: return LXW_BORDER_THIN;
        case BorderStyle::medium: return LXW_BORDER_MEDIUM;
        case BorderStyle::thick: return LXW_BORDER_THICK;
    }
    // Reached only by a value outside the enumerators, which then draws no border.
    return LXW_BORDER_NONE;
}

// libxlsxwriter writes the finished file to a path only; the workbook is built against a private
// temporary file that is read back and removed when the bytes are asked for. A temporary folder
// that the environment names but that is missing is an error, not an exception.
std::expected<std::filesystem::path, std::string> fresh_temporary_path() {
    // The counter keeps names apart within one process even if the salt repeats; the salt keeps
    // separate processes apart. Only a name is made here, not the file.
    static std::atomic<std::uint64_t> counter{0};
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return std::unexpected("the temporary folder cannot be used: " + error.message());
    std::random_device random;
    const std::uint64_t salt = (std::uint64_t{random()} << 32) ^ random();
    return folder / ("varduna-workbook-" + std::to_string(salt) + "-" + std::to_string(counter.fetch_add(1)) + ".xlsx");
}

std::string system_error_text(int error_number) { return std::generic_category().message(error_number); }

}  // namespace

struct WorkbookWriter::Impl {
    lxw_workbook* workbook = nullptr;  // null once closed
    std::filesystem::path temporary;
    // Handles are allocated one by one because SheetWriter and Format keep their addresses, which
    // growth of a vector of plain values would change.
    std::vector<std::unique_ptr<SheetHandle>> sheets;
    std::vector<std::unique_ptr<FormatHandle>> formats;
    std::vector<std::uint8_t> finished;
    // Set once when finishing fails, and returned by each later bytes call, so an empty or
    // half-read buffer is not handed out as a workbook.
    std::optional<std::string> close_error;

    ~Impl() {
        // Only a workbook that was never closed is freed here; closing has already freed it
        // otherwise.
        if (workbook != nullptr) lxw_workbook_free(workbook);
        std::error_code ignored;
        // Covers abandoned and failed workbooks; after a successful bytes call the file is
        // normally gone, and a missing file is no error.
        std::filesystem::remove(temporary, ignored);
    }

    // The gate that adding a sheet and writing cells pass first: after closing, the native
    // pointers they would use are freed.
    std::expected<void, std::string> open() const {
        if (workbook == nullptr) return std::unexpected(std::string("the workbook is already finished"));
        return {};
    }
};

std::expected<WorkbookWriter, std::string> WorkbookWriter::create(WorkbookOptions workbook_options) {
    auto temporary = fresh_temporary_path();
    if (!temporary) return std::unexpected("cannot create the workbook: " + temporary.error());
    auto impl = std::make_unique<Impl>();
    // The path is stored before the library gets it, so the Impl destructor removes the file on
    // the failure return below too.
    impl->temporary = std::move(*temporary);
    const std::string name = impl->temporary.string();
    lxw_workbook_options options{};
    options.constant_memory = workbook_options.streaming ? LXW_TRUE : LXW_FALSE;
    // Without ZIP64 the package and each part inside it are limited to 4 GB.
    options.use_zip64 = LXW_FALSE;
    impl->workbook = workbook_new_opt(name.c_str(), &options);
    if (impl->workbook == nullptr) return std::unexpected(std::string("cannot create the workbook"));
    return WorkbookWriter(std::move(impl));
}

WorkbookWriter::WorkbookWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A move leaves the source without an Impl, so it may then only be destroyed or assigned to;
// sheets and formats follow the new owner.
WorkbookWriter::WorkbookWriter(WorkbookWriter&&) noexcept = default;
WorkbookWriter& WorkbookWriter::operator=(WorkbookWriter&&) noexcept = default;
WorkbookWriter::~WorkbookWriter() = default;

std::expected<SheetWriter, std::string> WorkbookWriter::add_sheet(std::string_view name) {
    if (auto open = impl_->open(); !open) return std::unexpected(open.error());
    const std::string owned(name);
    if (owned.empty()) return std::unexpected(std::string("the sheet name is empty"));
    // The library takes a C string and would end the name at the NUL, turning "A\0B" into "A".
    if (owned.find('\0') != std::string::npos) return std::unexpected(error_text_of(LXW_ERROR_INVALID_SHEETNAME_CHARACTER));
    // Checked separately because adding the sheet reports failure only as null, while this call
    // gives the reason.
    if (const lxw_error refused = workbook_validate_sheet_name(impl_->workbook, owned.c_str()); refused != LXW_NO_ERROR)
        return std::unexpected(error_text_of(refused));
    lxw_worksheet* sheet = workbook_add_worksheet(impl_->workbook, owned.c_str());
    if (sheet == nullptr) return std::unexpected(std::string("cannot add the sheet"));
    impl_->sheets.push_back(std::make_unique<SheetHandle>(SheetHandle{impl_.get(), sheet}));
    return SheetWriter(impl_->sheets.back().get());
}

// There is no error result: a finished workbook or a failed allocation gives the default Format.
// Fields left at their defaults are not passed on, so the library's own defaults stay in force.
Format WorkbookWriter::add_format(const CellFormat& spec) {
    if (impl_->workbook == nullptr) return Format{};
    lxw_format* format = workbook_add_format(impl_->workbook);
    if (format == nullptr) return Format{};
    if (!spec.font_name.empty()) format_set_font_name(format, spec.font_name.c_str());
    if (spec.font_size > 0) format_set_font_size(format, spec.font_size);
    if (spec.bold) format_set_bold(format);
    if (spec.italic) format_set_italic(format);
    if (spec.font_color) format_set_font_color(format, color_of(*spec.font_color));
    if (spec.fill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        // In libxlsxwriter a solid fill shows the background colour when no foreground colour is
        // set.
        format_set_bg_color(format, color_of(*spec.fill));
    }
    if (spec.border != BorderStyle::none) format_set_border(format, border_of(spec.border));
    if (spec.border_color) format_set_border_color(format, color_of(*spec.border_color));
    switch (spec.horizontal) {
        case HorizontalAlign::general: break;
        case HorizontalAlign::left: format_set_align(format, LXW_ALIGN_LEFT); break;
        case HorizontalAlign::center: format_set_align(format, LXW_ALIGN_CENTER); break;
        case HorizontalAlign::right: format_set_align(format, LXW_ALIGN_RIGHT); break;
    }
    // Horizontal and vertical alignment go through the same library call but are kept separately,
    // so this one does not undo the one above.
    if (spec.vertical) {
        switch (*spec.vertical) {
            case VerticalAlign::bottom: format_set_align(format, LXW_ALIGN_VERTICAL_BOTTOM); break;
            case VerticalAlign::top: format_set_align(format, LXW_ALIGN_VERTICAL_TOP); break;
            case VerticalAlign::center: format_set_align(format, LXW_ALIGN_VERTICAL_CENTER); break;
        }
    }
    if (spec.wrap) format_set_text_wrap(format);
    if (!spec.number_format.empty()) format_set_num_format(format, spec.number_format.c_str());
    impl_->formats.push_back(std::make_unique<FormatHandle>(FormatHandle{format}));
    return Format(impl_->formats.back().get());
}

// The span points into the Impl's buffer, which is filled once and not changed afterwards, so it
// stays valid across later calls until the Impl is destroyed.
std::expected<std::span<const std::uint8_t>, std::string> WorkbookWriter::bytes() {
    if (impl_->close_error) return std::unexpected(*impl_->close_error);
    if (impl_->workbook != nullptr) {
        // workbook_close frees the workbook whatever its outcome.
        const lxw_error closed = workbook_close(impl_->workbook);
        // Cleared before the outcome is looked at, so that neither the destructor nor a later call
        // touches the freed workbook.
        impl_->workbook = nullptr;
        if (closed != LXW_NO_ERROR) {
            impl_->close_error = error_text_of(closed);
            return std::unexpected(*impl_->close_error);
        }
        std::error_code size_error;
        const auto size = std::filesystem::file_size(impl_->temporary, size_error);
        std::ifstream in(impl_->temporary, std::ios::binary);
        if (size_error || !in) {
            impl_->close_error = size_error ? size_error.message() : system_error_text(errno);
            return std::unexpected(*impl_->close_error);
        }
        impl_->finished.resize(size);
        // Asks for exactly the size found above; a file that yields fewer bytes puts the stream in
        // a failed state and counts as an error.
        if (!in.read(reinterpret_cast<char*>(impl_->finished.data()), static_cast<std::streamsize>(size))) {
            impl_->close_error = system_error_text(errno != 0 ? errno : EIO);
            return std::unexpected(*impl_->close_error);
        }
        // Closed before removal because some systems refuse to delete an open file. If removal
        // fails, the destructor tries again.
        in.close();
        std::error_code ignored;
        std::filesystem::remove(impl_->temporary, ignored);
    }
    return std::span<const std::uint8_t>(impl_->finished);
}

std::expected<void, std::string> WorkbookWriter::save(std::string_view path) {
    // The system call would stop at a NUL byte and write to another file than the one named.
    if (path.find('\0') != std::string_view::npos) return std::unexpected(system_error_text(EINVAL));
    // Finishing comes before the target is opened, so a workbook that cannot be finished leaves an
    // existing file at the path untouched.
    auto content = bytes();
    if (!content) return std::unexpected(content.error());
    // Going through char8_t makes the path be read as UTF-8 on every platform instead of in the
    // native narrow encoding.
    const std::filesystem::path target(std::u8string(path.begin(), path.end()));
    // Cleared so that an old error is not reported for this file; where the stream fails without
    // setting errno, EIO stands in.
    errno = 0;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(system_error_text(errno != 0 ? errno : EIO));
    out.write(reinterpret_cast<const char*>(content->data()), static_cast<std::streamsize>(content->size()));
    // Closing flushes what is still buffered, so a full disk may show only now; that is why the
    // stream is tested after it.
    out.close();
    if (!out) return std::unexpected(system_error_text(errno != 0 ? errno : EIO));
    return {};
}

std::expected<void, std::string> SheetWriter::set_column_width(std::uint16_t column, double width) {
    return set_column_width(column, column, width);
}

std::expected<void, std::string> SheetWriter::set_column_width(std::uint16_t first, std::uint16_t last, double width) {
    if (auto open = handle_->owner->open(); !open) return open;
    return checked(worksheet_set_column(handle_->sheet, first, last, width, nullptr));
}

std::expected<void, std::string> SheetWriter::set_row_height(std::uint32_t row, double height) {
    if (auto open = handle_->owner->open(); !open) return open;
    return checked(worksheet_set_row(handle_->sheet, row, height, nullptr));
}

std::expected<void, std::string> SheetWriter::write_text(std::uint32_t row, std::uint16_t column, std::string_view text,
                                                         Format format) {
    if (auto open = handle_->owner->open(); !open) return open;
    // A string_view need not end in a NUL, which the C interface requires, hence the copy. Text or
    // positions beyond the format's limits come back as the library's error.
    const std::string owned(text);
    return checked(worksheet_write_string(handle_->sheet, row, column, owned.c_str(), native(format.handle_)));
}

std::expected<void, std::string> SheetWriter::write_number(std::uint32_t row, std::uint16_t column, double value,
                                                           Format format) {
    // NaN is tested first because any comparison with it is false, so the sign test alone would
    // write it as "-inf". The open check is left to write_text on this path.
    if (!std::isfinite(value)) return write_text(row, column, std::isnan(value) ? "NaN" : value > 0 ? "inf" : "-inf", format);
    if (auto open = handle_->owner->open(); !open) return open;
    return checked(worksheet_write_number(handle_->sheet, row, column, value, native(format.handle_)));
}

std::expected<void, std::string> SheetWriter::write_boolean(std::uint32_t row, std::uint16_t column, bool value,
                                                            Format format) {
    if (auto open = handle_->owner->open(); !open) return open;
    return checked(worksheet_write_boolean(handle_->sheet, row, column, value ? 1 : 0, native(format.handle_)));
}

std::expected<void, std::string> SheetWriter::write_blank(std::uint32_t row, std::uint16_t column, Format format) {
    if (auto open = handle_->owner->open(); !open) return open;
    // libxlsxwriter leaves a blank without a format out of the file; that is still no error.
    return checked(worksheet_write_blank(handle_->sheet, row, column, native(format.handle_)));
}

std::expected<void, std::string> SheetWriter::write_formula(std::uint32_t row, std::uint16_t column,
                                                            std::string_view formula, Format format,
                                                            std::optional<double> cached) {
    if (auto open = handle_->owner->open(); !open) return open;
    const std::string owned(formula);
    lxw_format* cell_format = native(format.handle_);
    // A cached result that is infinite or NaN has no number form and is dropped, so the formula is
    // written as if none was given; 12.5 would be stored beside it.
    if (cached && std::isfinite(*cached))
        return checked(worksheet_write_formula_num(handle_->sheet, row, column, owned.c_str(), cell_format, *cached));
    return checked(worksheet_write_formula(handle_->sheet, row, column, owned.c_str(), cell_format));
}

void SheetWriter::freeze_panes(std::uint32_t row, std::uint16_t column) {
    // With no error to return, a call after finishing does nothing. While open, row 1 and column 0
    // keep just the top row in view.
    if (handle_->owner->workbook == nullptr) return;
    worksheet_freeze_panes(handle_->sheet, row, column);
}

}  // namespace varduna::platform
