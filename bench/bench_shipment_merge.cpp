// The merge of 200 supplier-order workbooks into one shipment workbook.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "sevk/shipment_merge.hpp"
#include "shipment_generator.hpp"

namespace {

// Times merging supplier orders into one shipment workbook in two states: here with the output
// folder removed before each pass, and further down with the output of an earlier merge left in
// place. The removal happens while the clock is stopped; without it, passes after the first would
// find their orders already shipped and merge nothing. Each benchmark works in a temporary folder
// named after the process id and deletes it at the end.
void BM_MergeSupplierOrders(benchmark::State& state) {
    const auto root = std::filesystem::temp_directory_path() / ("varduna_bench_merge_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "in");
    const auto paths = varduna::bench::write_supplier_workbooks(root / "in", static_cast<std::uint32_t>(state.range(0)));
    const auto out = root / "out";
    std::uint32_t merged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);  // no earlier shipment workbook: every order is merged
        state.ResumeTiming();
        const auto outcome = varduna::sevk::merge_supplier_orders(paths, out.string());
        if (!outcome) state.SkipWithError(outcome.error().c_str());
        else merged = outcome->merged;
    }
    state.counters["orders"] = merged;
    // merged holds the last pass's count, so it is multiplied by the passes before the library
    // divides by the elapsed time: 200 orders over 10 passes in 2 seconds give 1000 per second.
    state.counters["orders/s"] = benchmark::Counter(static_cast<double>(merged) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MergeSupplierOrders)->Arg(200)->Unit(benchmark::kMillisecond);

// The same list a second time: every order is found in the first run's workbook, nothing written.
void BM_MergeAllShipped(benchmark::State& state) {
    const auto root = std::filesystem::temp_directory_path() / ("varduna_bench_shipped_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "in");
    const auto paths = varduna::bench::write_supplier_workbooks(root / "in", static_cast<std::uint32_t>(state.range(0)));
    // This folder is filled once before the loop and never cleared inside it, as each pass relies
    // on the shipment workbook found there.
    const auto out = (root / "out").string();
    (void)varduna::sevk::merge_supplier_orders(paths, out);
    for (auto _ : state) {
        const auto outcome = varduna::sevk::merge_supplier_orders(paths, out);
        if (!outcome || outcome->merged != 0) state.SkipWithError("expected every order to be shipped");
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MergeAllShipped)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
