// Registers the six production report commands with the bridge.
#include <algorithm>

#include "lib/bridge.hpp"
#include "rapor/period_builder.hpp"
#include "rapor/report_assembly.hpp"
#include "rapor/report_folder.hpp"
#include "rapor/report_records.hpp"
#include "rapor/shipment_report.hpp"

namespace varduna::lib {

namespace {

using rapor::ProductionFileSummary;
using Summaries = std::vector<ProductionFileSummary>;
using Products = std::optional<uretim::ProductMap>;

// The default history folder once it exists, then the product workbook, then the listing.
std::expected<std::pair<std::string, Summaries>, std::string> read_default_folder(
    const std::optional<std::string>& product_workbook) {
    // The first failing step ends the call, so this order decides which error is reported when
    // several things are wrong.
    auto folder = rapor::default_history_folder();
    if (!folder) return std::unexpected(folder.error());
    auto products = rapor::load_optional_product_info(product_workbook);
    if (!products) return std::unexpected(products.error());
    auto summaries = rapor::read_slip_folder(*folder, *products);
    if (!summaries) return std::unexpected(summaries.error());
    // The folder goes back with the summaries because the report names the folder it was read
    // from.
    return std::pair{std::move(*folder), std::move(*summaries)};
}

// Unlike read_default_folder it returns the summaries alone, as the caller already has the folder.
// The product workbook is loaded first, so its error comes before one from the folder.
std::expected<Summaries, std::string> read_chosen_folder(const std::string& folder,
                                                         const std::optional<std::string>& product_workbook) {
    auto products = rapor::load_optional_product_info(product_workbook);
    if (!products) return std::unexpected(products.error());
    return rapor::load_slip_folder(folder, *products);
}

// Both dates parsed in argument order, then put in order.
std::expected<std::pair<platform::LocalDate, platform::LocalDate>, std::string> parse_range(const std::string& start,
                                                                                          const std::string& end) {
    auto first = rapor::parse_date_argument(start);
    if (!first) return std::unexpected(first.error());
    auto second = rapor::parse_date_argument(end);
    if (!second) return std::unexpected(second.error());
    // build_custom_period selects nothing when start is later than end, so 10 March to 1 March has
    // to become 1 March to 10 March. The pair holds copies, not the references that min and max
    // return.
    return std::pair{std::min(*first, *second), std::max(*first, *second)};
}

}  // namespace

// Each handler unpacks its arguments by position, returns the first error text it meets, and
// otherwise turns a report or period into JSON. The lambdas capture nothing, so no summaries are
// kept here from one call to the next. In the first five commands the optional product workbook is
// the last argument, so its index moves with the number of arguments before it.
void register_report_commands(Bridge& bridge) {
    bridge.register_body("uretim_raporu_oku", [](const Args& a) -> std::expected<Json, std::string> {
        auto loaded = read_default_folder(a.optional_text(0));
        if (!loaded) return std::unexpected(loaded.error());
        // The reference date comes from the summaries and not from the clock, so an old folder is
        // reported around its own last date.
        return rapor::production_report_json(rapor::assemble_report(loaded->first, loaded->second));
    });

    bridge.register_body("uretim_raporu_oku_klasor", [](const Args& a) -> std::expected<Json, std::string> {
        auto summaries = read_chosen_folder(a.text(0), a.optional_text(1));
        if (!summaries) return std::unexpected(summaries.error());
        // The folder argument is passed on as given and becomes kaynak_klasor.
        return rapor::production_report_json(rapor::assemble_report(a.text(0), *summaries));
    });

    bridge.register_body("uretim_raporu_oku_tarih", [](const Args& a) -> std::expected<Json, std::string> {
        // The date is checked before any reading, so a bad one fails without touching the folder
        // or the product workbook.
        auto date = rapor::parse_date_argument(a.text(0));
        if (!date) return std::unexpected(date.error());
        auto loaded = read_default_folder(a.optional_text(1));
        if (!loaded) return std::unexpected(loaded.error());
        // A date that no summary carries is not an error here: the period comes back with zero
        // totals and empty lists.
        return rapor::report_period_json(rapor::build_period(loaded->second, *date, rapor::PeriodKind::day));
    });

    bridge.register_body("uretim_raporu_oku_tarih_araligi", [](const Args& a) -> std::expected<Json, std::string> {
        // Here too the arguments are parsed first, and the two dates may come in either order.
        auto range = parse_range(a.text(0), a.text(1));
        if (!range) return std::unexpected(range.error());
        auto loaded = read_default_folder(a.optional_text(2));
        if (!loaded) return std::unexpected(loaded.error());
        // This yields one period under the key "OZEL", not the three-period report of the commands
        // without dates.
        return rapor::report_period_json(rapor::build_custom_period(loaded->second, range->first, range->second));
    });

    bridge.register_body("uretim_raporu_oku_tarih_araligi_klasor",
                         [](const Args& a) -> std::expected<Json, std::string> {
                             auto range = parse_range(a.text(0), a.text(1));
                             if (!range) return std::unexpected(range.error());
                             // Index 2 is the folder here, while in the command without a folder
                             // it is the product workbook.
                             auto summaries = read_chosen_folder(a.text(2), a.optional_text(3));
                             if (!summaries) return std::unexpected(summaries.error());
                             return rapor::report_period_json(
                                 rapor::build_custom_period(*summaries, range->first, range->second));
                         });

    bridge.register_body("tevo_raporu_oku_klasor_cmd", [](const Args& a) -> std::expected<Json, std::string> {
        // tevo_report hands back a finished ProductionReport, so assemble_report is not called
        // here; the JSON takes the same form as that of the first two commands.
        auto report = rapor::tevo_report(a.text(0), a.optional_text(1));
        if (!report) return std::unexpected(report.error());
        return rapor::production_report_json(*report);
    });
}

}  // namespace varduna::lib
