// The steps the report commands share: the product workbook argument, the history folder, the
// date in a workbook's file name, date arguments, and reading a folder of workbooks.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.hpp"
#include "platform/workbook.hpp"
#include "rapor/file_summary.hpp"
#include "uretim/product_workbook.hpp"

namespace varduna::rapor {

// The fixed history folder, or the "not found" message when it does not exist.
std::expected<std::string, std::string> default_history_folder();

// No map when the argument is absent or blank, else the product workbook at the trimmed path.
std::expected<std::optional<uretim::ProductMap>, std::string> load_optional_product_info(
    const std::optional<std::string>& path);

// A slip name of the day ("uretim_YYYYMMDD.xlsx", "uretim_YYYYMMDD_1.xlsx" to "_999", or with the
// time "_HHMMSS") gives its date; any other name, or an impossible date or time, gives none.
std::optional<platform::LocalDate> slip_file_date(std::string_view name);

// Eight ASCII digits read as "%Y%m%d".
std::optional<platform::LocalDate> date_from_compact_digits(std::string_view digits);

// "%Y-%m-%d", then "%d.%m.%Y"; "Tarih okunamadı: ..." when neither fits.
std::expected<platform::LocalDate, std::string> parse_date_argument(std::string_view text);

// What the workbooks that a folder report reads at the same time may hold in memory together: one
// workbook's own budget, so that a workbook the reader takes alone is read alone if need be.
inline constexpr std::uint64_t max_report_memory_bytes = platform::max_workbook_content_bytes;

// Reads one workbook of a folder; `out` collects its standard-output lines, and the workbook draws
// what it holds from `shared`.
using WorkbookReader = std::function<std::expected<ProductionFileSummary, std::string>(
    const std::string& path, platform::LocalDate date, std::string& out, platform::SharedBudget& shared)>;

struct FolderMessages {
    std::string_view listing;     // "{}" the folder, "{}" the system's error text
    std::string_view entry;       // "{}" the system's error text
    std::string_view none_found;  // "{}" the folder
};

// Lists the folder, reads every entry whose name `date_of` accepts, and sorts the summaries by date
// (stable). Workbooks are read on several threads, which share `memory` bytes; one that fails while
// others are read beside it is read again alone, so the replies, the first failure in listing order
// and the standard-output lines in listing order are exactly what a one-by-one run gives, and a
// workbook that cannot be read within the whole of `memory` fails with its parser's message.
std::expected<std::vector<ProductionFileSummary>, std::string> read_workbook_folder(
    std::string_view folder, const std::function<std::optional<platform::LocalDate>(std::string_view)>& date_of,
    const WorkbookReader& reader, const FolderMessages& messages, std::uint64_t memory = max_report_memory_bytes);

// Steps 2 to 5 of loading a slip folder whose existence has been checked; the slips of one day are
// summed into one summary.
std::expected<std::vector<ProductionFileSummary>, std::string> read_slip_folder(
    std::string_view folder, const std::optional<uretim::ProductMap>& products,
    std::uint64_t memory = max_report_memory_bytes);

// Every slip workbook of the folder, summed by day and date-sorted, or the first failure.
std::expected<std::vector<ProductionFileSummary>, std::string> load_slip_folder(
    std::string_view folder, const std::optional<uretim::ProductMap>& products,
    std::uint64_t memory = max_report_memory_bytes);

}  // namespace varduna::rapor
