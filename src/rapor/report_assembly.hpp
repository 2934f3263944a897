// A ProductionReport from date-sorted summaries: the day, week and month around the newest one.
#pragma once

#include <string>
#include <vector>

#include "rapor/file_summary.hpp"
#include "rapor/report_records.hpp"

namespace varduna::rapor {

// `summaries` is not empty and sorted by date.
ProductionReport assemble_report(const std::string& folder, const std::vector<ProductionFileSummary>& summaries);

}  // namespace varduna::rapor
