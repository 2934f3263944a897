// The production slip command on a small crafted shipping list whose heading row is twenty cells
// that all point at one shared string of range(0) MiB. With range(1) = 1 the text holds the three
// required headings, so the row is the heading row and every optional column is sought across all
// twenty headings; with 0 it holds none of them and the command ends with the missing-headings
// message. Reports the command's time, its peak resident memory and the size of the workbook.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "crafted_package.hpp"
#include "peak_memory.hpp"
#include "slip_data.hpp"
#include "uretim/production_slip.hpp"

namespace {

namespace fs = std::filesystem;
using Parts = varduna::bench::PackageParts;

constexpr std::size_t heading_count = 20;

// `mebibytes` MiB of Turkish words that fold to none of the column aliases, after `lead`.
std::string heading_text(std::string_view lead, std::size_t mebibytes) {
    constexpr std::string_view filler = "Şğüİ ıçö Ölçü Gövde ";
    std::string text(lead);
    text.reserve(mebibytes * 1024 * 1024 + filler.size());
    while (text.size() < mebibytes * 1024 * 1024) text += filler;
    return text;
}

// A workbook of one sheet with one row: `heading_count` cells that all hold shared string 0.
Parts shared_heading_workbook(const std::string& heading) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string row = "<row r=\"1\">";
    for (std::size_t c = 0; c < heading_count; ++c)
        row += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + "1\" t=\"s\"><v>0</v></c>";
    row += "</row>";
    Parts parts;
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    parts["_rels/.rels"] = "<?xml version=\"1.0\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                           "Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    parts["xl/workbook.xml"] = "<?xml version=\"1.0\"?><workbook xmlns=\"" + main +
                               "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                               "<sheets><sheet name=\"Kargo\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    parts["xl/worksheets/sheet1.xml"] = "<?xml version=\"1.0\"?><worksheet xmlns=\"" + main + "\"><sheetData>" + row +
                                        "</sheetData></worksheet>";
    parts["xl/sharedStrings.xml"] = "<?xml version=\"1.0\"?><sst xmlns=\"" + main +
                                    "\" count=\"20\" uniqueCount=\"1\"><si><t>" + heading + "</t></si></sst>";
    return parts;
}


void BM_SharedStringHeadings(benchmark::State& state) {
    const auto root = fs::temp_directory_path() / ("varduna_bench_slip_crafted_" + std::to_string(::getpid()));
    fs::create_directories(root);
    const fs::path list = root / "kargo.xlsx";
    const fs::path products = root / "urun_bilgileri.xlsx";
    const bool with_required = state.range(1) != 0;
    if (!varduna::bench::try_write_deflated_package(list, shared_heading_workbook(
                                 heading_text(with_required ? "Alıcı Ürün İlçe " : "", state.range(0)))))
        state.SkipWithError("the shipping list cannot be written");
    varduna::bench::write_bench_product_workbook(products.string(), 10);
    std::uint64_t peak = 0;
    for (auto _ : state) {
        if (!varduna::bench::reset_peak_memory()) state.SkipWithError("the peak memory cannot be reset here");
        const auto result = varduna::uretim::uretim_fisi_olustur(list.string(), products.string(), std::nullopt);
        peak = varduna::bench::peak_memory_bytes();
        const std::string text = result ? result->mesaj : result.error();
        state.SetLabel(text.substr(0, std::min<std::size_t>(text.find('\n'), 50)));
    }
    state.counters["workbook_KB"] = static_cast<double>(fs::file_size(list)) / 1024.0;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    fs::remove_all(root);
}

BENCHMARK(BM_SharedStringHeadings)
    ->ArgNames({"MiB", "required"})
    ->Args({12, 1})
    ->Args({12, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
