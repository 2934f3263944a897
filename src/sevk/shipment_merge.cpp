/*
 * Merges supplier-order workbooks into one new dated workbook in the output folder.
 * merge_supplier_orders picks a free file name, collects the order numbers already shipped there,
 * reads each input into a SupplierOrder and hands the list to write_shipment_workbook. Earlier
 * output files are the only record of what was shipped, so the naming rules here and the order
 * number column of the workbook must stay in step with read_shipped_orders. An input that cannot
 * be read stops the merge before anything is written.
 */
#include "sevk/shipment_merge.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>

#include "platform/files.hpp"
#include "platform/local_time.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "platform/workbook.hpp"
#include "sevk/shipment_workbook.hpp"
#include "uretim/cell_text.hpp"

namespace varduna::sevk {

namespace {

// Going through u8string makes the path constructor read the bytes as UTF-8. From a plain char
// string, Windows would use the active code page and non-ASCII names would break.
std::filesystem::path native_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Lossy decoding changes only malformed input, so text that comes back identical was valid UTF-8.
bool valid_text(std::string_view bytes) { return platform::utf8_lossy(bytes) == bytes; }

// Only A to Z are folded; other bytes, including those of non-ASCII letters, must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Accepts the dated names and also the fixed name tevo-sevk-cikti.xlsx in any ASCII letter case.
// Validity is tested first, so malformed names do not reach the pattern.
bool is_shipment_workbook_name(std::string_view name) {
    return valid_text(name) &&
           (tevo_file_pattern().full_match(name) || ascii_iequals(name, "tevo-sevk-cikti.xlsx"));
}

// Reads the clock on each call, so two calls around midnight can differ. Callers take the stem
// once and reuse it.
std::string shipment_stem() { return "tevo_" + platform::local_now().date.compact(); }

// "{stem}.xlsx" for counter 0, "{stem}_{counter}.xlsx" after it.
std::string shipment_path_at(std::string_view folder, std::string_view stem, std::uint64_t counter) {
    return platform::join(folder, counter == 0 ? fmt::format("{}.xlsx", stem) : fmt::format("{}_{}.xlsx", stem, counter));
}

// With tevo_20250102.xlsx and tevo_20250102_1.xlsx present, the result is 2. This only looks and
// reserves nothing, so the name can still be taken before the file is written.
std::uint64_t first_free_shipment_counter(std::string_view folder, std::string_view stem) {
    std::uint64_t counter = 0;
    while (platform::path_exists(shipment_path_at(folder, stem, counter))) ++counter;
    return counter;
}

}  // namespace

std::string default_output_folder() {
    const char* profile = std::getenv("USERPROFILE");
    if (profile != nullptr && valid_text(profile)) return platform::join(profile, "Downloads");
    // The Windows path rule puts no separator after a bare drive letter.
    return "C:Downloads";
}

std::string shipment_file_path(std::string_view folder) {
    const std::string stem = shipment_stem();
    return shipment_path_at(folder, stem, first_free_shipment_counter(folder, stem));
}

std::set<std::string> read_shipped_orders(std::string_view folder) {
    std::set<std::string> shipped;
    const auto entries = platform::list_folder(folder);
    if (!entries) return shipped;
    for (const auto& entry : *entries) {
        if (entry.is_folder || !is_shipment_workbook_name(entry.name)) continue;
        const auto workbook = platform::Workbook::open(native_path(entry.path));
        // An earlier workbook that cannot be opened is passed over, so its orders do not count as
        // shipped.
        if (!workbook || workbook->sheet_names().empty()) continue;
        const auto range = workbook->range(0);
        // A sheet narrower than two columns has no column B, and the loop below indexes it without
        // a further check.
        if (!range || range->width() < 2) continue;
        // Row 1 holds the totals and headings; column B of every later row is an order number.
        for (std::size_t r = 1; r < range->rows.size(); ++r) {
            std::string order = platform::trim(uretim::cell_text(range->rows[r][1]));
            if (!order.empty()) shipped.insert(std::move(order));
        }
    }
    return shipped;
}

std::expected<MergeOutcome, std::string> merge_supplier_orders(const std::vector<std::string>& paths,
                                                               const std::optional<std::string>& output_folder) {
    const std::string folder = output_folder ? *output_folder : default_output_folder();
    if (auto created = platform::create_folders(folder); !created)
        return std::unexpected("Klasör oluşturulamadı: " + created.error());

    const std::string stem = shipment_stem();
    // The counter is kept as well as the path, because the write at the end continues from it when
    // the name has been taken.
    const std::uint64_t first_counter = first_free_shipment_counter(folder, stem);
    MergeOutcome outcome{.output_path = shipment_path_at(folder, stem, first_counter)};
    // Read once before the loop, so each input is compared with the files that existed when the
    // merge began.
    const std::set<std::string> shipped = read_shipped_orders(folder);
    std::set<std::string> run_orders;
    std::vector<SupplierOrder> orders;

    for (const std::string& path : paths) {
        // Only the file name is searched, so a matching folder name has no effect. The search
        // accepts text around the match: "TedarikciSiparisi_123 (1).xlsx" gives order 123.
        const std::string name = platform::utf8_lossy(platform::file_name(path));
        const auto match = supplier_order_pattern().search(name);
        // A file whose name carries no order number is left out without an error and is counted
        // neither as merged nor as duplicate.
        if (!match) continue;
        std::string order_number(*match->group(1));
        // Tested before the workbook is opened, so a duplicate costs no reading and cannot fail
        // the merge even when it is unreadable.
        if (shipped.contains(order_number) || run_orders.contains(order_number)) {
            ++outcome.duplicates;
            continue;
        }

        auto workbook = platform::Workbook::open(native_path(path));
        if (!workbook) return std::unexpected(fmt::format("Dosya açılamadı: {} - {}", path, workbook.error()));
        if (workbook->sheet_names().empty()) return std::unexpected(fmt::format("Sayfa bulunamadı: {}", path));
        auto range = workbook->range(0);
        if (!range) return std::unexpected(fmt::format("Sayfa okunamadı: {} - {}", path, range.error()));

        // The supplier's heading row is skipped; columns are taken by position only.
        SupplierOrder order{.order_number = order_number, .rows = {}};
        for (std::size_t r = 1; r < range->rows.size(); ++r) {
            auto texts = uretim::row_cell_texts(range->rows[r]);
            // A row is kept when at least one cell has text, so blank rows in the middle or at the
            // end disappear.
            if (std::ranges::any_of(texts, [](const std::string& t) { return !t.empty(); }))
                order.rows.push_back(std::move(texts));
        }
        // An order without data rows is not recorded, so a later file of that number still counts.
        if (order.rows.empty()) continue;
        // The number can be moved out here because the order holds its own copy.
        run_orders.insert(std::move(order_number));
        orders.push_back(std::move(order));
        ++outcome.merged;
    }

    // With nothing to write, the outcome still carries the duplicate count and the chosen path,
    // but no file is created.
    if (outcome.merged == 0) return outcome;
    // Another merge into this folder may claim the chosen name first; the next counter is then taken.
    auto written = write_shipment_workbook(orders, [&](std::size_t attempt) -> std::optional<std::string> {
        // Attempt 0 is the name chosen above. With first_counter 2, attempt 1 gives the name
        // ending in _3. A path is returned for every attempt, so this function sets no upper
        // limit.
        return shipment_path_at(folder, stem, first_counter + attempt);
    });
    if (!written) return std::unexpected(written.error());
    // The path really used replaces the planned one, since a later attempt may have won.
    outcome.output_path = std::move(*written);
    return outcome;
}

}  // namespace varduna::sevk
