// Label documents and labels.json for a 1,000-row shipment workbook.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "sevk/label_document_generator.hpp"
#include "shipment_generator.hpp"

namespace {

void BM_WriteBarcodeLabels(benchmark::State& state) {
    const auto root = std::filesystem::temp_directory_path() / ("varduna_bench_labels_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const std::string workbook = (root / "tevo.xlsx").string();
    varduna::bench::write_shipment_fixture(workbook, static_cast<std::uint32_t>(state.range(0)));
    const std::string out = (root / "barkod_cikti").string();
    std::size_t documents = 0;
    for (auto _ : state) {
        const auto summary = varduna::sevk::write_barcode_labels(workbook, out, false);
        if (!summary) state.SkipWithError(summary.error().c_str());
    }
    for (const auto& entry : std::filesystem::directory_iterator(out)) documents += entry.path().extension() == ".docx";
    state.counters["documents"] = static_cast<double>(documents);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_WriteBarcodeLabels)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
