// A crafted slip of some 80 KB whose "CAK" sheet has 1,000,000 rows, each package cell a text whose
// debug form is about a kilobyte: the folder report over it (time, peak memory, what it writes to
// standard output), and reading that sheet's used range alone, the part of the peak that is the
// reader's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "crafted_slip.hpp"
#include "lib/bridge.hpp"
#include "peak_memory.hpp"
#include "platform/workbook.hpp"

namespace {

namespace fs = std::filesystem;
using varduna::lib::Json;

constexpr int cutting_rows = 1'000'000;

// "Sunta" 0.25, "PVC" 0.5 and a package text of 200 U+0001 characters, which the diagnostic line
// shows as \u{1} each: a line of about a kilobyte per row.
std::string cutting_sheet() {
    std::string rows = R"(<row><c t="s"><v>1</v></c><c t="s"><v>2</v></c><c t="s"><v>3</v></c></row>)";
    const std::string row = R"(<row><c><v>0.25</v></c><c><v>0.5</v></c><c t="s"><v>0</v></c></row>)";
    rows.reserve(rows.size() + row.size() * cutting_rows);
    for (int i = 0; i < cutting_rows; ++i) rows += row;
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>";
}

std::string shared_strings() {
    std::string controls;
    for (int i = 0; i < 200; ++i) controls += "&#1;";
    std::string items;
    for (const std::string& text : {controls, std::string("Sunta"), std::string("PVC"), std::string("Paket Sayısı"),
                                    std::string("Ürün Açıklaması")})
        items += "<si><t>" + text + "</t></si>";
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + items + "</sst>";
}

// The smallest package the reader takes: "Paketleme" with its heading only, then "CAK".
varduna::bench::PackageParts slip_parts() {
    return varduna::bench::slip_package(
        R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<sheetData><row><c t="s"><v>4</v></c></row></sheetData></worksheet>)",
        cutting_sheet(), shared_strings());
}

// A folder holding the one crafted slip; made once and reused.
fs::path crafted_folder() {
    const fs::path folder = fs::temp_directory_path() / "varduna-bench-long-cak";
    const fs::path slip = folder / "uretim_20240105.xlsx";
    if (fs::exists(slip)) return folder;
    fs::create_directories(folder);
    const fs::path partial = folder / ("partial-" + std::to_string(::getpid()));
    varduna::bench::write_deflated_package(partial, slip_parts());
    fs::rename(partial, slip);
    return folder;
}

// Standard output goes into a pipe whose bytes and lines a thread counts, for the scope's life.
class CountedStdout {
public:
    CountedStdout() : saved_(::dup(1)) {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
        std::fflush(stdout);
        ::dup2(ends[1], 1);
        ::close(ends[1]);
        reader_ = std::thread([this, in = ends[0]] {
            char buffer[1 << 16];
            for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) {
                bytes_ += static_cast<std::uint64_t>(n);
                for (ssize_t i = 0; i < n; ++i) lines_ += buffer[i] == '\n';
            }
            ::close(in);
        });
    }
    // Restores standard output and waits for the counting to end.
    void finish() {
        if (!reader_.joinable()) return;
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
        reader_.join();
    }
    ~CountedStdout() { finish(); }
    std::uint64_t bytes() const { return bytes_; }
    std::uint64_t lines() const { return lines_; }

private:
    int saved_;
    std::thread reader_;
    std::uint64_t bytes_ = 0;
    std::uint64_t lines_ = 0;
};

constexpr double mb = 1024.0 * 1024.0;

void BM_ReportOverLongCuttingSheet(benchmark::State& state) {
    const auto folder = crafted_folder();
    const auto bridge = varduna::lib::Bridge::with_all_commands();
    const varduna::lib::Request request{"uretim_raporu_oku_klasor", Json{{"kaynakKlasor", folder.string()}}};
    std::uint64_t peak = 0, bytes = 0, lines = 0;
    for (auto _ : state) {
        if (!varduna::bench::reset_peak_memory()) state.SkipWithError("the peak memory cannot be reset here");
        CountedStdout counted;
        const auto reply = bridge.call(request);
        counted.finish();
        peak = varduna::bench::peak_memory_bytes();
        bytes = counted.bytes();
        lines = counted.lines();
        if (!reply || !reply->resolved) {
            state.SkipWithError(reply ? reply->value.get<std::string>().c_str() : "not a command");
            break;
        }
        // The sums are the same however many lines are written.
        const Json& month = reply->value["periodlar"][2];
        if (month["toplamSunta"] != 250000.0 || month["toplamPvc"] != 500000.0 || month["toplamPaketSayisi"] != 0.0) {
            state.SkipWithError("wrong sums");
            break;
        }
    }
    state.counters["slip_KB"] = static_cast<double>(fs::file_size(folder / "uretim_20240105.xlsx")) / 1024.0;
    state.counters["stdout_MB"] = static_cast<double>(bytes) / mb;
    state.counters["stdout_lines"] = static_cast<double>(lines);
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / mb;
}
BENCHMARK(BM_ReportOverLongCuttingSheet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader alone: the "CAK" sheet's used range, held as the parser holds it.
void BM_ReadLongCuttingSheetRange(benchmark::State& state) {
    const auto slip = crafted_folder() / "uretim_20240105.xlsx";
    std::uint64_t peak = 0;
    for (auto _ : state) {
        if (!varduna::bench::reset_peak_memory()) state.SkipWithError("the peak memory cannot be reset here");
        auto workbook = varduna::platform::Workbook::open(slip);
        if (!workbook) {
            state.SkipWithError(workbook.error().c_str());
            break;
        }
        const auto range = workbook->range("CAK");
        peak = varduna::bench::peak_memory_bytes();
        if (!range) {
            state.SkipWithError(range.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(range->rows.data());
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / mb;
}
BENCHMARK(BM_ReadLongCuttingSheetRange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
