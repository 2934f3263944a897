// The product workbook (urun_bilgileri.xlsx): product code -> the attributes the stations need.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Reads the first sheet of the product workbook at `path` (used unchanged), or one message text.
std::expected<ProductMap, std::string> read_product_info(std::string_view path);

}  // namespace varduna::uretim
