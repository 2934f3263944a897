// A folder report reads several slips at once; what they hold together stays within the report's
// memory, and the report still answers exactly what reading them one by one answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_ceiling.hpp"
#include "rapor/report_folder.hpp"
#include "rapor/slip_parser.hpp"
#include "rapor/workbook_fixtures.hpp"

namespace varduna::rapor {
namespace {

namespace fs = std::filesystem;
using fixtures::TempFolder;
using fixtures::Value;

constexpr std::size_t mib = std::size_t{1} << 20;
// What the slips read at once may hold; a heavy slip takes some 16 MiB of it, so two do not fit.
constexpr std::uint64_t report_memory = 20 * mib;
// The report's memory and what the report keeps beside it (summaries, lines, bookkeeping).
constexpr std::size_t ceiling = report_memory + 8 * mib;

// A slip whose column "Kargo Kodu", which the report does not read, holds one 32,000-character text
// in each of `rows` order rows and `rows` "CAK" rows: the reader gives every cell a copy of it.
void write_heavy_slip(const std::string& path, int rows) {
    const std::string long_text(32'000, 'k');
    fixtures::SheetRows packing = {{"Ürün Açıklaması", "Ürün İsmi", "Adet", "Kargo Kodu"}};
    fixtures::SheetRows cutting = {{"Sunta", "PVC", "Paket Sayısı", "Kargo Kodu"}};
    for (int i = 0; i < rows; ++i) {
        packing.push_back({"TSA12BTG Tv Ünitesi", "Tv Ünitesi", 2, long_text});
        cutting.push_back({0.5, 2, 1, long_text});
    }
    fixtures::write_sheets(path, {{"Paketleme", packing}, {"CAK", cutting}});
}

std::string slip_name(int day) { return fmt::format("uretim_202401{:02}.xlsx", day); }

// Twelve heavy slips of 256 rows, one a day from 2024-01-01; the slip of `odd_day` has `odd_rows`.
void write_folder(const TempFolder& folder, int odd_day = 0, int odd_rows = 0) {
    write_heavy_slip(folder / slip_name(1), 256);
    for (int day = 2; day <= 12; ++day) fs::copy_file(folder / slip_name(1), folder / slip_name(day));
    if (odd_day != 0) {
        fs::remove(folder / slip_name(odd_day));
        write_heavy_slip(folder / slip_name(odd_day), odd_rows);
    }
}

bool same_figures(const ProductionFileSummary& a, const ProductionFileSummary& b) {
    return a.urunler == b.urunler && a.ilceler == b.ilceler && a.urun_dagilimi == b.urun_dagilimi &&
           a.varyantlar == b.varyantlar && a.paket1_urunler == b.paket1_urunler && a.paket2_urunler == b.paket2_urunler &&
           a.paket3_urunler == b.paket3_urunler && a.sunta == b.sunta && a.delik == b.delik && a.pvc == b.pvc &&
           a.paket_sayisi == b.paket_sayisi && a.tarih == b.tarih && a.siparis == b.siparis && a.adet == b.adet;
}

struct Reading {
    std::optional<std::expected<std::vector<ProductionFileSummary>, std::string>> result;
    std::string printed;
    bool out_of_memory = false;
};

// The folder report's reading of the folder, within the report's memory, under the ceiling.
Reading read_under_ceiling(const TempFolder& folder) {
    Reading reading;
    testing::internal::CaptureStdout();
    try {
        const test::MemoryCeiling bound(ceiling);
        reading.result = read_slip_folder(folder.path().string(), std::nullopt, report_memory);
    } catch (const std::bad_alloc&) {
        reading.out_of_memory = true;
    }
    reading.printed = testing::internal::GetCapturedStdout();
    return reading;
}

TEST(ReportMemory, SlipsReadTogetherHoldNoMoreThanTheReportsMemory) {
    const TempFolder folder;
    write_folder(folder);
    std::vector<ProductionFileSummary> one_by_one;
    std::string printed_one_by_one;
    for (int day = 1; day <= 12; ++day) {
        auto summary = parse_slip_workbook(folder / slip_name(day), {2024, 1, day}, std::nullopt, printed_one_by_one);
        ASSERT_TRUE(summary.has_value()) << summary.error();
        one_by_one.push_back(std::move(*summary));
    }

    const auto reading = read_under_ceiling(folder);
    ASSERT_FALSE(reading.out_of_memory) << "the slips read at once held more than " << ceiling / mib << " MiB";
    ASSERT_TRUE(reading.result->has_value()) << reading.result->error();
    const auto& summaries = **reading.result;
    ASSERT_EQ(summaries.size(), one_by_one.size());
    for (std::size_t i = 0; i < summaries.size(); ++i) EXPECT_TRUE(same_figures(summaries[i], one_by_one[i])) << "slip " << i + 1;
    EXPECT_EQ(summaries.front().siparis, 256u);
    EXPECT_EQ(summaries.front().paket_sayisi, 256.0);
    EXPECT_EQ(reading.printed, printed_one_by_one);
}

// One slip that the whole of the report's memory cannot hold fails the report as an unreadable slip
// does, named in the message; the slips before it print their lines, those after it are not read.
TEST(ReportMemory, ASlipTheReportsMemoryCannotHoldIsRefusedByName) {
    const TempFolder folder;
    write_folder(folder, 5, 768);
    std::string printed_before;
    for (int day = 1; day < 5; ++day)
        ASSERT_TRUE(parse_slip_workbook(folder / slip_name(day), {2024, 1, day}, std::nullopt, printed_before).has_value());

    const auto reading = read_under_ceiling(folder);
    ASSERT_FALSE(reading.out_of_memory) << "the slips read at once held more than " << ceiling / mib << " MiB";
    ASSERT_FALSE(reading.result->has_value());
    EXPECT_EQ(reading.result->error(),
              fmt::format("Paketleme sayfası okunamadı.\nDosya: {}\nDetay: workbook file too large", folder / slip_name(5)));
    EXPECT_EQ(reading.printed, printed_before);
    // Alone, with the reader's own budget, the slip reads.
    std::string printed;
    EXPECT_TRUE(parse_slip_workbook(folder / slip_name(5), {2024, 1, 5}, std::nullopt, printed).has_value());
}

}  // namespace
}  // namespace varduna::rapor
