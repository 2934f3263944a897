// Day, week, month and custom periods over the date-sorted workbook summaries.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/local_time.hpp"
#include "rapor/file_summary.hpp"
#include "rapor/report_records.hpp"

namespace varduna::rapor {

enum class PeriodKind { day, week, month };

using SummaryRefs = std::vector<std::reference_wrapper<const ProductionFileSummary>>;

// "05.03.2024"
std::string report_date_text(platform::LocalDate date);

ReportPeriod build_period(std::span<const ProductionFileSummary> summaries, platform::LocalDate reference,
                          PeriodKind kind);
ReportPeriod build_custom_period(std::span<const ProductionFileSummary> summaries, platform::LocalDate start,
                                 platform::LocalDate end);

SummaryRefs summaries_in_range(std::span<const ProductionFileSummary> summaries, platform::LocalDate start,
                               platform::LocalDate end);
// Adds every figure and map of `part` to `total`; the date of `total` stays.
void add_summary(ProductionFileSummary& total, const ProductionFileSummary& part);
void merge_count_map(CountMap& target, const CountMap& source);
void merge_group_map(GroupMap& target, const GroupMap& source);
std::vector<DailyRow> daily_rows(const SummaryRefs& selected);
std::vector<NameCount> count_map_entries(const CountMap& map);
std::vector<NameCount> group_map_entries(const GroupMap& map);
// Sorted by count descending, then name byte-wise, and cut to the limit.
std::vector<NameCount> ranked_list(const CountMap& map, std::optional<std::size_t> limit);

double round_to_decimals(double value, int decimals);

}  // namespace varduna::rapor
