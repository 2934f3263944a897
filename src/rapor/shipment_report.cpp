/*
 * Builds the production report from a folder of tevo workbooks. tevo_report loads the optional
 * product map, lets read_workbook_folder choose files by shipment_file_date and read them through
 * read_shipment_summary, then passes the date-sorted summaries to assemble_report. Within a
 * workbook the heading row settles the columns, and count_shipment_row adds the later rows to that
 * file's summary. Several workbooks may be read at once on different threads, sharing the product
 * map, which they only read, and one memory budget.
 */
#include "rapor/shipment_report.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/debug_quoted.hpp"
#include "platform/files.hpp"
#include "platform/regex.hpp"
#include "platform/text.hpp"
#include "platform/workbook.hpp"
#include "rapor/product_classification.hpp"
#include "rapor/report_assembly.hpp"
#include "rapor/report_cells.hpp"
#include "rapor/report_folder.hpp"
#include "uretim/cell_text.hpp"
#include "uretim/code_rules.hpp"

namespace varduna::rapor {

namespace {

// The number after the date may have any length and is not used: tevo_20261217.xlsx and
// tevo_20261217_3.xlsx both give 17 December 2026.
VARDUNA_REGEX(tevo_file_pattern, R"(^tevo_(\d{8})(?:_(\d+))?\.xlsx$)")

// The headings as a list: ["sn", "brand", "ean code"], with backslash escapes inside; a long row
// ends in "…".
std::string heading_list(const std::vector<std::string>& headings) {
    std::string out = "[";
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (i > 0) out += ", ";
        // The separator is already written at this point, so a cut list ends in ", …]". A row of
        // exactly max_quoted_texts headings is shown whole, without the mark.
        if (i == platform::max_quoted_texts) {
            out += "…";
            break;
        }
        out += platform::debug_quoted(platform::message_excerpt(headings[i]));
    }
    return out + "]";
}

double attribute_or_zero(std::string_view value) {
    // An attribute that gives no number adds nothing to the sums instead of failing the workbook.
    return attribute_number(value).value_or(0.0);
}

// Adds one row to the summary. A row with a blank code returns before anything is counted, so it
// is not an order either. The columns are checked against the row's own size, because a row may be
// shorter than the heading row.
void count_shipment_row(ProductionFileSummary& summary, const platform::Row& row,
                        const std::optional<uretim::ProductMap>& products, std::size_t code_column,
                        std::optional<std::size_t> district_column, std::optional<std::size_t> quantity_column) {
    const std::string code = code_column < row.size() ? uretim::cell_text(row[code_column]) : std::string();
    if (platform::trim_view(code).empty()) return;
    // Without a quantity column, or when the row ends before it, the row stands for one piece.
    const std::uint32_t q =
        quantity_column && *quantity_column < row.size() ? cell_count(row[*quantity_column]) : 1;
    const std::string district =
        district_column && *district_column < row.size() ? uretim::cell_text(row[*district_column]) : std::string();
    // Orders count rows and adet counts pieces: a row with quantity 3 adds 1 here and 3 below.
    summary.siparis += 1;
    summary.adet += q;

    const std::string upper = platform::to_upper(platform::trim_view(code));
    std::string display = upper;
    if (products) {
        // The lookup drops the variant suffix, while display keeps the full code, so variants
        // share one product's attributes but are listed apart.
        const auto found = products->find(uretim::strip_variant_suffix(upper));
        if (found != products->end()) {
            const auto& product = found->second;
            const std::string name = platform::trim(product.urun_ismi);
            // A name that is blank or only a placeholder is left off, and the product is then
            // listed by its code alone.
            if (!name.empty() && name != "???" && name != "-") display = upper + " " + name;
            summary.sunta += q * attribute_or_zero(product.sunta);
            summary.delik += q * attribute_or_zero(product.delik);
            summary.pvc += q * attribute_or_zero(product.pvc);
            // The door count stands for the product's package count: at least one per piece.
            const auto doors = attribute_number(product.kapak_sayisi);
            // With quantity 3, two doors add 6 packages; zero doors, or no usable number, add 3. A
            // code that is not in the product map adds none.
            summary.paket_sayisi += q * (doors && !std::isnan(*doors) ? std::max(1.0, *doors) : 1.0);
        }
    }
    summary.urunler[display] += q;
    // Counts rows, not pieces, as does the 1 given to add_package_groups: quantity 3 adds 3 to
    // urunler but 1 here.
    summary.paket1_urunler[display] += 1;
    if (products) add_package_groups(summary, *products, code, display, 1);
    // A row with no district, family or variant is left out of that list only, so a list's sum may
    // be below adet.
    if (const std::string d = platform::trim(district); !d.empty()) summary.ilceler[d] += q;
    if (const auto family = product_family(code)) summary.urun_dagilimi[*family] += q;
    if (const auto variant = variant_code(code)) summary.varyantlar[variant_colour_name(*variant)] += q;
}

}  // namespace

std::optional<platform::LocalDate> shipment_file_date(std::string_view name) {
    const auto match = tevo_file_pattern().full_match(name);
    if (!match) return std::nullopt;
    // An impossible date, or digits of another script that \d let through, gives none here, and
    // the folder reader then passes over the file.
    return date_from_compact_digits(*match->group(1));
}

std::expected<ProductionFileSummary, std::string> read_shipment_summary(
    std::string_view path, platform::LocalDate date, const std::optional<uretim::ProductMap>& products,
    platform::SharedBudget* shared) {
    auto workbook = platform::Workbook::open(std::filesystem::path(std::u8string(path.begin(), path.end())), shared);
    if (!workbook) return std::unexpected(fmt::format("TEVO dosyası açılamadı.\nDosya: {}\nDetay: {}", path, workbook.error()));
    if (workbook->sheet_names().empty()) return std::unexpected(fmt::format("TEVO dosyasında sayfa bulunamadı.\nDosya: {}", path));
    // Only the first sheet is read; further sheets do not affect the report.
    const auto range = workbook->range(std::size_t{0});
    if (!range) return std::unexpected(fmt::format("TEVO sayfası okunamadı.\nDosya: {}\nDetay: {}", path, range.error()));

    ProductionFileSummary summary = new_file_summary();
    summary.tarih = date;
    // Must come before front(), which needs at least one row. An empty sheet counts as a file with
    // zero figures for its date, not as a missing code column.
    if (range->rows.empty()) return summary;

    static constexpr std::string_view code_aliases[] = {"uretici stok kodu", "stok kodu", "urun kodu", "uretici stok"};
    static constexpr std::string_view district_aliases[] = {"ilçe", "ilce"};
    const auto headings = normalise_header_row(range->rows.front());
    // The code column is the only one required; without a district or quantity column the rows are
    // still counted.
    const auto code_column = find_report_column(headings, code_aliases);
    if (!code_column) {
        return std::unexpected(fmt::format("TEVO dosyasında 'ÜRETİCİ STOK KODU' sütunu bulunamadı.\nDosya: {}\nMevcut başlıklar: {}", path, heading_list(headings)));
    }
    const auto district_column = find_report_column(headings, district_aliases);
    const auto quantity_column = find_quantity_column(headings);
    for (std::size_t i = 1; i < range->rows.size(); ++i) {
        count_shipment_row(summary, range->rows[i], products, *code_column, district_column, quantity_column);
    }
    return summary;
}

std::expected<ProductionReport, std::string> tevo_report(const std::string& folder,
                                                         const std::optional<std::string>& product_workbook) {
    // Loaded before the folder is checked, so when both arguments are wrong the product workbook's
    // error is the one returned.
    auto products = load_optional_product_info(product_workbook);
    if (!products) return std::unexpected(std::move(products.error()));
    if (!platform::path_exists(folder)) {
        return std::unexpected(fmt::format("TEVO üretim klasörü bulunamadı.\nBeklenen konum: {}", folder));
    }
    // Filled in at run time, so the compiler does not check the placeholders: their number and
    // order must match what FolderMessages lists.
    static constexpr FolderMessages messages{
        "TEVO klasörü okunamadı.\nKlasör: {}\nDetay: {}",
        "TEVO klasöründe dosya okunamadı.\nDetay: {}",
        "Rapor için TEVO üretim dosyası bulunamadı.\nBeklenen desen: {}\\tevo_YYYYAAGG.xlsx veya tevo_YYYYAAGG_X.xlsx",
    };
    // Capturing products by reference holds because the reading threads are joined before this
    // call returns. The output string is left unnamed, as reading a shipment workbook writes no
    // lines to it. Unlike the slips, two workbooks of one day stay separate summaries here.
    const auto summaries = read_workbook_folder(
        folder, shipment_file_date,
        [&products](const std::string& path, platform::LocalDate date, std::string&, platform::SharedBudget& shared) {
            return read_shipment_summary(path, date, *products, &shared);
        },
        messages);
    if (!summaries) return std::unexpected(summaries.error());
    return assemble_report(folder, *summaries);
}

}  // namespace varduna::rapor
