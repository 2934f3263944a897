#include "platform/workbook.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <utility>

#include "platform/free_memory.hpp"
#include "platform/text.hpp"
#include "platform/workbook_number_format.hpp"
#include "platform/workbook_xml.hpp"
#include "platform/zip_reader.hpp"

namespace varduna::platform {

// What the workbooks give back is then memory the system has again, not memory that the thread
// which freed it keeps for itself.
SharedBudget::SharedBudget(std::uint64_t bytes) : left_(bytes) { return_freed_memory_early(); }

bool SharedBudget::take(std::uint64_t bytes) {
    std::uint64_t left = left_.load();
    do {
        if (bytes > left) return false;
    } while (!left_.compare_exchange_weak(left, left - bytes));
    return true;
}

class SharedDraw {
public:
    explicit SharedDraw(SharedBudget* budget) : budget_(budget) {}
    SharedDraw(SharedDraw&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)), drawn_(std::exchange(other.drawn_, 0)) {}
    SharedDraw& operator=(SharedDraw&&) = delete;
    // What the workbook held is freed by now; the allocator would keep it for this thread, so
    // another thread that draws it next would take memory of its own beside it.
    ~SharedDraw() {
        if (budget_ == nullptr || drawn_ == 0) return;
        return_free_memory();
        budget_->give_back(drawn_);
    }

    // False, drawing nothing, when the shared budget has fewer bytes left; always true without one.
    bool take(std::uint64_t bytes) {
        if (budget_ == nullptr) return true;
        if (!budget_->take(bytes)) return false;
        drawn_ += bytes;
        return true;
    }

private:
    SharedBudget* budget_;
    std::uint64_t drawn_ = 0;
};

namespace {

constexpr std::uint32_t max_rows = 1'048'576;
constexpr std::uint32_t max_columns = 16'384;
// Relationship parts and the workbook part are small in any real workbook; a lower cap keeps a
// hostile one from costing much.
constexpr std::size_t max_index_part_bytes = std::size_t{16} << 20;

std::string failure(WorkbookError error, std::string_view detail = {}) {
    std::string out(workbook_error_text(error));
    if (!detail.empty()) {
        out += ": ";
        out += detail;
    }
    return out;
}

// Names and references come from the workbook and may be as long as it: a message quotes their start.
std::string zip_failure(ZipError error, std::string_view part_name) {
    const std::string part = message_excerpt(part_name);
    switch (error) {
        case ZipError::not_zip: return failure(WorkbookError::not_a_workbook);
        case ZipError::damaged: return failure(WorkbookError::damaged_package);
        case ZipError::missing_entry: return failure(WorkbookError::missing_part, part);
        case ZipError::too_large: return failure(WorkbookError::part_too_large, part);
        case ZipError::unsupported_method: return failure(WorkbookError::unsupported_compression, part);
        case ZipError::encrypted: return failure(WorkbookError::encrypted_part, part);
        case ZipError::corrupt_entry: return failure(WorkbookError::corrupt_part, part);
        case ZipError::too_many_entries: return failure(WorkbookError::file_too_large);
    }
    return failure(WorkbookError::damaged_package);
}

std::string broken(std::string_view part) { return failure(WorkbookError::broken_xml, message_excerpt(part)); }

std::string over_shared_budget() { return failure(WorkbookError::file_too_large); }

// Makes room for `needed` elements, growing by doubling (or to exactly `needed`), and draws what the
// vector grows by before it grows; false, leaving it as it was, when that cannot be drawn.
template <typename T>
bool make_room(std::vector<T>& items, std::size_t needed, SharedDraw& draw, bool exactly = false) {
    const std::size_t capacity = items.capacity();
    if (needed <= capacity) return true;
    const std::size_t grown = exactly ? needed : std::max(needed, capacity * 2);
    if (!draw.take((grown - capacity) * sizeof(T))) return false;
    items.reserve(grown);
    return true;
}

// Bytes a text holds beyond its own object: none while it fits in the object itself.
std::size_t text_heap_bytes(const std::string& text) {
    return text.capacity() > std::string().capacity() ? text.capacity() : 0;
}

// An XML part's bytes; bytes that are not UTF-8 are refused as any XML parser refuses them, so no
// text reaches a caller that could not be written into a workbook again. The stated size, which
// the text takes exactly, is drawn before it is inflated.
std::expected<std::string, std::string> read_xml_part(const ZipReader& zip, const std::string& part, std::size_t cap,
                                                      SharedDraw& draw) {
    if (const auto size = zip.size(part); size && *size <= cap && !draw.take(*size)) return std::unexpected(over_shared_budget());
    auto text = zip.read(part, cap);
    if (!text) return std::unexpected(zip_failure(text.error(), part));
    if (!is_valid_utf8(*text)) return std::unexpected(broken(part));
    return std::move(*text);
}

// ---- part names ---------------------------------------------------------------------------

std::string_view folder_of(std::string_view part) {
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash + 1);
}

std::string relationships_part(std::string_view part) {
    const auto folder = folder_of(part);
    std::string out(folder);
    out += "_rels/";
    out += part.substr(folder.size());
    out += ".rels";
    return out;
}

// A relationship target, absolute ("/xl/worksheets/sheet1.xml") or relative to the source part's
// folder, as a ZIP entry name with "." and ".." segments resolved.
std::string resolve_target(std::string_view source_part, std::string target) {
    std::replace(target.begin(), target.end(), '\\', '/');
    std::string joined = target.starts_with('/') ? target.substr(1) : std::string(folder_of(source_part)) + target;
    std::vector<std::string_view> segments;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string out;
    for (const auto segment : segments) {
        if (!out.empty()) out += '/';
        out += segment;
    }
    return out;
}

struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // resolved part name
};

bool type_is(std::string_view type, std::string_view last_segment) {
    return type.size() > last_segment.size() && type.ends_with(last_segment) &&
           type[type.size() - last_segment.size() - 1] == '/';
}

std::expected<std::vector<Relationship>, std::string> read_relationships(const ZipReader& zip, std::string_view source_part,
                                                                        SharedDraw& draw) {
    const std::string name = relationships_part(source_part);
    const auto text = read_xml_part(zip, name, max_index_part_bytes, draw);
    if (!text) return std::unexpected(text.error());
    std::vector<Relationship> out;
    xml::Scanner scanner(*text);
    for (;;) {
        const auto event = scanner.next();
        if (event == xml::Event::done) return out;
        if (event == xml::Event::error) return std::unexpected(broken(name));
        if (event != xml::Event::start || scanner.name() != "Relationship") continue;
        if (scanner.attribute("TargetMode") == "External") continue;
        Relationship r;
        std::string target;
        if (!xml::append_attribute(r.id, scanner.attribute("Id")) || !xml::append_attribute(r.type, scanner.attribute("Type")) ||
            !xml::append_attribute(target, scanner.attribute("Target")))
            return std::unexpected(broken(name));
        r.target = resolve_target(source_part, std::move(target));
        if (!make_room(out, out.size() + 1, draw) ||
            !draw.take(text_heap_bytes(r.id) + text_heap_bytes(r.type) + text_heap_bytes(r.target)))
            return std::unexpected(over_shared_budget());
        out.push_back(std::move(r));
    }
}

// ---- numbers and cell references ------------------------------------------------------------

std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::optional<double> parse_double(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// An integer is "-"? digits, fitting int64; "-0" is left to the decimals to keep its sign.
std::optional<std::int64_t> parse_integer(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value == 0 && text.starts_with('-')) return std::nullopt;
    return value;
}

template <typename T>
std::optional<T> parse_unsigned(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(value);
}

struct CellReference {
    std::uint32_t row = 0;  // 0-based
    std::uint32_t column = 0;
};

// "B12" -> row 11, column 1; letters of either case; nullopt outside the sheet's limits.
std::optional<CellReference> parse_reference(std::string_view text) {
    std::size_t i = 0;
    std::uint32_t column = 0;
    while (i < text.size() && i < 4) {
        const char c = static_cast<char>(text[i] & ~0x20);
        if (c < 'A' || c > 'Z') break;
        column = column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
        ++i;
    }
    if (i == 0 || column > max_columns) return std::nullopt;
    const auto row = parse_unsigned<std::uint32_t>(text.substr(i));
    if (!row || *row == 0 || *row > max_rows) return std::nullopt;
    return CellReference{*row - 1, column - 1};
}

std::string reference_text(std::uint32_t row, std::uint32_t column) {
    std::string letters;
    for (std::uint32_t c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// Text of an <si> or <is> element whose start tag was just read: the <t> directly inside it and
// the <t> of each rich-text run <r>, joined; phonetic runs (<rPh>) are left out.
bool read_rich_text(xml::Scanner& scanner, std::string& out) {
    const std::size_t base = scanner.depth();
    bool in_run = false;
    bool in_text = false;
    for (;;) {
        switch (scanner.next()) {
            case xml::Event::start:
                if (scanner.depth() == base + 1 && scanner.name() == "r") in_run = true;
                else if (scanner.name() == "t" && (scanner.depth() == base + 1 || (in_run && scanner.depth() == base + 2)))
                    in_text = true;
                break;
            case xml::Event::end:
                if (scanner.depth() < base) return true;
                if (scanner.name() == "t") in_text = false;
                else if (scanner.name() == "r" && scanner.depth() == base) in_run = false;
                break;
            case xml::Event::text:
                if (in_text && !xml::append_text(out, scanner)) return false;
                break;
            default: return false;
        }
    }
}

std::optional<CellError> error_code(std::string_view text) {
    if (text == "#GETTING_DATA") return CellError::data;
    return error_from_text(text);
}

}  // namespace

// ---- public helpers -------------------------------------------------------------------------

std::string_view error_text(CellError error) {
    switch (error) {
        case CellError::div0: return "#DIV/0!";
        case CellError::na: return "#N/A";
        case CellError::name: return "#NAME?";
        case CellError::null: return "#NULL!";
        case CellError::num: return "#NUM!";
        case CellError::ref: return "#REF!";
        case CellError::value: return "#VALUE!";
        case CellError::data: return "#DATA!";
    }
    return "#N/A";
}

std::optional<CellError> error_from_text(std::string_view text) {
    for (const CellError e : {CellError::div0, CellError::na, CellError::name, CellError::null, CellError::num,
                              CellError::ref, CellError::value, CellError::data})
        if (error_text(e) == text) return e;
    return std::nullopt;
}

std::string_view workbook_error_text(WorkbookError error) {
    switch (error) {
        case WorkbookError::cannot_read_file: return "cannot read the workbook file";
        case WorkbookError::file_too_large: return "workbook file too large";
        case WorkbookError::not_a_workbook: return "not a workbook file";
        case WorkbookError::damaged_package: return "damaged or truncated workbook file";
        case WorkbookError::missing_part: return "workbook part missing";
        case WorkbookError::part_too_large: return "workbook part too large";
        case WorkbookError::unsupported_compression: return "unsupported compression in workbook part";
        case WorkbookError::encrypted_part: return "encrypted workbook part";
        case WorkbookError::corrupt_part: return "corrupt workbook part";
        case WorkbookError::broken_xml: return "broken XML in workbook part";
        case WorkbookError::bad_cell: return "unreadable cell";
        case WorkbookError::range_too_large: return "sheet too large";
        case WorkbookError::no_such_sheet: return "sheet not found";
    }
    return "workbook error";
}

// ---- the workbook ---------------------------------------------------------------------------

struct Workbook::Impl {
    Impl(ZipReader package, SharedDraw shared) : draw(std::move(shared)), zip(std::move(package)) {}

    // First, so that it gives back only once everything else is gone.
    mutable SharedDraw draw;
    ZipReader zip;
    std::vector<std::string> names;
    std::vector<std::string> sheet_parts;
    std::string shared_strings_part;  // empty when the workbook has none
    std::string styles_part;
    // Of the workbook's budget, max_workbook_content_bytes: never more than it.
    mutable std::uint64_t spent = 0;

    // Read on first need; a failure is kept and given again.
    mutable bool strings_loaded = false;
    // All shared strings end to end, and where each one ends: no allocation per string.
    mutable std::string shared_text;
    mutable std::vector<std::uint32_t> shared_ends;
    mutable std::string strings_error;
    mutable bool styles_loaded = false;
    mutable std::vector<bool> date_styles;  // by cellXfs index
    mutable std::string styles_error;

    const std::string* load_shared_strings() const;  // error text, or nullptr when loaded
    const std::string* load_styles() const;
    std::expected<Range, std::string> read_sheet(std::size_t index) const;
};

const std::string* Workbook::Impl::load_shared_strings() const {
    if (strings_loaded) return strings_error.empty() ? nullptr : &strings_error;
    strings_loaded = true;
    if (shared_strings_part.empty()) return nullptr;
    const auto text = read_xml_part(zip, shared_strings_part, max_workbook_bytes, draw);
    if (!text) {
        strings_error = text.error();
        return &strings_error;
    }
    // The text of the table is never longer than the part, and grows to at most its size from a
    // quarter of it by doublings.
    if (!draw.take(text->size())) {
        strings_error = over_shared_budget();
        return &strings_error;
    }
    xml::Scanner scanner(*text);
    shared_text.reserve(text->size() / 4);
    for (;;) {
        const auto event = scanner.next();
        if (event == xml::Event::done) return nullptr;
        if (event == xml::Event::error) break;
        if (event != xml::Event::start) continue;
        if (scanner.name() == "sst") {
            // The count only sizes the table; it is believed no further than the part's size allows.
            if (const auto count = parse_unsigned<std::size_t>(scanner.attribute("uniqueCount"));
                count && !make_room(shared_ends, std::min(*count, text->size() / 8), draw, true))
                return &(strings_error = over_shared_budget());
        } else if (scanner.name() == "si") {
            // Unescaped text is never longer than the part it comes from, so offsets fit 32 bits.
            if (!read_rich_text(scanner, shared_text)) break;
            if (!make_room(shared_ends, shared_ends.size() + 1, draw)) return &(strings_error = over_shared_budget());
            shared_ends.push_back(static_cast<std::uint32_t>(shared_text.size()));
        }
    }
    shared_text.clear();
    shared_ends.clear();
    strings_error = broken(shared_strings_part);
    return &strings_error;
}

const std::string* Workbook::Impl::load_styles() const {
    if (styles_loaded) return styles_error.empty() ? nullptr : &styles_error;
    styles_loaded = true;
    if (styles_part.empty()) return nullptr;
    const auto text = read_xml_part(zip, styles_part, max_workbook_bytes, draw);
    if (!text) {
        styles_error = text.error();
        return &styles_error;
    }
    xml::Scanner scanner(*text);
    std::vector<std::pair<std::uint32_t, bool>> custom;  // numFmtId, is a date format
    std::vector<std::uint32_t> format_ids;            // numFmtId of each cellXfs entry
    std::size_t cell_xfs_depth = 0;
    std::size_t num_fmts_depth = 0;
    std::string code;
    for (;;) {
        const auto event = scanner.next();
        if (event == xml::Event::error) {
            styles_error = broken(styles_part);
            return &styles_error;
        }
        if (event == xml::Event::done) break;
        if (event == xml::Event::end && cell_xfs_depth != 0 && scanner.depth() < cell_xfs_depth) cell_xfs_depth = 0;
        if (event == xml::Event::end && num_fmts_depth != 0 && scanner.depth() < num_fmts_depth) num_fmts_depth = 0;
        if (event != xml::Event::start) continue;
        if (scanner.name() == "numFmts") {
            num_fmts_depth = scanner.depth();
        } else if (scanner.name() == "numFmt" && num_fmts_depth != 0 && scanner.depth() == num_fmts_depth + 1) {
            // Only the list of number formats: a conditional format (dxf) carries one of its own.
            code.clear();
            const auto id = parse_unsigned<std::uint32_t>(scanner.attribute("numFmtId"));
            if (id && xml::append_attribute(code, scanner.attribute("formatCode"))) {
                if (!make_room(custom, custom.size() + 1, draw)) return &(styles_error = over_shared_budget());
                custom.emplace_back(*id, is_date_format_code(code));
            }
        } else if (scanner.name() == "cellXfs") {
            cell_xfs_depth = scanner.depth();
        } else if (scanner.name() == "xf" && cell_xfs_depth != 0 && scanner.depth() == cell_xfs_depth + 1) {
            if (!make_room(format_ids, format_ids.size() + 1, draw)) return &(styles_error = over_shared_budget());
            format_ids.push_back(parse_unsigned<std::uint32_t>(scanner.attribute("numFmtId")).value_or(0));
        }
    }
    // A format defined twice counts as its last definition.
    std::stable_sort(custom.begin(), custom.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    date_styles.reserve(format_ids.size());
    for (const auto id : format_ids) {
        const auto after = std::upper_bound(custom.begin(), custom.end(), id, [](std::uint32_t v, const auto& e) { return v < e.first; });
        const bool defined = after != custom.begin() && std::prev(after)->first == id;
        date_styles.push_back(defined ? std::prev(after)->second : is_builtin_date_format(id));
    }
    return nullptr;
}

namespace {

// Whether a range of `cells` cells, `values` of them holding a value, may be laid out densely.
bool range_fits(std::size_t cells, std::size_t values) {
    return cells <= max_range_cells && (cells <= sparse_range_floor || cells <= values * max_cells_per_value);
}

// The cells of one sheet row so far, dense from the leftmost column seen in that row.
struct RowCells {
    std::uint32_t first_column = 0;
    Row cells;
};

}  // namespace

std::expected<Range, std::string> Workbook::Impl::read_sheet(std::size_t index) const {
    const std::string& part = sheet_parts[index];
    const auto text = read_xml_part(zip, part, max_workbook_bytes, draw);
    if (!text) return std::unexpected(text.error());

    // Cells by sheet row, each row dense over its own span; the range is laid out at the end, when
    // its bounds are known. A row's span never exceeds the range's width, so the slots of all rows
    // together never exceed the range's cell count: counting them enforces the caps early.
    std::vector<RowCells> rows;
    std::size_t slots = 0;
    std::size_t values = 0;  // slots that hold a value
    std::size_t text_bytes = 0;
    std::uint32_t top = max_rows, bottom = 0, left = max_columns, right = 0;

    xml::Scanner scanner(*text);
    bool in_data = false;
    std::uint32_t row = 0;        // current sheet row
    std::int64_t last_row = -1;   // for rows without r
    std::int64_t last_column = -1;
    std::string value;
    std::string inline_text;
    std::size_t scratch_drawn = 0;  // the most the two texts above have held

    const std::string part_quoted = message_excerpt(part);
    const auto bad_cell_text = [&](std::string_view reference) {
        return std::unexpected(failure(WorkbookError::bad_cell, std::string(reference) + " (" + part_quoted + ")"));
    };
    const auto bad_cell = [&](std::uint32_t r, std::uint32_t c) { return bad_cell_text(reference_text(r, c)); };

    for (;;) {
        const auto event = scanner.next();
        if (event == xml::Event::done) break;
        if (event == xml::Event::error) return std::unexpected(broken(part));
        if (event == xml::Event::end && scanner.name() == "sheetData") in_data = false;
        if (event != xml::Event::start) continue;
        const std::string_view name = scanner.name();
        if (!in_data) {
            if (name == "sheetData") in_data = true;
            continue;
        }
        if (name == "row") {
            if (scanner.has_attribute("r")) {
                const auto r = parse_unsigned<std::uint32_t>(trim_ascii(scanner.attribute("r")));
                if (!r || *r == 0 || *r > max_rows) return bad_cell_text("row " + message_excerpt(scanner.attribute("r")));
                row = *r - 1;
            } else {
                if (last_row + 1 >= max_rows) return std::unexpected(failure(WorkbookError::range_too_large, part_quoted));
                row = static_cast<std::uint32_t>(last_row + 1);
            }
            last_row = row;
            last_column = -1;
            continue;
        }
        if (name != "c") continue;

        // One pass over the attributes; the cell's own reference wins over the row it stands in.
        std::string_view reference_text_raw, type, style_text;
        bool has_reference = false;
        for (const auto& a : scanner.attributes()) {
            if (a.name.size() != 1) continue;
            if (a.name[0] == 'r') reference_text_raw = a.value, has_reference = true;
            else if (a.name[0] == 't') type = a.value;
            else if (a.name[0] == 's') style_text = a.value;
        }
        std::uint32_t cell_row = row;
        std::uint32_t column = 0;
        if (has_reference) {
            const auto reference = parse_reference(trim_ascii(reference_text_raw));
            if (!reference) return bad_cell_text(message_excerpt(reference_text_raw));
            cell_row = reference->row;
            column = reference->column;
        } else {
            if (last_column + 1 >= max_columns) return std::unexpected(failure(WorkbookError::range_too_large, part_quoted));
            column = static_cast<std::uint32_t>(last_column + 1);
        }
        last_column = column;
        // An absent or unreadable style is the default style 0.
        const std::uint32_t style = parse_unsigned<std::uint32_t>(style_text).value_or(0);

        value.clear();
        inline_text.clear();
        bool has_value = false;
        bool has_inline = false;
        const std::size_t cell_depth = scanner.depth();
        bool in_value = false;
        for (bool open = true; open;) {
            switch (scanner.next()) {
                case xml::Event::start:
                    if (scanner.depth() != cell_depth + 1) {
                        if (!scanner.skip_element()) return std::unexpected(broken(part));
                    } else if (scanner.name() == "v") {
                        has_value = in_value = true;
                    } else if (scanner.name() == "is") {
                        has_inline = true;
                        if (!read_rich_text(scanner, inline_text)) return std::unexpected(broken(part));
                    } else if (!scanner.skip_element()) {  // formulas and anything else
                        return std::unexpected(broken(part));
                    }
                    break;
                case xml::Event::end:
                    in_value = false;
                    if (scanner.depth() < cell_depth) open = false;
                    break;
                case xml::Event::text:
                    if (in_value && !xml::append_text(value, scanner)) return std::unexpected(broken(part));
                    break;
                default: return std::unexpected(broken(part));
            }
        }
        if (const std::size_t scratch = value.capacity() + inline_text.capacity(); scratch > scratch_drawn) {
            if (!draw.take(scratch - scratch_drawn)) return std::unexpected(over_shared_budget());
            scratch_drawn = scratch;
        }

        Cell cell;
        const std::string_view v = trim_ascii(value);
        if (type == "inlineStr") {
            if (has_inline) cell = Cell::make_text(std::move(inline_text));
            else if (!value.empty()) cell = Cell::make_text(std::move(value));
        } else if (!has_value || value.empty()) {
            // No cached value: an empty cell (a formula never calculated, a styled blank).
        } else if (type.empty() || type == "n") {
            if (const auto* error = load_styles()) return std::unexpected(*error);
            const bool is_date = style < date_styles.size() && date_styles[style];
            if (is_date) {
                const auto number = parse_double(v);
                if (!number) return bad_cell(cell_row, column);
                cell = Cell::make_serial(*number);
            } else if (const auto integer = parse_integer(v)) {
                cell = Cell::make_integer(*integer);
            } else if (const auto number = parse_double(v)) {
                cell = Cell::make_decimal(*number);
            } else {
                return bad_cell(cell_row, column);
            }
        } else if (type == "s") {
            if (const auto* error = load_shared_strings()) return std::unexpected(*error);
            const auto item = parse_unsigned<std::size_t>(v);
            if (!item || *item >= shared_ends.size()) return bad_cell(cell_row, column);
            const std::uint32_t begin = *item == 0 ? 0 : shared_ends[*item - 1];
            const std::uint32_t length = shared_ends[*item] - begin;
            // Each cell gets a copy of its own: many cells taking one long string would cost
            // far more than the parts, so each copy is paid for before it is made.
            if (length > max_workbook_content_bytes - spent) return std::unexpected(failure(WorkbookError::file_too_large));
            spent += length;
            if (!draw.take(length > std::string().capacity() ? length : 0)) return std::unexpected(over_shared_budget());
            cell = Cell::make_text(shared_text.substr(begin, length));
        } else if (type == "str") {
            cell = Cell::make_text(std::move(value));
        } else if (type == "b") {
            if (v == "1" || v == "true") cell = Cell::make_boolean(true);
            else if (v == "0" || v == "false") cell = Cell::make_boolean(false);
            else return bad_cell(cell_row, column);
        } else if (type == "e") {
            if (const auto code = error_code(v)) cell = Cell::make_error(*code);
            else cell = Cell::make_text(std::string(v));
        } else if (type == "d") {
            if (v.starts_with('P') || v.starts_with("-P")) cell = Cell::make_duration_text(std::string(v));
            else cell = Cell::make_date_time_text(std::string(v));
        } else {
            return bad_cell(cell_row, column);
        }
        if (cell.kind == CellKind::empty) continue;
        // One long shared string given to many cells would be copied into each of them.
        text_bytes += cell.text.size();
        if (text_bytes > max_workbook_bytes) return std::unexpected(failure(WorkbookError::range_too_large, part_quoted));
        // A copy of a shared string was drawn before it was made; any other text is the value read.
        if (type != "s" && !draw.take(text_heap_bytes(cell.text))) return std::unexpected(over_shared_budget());

        if (cell_row >= rows.size()) {
            if (!make_room(rows, std::size_t{cell_row} + 1, draw)) return std::unexpected(over_shared_budget());
            rows.resize(cell_row + 1);
        }
        RowCells& target = rows[cell_row];
        const std::size_t before = target.cells.size();
        ++values;
        if (target.cells.empty()) {
            if (!make_room(target.cells, 1, draw)) return std::unexpected(over_shared_budget());
            target.first_column = column;
            target.cells.push_back(std::move(cell));
        } else if (column >= target.first_column) {
            const std::size_t at = column - target.first_column;
            if (at >= target.cells.size()) {
                if (!make_room(target.cells, at + 1, draw)) return std::unexpected(over_shared_budget());
                target.cells.resize(at + 1);
            } else if (target.cells[at].kind != CellKind::empty) {
                --values;
            }
            target.cells[at] = std::move(cell);  // a later cell at the same place wins
        } else {
            // Growing to the left by at least the row's size keeps cells given right to left
            // linear; never past the leftmost column seen, so a row's span stays within the range.
            const std::int64_t doubled = std::int64_t{target.first_column} - static_cast<std::int64_t>(target.cells.size());
            const auto grown = static_cast<std::uint32_t>(std::max<std::int64_t>(std::min<std::int64_t>(column, doubled), std::min(left, column)));
            if (!make_room(target.cells, target.cells.size() + (target.first_column - grown), draw))
                return std::unexpected(over_shared_budget());
            target.cells.insert(target.cells.begin(), target.first_column - grown, Cell{});
            target.first_column = grown;
            target.cells[column - grown] = std::move(cell);
        }
        slots += target.cells.size() - before;
        if (!range_fits(slots, values)) return std::unexpected(failure(WorkbookError::range_too_large, part_quoted));
        top = std::min(top, cell_row);
        bottom = std::max(bottom, cell_row);
        left = std::min(left, column);
        right = std::max(right, column);
    }

    Range range;
    if (slots == 0) return range;
    const std::size_t height = std::size_t{bottom} - top + 1;
    const std::size_t width = std::size_t{right} - left + 1;
    if (!range_fits(height * width, values)) return std::unexpected(failure(WorkbookError::range_too_large, part_quoted));
    range.first_row = top;
    range.first_column = left;
    if (!make_room(range.rows, height, draw, true)) return std::unexpected(over_shared_budget());
    for (std::size_t r = top; r <= bottom; ++r) {
        Row& out = range.rows.emplace_back(std::move(rows[r].cells));
        if (!make_room(out, width, draw, true)) return std::unexpected(over_shared_budget());
        if (!out.empty() && rows[r].first_column > left) out.insert(out.begin(), rows[r].first_column - left, Cell{});
        out.resize(width);
    }
    return range;
}

Workbook::Workbook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

std::expected<Workbook, std::string> Workbook::open(const std::filesystem::path& path, SharedBudget* shared) {
    if (path.native().find(std::filesystem::path::value_type{}) != std::filesystem::path::string_type::npos)
        return std::unexpected(failure(WorkbookError::cannot_read_file, std::make_error_code(std::errc::invalid_argument).message()));
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::unexpected(failure(WorkbookError::cannot_read_file, ec.message()));
    if (size > max_workbook_bytes) return std::unexpected(failure(WorkbookError::file_too_large));
    SharedDraw draw(shared);
    if (!draw.take(size)) return std::unexpected(over_shared_budget());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::unexpected(failure(WorkbookError::cannot_read_file));
    return open_package(std::move(bytes), std::move(draw));
}

std::expected<Workbook, std::string> Workbook::open_memory(std::vector<std::uint8_t> bytes, SharedBudget* shared) {
    if (bytes.size() > max_workbook_bytes) return std::unexpected(failure(WorkbookError::file_too_large));
    SharedDraw draw(shared);
    if (!draw.take(bytes.size())) return std::unexpected(over_shared_budget());
    return open_package(std::move(bytes), std::move(draw));
}

std::expected<Workbook, std::string> Workbook::open_package(std::vector<std::uint8_t> bytes, SharedDraw draw) {
    auto zip = ZipReader::open(std::move(bytes));
    if (!zip) return std::unexpected(zip_failure(zip.error(), {}));
    auto impl = std::make_unique<Impl>(std::move(*zip), std::move(draw));
    SharedDraw& drawn = impl->draw;

    // The package's relationships name the workbook part.
    const auto package = read_relationships(impl->zip, "", drawn);
    if (!package) return std::unexpected(package.error());
    const auto office = std::find_if(package->begin(), package->end(), [](const Relationship& r) { return type_is(r.type, "officeDocument"); });
    if (office == package->end()) return std::unexpected(failure(WorkbookError::missing_part, "workbook"));
    const std::string workbook_part = office->target;

    const auto relationships = read_relationships(impl->zip, workbook_part, drawn);
    if (!relationships) return std::unexpected(relationships.error());
    for (const auto& r : *relationships) {
        if (type_is(r.type, "sharedStrings") && impl->shared_strings_part.empty()) impl->shared_strings_part = r.target;
        if (type_is(r.type, "styles") && impl->styles_part.empty()) impl->styles_part = r.target;
    }

    // Looked up by id, so a workbook with many sheets opens in linear time; the first of two
    // relationships with one id counts.
    std::unordered_map<std::string_view, const Relationship*> by_id;
    // A node and a bucket for each.
    if (!drawn.take(relationships->size() * 64)) return std::unexpected(over_shared_budget());
    for (const auto& r : *relationships) by_id.emplace(r.id, &r);

    const auto text = read_xml_part(impl->zip, workbook_part, max_index_part_bytes, drawn);
    if (!text) return std::unexpected(text.error());
    // What reading every sheet once inflates: a part over the cap is refused before it is
    // inflated and costs nothing, and a part named by many sheets counts for each of them.
    const auto inflated_cost = [](std::uint64_t size) { return size > max_workbook_bytes ? 0 : size; };
    std::uint64_t content = 0;
    xml::Scanner scanner(*text);
    for (;;) {
        const auto event = scanner.next();
        if (event == xml::Event::done) break;
        if (event == xml::Event::error) return std::unexpected(broken(workbook_part));
        if (event != xml::Event::start || scanner.name() != "sheet") continue;
        std::string name, id;
        if (!xml::append_attribute(name, scanner.attribute("name")) || !xml::append_attribute(id, scanner.attribute("id")))
            return std::unexpected(broken(workbook_part));
        const auto found = by_id.find(id);
        if (found == by_id.end()) return std::unexpected(failure(WorkbookError::missing_part, "sheet " + message_excerpt(name)));
        const Relationship* target = found->second;
        if (!type_is(target->type, "worksheet")) continue;  // chart sheets, dialog sheets, macro sheets
        const auto size = impl->zip.size(target->target);
        if (!size) return std::unexpected(zip_failure(size.error(), target->target));
        content += inflated_cost(*size);
        if (!make_room(impl->names, impl->names.size() + 1, drawn) || !make_room(impl->sheet_parts, impl->sheet_parts.size() + 1, drawn) ||
            !drawn.take(text_heap_bytes(name) + text_heap_bytes(target->target)))
            return std::unexpected(over_shared_budget());
        impl->names.push_back(std::move(name));
        impl->sheet_parts.push_back(target->target);
    }
    for (const std::string* part : {&impl->shared_strings_part, &impl->styles_part})
        if (const auto size = impl->zip.size(*part)) content += inflated_cost(*size);
    if (content > max_workbook_content_bytes) return std::unexpected(failure(WorkbookError::file_too_large));
    impl->spent = content;
    return Workbook(std::move(impl));
}

const std::vector<std::string>& Workbook::sheet_names() const { return impl_->names; }

std::expected<Range, std::string> Workbook::range(std::size_t index) const {
    if (index >= impl_->names.size()) return std::unexpected(failure(WorkbookError::no_such_sheet, "#" + std::to_string(index + 1)));
    return impl_->read_sheet(index);
}

std::expected<Range, std::string> Workbook::range(std::string_view name) const {
    const auto& names = impl_->names;
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return std::unexpected(failure(WorkbookError::no_such_sheet, message_excerpt(name)));
    return impl_->read_sheet(static_cast<std::size_t>(found - names.begin()));
}

}  // namespace varduna::platform
