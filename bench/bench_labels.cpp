// Label documents and labels.json for a 1,000-row shipment workbook, and the peak memory of large
// label runs, refused and accepted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "peak_memory.hpp"
#include "sevk/label_document_generator.hpp"
#include "shipment_generator.hpp"

namespace {

std::filesystem::path bench_folder(std::string_view name) {
    const auto root =
        std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    return root;
}

void BM_WriteBarcodeLabels(benchmark::State& state) {
    const auto root = bench_folder("varduna_bench_labels");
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

// One run of a workbook whose every row asks for quantity x packages labels, on the real disk: a
// run far beyond the free space is refused, one that fits is written. The peak resident memory of
// the run itself is reported, and the label the first line of the refusal.
void BM_LabelRunPeakMemory(benchmark::State& state) {
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    const varduna::bench::LabelAsk ask{static_cast<std::uint32_t>(state.range(1)),
                                       static_cast<std::uint32_t>(state.range(2))};
    const auto root = bench_folder("varduna_bench_label_memory");
    const std::string workbook = (root / "tevo.xlsx").string();
    varduna::bench::write_shipment_fixture(workbook, rows, ask);
    const std::string out = (root / "barkod_cikti").string();
    std::uint64_t before = 0, peak = 0;
    bool refused = false;
    for (auto _ : state) {
        if (!varduna::bench::reset_peak_memory()) state.SkipWithError("the peak memory cannot be reset here");
        before = varduna::bench::resident_memory_bytes();
        const auto summary = varduna::sevk::write_barcode_labels(workbook, out, false);
        peak = varduna::bench::peak_memory_bytes();
        refused = !summary;
        if (refused) state.SetLabel("refused: " + summary.error().substr(0, summary.error().find('\n')));
    }
    constexpr double mb = 1024.0 * 1024.0;
    state.counters["labels_asked"] = static_cast<double>(rows) * ask.quantity * ask.packages;
    state.counters["refused"] = refused;
    state.counters["rss_before_MB"] = static_cast<double>(before) / mb;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / mb;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_LabelRunPeakMemory)
    ->ArgNames({"rows", "quantity", "packages"})
    ->Args({800, 1, 10'000})
    ->Args({4'000, 1, 10'000})
    ->Args({4'000, 10, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
