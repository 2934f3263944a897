// The customer report: the shipment workbooks (tevo_YYYYMMDD[_N].xlsx) of a folder.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.hpp"
#include "platform/workbook.hpp"
#include "rapor/file_summary.hpp"
#include "rapor/report_records.hpp"
#include "uretim/product_workbook.hpp"

namespace varduna::rapor {

// "tevo_YYYYMMDD.xlsx" or "tevo_YYYYMMDD_N.xlsx" gives its date; anything else none.
std::optional<platform::LocalDate> shipment_file_date(std::string_view name);

// One shipment workbook's first sheet: stock code, district and quantity per row. The workbook
// draws from `shared`, when given, what it holds in memory.
std::expected<ProductionFileSummary, std::string> read_shipment_summary(
    std::string_view path, platform::LocalDate date, const std::optional<uretim::ProductMap>& products,
    platform::SharedBudget* shared = nullptr);

// The whole command: the folder's shipment workbooks as a day, week and month report.
std::expected<ProductionReport, std::string> tevo_report(const std::string& folder,
                                                         const std::optional<std::string>& product_workbook);

}  // namespace varduna::rapor
