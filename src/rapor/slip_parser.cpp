/*
 * Builds one day's figures from a slip workbook in two passes over the same summary: first the
 * orders on "Paketleme", then the material and package totals on "CAK". Columns are looked up by
 * heading, and small accessors turn a missing column or a short row into a default, so the row
 * loops need no bounds checks. Failing to open the workbook or to read either sheet returns an
 * error instead of a partly filled summary. Diagnostic lines come from the "CAK" pass alone and
 * are gathered in a string that the caller owns or the shorter overload prints.
 */
#include "rapor/slip_parser.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "platform/debug_quoted.hpp"
#include "platform/numbers.hpp"
#include "platform/text.hpp"
#include "platform/workbook.hpp"
#include "rapor/product_classification.hpp"
#include "rapor/report_cells.hpp"
#include "uretim/cell_text.hpp"
#include "uretim/code_rules.hpp"

namespace varduna::rapor {

namespace {

using platform::Cell;
using platform::Row;
using Column = std::optional<std::size_t>;

// Null when the heading was not found or the row ends before that column. The pointer refers into
// `row`, so it must not outlive it.
const Cell* cell_at(const Row& row, Column column) {
    return column && *column < row.size() ? &row[*column] : nullptr;
}

std::string text_at(const Row& row, Column column) {
    const Cell* cell = cell_at(row, column);
    return cell ? uretim::cell_text(*cell) : std::string();
}

// A missing cell counts as 1, not 0: without a quantity column each order row still adds one
// piece, and without a package column it counts as a one-package order. A cell that is present but
// empty goes through cell_count instead.
std::uint32_t count_at(const Row& row, Column column) {
    const Cell* cell = cell_at(row, column);
    return cell ? cell_count(*cell) : 1;
}

// A missing cell gives 0, so it leaves the running sums as they are.
double number_at(const Row& row, Column column) {
    const Cell* cell = cell_at(row, column);
    return cell ? cell_number(*cell) : 0.0;
}

// Also true for a row without cells. A text cell holding an empty string is not of kind empty, so
// it makes the row count as filled.
bool all_empty(const Row& row) {
    for (const auto& cell : row) {
        if (cell.kind != platform::CellKind::empty) return false;
    }
    return true;
}

void count_order_row(ProductionFileSummary& summary, const Row& row, const std::optional<uretim::ProductMap>& products,
                     Column district, Column name, Column description, Column quantity, Column packages) {
    const std::uint32_t q = count_at(row, quantity);
    const std::uint32_t p = count_at(row, packages);
    const std::string d = platform::trim(text_at(row, district));
    const std::string n = platform::trim(text_at(row, name));
    const std::string t = text_at(row, description);
    // Either a description or a name makes the row an order; a district or quantity alone does
    // not. This must come before the counters, or blank rows would be counted as orders of one
    // piece.
    if (platform::trim_view(t).empty() && n.empty()) return;
    // Orders count rows while pieces add quantities: a row with quantity 3 adds 1 here and 3
    // below.
    summary.siparis += 1;
    summary.adet += q;

    // A row whose description yields no model code stays out of the product and package lists, but
    // it is already in the order totals and can still count for its district, family and variant.
    if (const auto code = model_code(t)) {
        std::string display = n.empty() ? *code : *code + " " + n;
        if (products) {
            // The product workbook's name wins, next to the full code with its colour.
            const std::string word = platform::to_upper(first_word(t).value_or(""));
            // The lookup uses the word without its variant suffix, while the displayed key keeps
            // the whole word, so colours of one product remain separate entries.
            const auto found = products->find(uretim::strip_variant_suffix(word));
            if (found != products->end()) {
                const std::string product_name = platform::trim(found->second.urun_ismi);
                if (!product_name.empty() && product_name != "???" && product_name != "-") {
                    display = word + " " + product_name;
                }
            }
        }
        summary.urunler[display] += q;
        // Anything other than 1 or 2, zero included, lands in the third list. These lists count
        // rows, not pieces: quantity 4 in 2 packages adds 4 to urunler and 1 to paket2_urunler.
        auto& package_list = p == 1 ? summary.paket1_urunler : p == 2 ? summary.paket2_urunler : summary.paket3_urunler;
        package_list[display] += 1;
        if (products) add_package_groups(summary, *products, t, display, p);
    }
    // Orders without a district are left out, so the district figures can add up to less than
    // adet.
    if (!d.empty()) summary.ilceler[d] += q;
    if (const auto family = product_family(t)) summary.urun_dagilimi[*family] += q;
    if (const auto variant = variant_code(t)) summary.varyantlar[variant_colour_name(*variant)] += q;
}

void read_packing_sheet(ProductionFileSummary& summary, const platform::Range& range,
                        const std::optional<uretim::ProductMap>& products) {
    // An empty sheet is not an error; returning here also keeps front() from being called on an
    // empty list.
    if (range.rows.empty()) return;
    static constexpr std::string_view district_aliases[] = {"ilçe", "ilce"};
    static constexpr std::string_view name_aliases[] = {"ürün ismi", "urun ismi"};
    static constexpr std::string_view description_aliases[] = {"urun aciklamasi"};
    static constexpr std::string_view package_aliases[] = {"paket #", "paket sayisi"};
    const auto headers = normalise_header_row(range.rows.front());
    const Column district = find_report_column(headers, district_aliases);
    const Column name = find_report_column(headers, name_aliases);
    // Only the description has a fallback position, index 3, the fourth column. The other columns
    // stay unset and take the accessors' defaults.
    const Column description = find_report_column(headers, description_aliases).value_or(3);
    const Column quantity = find_quantity_column(headers);
    const Column packages = find_report_column(headers, package_aliases);
    for (std::size_t i = 1; i < range.rows.size(); ++i) {
        count_order_row(summary, range.rows[i], products, district, name, description, quantity, packages);
    }
}

void read_cutting_sheet(ProductionFileSummary& summary, const platform::Range& range, std::string& out) {
    static constexpr std::string_view sunta[] = {"sunta"};
    static constexpr std::string_view delik[] = {"delik"};
    static constexpr std::string_view pvc[] = {"pvc"};
    static constexpr std::string_view paket[] = {"paket sayisi"};
    // The heading row sits below the slip's totals row: the first row naming both "sunta" and "pvc".
    std::size_t heading = 0;
    std::vector<std::string> headers;
    for (; heading < range.rows.size(); ++heading) {
        headers = normalise_header_row(range.rows[heading]);
        if (find_report_column(headers, sunta) && find_report_column(headers, pvc)) break;
    }
    // Without a heading row nothing is added and no line is written, not even the total.
    if (heading == range.rows.size()) return;
    const Column sunta_column = find_report_column(headers, sunta);
    const Column delik_column = find_report_column(headers, delik);
    const Column pvc_column = find_report_column(headers, pvc);
    const Column paket_column = find_report_column(headers, paket);
    std::size_t package_rows = 0;
    for (std::size_t i = heading + 1; i < range.rows.size(); ++i) {
        const Row& row = range.rows[i];
        if (all_empty(row)) continue;
        summary.sunta += number_at(row, sunta_column);
        summary.delik += number_at(row, delik_column);
        summary.pvc += number_at(row, pvc_column);
        // Rows too short to reach the package column, or a sheet without one, add no packages and
        // write no line.
        if (const Cell* cell = cell_at(row, paket_column)) {
            const double value = cell_number(*cell);
            summary.paket_sayisi += value;
            // The counter keeps rising past the cap, which gives the number left out: 1003 package
            // rows write 1000 lines and then report 3 more.
            if (++package_rows <= max_cutting_row_lines) {
                out += fmt::format("[CAK] row={} paket_sayisi={} raw={}\n", i + 1, platform::format_shortest(value),
                                   raw_cell(*cell));
            }
        }
    }
    if (package_rows > max_cutting_row_lines) {
        out += fmt::format("[CAK] ... {} satır daha yazılmadı\n", package_rows - max_cutting_row_lines);
    }
    // The total includes the rows whose own lines were left out.
    out += fmt::format("[CAK] toplam paket_sayisi={}\n", platform::format_shortest(summary.paket_sayisi));
}

}  // namespace

std::string raw_cell(const platform::Cell& cell) {
    using platform::CellKind;
    switch (cell.kind) {
        case CellKind::empty: return "Empty";
        case CellKind::integer: return "Int(" + std::to_string(cell.integer) + ")";
        case CellKind::decimal: return "Float(" + platform::format_shortest(cell.number) + ")";
        case CellKind::text: return "String(" + platform::debug_quoted(platform::message_excerpt(cell.text)) + ")";
        case CellKind::boolean: return cell.boolean ? "Bool(true)" : "Bool(false)";
        case CellKind::date_time_serial: return "DateTime(" + platform::format_shortest(cell.number) + ")";
        case CellKind::date_time_text: return "DateTimeIso(" + platform::debug_quoted(platform::message_excerpt(cell.text)) + ")";
        case CellKind::duration_text: return "DurationIso(" + platform::debug_quoted(platform::message_excerpt(cell.text)) + ")";
        case CellKind::error: return "Error(" + std::string(platform::error_text(cell.error)) + ")";
    }
    // Reached only if the kind is none of the enumerators above.
    return "Empty";
}

std::expected<ProductionFileSummary, std::string> parse_slip_workbook(
    std::string_view path, platform::LocalDate date, const std::optional<uretim::ProductMap>& products,
    std::string& out, platform::SharedBudget* shared) {
    // Going through u8string makes the path's bytes read as UTF-8 rather than in the platform's
    // narrow encoding, which matters for Turkish letters in file names.
    auto workbook = platform::Workbook::open(std::filesystem::path(std::u8string(path.begin(), path.end())), shared);
    if (!workbook) return std::unexpected(fmt::format("Üretim dosyası açılamadı.\nDosya: {}\nDetay: {}", path, workbook.error()));
    ProductionFileSummary summary = new_file_summary();
    summary.tarih = date;

    const auto packing = workbook->range("Paketleme");
    if (!packing) return std::unexpected(fmt::format("Paketleme sayfası okunamadı.\nDosya: {}\nDetay: {}", path, packing.error()));
    read_packing_sheet(summary, *packing, products);

    const auto cutting = workbook->range("CAK");
    // The last point of failure comes before anything is appended, so a failed parse leaves `out`
    // as the caller passed it.
    if (!cutting) return std::unexpected(fmt::format("CAK sayfası okunamadı.\nDosya: {}\nDetay: {}", path, cutting.error()));
    read_cutting_sheet(summary, *cutting, out);
    return summary;
}

// Collects the lines first and writes them in one call after parsing; a failed parse prints
// nothing, and no shared budget is used.
std::expected<ProductionFileSummary, std::string> parse_slip_workbook(
    std::string_view path, platform::LocalDate date, const std::optional<uretim::ProductMap>& products) {
    std::string out;
    auto summary = parse_slip_workbook(path, date, products, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return summary;
}

}  // namespace varduna::rapor
