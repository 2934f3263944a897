// The folder report over folders of crafted slips of a few kilobytes each (bench/crafted_slip.hpp),
// which the workbook reader inflates to hundreds of megabytes: the report's time, its peak resident
// memory and its reply. Run each case in a process of its own (bench/crafted_reports.sh), so that
// the peak is that case's alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "crafted_slip.hpp"
#include "lib/bridge.hpp"
#include "peak_memory.hpp"
#include "quiet_stdout.hpp"

namespace {

namespace fs = std::filesystem;
using varduna::bench::CraftedSlip;
using varduna::lib::Json;

constexpr double mb = 1024.0 * 1024.0;

std::uint64_t folder_bytes(const fs::path& folder) {
    std::uint64_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) total += entry.file_size();
    return total;
}

using varduna::bench::QuietStdout;

void BM_CraftedSlipFolder(benchmark::State& state, CraftedSlip shape) {
    const int copies = static_cast<int>(state.range(0));
    const auto folder = varduna::bench::crafted_slip_folder(shape, copies);
    const auto bridge = varduna::lib::Bridge::with_all_commands();
    const varduna::lib::Request request{"uretim_raporu_oku_klasor", Json{{"kaynakKlasor", folder.string()}}};
    std::uint64_t peak = 0;
    std::string reply_text;
    for (auto _ : state) {
        if (!varduna::bench::reset_peak_memory()) state.SkipWithError("the peak memory cannot be reset here");
        std::optional<varduna::lib::Reply> reply;
        {
            const QuietStdout quiet;
            reply = bridge.call(request);
        }
        peak = varduna::bench::peak_memory_bytes();
        if (!reply) {
            state.SkipWithError("not a command");
            break;
        }
        if (reply->resolved) {
            reply_text = "toplamDosya=" + reply->value["toplamDosya"].dump();
        } else {
            reply_text = reply->value.get<std::string>();
            for (char& c : reply_text)
                if (c == '\n') c = '|';
        }
    }
    state.counters["folder_KB"] = static_cast<double>(folder_bytes(folder)) / 1024.0;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / mb;
    state.SetLabel(reply_text);
}

BENCHMARK_CAPTURE(BM_CraftedSlipFolder, shared_string_copies, CraftedSlip::shared_string_copies)
    ->Arg(1)->Arg(12)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CraftedSlipFolder, long_shared_string, CraftedSlip::long_shared_string)
    ->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CraftedSlipFolder, dense_cells, CraftedSlip::dense_cells)
    ->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
