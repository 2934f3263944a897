// Speed of the per-cell helpers that every workbook reader runs over each row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/numbers.hpp"
#include "platform/text.hpp"
#include "uretim/cell_text.hpp"
#include "uretim/code_rules.hpp"

namespace {

using namespace varduna;

// Gives 1000 codes, the ending chosen by i % 7, so codes with and without an ending are mixed: 0
// gives "TSA0", 1 gives "TSA1A", 2 gives "TSA2ATG" and 7 is back to the bare "TSA7".
std::vector<std::string> sample_codes() {
    std::vector<std::string> codes;
    const char* endings[] = {"", "A", "ATG", "DBS", "G", "TS", "BAS"};
    for (int i = 0; i < 1000; ++i) codes.push_back("TSA" + std::to_string(i) + endings[i % 7]);
    return codes;
}

void bench_strip_variant_suffix(benchmark::State& state) {
    const auto codes = sample_codes();
    // The result goes through DoNotOptimize because an unused one would let the compiler drop the
    // call being timed.
    for (auto _ : state)
        for (const auto& code : codes) benchmark::DoNotOptimize(uretim::strip_variant_suffix(code));
    // One iteration covers the whole list, so multiplying by its size makes the reported rate
    // codes per second.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(codes.size()));
}
BENCHMARK(bench_strip_variant_suffix);

void bench_normalise_shipping_code(benchmark::State& state) {
    std::vector<std::string> texts;
    // Odd i gives digits with a leading zero and a space on both sides (1 gives " 012345678902 "),
    // even i gives zeros before letters (0 gives "00AB0"). The LL suffix is needed because the
    // number does not fit 32 bits.
    for (int i = 0; i < 1000; ++i) texts.push_back(i % 2 ? " 0" + std::to_string(12345678901LL + i) + " " : "00AB" + std::to_string(i));
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(uretim::normalise_shipping_code(text));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}
BENCHMARK(bench_normalise_shipping_code);

void bench_row_cell_texts(benchmark::State& state) {
    platform::Row row;
    for (int i = 0; i < 15; ++i) {
        // The three tests split the 15 cells into five of each kind: padded text at 0, 3, 6 and so
        // on, decimals from 1.25 to 13.25, integers from 2000 to 14000.
        if (i % 3 == 0) row.push_back(platform::Cell::make_text(" Müşteri Adı " + std::to_string(i)));
        if (i % 3 == 1) row.push_back(platform::Cell::make_decimal(i + 0.25));
        if (i % 3 == 2) row.push_back(platform::Cell::make_integer(i * 1000));
    }
    for (auto _ : state) benchmark::DoNotOptimize(uretim::row_cell_texts(row));
    // The rate counts cells, 15 per iteration, not rows.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(row.size()));
}
BENCHMARK(bench_row_cell_texts);

void bench_to_upper(benchmark::State& state) {
    const std::string ascii = "kargo kodu takip no 12345";
    // Holds letters that take more than one byte in UTF-8, unlike the plain ASCII string above.
    const std::string turkish = "Alıcı Adı Ürün Açıklaması İlçe";
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::to_upper(ascii));
        benchmark::DoNotOptimize(platform::to_upper(turkish));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(bench_to_upper);

void bench_format_shortest(benchmark::State& state) {
    double value = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::format_shortest(value));
        // Moves on to 1.47, 2.84 and so on, so that successive iterations format different numbers
        // instead of repeating one.
        value += 1.37;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bench_format_shortest);

}  // namespace

BENCHMARK_MAIN();
