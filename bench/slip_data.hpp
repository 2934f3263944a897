// Deterministic shipping lists and product workbooks for the slip benchmark.
#pragma once

#include <cstdint>
#include <expected>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/workbook_writer.hpp"
#include "lcg.hpp"

namespace varduna::bench {

// The order and the number of prefixes fix what every index means in bench_model_code, so adding
// or moving one changes the codes of both the workbook and the shipping list.
inline const std::vector<std::string>& bench_model_prefixes() {
    static const std::vector<std::string> prefixes = {"TSA", "TVR", "TDA", "DA", "KA", "MS", "KT", "SH"};
    return prefixes;
}

// Model code number i: prefix and two digits, e.g. "TSA15".
inline std::string bench_model_code(std::uint32_t i) {
    // The index runs through all eight prefixes before the number goes up: 0 gives "TSA01", 7
    // gives "SH01", 8 gives "TSA02", and 112 gives "TSA15" (112 / 8 + 1 = 15, 112 % 8 = 0). Only
    // numbers below 10 are padded, so from index 792 the number has three digits, as in "TSA100".
    const auto& prefixes = bench_model_prefixes();
    const std::uint32_t number = i / static_cast<std::uint32_t>(prefixes.size()) + 1;
    return prefixes[i % prefixes.size()] + (number < 10 ? "0" : "") + std::to_string(number);
}

// Turns a failed cell write or save into an exception, so a run stops at the first error instead
// of measuring an incomplete workbook.
inline void check(const std::expected<void, std::string>& done) {
    if (!done) throw std::runtime_error(done.error());
}

inline void write_bench_product_workbook(const std::string& path, std::uint32_t products) {
    auto book = platform::WorkbookWriter::create();
    if (!book) throw std::runtime_error(book.error());
    auto sheet = book->add_sheet("Urunler");
    if (!sheet) throw std::runtime_error(sheet.error());
    const std::vector<std::string> headings = {"Ürün Kodu", "Ürün İsmi", "Kulp Deliği", "Kulp", "Ayak", "Pleksi",
                                               "Lazer", "Kapak Adedi", "Açıklama", "Sunta", "Delik", "PVC"};
    for (std::uint16_t c = 0; c < headings.size(); ++c) check(sheet->write_text(0, c, headings[c]));
    // The seed is fixed and each cell takes the next draw, so adding, removing or reordering a
    // random.next call changes all the cells drawn after it.
    Lcg random(300);
    for (std::uint32_t i = 0; i < products; ++i) {
        // Row 0 holds the headings, so product i sits one row lower.
        const std::uint32_t row = i + 1;
        check(sheet->write_text(row, 0, bench_model_code(i)));
        check(sheet->write_text(row, 1, "Model " + std::to_string(i)));
        check(sheet->write_text(row, 2, random.next(2) ? "Var" : "-"));
        check(sheet->write_text(row, 3, random.next(3) ? "Krom Kulp" : "Yok"));
        check(sheet->write_text(row, 4, random.next(2) ? "Metal" : "-"));
        check(sheet->write_text(row, 5, random.next(4) == 0 ? "Şeffaf" : "-"));
        check(sheet->write_text(row, 6, random.next(3) == 0 ? "Desen" : "-"));
        // This column mixes numbers with the text "-". Only the numeric branch makes a second
        // draw, so rows do not all use the same number of draws.
        if (random.next(2)) check(sheet->write_number(row, 7, 1 + random.next(4)));
        else check(sheet->write_text(row, 7, "-"));
        check(sheet->write_text(row, 8, "Açıklama metni " + std::to_string(i)));
        check(sheet->write_number(row, 9, 0.25 * (1 + random.next(12))));
        check(sheet->write_number(row, 10, random.next(40)));
        check(sheet->write_number(row, 11, 0.5 * random.next(20)));
    }
    // Saving comes last, after all cells are written, and its failure throws like that of a cell.
    check(book->save(path));
}

// Orders over `products` model codes (a few unknown ones too), with stock codes carrying colour
// endings, quantities, package counts and shipping codes.
inline void write_bench_shipping_list(const std::string& path, std::uint32_t orders, std::uint32_t products,
                                      std::uint64_t seed = 5000) {
    auto book = platform::WorkbookWriter::create();
    if (!book) throw std::runtime_error(book.error());
    auto sheet = book->add_sheet("Kargo");
    if (!sheet) throw std::runtime_error(sheet.error());
    check(sheet->write_text(0, 0, "Günlük Kargo Listesi"));
    const std::vector<std::string> headings = {"Sıra", "Alıcı", "Ürün Adı", "İlçe", "Stok Kodu", "Adet", "P",
                                               "Kargo Kodu"};
    // The title is in row 0 and row 1 stays empty, so the headings go to row 2 and the orders
    // start at row 3.
    for (std::uint16_t c = 0; c < headings.size(); ++c) check(sheet->write_text(2, c, headings[c]));
    const std::vector<std::string> districts = {"Kadıköy", "Üsküdar", "Şişli", "Beşiktaş", "Çankaya", "Bornova",
                                                "Nilüfer", "Muratpaşa"};
    const std::vector<std::string> endings = {"", "ATG", "AG", "AS", "BG", "DBT", "T"};
    Lcg random(seed);
    for (std::uint32_t i = 0; i < orders; ++i) {
        const std::uint32_t row = i + 3;
        // Indexes from `products` upwards have no row in a product workbook of the same size. With
        // 500 products the range is 510, so 500 to 509 are unknown; below 50 products the integer
        // division adds 0 and every code is known.
        const std::uint32_t model = random.next(products + products / 50);  // about 2% unknown
        const std::string code = bench_model_code(model);
        check(sheet->write_number(row, 0, i + 1));
        check(sheet->write_text(row, 1, "Müşteri " + std::to_string(random.next(100000))));
        check(sheet->write_text(row, 2, code + " Ürün açıklaması uzun metin " + std::to_string(i)));
        check(sheet->write_text(row, 3, districts[random.next(static_cast<std::uint32_t>(districts.size()))]));
        // The ending follows the code without a separator, as in "TSA15ATG"; the empty ending
        // leaves the bare code.
        check(sheet->write_text(row, 4, code + endings[random.next(static_cast<std::uint32_t>(endings.size()))]));
        check(sheet->write_number(row, 5, random.next(5) == 0 ? 2 : 1));
        check(sheet->write_number(row, 6, 1 + random.next(3)));
        // Computed as a double because the value does not fit in 32 bits. Seed 5000 starts at
        // 15000000000 and each order adds 1, so codes are unique within a list, and lists with
        // different seeds share none while each has at most 1,000,000 orders.
        check(sheet->write_number(row, 7, 10000000000.0 + static_cast<double>(seed) * 1000000 + i));
    }
    check(book->save(path));
}

}  // namespace varduna::bench
