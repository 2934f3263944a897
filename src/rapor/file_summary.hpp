// The figures of one report workbook (a slip or a shipment workbook), or of all slips of one day,
// before the periods sum them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/local_time.hpp"

namespace varduna::rapor {

// Rows and packages of one package-group entry; both wrap around at 2^32 like every count here.
struct GroupCount {
    std::uint32_t rows = 0;
    std::uint32_t packages = 0;
    bool operator==(const GroupCount&) const = default;
};

using CountMap = std::unordered_map<std::string, std::uint32_t>;
using GroupMap = std::unordered_map<std::string, GroupCount>;

struct ProductionFileSummary {
    CountMap urunler;         // display name -> pieces
    CountMap ilceler;         // district -> pieces
    CountMap urun_dagilimi;   // family key -> pieces
    CountMap varyantlar;      // colour words -> pieces
    CountMap paket1_urunler;  // display name -> rows with one package
    CountMap paket2_urunler;  // ... two packages
    CountMap paket3_urunler;  // ... three or more
    GroupMap tek_paket_urunler;
    GroupMap govde_paketi_urunler;
    GroupMap kapak_paketi_urunler;
    GroupMap tvr_ust_modul_urunler;
    GroupMap aksesuar_paketi_urunler;
    double sunta = 0.0;
    double delik = 0.0;
    double pvc = 0.0;
    double paket_sayisi = 0.0;
    platform::LocalDate tarih{};
    std::uint32_t siparis = 0;
    std::uint32_t adet = 0;
    std::size_t workbooks = 1;  // how many workbooks these figures were read from
};

// Twelve empty maps, zero sums and the placeholder date 1970-01-01.
inline ProductionFileSummary new_file_summary() { return {}; }

}  // namespace varduna::rapor
