// Label runs of small crafted workbooks that ask for a lot: a name cell of megabytes of "&", values
// that hold later placeholders, tens of thousands of sheets without the label columns, a long name
// printed many times, large documents for many packages. Each run reports its time, its peak
// resident memory, what it wrote and the size of its reply or refusal; the filling of one label
// document is timed on its own as well.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "crafted_package.hpp"
#include "peak_memory.hpp"
#include "sevk/label_document.hpp"
#include "sevk/label_document_generator.hpp"

namespace {

using Parts = varduna::bench::PackageParts;

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// One row of inline-string cells, from column A on.
std::string row_xml(std::size_t row, const std::vector<std::string>& cells) {
    std::string xml = "<row r=\"" + std::to_string(row) + "\">";
    for (std::size_t c = 0; c < cells.size(); ++c)
        xml += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + std::to_string(row) + "\" t=\"inlineStr\"><is><t>" +
               varduna::sevk::xml_escape_text(cells[c]) + "</t></is></c>";
    return xml + "</row>";
}

std::string sheet_xml(const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

// A workbook of `sheets` sheets that all use the one worksheet part given.
Parts workbook_parts(std::size_t sheets, std::string sheet) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    Parts parts;
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    parts["_rels/.rels"] = "<?xml version=\"1.0\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                           "Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    std::string workbook = "<?xml version=\"1.0\"?><workbook "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    std::string relationships =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 1; i <= sheets; ++i) {
        const std::string n = std::to_string(i);
        workbook += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relationships += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    }
    parts["xl/workbook.xml"] = workbook + "</sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] = relationships + "</Relationships>";
    parts["xl/worksheets/sheet1.xml"] = std::move(sheet);
    return parts;
}


// One label sheet: the label headings and one row with these values.
Parts label_workbook(std::string ean, std::string sn, std::string code, std::string name, std::string quantity = "1",
                     std::string packages = "1") {
    const std::vector<std::string> headings = {"SN",   "EAN CODE", "CODE", "NAME", "ÜRETİCİ STOK KODU",
                                               "QUANTITY / Miktar", "PAKET SAYISI"};
    return workbook_parts(1, sheet_xml(row_xml(1, headings) +
                                       row_xml(2, {std::move(sn), std::move(ean), std::move(code), std::move(name),
                                                   "K1", std::move(quantity), std::move(packages)})));
}

// The bytes of the files under `folder`.
std::uint64_t bytes_under(const std::filesystem::path& folder) {
    std::uint64_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file(error)) bytes += entry.file_size(error);
    return bytes;
}

// Writes the workbook, runs the label command on it once and reports what the run took.
void run_labels(benchmark::State& state, const Parts& parts, bool test) {
    const auto root = std::filesystem::temp_directory_path() / ("varduna_bench_crafted_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const auto workbook = root / "sevk.xlsx";
    if (!varduna::bench::try_write_deflated_package(workbook, parts)) state.SkipWithError("the workbook cannot be written");
    const std::string out = (root / "barkod_cikti").string();
    std::uint64_t peak = 0;
    std::size_t reply = 0;
    bool refused = false;
    for (auto _ : state) {
        if (!varduna::bench::reset_peak_memory()) state.SkipWithError("the peak memory cannot be reset here");
        const auto result = varduna::sevk::write_barcode_labels(workbook.string(), out, test);
        peak = varduna::bench::peak_memory_bytes();
        refused = !result;
        reply = refused ? result.error().size() : result->size();
        const std::string& text = refused ? result.error() : *result;
        // The first line, at most 60 bytes cut at a character's start, so the report stays UTF-8.
        std::size_t end = std::min<std::size_t>(text.find('\n'), 60);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        state.SetLabel((refused ? "refused: " : "") + text.substr(0, end));
    }
    state.counters["workbook_KB"] = static_cast<double>(std::filesystem::file_size(workbook)) / 1024.0;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["reply_KB"] = static_cast<double>(reply) / 1024.0;
    state.counters["refused"] = refused;
    state.counters["written_MB"] = static_cast<double>(bytes_under(out)) / (1024.0 * 1024.0);
    std::filesystem::remove_all(root);
}

// A test label whose name is range(0) KiB of "&".
void BM_AmpersandName(benchmark::State& state) {
    run_labels(state, label_workbook("E1", "1", "C1", std::string(state.range(0) * 1024, '&')), true);
}
BENCHMARK(BM_AmpersandName)->Arg(256)->Arg(1024)->Arg(2048)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

// An EAN of "__SN__" 5,000 times and a serial of 1 MiB: each copy of the placeholder takes the serial.
void BM_PlaceholdersInEan(benchmark::State& state) {
    run_labels(state, label_workbook(repeated("__SN__", 5000), std::string(1 << 20, '7'), "C1", "N"), false);
}
BENCHMARK(BM_PlaceholdersInEan)->Iterations(1)->Unit(benchmark::kMillisecond);

// Four chained cells: the EAN holds the serial's placeholder range(0) times, the serial the code's,
// the code the name's, and the name is range(0) characters: the test label multiplies them.
void BM_ChainedPlaceholders(benchmark::State& state) {
    const auto times = static_cast<std::size_t>(state.range(0));
    run_labels(state,
               label_workbook(repeated("__SN__", times), repeated("__CODE__", times), repeated("__NAME__", times),
                              std::string(times, 'N')),
               true);
}
BENCHMARK(BM_ChainedPlaceholders)->Arg(24)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

// One row of a 1 MiB name printed 10,000 times: labels.json holds the name once per printed label.
void BM_LongNameTimesQuantity(benchmark::State& state) {
    run_labels(state, label_workbook("E1", "1", "C1", std::string(1 << 20, 'x'), "10000"), false);
}
BENCHMARK(BM_LongNameTimesQuantity)->Iterations(1)->Unit(benchmark::kMillisecond);

// One row of 10,000 packages whose label document is just under 4 MiB: the EAN holds the name's
// placeholder 200 times and the name is 10,400 characters.
void BM_LargeDocumentsTimesPackages(benchmark::State& state) {
    run_labels(state, label_workbook(repeated("__NAME__", 200), "1", "C1", std::string(10'400, 'x'), "1", "10000"),
               false);
}
BENCHMARK(BM_LargeDocumentsTimesPackages)->Iterations(1)->Unit(benchmark::kMillisecond);

// range(0) sheets that share one part whose 20 headings hold none of the label columns, each
// heading 200 four-byte characters.
void BM_SkippedSheets(benchmark::State& state) {
    std::vector<std::string> headings(20, repeated("\xF0\x9D\x92\x9C", 200));
    run_labels(state, workbook_parts(static_cast<std::size_t>(state.range(0)), sheet_xml(row_xml(1, headings))), false);
}
BENCHMARK(BM_SkippedSheets)->Arg(10'000)->Arg(60'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One label document filled with a name of range(0) KiB of "&", without the generator's limit.
void BM_FillLabelDocument(benchmark::State& state) {
    const std::string name(state.range(0) * 1024, '&');
    std::size_t size = 0;
    for (auto _ : state) size = varduna::sevk::fill_label_document("E1", "1 / 1", "1", "C1", name, "K1", true).size();
    state.counters["document_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}
BENCHMARK(BM_FillLabelDocument)->Arg(256)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
