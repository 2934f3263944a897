/*
 * Builds the day, week and month periods, in that order, from one list of summaries and adds up
 * their workbook counts.
 */
#include "rapor/report_assembly.hpp"

#include "rapor/period_builder.hpp"

namespace varduna::rapor {

ProductionReport assemble_report(const std::string& folder, const std::vector<ProductionFileSummary>& summaries) {
    // The last element sets the reference date, hence the need for a non-empty, date-sorted list.
    const platform::LocalDate reference = summaries.back().tarih;
    ProductionReport report;
    report.kaynak_klasor = folder;
    report.referans_tarih = report_date_text(reference);
    report.toplam_dosya = 0;
    for (const auto& summary : summaries) report.toplam_dosya += summary.workbooks;
    for (auto kind : {PeriodKind::day, PeriodKind::week, PeriodKind::month}) {
        report.periodlar.push_back(build_period(summaries, reference, kind));
    }
    return report;
}

}  // namespace varduna::rapor
