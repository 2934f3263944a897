// Deterministic inputs for the shipment and label benchmarks: supplier-order workbooks and a
// shipment workbook, the same on every run.
#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sevk/shipment_workbook.hpp"
#include "lcg.hpp"

namespace varduna::bench {

// One supplier row of 15 texts as the customer firm's sheet carries them.
inline std::vector<std::string> supplier_row(Lcg& random, std::uint32_t order, std::uint32_t line) {
    const std::uint32_t product = random.next(400);
    return {"TEVO",
            std::to_string(8690000000000ull + product * 7),
            "KD" + std::to_string(100 + product),
            "Sehpa model " + std::to_string(product),
            product % 2 ? "Ceviz" : "Beyaz",
            "Siparis " + std::to_string(order) + " satir " + std::to_string(line),
            std::to_string(1 + random.next(3)),
            "adet",
            std::to_string(100 + random.next(5000)) + "." + std::to_string(random.next(100)),
            "TRY",
            "60x40 cm",
            "https://example.invalid/" + std::to_string(product) + ".jpg",
            std::to_string(8680000000000ull + product),
            "TSA" + std::to_string(product) + (product % 3 ? "ATG" : "B"),
            std::to_string(1 + random.next(3))};
}

// `count` supplier workbooks "TedarikciSiparisi_{n}.xlsx" of 1 to 12 rows each; returns their paths.
inline std::vector<std::string> write_supplier_workbooks(const std::filesystem::path& folder, std::uint32_t count) {
    Lcg random(20260305);
    std::vector<std::string> paths;
    for (std::uint32_t order = 0; order < count; ++order) {
        const std::string path = (folder / ("TedarikciSiparisi_" + std::to_string(500000 + order) + ".xlsx")).string();
        lxw_workbook* workbook = workbook_new(path.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        for (lxw_col_t c = 0; c < 15; ++c)
            worksheet_write_string(sheet, 0, c, ("Baslik " + std::to_string(c)).c_str(), nullptr);
        const std::uint32_t rows = 1 + random.next(12);
        for (std::uint32_t line = 0; line < rows; ++line) {
            const auto row = supplier_row(random, order, line);
            for (lxw_col_t c = 0; c < row.size(); ++c)
                worksheet_write_string(sheet, line + 1, c, row[c].c_str(), nullptr);
        }
        workbook_close(workbook);
        paths.push_back(path);
    }
    return paths;
}

// What every row of a shipment workbook asks the label generator for, in place of the random
// 1 to 3 copies of 1 to 3 packages.
struct LabelAsk {
    std::uint32_t quantity = 1;
    std::uint32_t packages = 1;
};

// A shipment workbook of `rows` supplier rows in orders of 1 to 4 rows.
inline void write_shipment_fixture(const std::string& path, std::uint32_t rows,
                                   std::optional<LabelAsk> ask = std::nullopt) {
    Lcg random(4104);
    std::vector<sevk::SupplierOrder> orders;
    for (std::uint32_t line = 0; line < rows;) {
        sevk::SupplierOrder order{std::to_string(700000 + orders.size()), {}};
        const std::uint32_t size = 1 + random.next(4);
        for (std::uint32_t i = 0; i < size && line < rows; ++i, ++line) {
            auto row = supplier_row(random, static_cast<std::uint32_t>(orders.size()), line);
            if (ask) {
                row[6] = std::to_string(ask->quantity);
                row[14] = std::to_string(ask->packages);
            }
            order.rows.push_back(std::move(row));
        }
        orders.push_back(std::move(order));
    }
    (void)sevk::write_shipment_workbook(orders, platform::single_path(path));
}

}  // namespace varduna::bench
