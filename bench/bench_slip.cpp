// The production slip command end to end: a 5,000-order shipping list and a 300-product workbook,
// both saves included. Reports wall time and the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <random>

#include "platform/local_time.hpp"
#include "slip_data.hpp"
#include "uretim/production_slip.hpp"

namespace {

namespace fs = std::filesystem;
using namespace varduna;

// Times the slip command on a generated product workbook and shipping list, either as the day's
// first slip or after an earlier one. This struct owns the input files in a randomly named folder
// and deletes them when it goes out of scope. Both benchmarks go through run_slip, which pins the
// clock, restores the starting state before each pass with timing paused, and then times one
// command call.
struct BenchFolder {
    fs::path path;
    BenchFolder() {
        std::random_device random;
        path = fs::temp_directory_path() / ("varduna-bench-slip-" + std::to_string(random()));
        fs::create_directories(path / "liste");
        bench::write_bench_product_workbook((path / "urun_bilgileri.xlsx").string(), 300);
        bench::write_bench_shipping_list((path / "liste" / "kargo.xlsx").string(), 5000, 300);
        // An earlier list of the day whose slip shares a thousand shipping codes with this one.
        bench::write_bench_shipping_list((path / "onceki.xlsx").string(), 1000, 300);
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The mark covers the process's whole life, so it includes writing the input files, and the second
// benchmark's figure cannot be lower than the first's when both run in one process.
double peak_resident_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

// Looks only at the folder's direct entries. The inputs kargo.xlsx, onceki.xlsx and
// urun_bilgileri.xlsx lack the prefix, so they survive for the next pass.
void clear_outputs(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("uretim_")) fs::remove_all(entry.path());
}

void run_slip(benchmark::State& state, bool earlier_slip_today) {
    // With the clock pinned, the earlier slip and the timed one fall on the same day even if the
    // run crosses midnight.
    platform::set_local_now_override(platform::LocalDateTime{{2025, 3, 14}, 9, 0, 0});
    BenchFolder folder;
    const fs::path history = folder.path / "gecmis";
    const std::string list = (folder.path / "liste" / "kargo.xlsx").string();
    const std::string products = (folder.path / "urun_bilgileri.xlsx").string();
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clear_outputs(folder.path / "liste");
        // History carries over between calls, so it is dropped before each pass; otherwise the
        // second pass of the first-of-the-day case would already have a predecessor.
        fs::remove_all(history);
        if (earlier_slip_today) {
            fs::create_directories(history);
            auto earlier = uretim::uretim_fisi_olustur((folder.path / "onceki.xlsx").string(), products,
                                                       history.string());
            if (!earlier) state.SkipWithError(earlier.error().c_str());
            // Clears the earlier run's files beside onceki.xlsx but leaves the history folder,
            // which the timed call is given.
            clear_outputs(folder.path);
        }
        state.ResumeTiming();
        auto result = uretim::uretim_fisi_olustur(list, products, history.string());
        if (!result) {
            state.SkipWithError(result.error().c_str());
            break;
        }
        written = result->toplam_satir;
    }
    state.counters["orders_written"] = static_cast<double>(written);
    state.counters["peak_rss_MiB"] = peak_resident_mib();
    // The override is global to the process, so it is lifted here; the break on failure also
    // reaches this line.
    platform::set_local_now_override(std::nullopt);
}

void BM_SlipFirstOfTheDay(benchmark::State& state) { run_slip(state, false); }
void BM_SlipAfterAnEarlierSlip(benchmark::State& state) { run_slip(state, true); }

// The fixed count makes run_slip build its input files once for ten passes, with no trial runs to
// find a count.
BENCHMARK(BM_SlipFirstOfTheDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SlipAfterAnEarlierSlip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
