/*
 * Turns dated summaries into the periods of a report: it picks the summaries whose date lies in a
 * range, adds them up, and derives totals, daily rows and ranked lists. build_period and
 * build_custom_period choose the range and the labels, then hand over to build. The selection
 * holds references into the caller's summaries, so those must live until the period is built.
 * Rounding and ranking come after the merge, so a list that is cut short still rests on full
 * counts.
 */
#include "rapor/period_builder.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/numbers.hpp"

namespace varduna::rapor {

namespace {

// Ties fall back to the name because the entries come out of an unordered map; without that, equal
// counts could stand in a different order from one run to the next. B 5, A 5, C 9 becomes C, A, B.
void sort_entries(std::vector<NameCount>& entries) {
    std::sort(entries.begin(), entries.end(), [](const NameCount& a, const NameCount& b) {
        return a.adet != b.adet ? a.adet > b.adet : a.ad < b.ad;
    });
}

// The count being ranked is the number of rows, not of packages: 3 rows with 6 packages come
// before 2 rows with 10. No limit applies here.
std::vector<NameCount> ranked_groups(const GroupMap& map) {
    auto entries = group_map_entries(map);
    sort_entries(entries);
    return entries;
}

std::string_view turkish_weekday(platform::LocalDate date) {
    static constexpr std::string_view names[] = {"Pazartesi", "Salı",      "Çarşamba", "Perşembe",
                                                 "Cuma",      "Cumartesi", "Pazar"};
    // ISO weekdays run from 1 for Monday to 7 for Sunday, so minus one gives the index, and the
    // table has to stay Monday-first.
    return names[date.iso_weekday() - 1];
}

// Both ends belong to the range. If start were later than end, nothing would be selected and the
// period would carry its labels with zero totals and empty lists.
ReportPeriod build(std::span<const ProductionFileSummary> summaries, platform::LocalDate start,
                   platform::LocalDate end, std::string key, std::string baslik) {
    const SummaryRefs selected = summaries_in_range(summaries, start, end);
    ProductionFileSummary sum;
    for (const ProductionFileSummary& s : selected) add_summary(sum, s);

    ReportPeriod period;
    period.key = std::move(key);
    period.baslik = std::move(baslik);
    period.tarih_araligi = start == end ? report_date_text(start)
                                        : report_date_text(start) + " - " + report_date_text(end);
    period.toplam_gun = selected.size();
    period.toplam_siparis = sum.siparis;
    period.toplam_adet = sum.adet;
    // The sum is rounded, not its parts, so the daily rows need not add up to it: two days with
    // 0.25 delik show 0.3 each, while the total shows 0.5.
    period.toplam_sunta = round_to_decimals(sum.sunta, 2);
    period.toplam_delik = round_to_decimals(sum.delik, 1);
    period.toplam_pvc = round_to_decimals(sum.pvc, 1);
    period.toplam_paket_sayisi = round_to_decimals(sum.paket_sayisi, 1);
    // Sizes of the merged maps, not of the cut lists below: with 20 districts ilce_sayisi is 20
    // while ilceler holds 8.
    period.urun_cesidi = sum.urunler.size();
    period.ilce_sayisi = sum.ilceler.size();
    period.gunluk = daily_rows(selected);
    period.urunler = ranked_list(sum.urunler, std::nullopt);
    period.ilceler = ranked_list(sum.ilceler, 8);
    period.urun_dagilimi = ranked_list(sum.urun_dagilimi, 15);
    period.varyantlar = ranked_list(sum.varyantlar, 8);
    period.paket1_urunler = ranked_list(sum.paket1_urunler, std::nullopt);
    period.paket2_urunler = ranked_list(sum.paket2_urunler, std::nullopt);
    period.paket3_urunler = ranked_list(sum.paket3_urunler, std::nullopt);
    period.tek_paket_urunler = ranked_groups(sum.tek_paket_urunler);
    period.govde_paketi_urunler = ranked_groups(sum.govde_paketi_urunler);
    period.kapak_paketi_urunler = ranked_groups(sum.kapak_paketi_urunler);
    period.tvr_ust_modul_urunler = ranked_groups(sum.tvr_ust_modul_urunler);
    period.aksesuar_paketi_urunler = ranked_groups(sum.aksesuar_paketi_urunler);
    return period;
}

}  // namespace

std::string report_date_text(platform::LocalDate date) {
    return fmt::format("{:02}.{:02}.{}", date.day, date.month, date.year);
}

// The scale is 100 for two decimals and 10 for any other value of decimals. 0.125 with 2 goes
// 12.5, 13, 0.13; 12.25 with 1 goes 122.5, 123, 12.3.
double round_to_decimals(double value, int decimals) {
    const double scale = decimals == 2 ? 100.0 : 10.0;
    return platform::round_half_away_from_zero(value * scale) / scale;
}

ReportPeriod build_period(std::span<const ProductionFileSummary> summaries, platform::LocalDate reference,
                          PeriodKind kind) {
    switch (kind) {
        case PeriodKind::day: return build(summaries, reference, reference, "1G", "Gün");
        // The reference date counts too, so minus 6 spans seven dates: 07.03.2024 starts at
        // 01.03.2024.
        case PeriodKind::week: return build(summaries, reference.plus_days(-6), reference, "1H", "Hafta");
        // A fixed span of 31 dates, not a calendar month: 30.04.2024 starts at 31.03.2024.
        case PeriodKind::month: return build(summaries, reference.plus_days(-30), reference, "1A", "Ay");
    }
    // Reached just for a value outside the enumerators, which is then treated as a day.
    return build(summaries, reference, reference, "1G", "Gün");
}

ReportPeriod build_custom_period(std::span<const ProductionFileSummary> summaries, platform::LocalDate start,
                                 platform::LocalDate end) {
    return build(summaries, start, end, "OZEL", "Özel");
}

// Input order is kept, so date-sorted summaries give date-sorted daily rows. The references dangle
// once the caller's elements are destroyed or relocated.
SummaryRefs summaries_in_range(std::span<const ProductionFileSummary> summaries, platform::LocalDate start,
                               platform::LocalDate end) {
    SummaryRefs selected;
    for (const auto& summary : summaries) {
        if (start <= summary.tarih && summary.tarih <= end) selected.emplace_back(summary);
    }
    return selected;
}

// A figure added to ProductionFileSummary needs a line here as well, or the period sums leave it
// at its initial value.
void add_summary(ProductionFileSummary& total, const ProductionFileSummary& part) {
    merge_count_map(total.urunler, part.urunler);
    merge_count_map(total.ilceler, part.ilceler);
    merge_count_map(total.urun_dagilimi, part.urun_dagilimi);
    merge_count_map(total.varyantlar, part.varyantlar);
    merge_count_map(total.paket1_urunler, part.paket1_urunler);
    merge_count_map(total.paket2_urunler, part.paket2_urunler);
    merge_count_map(total.paket3_urunler, part.paket3_urunler);
    merge_group_map(total.tek_paket_urunler, part.tek_paket_urunler);
    merge_group_map(total.govde_paketi_urunler, part.govde_paketi_urunler);
    merge_group_map(total.kapak_paketi_urunler, part.kapak_paketi_urunler);
    merge_group_map(total.tvr_ust_modul_urunler, part.tvr_ust_modul_urunler);
    merge_group_map(total.aksesuar_paketi_urunler, part.aksesuar_paketi_urunler);
    total.sunta += part.sunta;
    total.delik += part.delik;
    total.pvc += part.pvc;
    total.paket_sayisi += part.paket_sayisi;
    total.siparis += part.siparis;
    total.adet += part.adet;
    total.workbooks += part.workbooks;
}

void merge_count_map(CountMap& target, const CountMap& source) {
    // A new name starts at zero, so one statement serves both cases: X 2 merged with X 3 and Y 1
    // gives X 5 and Y 1.
    for (const auto& [name, count] : source) target[name] += count;
}

void merge_group_map(GroupMap& target, const GroupMap& source) {
    for (const auto& [name, count] : source) {
        auto& entry = target[name];
        entry.rows += count.rows;
        entry.packages += count.packages;
    }
}

std::vector<DailyRow> daily_rows(const SummaryRefs& selected) {
    std::vector<DailyRow> rows;
    rows.reserve(selected.size());
    // One row per summary, each rounded on its own; summaries that share a date are not joined
    // here.
    for (const ProductionFileSummary& s : selected) {
        rows.push_back({report_date_text(s.tarih), std::string(turkish_weekday(s.tarih)), s.siparis, s.adet,
                        round_to_decimals(s.sunta, 2), round_to_decimals(s.delik, 1), round_to_decimals(s.pvc, 1),
                        round_to_decimals(s.paket_sayisi, 1)});
    }
    return rows;
}

std::vector<NameCount> count_map_entries(const CountMap& map) {
    std::vector<NameCount> entries;
    entries.reserve(map.size());
    for (const auto& [name, count] : map) entries.push_back({name, count, std::nullopt});
    return entries;
}

std::vector<NameCount> group_map_entries(const GroupMap& map) {
    std::vector<NameCount> entries;
    entries.reserve(map.size());
    for (const auto& [name, count] : map) entries.push_back({name, count.rows, count.packages});
    return entries;
}

std::vector<NameCount> ranked_list(const CountMap& map, std::optional<std::size_t> limit) {
    auto entries = count_map_entries(map);
    sort_entries(entries);
    // The cut follows the sort, so the smallest counts drop out. The size check matters because
    // resize would pad a shorter list with blank entries.
    if (limit && entries.size() > *limit) entries.resize(*limit);
    return entries;
}

}  // namespace varduna::rapor
