// The product workbook (urun_bilgileri.xlsx): product code -> the attributes the stations need.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/workbook.hpp"

namespace varduna::uretim {

struct ProductInfo {
    std::string urun_ismi;
    std::string delik_kulbu;
    std::string kulp;
    std::string ayak;
    std::string pleksi;
    std::string lazer;
    std::string kapak_sayisi;
    std::string aciklama;
    std::string sunta;
    std::string delik;
    std::string pvc;
    bool operator==(const ProductInfo&) const = default;
};

// Keyed by the code cell trimmed, upper-cased and without its variant ending.
using ProductMap = std::unordered_map<std::string, ProductInfo>;

// normalise_header of each cell's text, one entry per cell.
std::vector<std::string> product_header_texts(const platform::Row& row);
// The first heading equal to the folded `wanted`, else the first that contains it.
std::optional<std::size_t> find_product_column(const std::vector<std::string>& headings, std::string_view wanted);

// Reads the first sheet of the product workbook at `path` (used unchanged), or one message text.
std::expected<ProductMap, std::string> read_product_info(std::string_view path);

}  // namespace varduna::uretim
