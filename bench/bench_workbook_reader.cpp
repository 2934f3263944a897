// Reading workbooks: every sheet of a large workbook (100,000 rows of 15 short cells), and the
// small workbooks a report reads by the hundred. Peak memory is the process's high-water mark of
// resident memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <xlsxwriter.h>

#include "peak_memory.hpp"
#include "platform/workbook.hpp"

namespace {

namespace fs = std::filesystem;
using varduna::platform::Workbook;

// The same workbook on every run: shared strings, integers, decimals, a date column, booleans.
void write_workbook(const fs::path& path, int rows, int columns) {
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Veri");
    // A workbook stores a date as a plain number, and only the cell's number format marks it as a
    // date, so column 6 must be written with this format.
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    const char* titles[] = {"Kod", "Ad", "Renk", "Adet", "Paket", "Fiyat", "Tarih", "Stok"};
    // Headings take row 0, which is why the data rows below count from 1. Beyond eight columns the
    // titles repeat: column 8 is "Kod" again.
    for (int c = 0; c < columns; ++c) worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), titles[c % 8], nullptr);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const auto row = static_cast<lxw_row_t>(r);
            // The column number alone sets the kind of cell. With 15 columns, kinds 0 to 6 appear
            // twice and the boolean once; with 12, kinds 0 to 3 appear twice.
            switch (c % 8) {
                // The remainder limits this column to 1000 different codes, "A-0" to "A-999", so a
                // large workbook refers to the same shared strings many times over.
                case 0: worksheet_write_string(sheet, row, col, ("A-" + std::to_string(r % 1000)).c_str(), nullptr); break;
                case 1: worksheet_write_string(sheet, row, col, ("Ürün " + std::to_string(r % 500)).c_str(), nullptr); break;
                case 2: worksheet_write_string(sheet, row, col, (r % 3 == 0) ? "beyaz" : "ceviz", nullptr); break;
                case 3: worksheet_write_number(sheet, row, col, r % 97, nullptr); break;
                case 4: worksheet_write_number(sheet, row, col, r, nullptr); break;
                case 5: worksheet_write_number(sheet, row, col, (r % 1000) * 0.25, nullptr); break;
                // Steps of a quarter from 0 to 249.75, which a double holds exactly; row 3 gives
                // 0.75.
                case 6: worksheet_write_number(sheet, row, col, 45000 + r % 365, date); break;
                case 7: worksheet_write_boolean(sheet, row, col, r % 2, nullptr); break;
            }
        }
    }
    // The file is put together and written here, and the book, its sheet and its format are freed,
    // so none of the pointers may be used afterwards.
    workbook_close(book);
}

// Returns the path of a workbook in the temporary folder, writing it only if it does not exist
// yet. The name is the only key: after a change to the rows, the columns or write_workbook, an
// existing file of that name is still returned, so such a change needs a new name.
fs::path data_file(const std::string& name, int rows, int columns) {
    const fs::path folder = fs::temp_directory_path() / "varduna-bench-data";
    const fs::path path = folder / name;
    if (!fs::exists(path)) {
        fs::create_directories(folder);
        // Written under a name with the process id, then renamed within the same folder. An
        // interrupted run therefore leaves no half-written file under the final name, and two
        // processes running at once do not write into the same partial file.
        const fs::path partial = folder / (name + ".partial-" + std::to_string(::getpid()));
        write_workbook(partial, rows, columns);
        fs::rename(partial, path);
    }
    return path;
}

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces are the end-of-stream iterator, so this copies up to the end of the file; a
    // file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The mark belongs to the process and is not reset here, so a value also covers benchmarks that
// ran earlier in the same process.
double peak_rss_bytes() { return static_cast<double>(varduna::bench::peak_memory_bytes()); }

void BM_ReadEverySheetOfLargeWorkbook(benchmark::State& state) {
    const fs::path path = data_file("large_100000x15.xlsx", 100'000, 15);
    std::size_t cells = 0;
    for (auto _ : state) {
        // Opened by path inside the loop, so the time includes opening the file as well as reading
        // its sheets.
        auto workbook = Workbook::open(path);
        if (!workbook) {
            state.SkipWithError(workbook.error().c_str());
            return;
        }
        for (std::size_t i = 0; i < workbook->sheet_names().size(); ++i) {
            const auto range = workbook->range(i);
            if (!range) {
                state.SkipWithError(range.error().c_str());
                return;
            }
            // Counts the full rectangle of rows by width and adds up over all iterations; kIsRate
            // below divides the total by the elapsed time.
            cells += range->rows.size() * range->width();
            benchmark::DoNotOptimize(range->rows.data());
        }
    }
    state.counters["cells_per_second"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
    state.counters["peak_rss_bytes"] = peak_rss_bytes();
}
BENCHMARK(BM_ReadEverySheetOfLargeWorkbook)->Unit(benchmark::kMillisecond);

// A report reads hundreds of workbooks like this one per call.
void BM_ReadSmallWorkbook(benchmark::State& state) {
    // Read once before the loop, so the timing covers the parsing but not the disk.
    const auto bytes = file_bytes(data_file("small_200x12.xlsx", 200, 12));
    for (auto _ : state) {
        auto workbook = Workbook::open_memory(bytes);
        const auto range = workbook->range(std::size_t{0});
        benchmark::DoNotOptimize(range->rows.data());
    }
    state.counters["workbooks_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_bytes"] = peak_rss_bytes();
}
BENCHMARK(BM_ReadSmallWorkbook)->Unit(benchmark::kMicrosecond);

// Opening alone: the sheet list, without strings, styles or sheet contents.
void BM_OpenLargeWorkbookOnly(benchmark::State& state) {
    // Same name and size as in BM_ReadEverySheetOfLargeWorkbook, so whichever runs first creates
    // the file and the other reuses it.
    const auto bytes = file_bytes(data_file("large_100000x15.xlsx", 100'000, 15));
    for (auto _ : state) {
        auto workbook = Workbook::open_memory(bytes);
        benchmark::DoNotOptimize(workbook->sheet_names().data());
    }
}
BENCHMARK(BM_OpenLargeWorkbookOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
