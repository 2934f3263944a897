// The production report over a year of slip workbooks, against inflating the same sheets with unzip.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "lib/bridge.hpp"
#include "quiet_stdout.hpp"
#include "report_data.hpp"

namespace {

using varduna::lib::Json;

// Two benchmarks run over the same folder of generated slips. One sends the folder report through
// the command bridge inside this process; the other has a shell unzip three parts of each
// workbook, which gives a floor to read the report's time against. Both pass these two constants
// to the folder generator, so a change here moves both sides together and keeps them comparable.
constexpr int days = 365;
constexpr int orders_per_day = 200;

using varduna::bench::QuietStdout;

double peak_mb() {
    // Linux gives ru_maxrss in KiB, so 204800 becomes 200. It is the high mark of the whole
    // process and never falls, so work done before the timed loop counts too.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_report_folder(benchmark::State& state) {
    const auto folder = varduna::bench::slip_history_folder(days, orders_per_day);
    varduna::lib::Bridge bridge;
    varduna::lib::register_report_commands(bridge);
    const varduna::lib::Request request{"uretim_raporu_oku_klasor", Json{{"kaynakKlasor", folder.string()}}};
    for (auto _ : state) {
        QuietStdout quiet;
        const auto reply = bridge.call(request);
        // An empty reply means the bridge does not know the command; an unresolved one carries its
        // error as text.
        if (!reply || !reply->resolved) {
            state.SkipWithError(reply ? reply->value.get<std::string>().c_str() : "not a command");
            break;
        }
        benchmark::DoNotOptimize(reply->value);
    }
    state.counters["workbooks"] = days;
    state.counters["peak_MB"] = peak_mb();
}
BENCHMARK(BM_report_folder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// What the report must at least do: inflate "Paketleme", "CAK" and the shared strings of every workbook.
void BM_unzip_baseline(benchmark::State& state) {
    const auto folder = varduna::bench::slip_history_folder(days, orders_per_day);
    const std::string command = "for f in '" + folder.string() +
                                "'/uretim_*.xlsx; do unzip -p \"$f\" xl/worksheets/sheet3.xml xl/worksheets/sheet5.xml "
                                "xl/sharedStrings.xml; done > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("unzip failed");
            break;
        }
    }
}
// unzip runs in child processes, whose CPU time is not this process's, so the wall clock is used
// here as it is for the report.
BENCHMARK(BM_unzip_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
