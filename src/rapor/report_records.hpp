// The records the report commands answer with, and their JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace varduna::rapor {

// A name with its count. The defaulted equality compares paket too, so an entry without it differs
// from one whose paket is 0.
struct NameCount {
    std::string ad;
    std::uint32_t adet = 0;
    std::optional<std::uint32_t> paket;  // only in the package-group lists
    bool operator==(const NameCount&) const = default;
};

// One day's line in a period. The date is held as text already, so daily_row_json copies it
// unchanged; orders and pieces are whole numbers, while the other amounts may carry fractions.
struct DailyRow {
    std::string tarih;
    std::string gun;
    std::uint32_t siparis = 0;
    std::uint32_t adet = 0;
    double sunta = 0.0;
    double delik = 0.0;
    double pvc = 0.0;
    double paket_sayisi = 0.0;
};

// One period's totals with the rows and lists shown under them. The totals are stored, not
// computed from gunluk, so code that changes the rows must also set the totals. A new field
// reaches the reply only once report_period_json has a line for it.
struct ReportPeriod {
    std::string key;
    std::string baslik;
    std::string tarih_araligi;
    std::uint64_t toplam_gun = 0;
    std::uint32_t toplam_siparis = 0;
    std::uint32_t toplam_adet = 0;
    double toplam_sunta = 0.0;
    double toplam_delik = 0.0;
    double toplam_pvc = 0.0;
    double toplam_paket_sayisi = 0.0;
    std::uint64_t urun_cesidi = 0;
    std::uint64_t ilce_sayisi = 0;
    std::vector<DailyRow> gunluk;
    std::vector<NameCount> urunler;
    std::vector<NameCount> ilceler;
    std::vector<NameCount> urun_dagilimi;
    std::vector<NameCount> varyantlar;
    std::vector<NameCount> paket1_urunler;
    std::vector<NameCount> paket2_urunler;
    std::vector<NameCount> paket3_urunler;
    std::vector<NameCount> tek_paket_urunler;
    std::vector<NameCount> govde_paketi_urunler;
    std::vector<NameCount> kapak_paketi_urunler;
    std::vector<NameCount> tvr_ust_modul_urunler;
    std::vector<NameCount> aksesuar_paketi_urunler;
};

// The whole answer: the periods with the folder and reference date they were made for, both kept
// as text.
struct ProductionReport {
    std::string kaynak_klasor;
    std::string referans_tarih;
    std::uint64_t toplam_dosya = 0;
    std::vector<ReportPeriod> periodlar;  // day, week, month
};

using Json = nlohmann::ordered_json;

// JSON values with the keys in record order; `paket` only when set.
Json name_count_json(const NameCount& entry);
Json daily_row_json(const DailyRow& row);
Json report_period_json(const ReportPeriod& period);
Json production_report_json(const ProductionReport& report);


// The same values as reply text. The daily-rows form writes only the period's gunluk array, and
// period_to_json gives the same text as serialize_report_period.
std::string serialize_name_count(const NameCount& entry);
std::string serialize_daily_row(const DailyRow& row);
std::string serialize_period_daily_rows(const ReportPeriod& period);
std::string serialize_report_period(const ReportPeriod& period);
std::string period_to_json(const ReportPeriod& period);
std::string serialize_production_report(const ProductionReport& report);

}  // namespace varduna::rapor
